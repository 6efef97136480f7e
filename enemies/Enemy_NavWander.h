// Sends an idle enemy that has no target to a random reachable point nearby, once: the next
// point is picked only after the enemy has attacked (which clears the hub's isOnRoute).
#pragma once

#include "enemies/Enemy_Master.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation.h"

namespace sable {

class Enemy_NavWander final : public Component {
public:
    // Radius of the random search around the enemy, metres.
    float wanderRange = 15.0f;

    // --- state ---
    Ref<Enemy_Master> enemyMaster;     // the hub on this object
    Ref<NavMeshAgent> myNavMeshAgent;  // the agent on this object, if any
    // Game seconds between two decisions, drawn from [0.3, 0.4] each time it is enabled.
    float checkRate = 0.35f;
    float nextCheck = 0.0f;  // game time of the next decision
    Vector3 wanderTarget;    // the chosen wander point

    void OnEnable() override;
    void OnDisable() override;
    // One decision every checkRate seconds.
    void Update() override;
    // Subscribed to the hub's death event.
    void DisableThis();

    // The mesh point within 1 m of a random point inside a ball of `range` around `centre`;
    // false (result untouched) when the mesh has none there.
    static bool RandomWanderTarget(Vector3 centre, float range, Vector3& result);

private:
    void CheckIfIShouldWander();
    Subscriptions subscriptions_;  // handlers held while enabled
};

}  // namespace sable
