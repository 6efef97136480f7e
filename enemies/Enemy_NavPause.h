// Stops an enemy in its tracks when it is hurt: each health deduction the hub reports clears the
// navigation agent's path and blocks wandering for `pauseTime` seconds.
#pragma once

#include "enemies/Enemy_Master.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation.h"

namespace sable {

class Enemy_NavPause final : public Component {
public:
    // Game seconds wandering stays blocked after a deduction.
    float pauseTime = 1.0f;

    // The hub and the agent on this object (found when enabled).
    Ref<Enemy_Master> enemyMaster;
    Ref<NavMeshAgent> myNavMeshAgent;

    void OnEnable() override;
    void OnDisable() override;

    // Subscribed to the hub's health deduction (the amount is ignored): with an enabled agent,
    // clears its path, sets the hub's isNavPaused and starts RestartNavMeshAgent. A deduction
    // during a pause starts another one; the first to end clears the flag.
    void PauseMavMeshAgent(float health);
    // Subscribed to the hub's death event: ends the running pauses.
    void DisableThis();
    // Waits pauseTime game seconds, then clears the hub's isNavPaused.
    Routine RestartNavMeshAgent();

private:
    Subscriptions subscriptions_;  // handlers held while enabled
};

}  // namespace sable
