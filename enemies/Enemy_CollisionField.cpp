#include "enemies/Enemy_CollisionField.h"

#include "enemies/Enemy_Master.h"

namespace sable {

void Enemy_CollisionField::OnEnable() {
    enemyMaster = FindSoldierHub(*this);
    if (Enemy_Master* hub = enemyMaster.Get())
        subscriptions_ += hub->EventEnemyDie.Subscribe(this, &Enemy_CollisionField::DisableThis);
}

void Enemy_CollisionField::OnDisable() {
    subscriptions_.Reset();
}

void Enemy_CollisionField::DisableThis() {
    gameObject().SetActive(false);
}

void Enemy_CollisionField::OnTriggerEnter(Collider& other) {
    // 1. Only physical bodies strike.
    Rigidbody* body = other.attachedRigidbody();
    if (!body) return;
    // 2. Light ones do not count.
    rigidBodyStrikingMe = body;
    if (body->mass < massRequirement) return;
    // 3. The blow grows with the body's momentum.
    damageToApply = static_cast<int>(damageFactor * body->mass * body->velocity().magnitude());
    // 4. The enemy staggers; its health is left to the hit zones.
    if (Enemy_Master* hub = enemyMaster.Get())
        hub->CallEventEnemyDeductHealth(static_cast<float>(damageToApply));
}

}  // namespace sable
