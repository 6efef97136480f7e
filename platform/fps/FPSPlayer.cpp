#include "platform/fps/FPSPlayer.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/fps/WeaponSwitcher.h"

namespace sable {
namespace {

// Puts the time scale back when bullet time ends, however it ends: run out, restarted, or the
// routine stopped from outside (StopAllRoutines, the player deactivated). Holds the player only
// weakly: it may be gone by the time the routine's frame is destroyed.
struct BulletTimeGuard {
    float slowScale;
    Ref<FPSPlayer> player;
    ~BulletTimeGuard() {
        // A pause (time scale 0) or anything else that set its own scale meanwhile wins.
        if (Time::timeScale() == slowScale) Time::SetTimeScale(1.0f);
        if (FPSPlayer* p = player.Get()) p->bulletTimeActive = false;
    }
};

}  // namespace

void FPSPlayer::Awake() {
    if (!weaponObj) {
        if (auto* switcher = GetComponentInChildren<WeaponSwitcher>(true))
            weaponObj = &switcher->gameObject();
    }
    hitPoints = std::min(hitPoints, maxHitPoints);
}

void FPSPlayer::Update() {
    if (autoFireSource) autoFire = autoFireSource();
}

void FPSPlayer::ApplyDamage(float amount, SceneObject* /*attacker*/, bool /*isMeleeAttack*/) {
    if (restarting || !(amount > 0.0f)) return;
    hitPoints -= amount;
    if (hitPoints < 1.0f) {
        hitPoints = 0.0f;
        restarting = true;
        // The game ends the level first; the death handling is `restarting` itself: the body,
        // the look controller and the weapons read it and stand still from now on.
        onHitPointsBelowOne.Invoke();
        return;
    }
    onDamaged.Invoke(hitPoints);
}

void FPSPlayer::TakeDamage(const DamageInfo& info) {
    ApplyDamage(info.amount, info.attacker.Get(), info.kind == DamageKind::Melee);
}

void FPSPlayer::HealPlayer(float amount) {
    if (restarting || !(amount > 0.0f)) return;
    hitPoints = std::min(hitPoints + amount, maxHitPoints);
}

Routine FPSPlayer::BulletTime(float seconds) {
    const float slow = std::clamp(bulletTimeScale, 0.01f, 1.0f);
    Time::SetTimeScale(slow);
    bulletTimeActive = true;
    BulletTimeGuard guard{slow, this};
    // Real time: the slowed game clock would stretch the effect by the slow-down itself.
    co_await WaitForSecondsRealtime(std::max(0.0f, seconds));
}

void FPSPlayer::StartBulletTime(float seconds) {
    StopRoutine("BulletTime");
    StartRoutine("BulletTime", BulletTime(seconds));
}

}  // namespace sable
