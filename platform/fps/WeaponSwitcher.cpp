/*
 * Keeps one weapon object of an ordered list active and throws grenades on the input record's
 * grenade control. Awake fills the list, Start shows the first weapon at once, and later changes
 * go through SelectWeapon, a routine that hides, waits and shows. The switching flag covers that
 * wait, and CurrentWeapon returns null while it is set. Grenade stock lives in PlayerPrefs, so it
 * is read afresh at each throw.
 */
#include "platform/fps/WeaponSwitcher.h"

#include <algorithm>

#include "platform/ui/camera.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/InputRecord.h"
#include "platform/fps/Weapon.h"
#include "platform/physics/physics.h"
#include "platform/services/prefs.h"

namespace sable {

void WeaponSwitcher::Awake() {
    CollectWeapons();
}

void WeaponSwitcher::CollectWeapons() {
    // A list that already has entries is kept as it is, which is why a second call adds no
    // duplicates.
    if (!weaponOrder.empty()) return;
    const Transform& self = transform();
    for (std::size_t i = 0; i < self.childCount(); ++i) {
        SceneObject& child = self.GetChild(i)->gameObject();
        if (child.GetComponent<Weapon>()) weaponOrder.emplace_back(&child);
    }
}

void WeaponSwitcher::Start() {
    if (!inputSource) {
        const FPSPlayer* player = GetComponentInParent<FPSPlayer>();
        inputSource = InputRecord::FindCarrier(player ? player->gameObject() : gameObject());
    }
    const int count = static_cast<int>(weaponOrder.size());
    if (count == 0) return;
    ShowWeaponNow(firstWeapon >= 0 && firstWeapon < count ? firstWeapon : 0);
}

void WeaponSwitcher::Update() {
    const InputRecord* input = InputRecord::Of(inputSource);
    // Counts as not held while the time scale is 0, so no grenade leaves during a pause.
    const bool held = input && input->grenadeHold && Time::timeScale() > 0.0f;
    // One throw per push of the grenade control.
    if (held && !grenadeWasHeld_) ThrowGrenade();
    // Stored even when the throw was refused: a push made too early is not retried until the
    // control is let go and pushed again.
    grenadeWasHeld_ = held;
}

Weapon* WeaponSwitcher::WeaponAt(int index) const {
    if (index < 0 || index >= static_cast<int>(weaponOrder.size())) return nullptr;
    SceneObject* object = weaponOrder[static_cast<std::size_t>(index)].Get();
    return object ? object->GetComponent<Weapon>() : nullptr;
}

Weapon* WeaponSwitcher::CurrentWeapon() const {
    if (switching) return nullptr;
    Weapon* weapon = WeaponAt(currentWeapon);
    return weapon && weapon->gameObject().activeSelf() ? weapon : nullptr;
}

int WeaponSwitcher::IndexOf(std::string_view weaponName) const {
    for (std::size_t i = 0; i < weaponOrder.size(); ++i)
        if (const SceneObject* o = weaponOrder[i].Get(); o && o->name() == weaponName)
            return static_cast<int>(i);
    return -1;
}

void WeaponSwitcher::ShowWeaponNow(int index) {
    const int count = static_cast<int>(weaponOrder.size());
    // The target is checked before anything is hidden, so a bad index leaves the present weapon in
    // hand.
    if (index < 0 || index >= count || !weaponOrder[static_cast<std::size_t>(index)]) return;
    for (int i = 0; i < count; ++i)
        if (SceneObject* o = weaponOrder[static_cast<std::size_t>(i)].Get(); o && i != index)
            o->SetActive(false);
    weaponOrder[static_cast<std::size_t>(index)]->SetActive(true);
    currentWeapon = index;
    switching = false;
}

Routine WeaponSwitcher::SelectWeapon(int index) {
    const int count = static_cast<int>(weaponOrder.size());
    if (index < 0 || index >= count || !weaponOrder[static_cast<std::size_t>(index)]) co_return;
    SceneObject* wanted = weaponOrder[static_cast<std::size_t>(index)].Get();
    if (index == currentWeapon && !switching && wanted->activeSelf()) co_return;

    // Every shown weapon goes, not only the current one: a switch stopped halfway (its runner's
    // routines stopped) may have left any of them in a half state.
    switching = true;
    for (const Ref<SceneObject>& ref : weaponOrder)
        if (SceneObject* o = ref.Get(); o && o->activeSelf()) o->SetActive(false);
    co_await WaitForSeconds(switchTime);

    // Looked up again because the object may have been destroyed during the wait. The index was
    // checked before the wait, so the list must not shrink while a switch is running.
    if (SceneObject* o = weaponOrder[static_cast<std::size_t>(index)].Get()) {
        o->SetActive(true);
        currentWeapon = index;
    }
    switching = false;
    onWeaponSelected.Invoke(currentWeapon);
}

// The refusals come first and change nothing: a restarting player, the interval, then an empty
// stock. Past them, the time and the stock are written before the launch, so code run by the
// launch hook already sees the new values.
bool WeaponSwitcher::ThrowGrenade() {
    if (const FPSPlayer* player = GetComponentInParent<FPSPlayer>(); player && player->restarting)
        return false;
    if (Time::time() - lastGrenadeTime < grenadeInterval) return false;
    const int stock = PlayerPrefs::GetInt(kGrenadeCountKey);
    const bool free = PlayerPrefs::GetString(kUnlockedAllKey) == "true";
    if (stock <= 0 && !free) return false;

    lastGrenadeTime = Time::time();
    // "unlockedAll" throws without a stock; the count never goes below 0.
    const int left = stock > 0 ? stock - 1 : 0;
    if (stock > 0) PlayerPrefs::SetInt(kGrenadeCountKey, left);

    // Without a main camera the switcher's own transform gives the position and direction.
    const Transform* from = &transform();
    if (const Camera* camera = Camera::main()) from = &camera->transform();
    const Vector3 direction = from->forward();
    // Clear of the player's capsule, so the grenade does not bounce off the thrower.
    const Vector3 origin = from->position() + direction * 1.0f;
    if (launchGrenade) {
        launchGrenade(*this, origin, direction);
    } else if (grenadeTemplate) {
        SceneObject& grenade =
            Instantiate(*grenadeTemplate, origin, Quaternion::LookRotation(direction));
        // The upward 0.2 gives a slight lob, and normalizing keeps the speed exact. For a level
        // view at speed 15, the velocity is about 14.7 forward and 2.9 up.
        if (auto* body = grenade.GetComponent<Rigidbody>())
            body->SetVelocity((direction + Vector3::up() * 0.2f).normalized() * grenadeThrowSpeed);
    }
    onGrenadeCountChanged.Invoke(left);
    return true;
}

}  // namespace sable
