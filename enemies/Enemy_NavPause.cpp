/*
 * Turns a health deduction into a short halt: the handler drops the agent's path and raises
 * isNavPaused on the hub, and a routine lowers it again after pauseTime. Enemy_NavWander reads
 * that flag before it picks a point.
 */
#include "enemies/Enemy_NavPause.h"

#include "enemies/Enemy_Master.h"

namespace sable {

void Enemy_NavPause::OnEnable() {
    enemyMaster = FindSoldierHub(*this);
    myNavMeshAgent = GetComponent<NavMeshAgent>();
    if (Enemy_Master* hub = enemyMaster.Get()) {
        subscriptions_ +=
            hub->EventEnemyDeductHealth.Subscribe(this, &Enemy_NavPause::PauseMavMeshAgent);
        subscriptions_ += hub->EventEnemyDie.Subscribe(this, &Enemy_NavPause::DisableThis);
    }
}

void Enemy_NavPause::OnDisable() {
    subscriptions_.Reset();
}

void Enemy_NavPause::PauseMavMeshAgent(float /*health*/) {
    NavMeshAgent* agent = myNavMeshAgent.Get();
    if (!agent || !agent->enabled()) return;
    agent->ResetPath();
    if (Enemy_Master* hub = enemyMaster.Get()) hub->isNavPaused = true;
    // Pauses overlap rather than extend: with pauseTime 1, hits at 0 s and 0.6 s free the enemy at
    // 1 s, not 1.6 s.
    StartRoutine(RestartNavMeshAgent());
}

void Enemy_NavPause::DisableThis() {
    // A pause cut short here leaves isNavPaused set, so the dead enemy is not sent wandering.
    StopAllRoutines();
}

Routine Enemy_NavPause::RestartNavMeshAgent() {
    // 1. Stay put a moment after the blow.
    co_await WaitForSeconds(pauseTime);
    // 2. Free to wander again (whichever pause ends first frees it).
    if (Enemy_Master* hub = enemyMaster.Get()) hub->isNavPaused = false;
}

}  // namespace sable
