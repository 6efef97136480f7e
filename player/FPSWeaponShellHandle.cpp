#include "player/FPSWeaponShellHandle.h"

#include "mission_play/InGameController.h"
#include "platform/fps/Weapon.h"
#include "platform/core/log.h"

namespace sable {
namespace {

// The belt only starts to empty over the last rounds of a magazine.
constexpr int kVisibleBeltRounds = 8;
constexpr float kReloadShellTime = 1.5f;
constexpr float kRocketShowDelay = 0.5f;

void Show(const Ref<SceneObject>& object, bool shown) {
    if (SceneObject* o = object.Get()) o->SetActive(shown);
}

}  // namespace

void FPSWeaponShellHandle::Awake() {
    weapon_ = GetComponent<Weapon>();
    if (Weapon* weapon = weapon_.Get()) {
        subscriptions_ += weapon->onShot.Subscribe(this, &FPSWeaponShellHandle::OnWeaponShot);
        subscriptions_ += weapon->onReload.Subscribe(this, &FPSWeaponShellHandle::OnWeaponReload);
    }
}

void FPSWeaponShellHandle::OnEnable() {
    // Putting the weapon away ends this handle's routines, so a shell hidden for a reload or a
    // rocket waiting to come back would otherwise stay hidden for good.
    if (isRocket) {
        const Weapon* weapon = weapon_.Get();
        if (weapon && weapon->bulletsLeft > 0) Show(Shell, true);
    } else if (isSingleShell) {
        Show(Shell, true);
    }
}

void FPSWeaponShellHandle::OnDestroy() {
    subscriptions_.Reset();
}

void FPSWeaponShellHandle::OnWeaponShot(Weapon& weapon) {
    // The rocket leaves the tube with the shot; the handle brings the next one into view.
    if (isRocket) Show(Shell, false);
    isAmmoLeftEqualToBeltCount(weapon.bulletsLeft);
    CallEventRGPLauncher();
}

void FPSWeaponShellHandle::OnWeaponReload(Weapon& /*weapon*/) {
    CallEventShellReload();
}

void FPSWeaponShellHandle::isAmmoLeftEqualToBeltCount(int Ammo) {
    if (!isBeltShell || Ammo > kVisibleBeltRounds) return;
    for (std::size_t i = 0; i < BeltShells.size(); ++i)
        if (static_cast<int>(i) >= Ammo) Show(BeltShells[i], false);
}

void FPSWeaponShellHandle::CallEventRGPLauncher() {
    if (!isRocket) return;
    Log::Info("CallEventRGPLauncher_OutSide");
    const Weapon* weapon = weapon_.Get();
    if (!weapon) return;
    if (weapon->bulletsLeft > 0) {
        StopAllRoutines();
        StartRoutine(deactivateShell(1.0f));
        return;
    }
    if (!Shell) return;
    StopAllRoutines();
    Show(Shell, false);
    if (InGameController* controller = InGameController::Instance())
        controller->SwitcherRPGToWeapon();
    Log::Info("CallEventRGPLauncher_InSide");
}

void FPSWeaponShellHandle::CallEventShellReload() {
    if (isSingleShell)
        StartRoutine(deactivateShell(kReloadShellTime));
    else if (isBeltShell)
        StartRoutine(ActiveBeltShells(kReloadShellTime));
}

Routine FPSWeaponShellHandle::deactivateShell(float waitTime) {
    if (isRocket) {
        co_await WaitForSeconds(kRocketShowDelay);
        Show(Shell, true);
        co_await NextFrame();
        co_return;
    }
    if (isSingleShell && Shell) {
        Log::Info("deactivateShell_CR");
        Show(Shell, false);
        co_await WaitForSeconds(waitTime);
        Show(Shell, true);
        co_await NextFrame();
        co_return;
    }
    co_await NextFrame();
}

Routine FPSWeaponShellHandle::ActiveBeltShells(float waitTime) {
    if (!isBeltShell) co_return;
    co_await WaitForSeconds(waitTime);
    for (const Ref<SceneObject>& shell : BeltShells)
        Show(shell, true);
}

}  // namespace sable
