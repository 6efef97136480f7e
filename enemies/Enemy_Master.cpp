/*
 * Passes each announcement straight to the matching event, so the handlers run inside the caller's
 * own call. Only the two target methods do more: they also keep myTarget in step with what was
 * announced. Parts of a soldier reach their hub through FindSoldierHub and must test the result
 * before subscribing.
 */
#include "enemies/Enemy_Master.h"

#include "platform/core/diagnostics.h"

namespace sable {

void Enemy_Master::CallEventEnemyDie() {
    EventEnemyDie.Invoke();
}

void Enemy_Master::CallEventEnemyIdle() {
    EventEnemyIdle.Invoke();
}

void Enemy_Master::CallEventEnemyFire(bool isFire) {
    EventEnemyFire.Invoke(isFire);
}

void Enemy_Master::CallEventEnemyFire() {
    EventEnemyFireTrigger.Invoke();
}

void Enemy_Master::CallEventEnemyReload() {
    EventEnemyReload.Invoke();
}

void Enemy_Master::CallEventEnemyRocketLauncher() {
    EventEnemyRocketLauncher.Invoke();
}

void Enemy_Master::CallEventEnemyEngage() {
    EventEnemyEngage.Invoke();
}

void Enemy_Master::CallEventSetDisengage() {
    EventSetDisengage.Invoke();
}

void Enemy_Master::CallEventEnemyWalking() {
    EventEnemyWalking.Invoke();
}

void Enemy_Master::CallEventEnemyRunning() {
    EventEnemyRunning.Invoke();
}

void Enemy_Master::CallEventEnemyReachedNavTarget() {
    EventEnemyReachedNavTarget.Invoke();
}

void Enemy_Master::CallEventEnemyAttack() {
    EventEnemyAttack.Invoke();
}

void Enemy_Master::CallEventEnemyLostTarget() {
    EventEnemyLostTarget.Invoke();
    // Cleared last, so a target that a handler sets during the event is wiped here.
    myTarget = nullptr;
}

void Enemy_Master::CallEventEnemyDeductHealth(float health) {
    EventEnemyDeductHealth.Invoke(health);
}

void Enemy_Master::CallEventEnemyCrouching(bool crouching) {
    EventEnemyCrouching.Invoke(crouching);
}

void Enemy_Master::CallEventEnemyHit(const std::string& Hit) {
    EventEnemyHit.Invoke(Hit);
}

void Enemy_Master::CallEventEnemySetNavTarget(SceneObject* target) {
    EventEnemySetNavTarget.Invoke(target);
    // During the event myTarget still holds the previous target; handlers get the new one only
    // through their argument.
    myTarget = target;
}

Enemy_Master* FindSoldierHub(const Component& part) {
    Enemy_Master* hub = part.GetComponentInParent<Enemy_Master>();
    // The report does not stop the caller: null is still returned.
    if (!hub) SetupDiagnostics::Missing(part.gameObject(), "Enemy_Master up its hierarchy");
    return hub;
}

}  // namespace sable
