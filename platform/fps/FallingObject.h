// Something hung up or propped that hits can knock loose: a sign on a chain, a lamp, a shelf.
// It takes damage; once its hit points run out (or Fall is called) it is marked falling: it
// leaves its parent where it is, its rigid body (added when missing) turns physical under
// gravity and its colliders turn solid, so it drops and lands on whatever is below.
#pragma once

#include "platform/core/event.h"
#include "platform/core/scene.h"
#include "platform/physics/damage.h"

namespace sable {

class Collider;
class Rigidbody;

// Turns a trigger collider into a solid one, so what it belongs to lands on the ground.
void MakeSolid(Collider& collider);
// Lets `object` drop where it is: off its parent, its rigid body (added when missing) physical
// under gravity. Returns that body; the caller decides which colliders turn solid.
Rigidbody& LetFall(SceneObject& object);

class FallingObject : public Component, public DamageReceiver {
public:
    // --- settings ---
    // Damage it takes before it comes loose; 0 or less: the first hit does it.
    float hitPoints = 10.0f;

    // --- state ---
    // Knocked loose: falling, or lying where it fell.
    bool falling = false;

    // Raised once, when it comes loose (after it has been made physical).
    Event<> onFall;

    // Takes `damage` hit points (non-positive or NaN: nothing); comes loose once they are gone.
    // A loose object takes no more.
    void ApplyDamage(float damage);
    void TakeDamage(const DamageInfo& info) override { ApplyDamage(info.amount); }
    // Comes loose now, whatever its hit points; only the first call counts.
    void Fall();
};

}  // namespace sable
