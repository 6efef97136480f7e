// The vehicle the player rides in some levels, wrecked by an enemy rocket: an explosion on it,
// loose parts falling off as physical bodies, flames, and heavy damage and a push to its rider.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class PlayerVahicleGetAttacked : public Component {
public:
    // --- editor values ---
    std::vector<Ref<SceneObject>> flames;           // inactive until the vehicle is wrecked
    const Template* Explosion = nullptr;            // created on the vehicle, as its child
    std::vector<Ref<SceneObject>> unParentObjects;  // parts that come off (wheels, panels)

    // Hit points a rider loses when the vehicle is wrecked, and the impulse it gets (N·s).
    static constexpr float kRiderDamage = 200.0f;
    static constexpr float kRiderImpulse = 10.0f;

    // Wrecks the vehicle when `isRocketLauncher` is true (otherwise nothing): explosion, loose
    // parts detached with a collider and a free falling body, every rider on the vehicle hurt
    // and pushed, flames shown. A second call repeats it on what is left. A rider without a
    // Rigidbody (moved by its character capsule) takes the damage but is not pushed.
    void GetAttackedByEnemies(bool isRocketLauncher);
    // Destroys every loose part, then the vehicle (at the end of the frame).
    void DestroyThisObject();
};

}  // namespace sable
