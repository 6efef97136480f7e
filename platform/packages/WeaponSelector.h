// The weapon kit's weapon selector: which of the kit's weapons is held, its ammunition, the
// grenades the kit may throw and when the last one went, and whether the aim display shows.
//
// It lives on the player object; the kit's weapons (knife, melee weapons, grenade thrower) read
// and set it.
#pragma once

#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class WeaponSelector : public Component {
public:
    // The kit's weapon objects; the position in the list is the weapon index.
    std::vector<Ref<SceneObject>> weapons;
    // Index of the weapon held (-1: none).
    int currentWeapon = 0;
    // Rounds left in the held weapon as the HUD shows them (0 for a knife).
    int currentAmmo = 0;
    // The held weapon's ammunition as it was set up: its rounds, or -1 for a weapon that uses
    // none (a knife, a melee weapon).
    int currentWeaponAmmo = 0;
    // Grenades the kit may throw; the grenade thrower takes one per throw.
    int grenadeCount = 0;
    // Game time (Time::time) of the last grenade throw; the kit refuses throws too close
    // together.
    float lastGrenadeTime = -1000.0f;
    // The aim display (cross-hair) is shown.
    bool showAim = true;

    // Shows weapon `index` and hides the other weapons of the list; raises `weaponSelected`.
    // An index outside the list changes nothing and returns false.
    bool SelectWeapon(int index);
    // Sets up the held weapon's ammunition (-1: it uses none); the shown count starts there
    // (at 0 for -1).
    void SetCurrentWeaponAmmo(int ammo) {
        currentWeaponAmmo = ammo;
        currentAmmo = ammo < 0 ? 0 : ammo;
    }
    // Shows or hides the aim display.
    void ShowAim(bool show) { showAim = show; }
    // The held weapon object, or nullptr.
    SceneObject* currentWeaponObject() const;

    // Raised with the new index after SelectWeapon.
    Event<int> weaponSelected;
};

}  // namespace sable
