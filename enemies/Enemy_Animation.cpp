/*
 * Translates the events of a soldier's hub into animator parameters. Enabling the component finds
 * the hub and the animator and subscribes one handler per event; disabling drops all the
 * subscriptions together. Lasting states such as crouching, engaging and firing are bools, while
 * single actions such as reloading or being hit are triggers. The handlers share the parameter
 * hashes, and those that set something first check that there is an animator.
 */
#include "enemies/Enemy_Animation.h"

#include "enemies/Enemy_Master.h"

namespace sable {

void Enemy_Animation::Awake() {
    SetHashes();
    myPathFollower = GetComponent<PathFollower>();
    // The agent is looked up only as a fallback, matching the order in which CurrentSpeed asks the
    // two.
    if (!myPathFollower) myNavMeshAgent = GetComponent<NavMeshAgent>();
}

void Enemy_Animation::OnEnable() {
    enemyMaster = FindSoldierHub(*this);
    myAnimator = GetComponentInChildren<Animator>();
    Enemy_Master* hub = enemyMaster.Get();
    // Without a hub nothing is subscribed, and the soldier's animation gets no events until the
    // component is enabled again.
    if (!hub) return;
    subscriptions_ += hub->EventEnemyWalking.Subscribe(this, &Enemy_Animation::SetAnimationToWalk);
    subscriptions_ += hub->EventEnemyRunning.Subscribe(this, &Enemy_Animation::SetAnimationToRun);
    subscriptions_ += hub->EventEnemyIdle.Subscribe(this, &Enemy_Animation::SetAnimationToIdle);
    // Arriving shares the idle handler, so the walk stops at the target without a separate idle
    // event.
    subscriptions_ +=
        hub->EventEnemyReachedNavTarget.Subscribe(this, &Enemy_Animation::SetAnimationToIdle);
    subscriptions_ += hub->EventEnemyFire.Subscribe(this, &Enemy_Animation::PlayFiringAnimation);
    subscriptions_ += hub->EventEnemyReload.Subscribe(this, &Enemy_Animation::PlayReloadAnimation);
    subscriptions_ += hub->EventEnemyRocketLauncher.Subscribe(
        this, &Enemy_Animation::PlayRocketLauncherAmination);
    subscriptions_ +=
        hub->EventEnemyCrouching.Subscribe(this, &Enemy_Animation::SetAnimationCrouching);
    subscriptions_ += hub->EventEnemyEngage.Subscribe(this, &Enemy_Animation::SetEngaging);
    subscriptions_ += hub->EventSetDisengage.Subscribe(this, &Enemy_Animation::SetDisengage);
    subscriptions_ += hub->EventEnemyHit.Subscribe(this, &Enemy_Animation::HitAnimation);
    subscriptions_ += hub->EventEnemyAttack.Subscribe(this, &Enemy_Animation::SetAnimationToAttack);
    subscriptions_ +=
        hub->EventEnemyDeductHealth.Subscribe(this, &Enemy_Animation::SetAnimationToStruck);
    subscriptions_ += hub->EventEnemyDie.Subscribe(this, &Enemy_Animation::DisableThis);
}

void Enemy_Animation::OnDisable() {
    // OnEnable subscribes afresh each time, so handlers kept here would run twice per event after
    // a disable and enable.
    subscriptions_.Reset();
}

void Enemy_Animation::SetHashes() {
    hashCrouching = Animator::StringToHash("Crouching");
    hashEngaging = Animator::StringToHash("Engaging");
    hashReloading = Animator::StringToHash("Reloading");
    hashFire = Animator::StringToHash("Fire");
    hashHorizontal = Animator::StringToHash("Horizontal");
    hashForwards = Animator::StringToHash("Forwards");
    hashSprinting = Animator::StringToHash("Sprinting");
    hashMelee = Animator::StringToHash("Melee");
    hashDodgeRight = Animator::StringToHash("DodgeRight");
    hashDodgeLeft = Animator::StringToHash("DodgeLeft");
    // Lets SetEngaging and SetDisengage see that the hashes are ready; until then they are all 0.
    setHashes = true;
}

// A follower that stands still gives 0 and the agent is not asked. For an agent the full length
// counts: a velocity of (3, 0, 4) gives 5.
float Enemy_Animation::CurrentSpeed() const {
    if (PathFollower* follower = myPathFollower.Get())
        return follower->IsMoving() ? follower->speed : 0.0f;
    if (NavMeshAgent* agent = myNavMeshAgent.Get()) return agent->velocity().magnitude();
    return 0.0f;
}

void Enemy_Animation::SetAnimationToWalk() {
    Animator* animator = myAnimator.Get();
    if (!animator) return;
    // Walking always stands the soldier up first; a crouched walk is not in the graph.
    animator->SetBool(hashCrouching, false);
    // The speed is read once, when the walk event arrives; later changes show only with the next
    // walk event.
    animator->SetFloat(hashForwards, CurrentSpeed());
}

void Enemy_Animation::SetAnimationToRun() {}

// The handlers below expect the body model's animator; an enemy built without one simply
// shows nothing rather than failing.
void Enemy_Animation::SetAnimationToIdle() {
    Animator* animator = myAnimator.Get();
    if (!animator) return;
    // Both directions are cleared, so no sideways movement is left over from before.
    animator->SetFloat(hashForwards, 0.0f);
    animator->SetFloat(hashHorizontal, 0.0f);
}

void Enemy_Animation::PlayFiringAnimation(bool isFire) {
    // A bool, so the firing pose holds until an event with false arrives.
    if (Animator* animator = myAnimator.Get()) animator->SetBool(hashFire, isFire);
}

void Enemy_Animation::PlayReloadAnimation() {
    if (Animator* animator = myAnimator.Get()) animator->SetTrigger(hashReloading);
}

void Enemy_Animation::PlayRocketLauncherAmination() {
    if (Animator* animator = myAnimator.Get()) animator->SetTrigger("RocketFire");
}

void Enemy_Animation::SetAnimationCrouching(bool crouching) {
    if (Animator* animator = myAnimator.Get()) animator->SetBool(hashCrouching, crouching);
}

void Enemy_Animation::SetEngaging() {
    // The engage event may come before Awake has made the hashes, and a hash of 0 would not
    // address "Engaging".
    if (!setHashes) SetHashes();
    if (Animator* animator = myAnimator.Get()) animator->SetBool(hashEngaging, true);
}

void Enemy_Animation::SetDisengage() {
    if (!setHashes) SetHashes();
    if (Animator* animator = myAnimator.Get()) animator->SetBool(hashEngaging, false);
}

void Enemy_Animation::HitAnimation(const std::string& hit) {
    Animator* animator = myAnimator.Get();
    if (!animator) return;
    // Asks the animator itself, so the answer follows what the crouch and walk handlers last set.
    // While crouched, the kind of hit is ignored in favour of the single crouched reaction.
    if (animator->GetBool(hashCrouching))
        animator->SetTrigger("hitWhileCrouch");
    else
        animator->SetTrigger(hit);
}

void Enemy_Animation::SetAnimationToAttack() {}

void Enemy_Animation::SetAnimationToStruck(float /*health*/) {}

// Leaves the component enabled and subscribed after death, so later events still reach the
// animator.
void Enemy_Animation::DisableThis() {}

void Enemy_Animation::StartSprinting() {
    sprinting = true;
    Animator* animator = myAnimator.Get();
    // The flag above is set in any case; the parameter is written only if the graph declares it,
    // as not every body model needs to have it.
    if (animator && animator->HasParameter(hashSprinting)) animator->SetBool(hashSprinting, true);
}

void Enemy_Animation::StopSprinting() {
    sprinting = false;
    Animator* animator = myAnimator.Get();
    if (animator && animator->HasParameter(hashSprinting)) animator->SetBool(hashSprinting, false);
}

}  // namespace sable
