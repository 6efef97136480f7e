// A bare-Bullet copy of the physics in the current scene (the same colliders and bodies, placed
// where they are now), to replay the queries a game frame made: the floor the engine's own
// physics layer is measured against.
#pragma once

#include <memory>
#include <vector>

#include "platform/physics/query_log.h"

namespace sable::bench {

class BulletFloor {
public:
    // Copies every enabled collider and rigid body of the loaded scene.
    BulletFloor();
    ~BulletFloor();
    BulletFloor(const BulletFloor&) = delete;
    BulletFloor& operator=(const BulletFloor&) = delete;

    int bodies() const;
    int objects() const;
    // One fixed step of 0.02 s.
    void Step();
    // The query as Bullet's own calls do it; returns the hits found (so nothing is optimised out).
    int Replay(const QueryLogEntry& q);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace sable::bench
