// What the trace remembers of a typed level's objectives between two polls (private to the
// trace).
#pragma once

#include <vector>

#include "app/Trace.h"
#include "platform/core/object.h"

namespace sable {

class BombController;
class HostageController;
class _LevelManager;

struct Trace::TypedWatch {
    struct Bomb {
        Ref<BombController> bomb;
        bool reported = false;
    };
    struct Character {
        Ref<HostageController> character;
        bool hostage = false;
        bool reported = false;
    };
    Ref<_LevelManager> flow;
    std::vector<Bomb> bombs;
    std::vector<Character> characters;
    int wave = -1;
    bool extraction = false;  // the level has an extraction point
    bool ended = false;
};

}  // namespace sable
