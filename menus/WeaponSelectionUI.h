// The second weapon panel: quick purchases by name, a grenade pack with its congratulations,
// and unlocking everything with coins. Its pop-ups come from the main menu.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class MainUIController;

class WeaponSelectionUI final : public Component {
public:
    // Hidden once everything is unlocked ("unlockedAll" is "true").
    std::vector<Ref<SceneObject>> UnlockButtons;
    // Looked up on start when unset.
    Ref<MainUIController> ref_MainUIController;

    void Start() override;
    void OnEnable() override;

    // --- buttons ---
    void PurchaseWeapon(std::string_view weaponName);
    void EquipWeapon(std::string_view weaponName);
    void PurchaseGrenade();
    void UnlockAllWithCash();

private:
    void HideUnlockButtonsWhenUnlocked();
    void NotEnoughCash();
    MainUIController* Menu();
};

}  // namespace sable
