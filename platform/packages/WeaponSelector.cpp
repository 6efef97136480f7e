#include "platform/packages/WeaponSelector.h"

namespace sable {

bool WeaponSelector::SelectWeapon(int index) {
    if (index < 0 || index >= static_cast<int>(weapons.size())) return false;
    // Hide first, then show, so a weapon listed twice ends up shown.
    for (int i = 0; i < static_cast<int>(weapons.size()); ++i)
        if (SceneObject* w = weapons[i].Get(); w && i != index) w->SetActive(false);
    if (SceneObject* w = weapons[index].Get()) w->SetActive(true);
    currentWeapon = index;
    weaponSelected.Invoke(index);
    return true;
}

SceneObject* WeaponSelector::currentWeaponObject() const {
    if (currentWeapon < 0 || currentWeapon >= static_cast<int>(weapons.size())) return nullptr;
    return weapons[currentWeapon].Get();
}

}  // namespace sable
