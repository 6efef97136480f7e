#include "enemies/Enemy_DamageHandler.h"

#include "enemies/Enemy_Health.h"
#include "mission_play/InGameController.h"
#include "platform/core/log.h"
#include "platform/core/random.h"

namespace sable {

void Enemy_DamageHandler::ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos,
                                      SceneObject* attacker, bool isPlayer, bool isExplosion) {
    if (!IsSetUp()) return;
    DealDamage(damage, attackDir, attackerPos, attacker, isPlayer, isExplosion);
}

void Enemy_DamageHandler::ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos,
                                      SceneObject* attacker, bool isPlayer, bool isExplosion,
                                      bool isCurrentWeaponTypeIsGun) {
    // A zone that cannot deal damage must not count a head shot either, nor may a bullet that
    // arrives after the killing one.
    if (!IsSetUp() || EnemyHealth->IsDead()) return;
    // Each head zone counts one head shot at most, however many bullets it takes.
    if (isItHeadShot && isCurrentWeaponTypeIsGun) {
        if (InGameController* controller = InGameController::Instance())
            controller->TotalHeadShot += 1;
        isItHeadShot = false;
    }
    DealDamage(damage, attackDir, attackerPos, attacker, isPlayer, isExplosion);
}

void Enemy_DamageHandler::TakeDamage(const DamageInfo& info) {
    SceneObject* attacker = info.attacker.Get();
    if (info.kind == DamageKind::Explosion) {
        ApplyDamage(info.amount, info.direction, info.attackerPosition, attacker, info.fromPlayer,
                    true);
    } else if (info.fromPlayer) {
        ApplyDamage(info.amount, info.direction, info.attackerPosition, attacker, true, false,
                    info.isGun);
    }
    // Other soldiers' bullets pass through their own side.
}

bool Enemy_DamageHandler::IsSetUp() {
    if (EnemyHealth && !Hits.empty()) return true;
    if (!warned_) {
        Log::Warning(gameObject().name() + " has a hit zone without its health or hit names.");
        warned_ = true;
    }
    return false;
}

void Enemy_DamageHandler::DealDamage(float damage, Vector3 attackDir, Vector3 attackerPos,
                                     SceneObject* attacker, bool isPlayer, bool isExplosion) {
    Hit = Hits[static_cast<std::size_t>(Random::Range(0, static_cast<int>(Hits.size())))];
    EnemyHealth->ApplyDamage(damage * damageMultiplier, Hit, attackDir, attackerPos, attacker,
                             isPlayer, isExplosion);
}

}  // namespace sable
