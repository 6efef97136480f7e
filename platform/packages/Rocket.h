// The weapon-launcher package's rocket: flies straight, or homes on a target, on the game clock
// and explodes where it strikes or when its fuel runs out, with radius damage and a push (see
// Blast) and an optional explosion effect.
//
// Like the squad bullet it casts from where it was to where it goes each frame, so it cannot
// pass through anything; it needs no collider or rigid body of its own.
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/packages/Blast.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"

namespace sable {

class Rocket : public Component {
public:
    // Metres per second of game time along the object's forward axis (the launcher sets it).
    float speed = 30.0f;
    // Game seconds of flight before it blows up in the air.
    float lifeTime = 5.0f;
    // Layers it strikes; triggers never stop it.
    int hitMask = Physics::DefaultRaycastLayers;
    // Radius of the swept ball in metres; 0 casts a plain ray.
    float radius = 0.0f;
    // Degrees per second it turns toward its homing target.
    float turnRate = 60.0f;
    // The explosion. `center` and `attacker` are filled in when it goes off; the rest is the
    // template's (radius, damage, push, layers, fromPlayer).
    BlastSettings blast = [] {
        BlastSettings b;
        b.radius = 5.0f;
        b.damage = 150.0f;
        b.force = 20.0f;
        b.upwardsModifier = 1.0f;
        return b;
    }();
    // Created where it explodes; may be null.
    const Template* explosionEffect = nullptr;

    // Homes on `target` from now on (nullptr: flies straight).
    void SetHomingTarget(SceneObject* target) { homingTarget_ = target; }
    // The shooter: its colliders (its object and children) are flown through, and it is named as
    // the attacker of the blast. A shooter destroyed meanwhile changes nothing for the flight.
    void SetShooter(SceneObject* shooter) { shooter_ = shooter; }

    // Blows up now where it is (once; later calls do nothing) and destroys the rocket.
    void Explode();
    bool exploded() const { return exploded_; }
    // What the blast reached (zero until it exploded).
    const BlastResult& blastResult() const { return result_; }
    SceneObject* homingTarget() const { return homingTarget_.Get(); }

    void Update() override;

private:
    Ref<SceneObject> homingTarget_;
    Ref<SceneObject> shooter_;
    BlastResult result_;
    float age_ = 0.0f;
    bool exploded_ = false;
};

}  // namespace sable
