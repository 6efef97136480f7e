// The weapon kit's grenade thrower: the throwing hand. Each Throw (the kit's "throwstuff") plays
// its "throwAnim" clip when it has one, takes a grenade from the weapon selector and sends a
// grenade from its throw point forward with a push.
#pragma once

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class WeaponSelector;

class GrenadeThrower : public Component {
public:
    // What is thrown: a template whose root carries a Rigidbody, a collider and a Grenade.
    const Template* grenade = nullptr;
    // Where the grenade leaves the hand, and its forward axis the direction; the thrower's own
    // object when empty.
    Ref<SceneObject> throwPoint;
    // Impulse given along the throw direction, N·s (mass 1 kg: the speed in m/s).
    float throwForce = 12.0f;
    // Game seconds into the throw animation at which the grenade leaves the hand.
    float releaseDelay = 0.0f;
    // Where the grenade count is kept; the selector on this object or a parent when empty. With
    // no selector at all the thrower never runs out.
    Ref<WeaponSelector> selector;
    // Who throws: named as the attacker and not struck by its own grenade in flight; the
    // thrower's root object (the player) when empty.
    Ref<SceneObject> owner;

    // Starts a throw: false (and nothing happens) without a grenade template or with the
    // selector's count at 0; otherwise takes one from the count, plays "throwAnim" and sends the
    // grenade after releaseDelay.
    bool Throw();
    // The last grenade thrown, while it exists.
    SceneObject* lastGrenade() const { return lastGrenade_.Get(); }

    // Raised when a grenade leaves the hand (the game refreshes its grenade counter here).
    Event<> thrown;

    void Awake() override;

private:
    void Release();
    Ref<SceneObject> lastGrenade_;
};

}  // namespace sable
