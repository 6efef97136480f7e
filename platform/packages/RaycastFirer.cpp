/*
 * Each ray of a blow is resolved by itself: it gets its own spread, goes through ShotCast::Nearest
 * from the same origin, then delivers damage and a push. With several rays, one target can
 * therefore be damaged and counted more than once in a call.
 */
#include "platform/packages/RaycastFirer.h"

#include "platform/physics/damage.h"
#include "platform/packages/ShotCast.h"
#include "platform/core/random.h"

namespace sable {

int RaycastFirer::FireMelee() {
    SceneObject* attacker = owner.Get();
    if (!attacker) attacker = &transform().root().gameObject();
    const Vector3 origin = transform().position();
    int struck = 0;
    for (int i = 0; i < projectileCount; ++i) {
        Vector3 direction = transform().forward();
        if (inaccuracy > 0.0f) direction = (direction + Random::insideUnitSphere() * inaccuracy);
        direction = direction.normalized();
        // Nearest needs a unit direction, so a ray whose spread cancelled the forward axis is
        // dropped.
        if (direction.sqrMagnitude() == 0.0f) continue;
        RaycastHit hit;
        if (!ShotCast::Nearest(origin, direction, range, 0.0f, hitMask, attacker, hit)) continue;
        SceneObject& target = hit.collider->gameObject();
        DamageInfo info;
        info.amount = damage;
        info.kind = DamageKind::Melee;
        info.point = hit.point;
        info.direction = direction;
        info.attackerPosition = origin;
        info.force = force;
        info.attacker = attacker;
        info.hitObject = &target;
        info.fromPlayer = fromPlayer;
        info.isGun = false;
        // The push below does not depend on this result, so a loose body that takes no damage
        // still moves.
        if (Damage::Deliver(target, info) > 0) ++struck;
        if (Rigidbody* body = hit.rigidbody(); body && force > 0.0f)
            body->AddForceAtPosition(direction * force, hit.point, ForceMode::Force);
    }
    return struck;
}

}  // namespace sable
