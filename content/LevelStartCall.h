// The level editor's hook for calls made once when a level begins (the objective overlay): its
// listeners run at the component's Start, before the level's first frame of play.
#pragma once

#include "platform/core/event.h"
#include "platform/core/scene.h"

namespace sable {

class LevelStartCall final : public Component {
public:
    // Raised once, at Start. Listeners are the scene's wiring; each should hold weak references.
    Event<> onLevelStart;

    void Start() override;
};

}  // namespace sable
