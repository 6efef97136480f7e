#include "enemies/Enemy_TakeDamage.h"

#include "enemies/Enemy_Master.h"
#include "platform/physics/physics.h"

namespace sable {

void Enemy_TakeDamage::OnEnable() {
    SetInitialReferences();
    if (Enemy_Master* hub = enemyMaster.Get())
        subscriptions_ += hub->EventEnemyDie.Subscribe(this, &Enemy_TakeDamage::RemoveThis);
}

void Enemy_TakeDamage::OnDisable() {
    subscriptions_.Reset();
}

void Enemy_TakeDamage::SetInitialReferences() {
    // The soldier's own hub: the nearest one up the hierarchy, so a soldier
    // placed under a level's group object still finds its own.
    enemyMaster = FindSoldierHub(*this);
}

void Enemy_TakeDamage::ProcessDamage(int damage) {
    if (Enemy_Master* hub = enemyMaster.Get())
        hub->CallEventEnemyDeductHealth(static_cast<float>(damage * damageMultipler));
}

void Enemy_TakeDamage::RemoveThis() {
    if (shouldRemoveCollider) {
        if (Collider* collider = GetComponent<Collider>()) Destroy(collider);
        if (Rigidbody* body = GetComponent<Rigidbody>()) Destroy(body);
    }
    Destroy(this);
}

}  // namespace sable
