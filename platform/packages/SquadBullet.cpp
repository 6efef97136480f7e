/*
 * Start records where the bullet began, each Update hands one frame of flight to ShotCast::Fly,
 * and the bullet ends either in Strike or at its lifeTime. Both endings set spent_ before Destroy,
 * so a further Update cannot move it or deliver damage twice.
 */
#include "platform/packages/SquadBullet.h"

#include <algorithm>

#include "platform/physics/damage.h"
#include "platform/core/engine.h"
#include "platform/packages/ShotCast.h"

namespace sable {

void SquadBullet::Start() {
    origin_ = transform().position();
}

void SquadBullet::Update() {
    if (spent_) return;
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    RaycastHit hit;
    Vector3 direction;
    const ShotCast::Flight flight{
        speed, lifeTime, radius, turnRate, hitMask, homingTarget_.Get(), shooter_.Get()};
    if (ShotCast::Fly(transform(), flight, dt, age_, hit, direction)) {
        Strike(hit, direction);
        return;
    }
    // Tested after the cast, so a target met in the last, shortened step is still struck. At speed
    // 80 and lifeTime 3 that step ends 240 m along the path.
    if (age_ >= lifeTime) {
        spent_ = true;
        Destroy(&gameObject());
    }
}

void SquadBullet::Strike(const RaycastHit& hit, Vector3 direction) {
    spent_ = true;
    hit_ = true;
    transform().SetPosition(hit.point);
    SceneObject& struck = hit.collider->gameObject();
    DamageInfo info;
    info.amount = damage;
    info.kind = DamageKind::Bullet;
    info.point = hit.point;
    info.direction = direction;
    info.attackerPosition = origin_;
    info.attacker = shooter_;
    info.hitObject = &struck;
    info.fromPlayer = false;
    info.isGun = true;
    Damage::Deliver(struck, info);
    if (impactEffect) Instantiate(*impactEffect, hit.point, Quaternion::LookRotation(hit.normal));
    Destroy(&gameObject());
}

}  // namespace sable
