// Turns an enemy toward the target its sensing has seen and raises the attack event at a fixed
// rate while that target is within range. Attacking also ends a wander (the hub's isOnRoute).
#pragma once

#include "enemies/Enemy_Master.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class Enemy_Attack final : public Component {
public:
    // --- editor values ---
    float attackRate = 1.0f;       // game seconds between two attacks
    float attackRange = 60.0f;     // metres
    Ref<SceneObject> muzzleFlash;  // shown and hidden by the animation's events

    // --- state ---
    Ref<Enemy_Master> enemyMaster;  // the hub on this object
    // The target seen last; kept after sight of it is lost. Null until one is seen.
    Ref<SceneObject> attackTarget;
    float nextAttack = 0.0f;  // game time of the next check

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

    // Subscribed to the hub's target-seen event.
    void SetAttackTarget(SceneObject* targetTransform);
    // Subscribed to the hub's death event.
    void DisableThis();
    // Animation events: show / hide muzzleFlash.
    void MuzzuleFlash();
    void MuzzuleFlashDisable();
    // Kept for the animation's attack event; does nothing.
    void OnEnemyAttack();

private:
    Subscriptions subscriptions_;  // handlers held while enabled
};

}  // namespace sable
