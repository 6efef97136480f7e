// An enemy's message board. Its components announce changes by raising the hub's events and
// listen to the ones they care about, so they never need to know each other. The tactical NPC
// soldiers carry the same hub so that they can share Enemy_Animation.
#pragma once

#include <string>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class Enemy_Master final : public Component {
public:
    // Handler kinds: a callback bound to a subscriber component and one of its methods.
    // Subscribe with `subscriptions_ += EventX.Subscribe(this, &C::Method)` when enabled and
    // `subscriptions_.Reset()` when disabled. A method subscribed twice runs twice.
    using GeneralEventHandler = Event<>::Function;
    using FireEventHandler = Event<bool>::Function;               // isFire
    using HealthEventHandler = Event<float>::Function;            // health: the amount
    using CrouchingEventHandler = Event<bool>::Function;          // crouching
    using HitEventHandler = Event<const std::string&>::Function;  // hit: the trigger name
    using NavTargetEventHandler = Event<SceneObject*>::Function;  // the target seen

    // --- shared state ---
    // The target last seen; set by CallEventEnemySetNavTarget, cleared by
    // CallEventEnemyLostTarget. Empty when none (or once the target is destroyed).
    Ref<SceneObject> myTarget;
    // The wander component has sent the enemy to a wander point; cleared when it attacks.
    bool isOnRoute = false;
    // Navigation is paused after a health deduction.
    bool isNavPaused = false;

    // --- events (handlers run in subscription order) ---
    Event<> EventEnemyDie;                       // the enemy died
    Event<> EventEnemyIdle;                      // the enemy stands still
    Event<bool> EventEnemyFire;                  // firing started (true) or stopped (false)
    Event<> EventEnemyFireTrigger;               // a trigger pull
    Event<> EventEnemyReload;                    // a reload starts
    Event<> EventEnemyRocketLauncher;            // a rocket is about to be launched
    Event<> EventEnemyEngage;                    // takes up a firing posture
    Event<> EventSetDisengage;                   // leaves the firing posture
    Event<> EventEnemyWalking;                   // the enemy is moving
    Event<> EventEnemyRunning;                   // the enemy runs
    Event<> EventEnemyReachedNavTarget;          // reached its navigation target
    Event<> EventEnemyAttack;                    // attacks its target
    Event<> EventEnemyLostTarget;                // lost sight of its target
    Event<float> EventEnemyDeductHealth;         // health is to be deducted (the amount)
    Event<bool> EventEnemyCrouching;             // crouch (true) or stand (false)
    Event<const std::string&> EventEnemyHit;     // a hit landed (hit-reaction trigger name)
    Event<SceneObject*> EventEnemySetNavTarget;  // a target was seen

    // --- raise operations: each calls its event's handlers; with none it does nothing ---
    void CallEventEnemyDie();
    void CallEventEnemyIdle();
    void CallEventEnemyFire(bool isFire);
    // The argument-less form is a trigger pull: raises EventEnemyFireTrigger.
    void CallEventEnemyFire();
    void CallEventEnemyReload();
    void CallEventEnemyRocketLauncher();
    void CallEventEnemyEngage();
    void CallEventSetDisengage();
    void CallEventEnemyWalking();
    void CallEventEnemyRunning();
    void CallEventEnemyReachedNavTarget();
    void CallEventEnemyAttack();
    // Raises EventEnemyLostTarget, then clears myTarget: handlers still read the old target.
    void CallEventEnemyLostTarget();
    void CallEventEnemyDeductHealth(float health);
    void CallEventEnemyCrouching(bool crouching);
    void CallEventEnemyHit(const std::string& Hit);
    // Raises EventEnemySetNavTarget, then sets myTarget to `target` (nullptr clears it).
    void CallEventEnemySetNavTarget(SceneObject* target);
};

// The hub of the soldier that `part` belongs to: the nearest Enemy_Master up the hierarchy, the
// part's own object first, so a soldier placed under a wave group still finds its own. Every
// soldier has one: none is a mistake in the content, reported once per object (the part then
// skips what needs the hub).
Enemy_Master* FindSoldierHub(const Component& part);

}  // namespace sable
