/*
 * Judges damage by kind and source alone: the amount is never read, so any enemy explosion counts
 * in full.
 */
#include "content/PlayerVahicleRocketHit.h"

#include "player/PlayerVahicleGetAttacked.h"

namespace sable {

void PlayerVahicleRocketHit::TakeDamage(const DamageInfo& info) {
    if (info.kind != DamageKind::Explosion || info.fromPlayer) return;
    if (auto* vehicle = GetComponent<PlayerVahicleGetAttacked>())
        vehicle->GetAttackedByEnemies(true);
}

}  // namespace sable
