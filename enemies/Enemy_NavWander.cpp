/*
 * Polls at a slow, per-enemy rate whether the enemy is free to wander, and if so sends its agent
 * to a random point on the navigation mesh. The hub's shared state decides: a target, a route
 * already taken or a pause each block the choice. Setting isOnRoute closes the gate behind a
 * successful pick.
 */
#include "enemies/Enemy_NavWander.h"

#include "enemies/Enemy_Master.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"

namespace sable {

void Enemy_NavWander::OnEnable() {
    enemyMaster = FindSoldierHub(*this);
    myNavMeshAgent = GetComponent<NavMeshAgent>();
    // The random interval keeps enemies enabled together from all making their checks in the same
    // frame.
    checkRate = Random::Range(0.3f, 0.4f);
    if (Enemy_Master* hub = enemyMaster.Get())
        subscriptions_ += hub->EventEnemyDie.Subscribe(this, &Enemy_NavWander::DisableThis);
}

void Enemy_NavWander::OnDisable() {
    subscriptions_.Reset();
}

void Enemy_NavWander::DisableThis() {
    SetEnabled(false);
}

void Enemy_NavWander::Update() {
    if (Time::time() <= nextCheck) return;
    nextCheck = Time::time() + checkRate;
    CheckIfIShouldWander();
}

void Enemy_NavWander::CheckIfIShouldWander() {
    Enemy_Master* hub = enemyMaster.Get();
    // 1. Only an idle enemy with nothing to chase wanders.
    if (!hub || hub->myTarget || hub->isOnRoute || hub->isNavPaused) return;
    // 2-3. A point near the mesh, or nothing this time.
    if (!RandomWanderTarget(transform().position(), wanderRange, wanderTarget)) return;
    // 4. Off it goes.
    if (NavMeshAgent* agent = myNavMeshAgent.Get()) agent->SetDestination(wanderTarget);
    hub->isOnRoute = true;
    hub->CallEventEnemyWalking();
}

bool Enemy_NavWander::RandomWanderTarget(Vector3 centre, float range, Vector3& result) {
    // The ball also reaches up and down: a point drawn 10 m above flat ground finds no mesh within
    // 1 m, and the enemy simply tries again at its next check.
    Vector3 candidate = centre + Random::insideUnitSphere() * range;
    NavMeshHit navHit;
    if (!NavMesh::SamplePosition(candidate, navHit, 1.0f, NavMesh::AllAreas)) return false;
    result = navHit.position;
    return true;
}

}  // namespace sable
