#include "enemies/Enemy_NavPause.h"

#include "enemies/Enemy_Master.h"

namespace sable {

void Enemy_NavPause::OnEnable() {
    enemyMaster = GetComponent<Enemy_Master>();
    myNavMeshAgent = GetComponent<NavMeshAgent>();
    if (Enemy_Master* hub = enemyMaster.Get()) {
        hub->EventEnemyDeductHealth.Add(this, &Enemy_NavPause::PauseMavMeshAgent);
        hub->EventEnemyDie.Add(this, &Enemy_NavPause::DisableThis);
    }
}

void Enemy_NavPause::OnDisable() {
    if (Enemy_Master* hub = enemyMaster.Get()) {
        hub->EventEnemyDeductHealth.Remove(this, &Enemy_NavPause::PauseMavMeshAgent);
        hub->EventEnemyDie.Remove(this, &Enemy_NavPause::DisableThis);
    }
}

void Enemy_NavPause::PauseMavMeshAgent(float /*health*/) {
    NavMeshAgent* agent = myNavMeshAgent.Get();
    if (!agent || !agent->enabled()) return;
    agent->ResetPath();
    if (Enemy_Master* hub = enemyMaster.Get()) hub->isNavPaused = true;
    StartRoutine(RestartNavMeshAgent());
}

void Enemy_NavPause::DisableThis() {
    StopAllRoutines();
}

Routine Enemy_NavPause::RestartNavMeshAgent() {
    // 1. Stay put a moment after the blow.
    co_await WaitForSeconds(pauseTime);
    // 2. Free to wander again (whichever pause ends first frees it).
    if (Enemy_Master* hub = enemyMaster.Get()) hub->isNavPaused = false;
}

}  // namespace sable
