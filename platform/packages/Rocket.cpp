#include "platform/packages/Rocket.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/packages/ShotCast.h"

namespace sable {

void Rocket::Update() {
    if (exploded_) return;
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    Transform& t = transform();
    RaycastHit hit;
    Vector3 direction;
    const ShotCast::Flight flight{
        speed, lifeTime, radius, turnRate, hitMask, homingTarget_.Get(), shooter_.Get()};
    if (ShotCast::Fly(t, flight, dt, age_, hit, direction)) {
        // Exactly on the surface the blast's nearest-point distance to what was struck is 0, so
        // a direct hit takes full damage.
        t.SetPosition(hit.point);
        Explode();
        return;
    }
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
