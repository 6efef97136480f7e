#include "platform/packages/SquadBullet.h"

#include <algorithm>

#include "platform/damage.h"
#include "platform/engine.h"
#include "platform/packages/ShotCast.h"

namespace sable {

void SquadBullet::Start() {
    origin_ = transform().position();
}

void SquadBullet::Update() {
    if (spent_) return;
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    Transform& t = transform();
    if (SceneObject* target = homingTarget_.Get()) {
        Vector3 toTarget = target->transform().position() - t.position();
        if (toTarget.sqrMagnitude() > 1e-8f)
            t.SetRotation(Quaternion::RotateTowards(
                t.rotation(), Quaternion::LookRotation(toTarget), turnRate * dt));
    }
    // The last step is cut short so the range is exactly speed × lifeTime.
    const float flight = std::min(dt, std::max(0.0f, lifeTime - age_));
    age_ += dt;
    const Vector3 from = t.position();
    const Vector3 direction = t.forward();
    const float distance = speed * flight;
    RaycastHit hit;
    if (distance > 0.0f &&
        ShotCast::Nearest(from, direction, distance, radius, hitMask, shooter_.Get(), hit)) {
        Strike(hit, direction);
        return;
    }
    t.SetPosition(from + direction * distance);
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
