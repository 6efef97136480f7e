#include "enemies/Enemy_RagdollActivation.h"

#include "enemies/Enemy_Master.h"
#include "platform/physics/physics.h"

namespace sable {

void Enemy_RagdollActivation::Awake() {
    myCollider = GetComponent<Collider>();
    myRigidbody = GetComponent<Rigidbody>();
}

void Enemy_RagdollActivation::OnEnable() {
    SetInitialReferences();
    if (Enemy_Master* hub = enemyMaster.Get())
        subscriptions_ +=
            hub->EventEnemyDie.Subscribe(this, &Enemy_RagdollActivation::ActivateRagdoll);
}

void Enemy_RagdollActivation::OnDisable() {
    subscriptions_.Reset();
}

void Enemy_RagdollActivation::SetInitialReferences() {
    // The soldier's own hub: the nearest one up the hierarchy, so a soldier
    // placed under a level's group object still finds its own.
    enemyMaster = FindSoldierHub(*this);
}

void Enemy_RagdollActivation::ActivateRagdoll() {
    if (Rigidbody* body = myRigidbody.Get()) {
        body->isKinematic = false;
        body->useGravity = true;
    }
    if (Collider* collider = myCollider.Get()) {
        collider->isTrigger = false;
        collider->SetEnabled(true);
    }
}

}  // namespace sable
