// The squad-AI package's bullet: flies straight (or homes on a target, for rockets) on the game
// clock, hits the first solid collider on its mask, hands its damage to what it hit and is gone.
//
// Each frame it moves speed × deltaTime and casts from where it was to where it goes, so no
// speed lets it pass through a thin wall or a target. It needs no collider or rigid body of its
// own. The gun that fires it sets its damage (and, for a homing rocket, its target) right after
// creating it.
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"

namespace sable {

class SquadBullet : public Component {
public:
    // Hit points handed to what it strikes (DamageKind::Bullet).
    float damage = 10.0f;
    // Metres per second of game time, along the object's forward axis.
    float speed = 80.0f;
    // Game seconds before it vanishes unspent; its range is speed × lifeTime.
    float lifeTime = 3.0f;
    // Layers it can strike; triggers never stop it.
    int hitMask = Physics::DefaultRaycastLayers;
    // Radius of the swept ball in metres; 0 casts a plain ray.
    float radius = 0.0f;
    // Degrees per second it turns toward its homing target.
    float turnRate = 90.0f;
    // Left where it strikes (facing out of the surface); may be null.
    const Template* impactEffect = nullptr;

    void SetDamage(float amount) { damage = amount; }
    // Homes on `target` from now on (nullptr: flies straight). A destroyed target leaves the
    // bullet flying straight on.
    void SetHomingTarget(SceneObject* target) { homingTarget_ = target; }
    // The shooter: its colliders (its object and children) are passed through, and it is named as
    // the attacker. A shooter destroyed meanwhile changes nothing for the flight.
    void SetShooter(SceneObject* shooter) { shooter_ = shooter; }

    // It struck something (and is being destroyed).
    bool hasHit() const { return spent_ && hit_; }
    SceneObject* homingTarget() const { return homingTarget_.Get(); }

    void Start() override;
    void Update() override;

private:
    void Strike(const RaycastHit& hit, Vector3 direction);
    Ref<SceneObject> homingTarget_;
    Ref<SceneObject> shooter_;
    Vector3 origin_;
    float age_ = 0.0f;
    bool spent_ = false;
    bool hit_ = false;
};

}  // namespace sable
