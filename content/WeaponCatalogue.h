// The weapon store's stock as the data file content/data/weapons.json lists it: the weapons
// (name, rack, price and the stats the weapons screen shows) and the item packs.
#pragma once

#include <filesystem>
#include <vector>

#include "menus/WeaponsStoreController.h"

namespace sable {

struct WeaponCatalogue {
    std::vector<Weapons> weapons;
    int grenadePrice = 0, grenadeCount = 0;
    int armorPrice = 0, armorCount = 0;
    int medikitPrice = 0, medikitCount = 0;
    int unlockAllPrice = 0;

    // Hands the stock to the store model (before its Awake).
    void ApplyTo(WeaponsStoreController& store) const;
};

// Reads and checks the file. Throws DataError naming the file and the offending element: a
// missing field, a weapon without a name or with an unknown rack ("rifle", "pistol"), a negative
// price, a bar outside 0..1, a negative shown number, a pack of no items, no rifle at all.
WeaponCatalogue LoadWeaponCatalogue(const std::filesystem::path& file);

}  // namespace sable
