/*
 * Awake caches the agent or removes the object, Start copies the tuning values into the agent, and
 * Update compares its position with the destination. The isMoving flag links Update and
 * HoldAtPosition: arrival starts the routine, which clears the flag, waits, advances
 * currentPosition and sets the flag again.
 */
#include "enemies/Patrol.h"

namespace sable {

void Patrol::Awake() {
    agent = GetComponent<NavMeshAgent>();
    if (!agent || PatrolPositions.empty()) Destroy(gameObject());
}

void Patrol::Start() {
    if (NavMeshAgent* a = agent.Get()) {
        a->acceleration = BaseAcceleration;
        a->speed = BaseSpeed;
        a->stoppingDistance = StoppingDistance;
    }
    if (patrolOnStart) StartPatrol();
}

void Patrol::Update() {
    if (!isMoving) return;
    NavMeshAgent* a = agent.Get();
    if (!a) return;
    if (Vector3::Distance(a->destination(), transform().position()) < StopThresholdDistance)
        StartRoutine(HoldAtPosition());
}

void Patrol::StartPatrol() {
    NavMeshAgent* a = agent.Get();
    if (!a || PatrolPositions.empty()) return;
    a->SetDestination(PatrolPositions[static_cast<std::size_t>(currentPosition)]);
    isMoving = true;
}

// With three positions the index runs 0, 1, 2 and back to 0. The modulo needs a non-empty list,
// hence the check in Awake.
Routine Patrol::HoldAtPosition() {
    // 1. No second hold while this one runs.
    isMoving = false;
    // 2. Hold.
    co_await WaitForSeconds(PatrolHoldTime);
    // 3. On to the next position, round and round.
    currentPosition = (currentPosition + 1) % static_cast<int>(PatrolPositions.size());
    // 4. Set off.
    if (NavMeshAgent* a = agent.Get())
        a->SetDestination(PatrolPositions[static_cast<std::size_t>(currentPosition)]);
    isMoving = true;
}

}  // namespace sable
