// Turns an enemy's hub events into parameters of the animator on its body model. Shared by the
// scripted soldiers and the tactical NPC soldiers, which raise the same events on their hub.
#pragma once

#include <string>

#include "platform/animation/animation.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/PathFollower.h"

namespace sable {

class Enemy_Master;

class Enemy_Animation final : public Component {
public:
    // --- references ---
    Ref<Enemy_Master> enemyMaster;     // the hub on this object (found when enabled)
    Ref<Animator> myAnimator;          // the body model's animator, among the children
    Ref<PathFollower> myPathFollower;  // the waypoint follower on this object, if any
    Ref<NavMeshAgent> myNavMeshAgent;  // taken only when there is no path follower

    // --- state ---
    bool sprinting = false;

    // Parameter hashes, made once (setHashes marks them ready).
    int hashCrouching = 0;
    int hashEngaging = 0;
    int hashReloading = 0;
    int hashFire = 0;
    int hashHorizontal = 0;
    int hashForwards = 0;
    int hashSprinting = 0;
    int hashMelee = 0;
    int hashDodgeRight = 0;
    int hashDodgeLeft = 0;
    bool setHashes = false;

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

    // --- hub handlers ---
    // "Crouching" = false, then "Forwards" = the current speed (skipped without an animator).
    void SetAnimationToWalk();
    // Does nothing: running has no parameter of its own.
    void SetAnimationToRun();
    // "Forwards" = 0 and "Horizontal" = 0. Also subscribed to reaching the navigation target.
    void SetAnimationToIdle();
    // "Fire" = isFire.
    void PlayFiringAnimation(bool isFire);
    // Fires "Reloading".
    void PlayReloadAnimation();
    // Fires "RocketFire".
    void PlayRocketLauncherAmination();
    // "Crouching" = crouching (skipped without an animator).
    void SetAnimationCrouching(bool crouching);
    // "Engaging" = true; makes the hashes first if they are not ready.
    void SetEngaging();
    // "Engaging" = false (skipped without an animator); makes the hashes first if needed.
    void SetDisengage();
    // Fires "hitWhileCrouch" while "Crouching" is set, otherwise the trigger named `hit`.
    void HitAnimation(const std::string& hit);
    // Do nothing: attacking, being struck and dying have no parameter here.
    void SetAnimationToAttack();
    void SetAnimationToStruck(float health);
    void DisableThis();

    // --- sprinting (nothing in the game calls these) ---
    // Set `sprinting` and, when the graph declares "Sprinting", that parameter.
    void StartSprinting();
    void StopSprinting();
    bool isSprinting() const { return sprinting; }

    // The speed "Forwards" is given on a walk: the path follower's speed while it moves, else 0;
    // without a follower, the length of the navigation agent's velocity; 0 without either.
    float CurrentSpeed() const;

    // Makes the parameter hashes and marks them ready.
    void SetHashes();

private:
    Subscriptions subscriptions_;  // handlers held while enabled
};

}  // namespace sable
