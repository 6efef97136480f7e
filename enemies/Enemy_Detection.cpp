/*
 * Periodic sight checks end as events on the soldier's hub. Update gathers nearby colliders into a
 * reused list, keeps those with the player tag, and passes them to CanSeeTarget, which raises the
 * seen or lost event itself. The hub is looked up on enable, and without one no search runs.
 */
#include "enemies/Enemy_Detection.h"

#include "enemies/Enemy_Master.h"
#include "mission_play/GameManager_References.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"

namespace sable {

namespace {

// The published player tag; a level without the shared references uses the game's default.
const std::string& PlayerTag() {
    static const std::string fallback = "Player";
    return GameManager_References::_playerTag.empty() ? fallback
                                                      : GameManager_References::_playerTag;
}

}  // namespace

void Enemy_Detection::OnEnable() {
    enemyMaster = FindSoldierHub(*this);
    if (!head) head = &gameObject();
    checkRate = Random::Range(0.8f, 1.2f);
    if (Enemy_Master* hub = enemyMaster.Get())
        subscriptions_ += hub->EventEnemyDie.Subscribe(this, &Enemy_Detection::DisableThis);
}

void Enemy_Detection::OnDisable() {
    subscriptions_.Reset();
}

void Enemy_Detection::DisableThis() {
    SetEnabled(false);
}

void Enemy_Detection::Update() {
    // 1. Looking is cheap only when it is rare.
    if (Time::time() <= nextCheck) return;
    // Set before the hub test, so a soldier without a hub also waits; a look at 10.0 with a rate
    // of 0.9 allows the next after 10.9.
    nextCheck = Time::time() + checkRate;
    Enemy_Master* hub = enemyMaster.Get();
    if (!hub) return;
    // 2. Who is around.
    Physics::OverlapSphereNonAlloc(transform().position(), detectionRadius, candidates_,
                                   playerLayer);
    // 3. Nobody at all.
    if (candidates_.empty()) {
        hub->CallEventEnemyLostTarget();
        return;
    }
    // 4. The first tagged candidate in sight wins.
    const std::string& playerTag = PlayerTag();
    // A blocked candidate reports the target lost, yet a later one may still set it in the same
    // look. If none is tagged, neither event is raised.
    for (Collider* candidate : candidates_) {
        if (!candidate->CompareTag(playerTag)) continue;
        if (CanSeeTarget(*candidate)) break;
    }
    candidates_.clear();
}

bool Enemy_Detection::CanSeeTarget(Collider& candidate) {
    Enemy_Master* hub = enemyMaster.Get();
    Vector3 eye = head ? head->transform().position() : transform().position();
    // The line must end on the candidate's own object; hitting a child object's collider counts as
    // blocked.
    bool seen = Physics::Linecast(eye, candidate.transform().position(), hit, sightLayer) &&
                hit.collider && &hit.collider->gameObject() == &candidate.gameObject();
    hitCollider = hit.collider;
    hit.collider = nullptr;
    if (seen) {
        hub->CallEventEnemySetNavTarget(&candidate.gameObject());
        return true;
    }
    hub->CallEventEnemyLostTarget();
    return false;
}

}  // namespace sable
