/*
 * Makes an enemy attack its current target at a fixed pace. The hub's navigation target event
 * supplies the target, and each update checks time and range before raising the attack event on
 * that hub. The hub's death event switches the component off.
 */
#include "enemies/Enemy_Attack.h"

#include "enemies/Enemy_Master.h"
#include "platform/core/engine.h"

namespace sable {

void Enemy_Attack::OnEnable() {
    enemyMaster = FindSoldierHub(*this);
    if (Enemy_Master* hub = enemyMaster.Get()) {
        subscriptions_ +=
            hub->EventEnemySetNavTarget.Subscribe(this, &Enemy_Attack::SetAttackTarget);
        subscriptions_ += hub->EventEnemyDie.Subscribe(this, &Enemy_Attack::DisableThis);
    }
}

void Enemy_Attack::OnDisable() {
    subscriptions_.Reset();
}

void Enemy_Attack::SetAttackTarget(SceneObject* targetTransform) {
    attackTarget = targetTransform;
}

void Enemy_Attack::DisableThis() {
    SetEnabled(false);
}

void Enemy_Attack::Update() {
    // 1.
    SceneObject* target = attackTarget.Get();
    if (!target || Time::time() <= nextAttack) return;
    // 2.
    nextAttack = Time::time() + attackRate;
    // 3. In range: face it on the level and attack.
    Vector3 targetPosition = target->transform().position();
    // The next attack time is already set, so a target out of range also uses up the turn. With an
    // attackRate of 2, one that steps into range just afterwards is attacked up to 2 seconds
    // later.
    if (Vector3::Distance(transform().position(), targetPosition) > attackRange) return;
    transform().LookAt({targetPosition.x, transform().position().y, targetPosition.z});
    if (Enemy_Master* hub = enemyMaster.Get()) {
        hub->CallEventEnemyAttack();
        hub->isOnRoute = false;
    }
}

void Enemy_Attack::MuzzuleFlash() {
    if (SceneObject* flash = muzzleFlash.Get()) flash->SetActive(true);
}

void Enemy_Attack::MuzzuleFlashDisable() {
    if (SceneObject* flash = muzzleFlash.Get()) flash->SetActive(false);
}

void Enemy_Attack::OnEnemyAttack() {}

}  // namespace sable
