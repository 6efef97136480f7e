// A trigger volume on an enemy's body that turns strikes by heavy physical bodies (crates,
// vehicles, ragdolls) into a health-deduction event on the hub, so that the enemy's navigation
// pauses. Its health is not changed by it.
#pragma once

#include "enemies/Enemy_Master.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace sable {

class Enemy_CollisionField final : public Component {
public:
    // --- editor values ---
    float massRequirement = 50.0f;  // lighter bodies are ignored, kg
    float damageFactor = 0.1f;      // deduction per kg·m/s of the striking body

    // --- state ---
    Ref<Enemy_Master> enemyMaster;       // the soldier's hub: the nearest one up the hierarchy
    Ref<Rigidbody> rigidBodyStrikingMe;  // the last striking body
    int damageToApply = 0;               // the last deduction raised

    void OnEnable() override;
    void OnDisable() override;
    void OnTriggerEnter(Collider& other) override;
    // Subscribed to the hub's death event: deactivates this object.
    void DisableThis();

private:
    Subscriptions subscriptions_;  // handlers held while enabled
};

}  // namespace sable
