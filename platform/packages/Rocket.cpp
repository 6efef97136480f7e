#include "platform/packages/Rocket.h"

#include <algorithm>

#include "platform/engine.h"
#include "platform/packages/ShotCast.h"

namespace sable {

void Rocket::Update() {
    if (exploded_) return;
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    Transform& t = transform();
    if (SceneObject* target = homingTarget_.Get()) {
        Vector3 toTarget = target->transform().position() - t.position();
        if (toTarget.sqrMagnitude() > 1e-8f)
            t.SetRotation(Quaternion::RotateTowards(
                t.rotation(), Quaternion::LookRotation(toTarget), turnRate * dt));
    }
    const float flight = std::min(dt, std::max(0.0f, lifeTime - age_));
    age_ += dt;
    const Vector3 from = t.position();
    const Vector3 direction = t.forward();
    const float distance = speed * flight;
    RaycastHit hit;
    if (distance > 0.0f &&
        ShotCast::Nearest(from, direction, distance, radius, hitMask, shooter_.Get(), hit)) {
        // Exactly on the surface the blast's nearest-point distance to what was struck is 0, so
        // a direct hit takes full damage.
        t.SetPosition(hit.point);
        Explode();
        return;
    }
    t.SetPosition(from + direction * distance);
    if (age_ >= lifeTime) Explode();
}

void Rocket::Explode() {
    if (exploded_) return;
    exploded_ = true;
    BlastSettings settings = blast;
    settings.center = transform().position();
    settings.attacker = shooter_;
    result_ = Blast::Explode(settings);
    if (explosionEffect) Instantiate(*explosionEffect, settings.center, transform().rotation());
    Destroy(&gameObject());
}

}  // namespace sable
