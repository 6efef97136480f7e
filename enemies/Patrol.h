// Walks a navigation agent through a list of fixed positions, holding at each one, round and
// round. An object without an agent or without positions has nothing to patrol and removes
// itself on creation.
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/navigation/navigation.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

class Patrol final : public Component {
public:
    // --- editor values ---
    float BaseAcceleration = 10.0f;        // agent acceleration, m/s²
    float BaseSpeed = 5.0f;                // agent speed, m/s
    float StoppingDistance = 0.0f;         // agent stopping distance, metres
    float StopThresholdDistance = 0.1f;    // closer than this to the destination is arrival, m
    float PatrolHoldTime = 0.0f;           // game seconds held at each position
    std::vector<Vector3> PatrolPositions;  // world positions, in walking order
    // Start the first leg (to PatrolPositions[0]) when the component starts; otherwise a scene
    // starts it with StartPatrol.
    bool patrolOnStart = false;

    // --- state ---
    Ref<NavMeshAgent> agent;  // the agent on this object
    int currentPosition = 0;  // index of the position walked to
    bool isMoving = false;    // a leg is under way

    void Awake() override;
    void Start() override;
    // While a leg is under way, arrival starts the hold.
    void Update() override;

    // Starts a leg to the current position. Does nothing without an agent or positions.
    void StartPatrol();
    // Clears the moving flag, holds PatrolHoldTime, then sets off to the next position.
    Routine HoldAtPosition();
};

}  // namespace sable
