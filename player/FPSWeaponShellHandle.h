// Keeps the ammunition visible on a first-person weapon model in step with the weapon: belt
// cartridges vanish over the last eight shots and return after a reload, a single shown shell
// hides during the reload, and the launcher's rocket returns after each shot while rockets are
// left; after the last one the player is switched away from the launcher.
// Sits on the weapon's object beside its Weapon and hooks itself to that weapon's shot and
// reload events when it awakes.
#pragma once

#include <vector>

#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

class Weapon;

class FPSWeaponShellHandle : public Component {
public:
    // --- settings, per weapon model ---
    bool isBeltShell = false;
    // The visible cartridges of the belt, first to last.
    std::vector<Ref<SceneObject>> BeltShells;
    bool isSingleShell = false;
    bool isRocket = false;
    // The visible shell, or the rocket on the launcher.
    Ref<SceneObject> Shell;

    // After a shot, `Ammo` = shots left in the magazine: a belt weapon with 8 or fewer left
    // hides every cartridge from position `Ammo` (counted from 0) on.
    void isAmmoLeftEqualToBeltCount(int Ammo);
    // After a shot, launcher only: with rockets left the rocket shows again 0.5 s later; with
    // none left it stays hidden and the player is switched to another weapon.
    void CallEventRGPLauncher();
    // During a reload: hides the single shell for 1.5 s, or shows the belt again 1.5 s later.
    void CallEventShellReload();
    // Launcher: waits 0.5 s and shows the rocket. Single shell: hides it for `waitTime` game
    // seconds. Otherwise ends after a frame.
    Routine deactivateShell(float waitTime);
    // Belt weapon: waits `waitTime` game seconds and shows every cartridge.
    Routine ActiveBeltShells(float waitTime);

    void Awake() override;
    // Shows again what a routine ended by putting the weapon away would have shown: the single
    // shell, and the launcher's rocket while rockets are left.
    void OnEnable() override;
    void OnDestroy() override;

private:
    void OnWeaponShot(Weapon& weapon);
    void OnWeaponReload(Weapon& weapon);
    // The weapon whose events this handle listens to (the one on its own object).
    Ref<Weapon> weapon_;
    Subscriptions subscriptions_;  // the weapon's shot and reload, held for this handle's life
};

}  // namespace sable
