// The weapon store model: one object for the whole run that owns the weapon catalogue, the item
// packs, and the stored ownership, equipped weapon and item counts. Every count lives in the
// preferences store, never in a field, so every reader sees the same number; the readers of
// stored values are static, so a level scene without the store object still reads them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {

// Which of the weapons screen's two racks a weapon is shown on.
enum class WeaponKind { Rifle, Pistol };

// One catalogue record. The bars run from 0 to 1; the percentages and counts are what the
// screen prints beside them.
struct Weapons {
    // Also the name of the weapon's model and of its object in the player's weapon list, and
    // the preferences key of its ownership.
    std::string WeaponName;
    WeaponKind kind = WeaponKind::Rifle;
    int Price = 0;  // coins
    float DamageBar = 0, AccuracyBar = 0, ReloadBar = 0, FireRateBar = 0, ClipSize = 0,
          Projectiles = 0;
    float DamagePrcnt = 0, AccuracyPrcnt = 0, ReloadPrcnt = 0, FireRatePrcnt = 0;
    float ClipSizeCount = 0, ProjectlieCount = 0;
};

// What a purchase came to. Nothing is taken and nothing is granted unless it is Bought.
enum class PurchaseResult {
    Bought,
    NotEnoughCoins,
    AlreadyOwned,  // a weapon already "Purchased": it is not sold twice
    Unknown,       // no such weapon or pack; nothing is sold
};

// The item packs of the weapons screen.
enum class StorePack { Grenade, Armor, Medikit };

class WeaponsStoreController final : public Component {
public:
    using Service = SingleService<WeaponsStoreController>;

    // What the store sells. Set by the scene (from the weapon data file) before Awake.
    std::vector<Weapons> AllWeapons;
    int GrenadePrice = 0, GrenadeCount = 0;
    int ArmorPrice = 0, ArmorCount = 0;
    int medikitPrice = 0, medikitCount = 0;
    // What unlocking everything with coins costs (the second weapon panel's offer).
    int UnlockAllPrice = 30000;

    // The registered instance, else the first live one in the loaded scenes (then registered),
    // else nullptr.
    static WeaponsStoreController* Instance() { return Service::Instance(); }
    // An instance has already been made in this run.
    static bool isCreated() { return Service::IsCreated(); }

    // The first-start step (every copy runs it; it only fills missing keys), then registers the
    // first instance and keeps it across scene loads; a later copy destroys itself.
    void Awake() override;
    // First start: "NON" under every catalogue weapon without a key; then, once ("SetWeaponsRef"
    // absent), 2 grenades and the marker. One transaction of the preferences store.
    void SetInitialReference();

    // --- the stored values ---
    // "Purchased" under the name (no coin check: TryBuyWeapon is the checked purchase).
    static void PurchaseWeapon(std::string_view weaponName);
    static void EquipWeapon(std::string_view weaponName);
    // The "_Equiped" value; "" until a weapon is equipped.
    static std::string GetEquipedWeapon();
    // The value stored under the name: "NON", "Purchased", or "" for an unknown name.
    static std::string GetWeaponStatus(std::string_view weaponName);
    static bool IsPurchased(std::string_view weaponName);
    // "Purchased" under every catalogue name.
    void UnlockAllWeapons() const;

    static void GiveGrenade(int n);
    static int GetGrenadeCount();
    // The stock becomes 0 when it was 0 or less or would go below 0, else it is reduced by n.
    static void consumeGrenade(int n);
    static void GiveArmor(int n);
    static int GetArmorCount();
    static void consumeArmor(int n);

    // --- the catalogue ---
    // The last record of that name, or nullptr.
    const Weapons* FindWeapon(std::string_view weaponName) const;
    // Of the last record with that name; 0 when there is none.
    int GetWeaponPrice(std::string_view weaponName) const;
    float GetWeaponDamagePrcnt(std::string_view weaponName) const;
    float GetWeaponAccuracy(std::string_view weaponName) const;
    float GetWeaponReload(std::string_view weaponName) const;
    float GetWeaponFireRate(std::string_view weaponName) const;
    // Catalogue names of one rack, in catalogue order (a name listed twice appears once).
    std::vector<std::string> WeaponNames(WeaponKind kind) const;

    // --- checked purchases: coins taken and item granted in one transaction, or neither ---
    // Takes the price, stores "Purchased" and equips the weapon.
    PurchaseResult TryBuyWeapon(std::string_view weaponName);
    // Takes the pack's price and adds its size to the grenades, armour or the wallet's medikits.
    PurchaseResult TryBuyPack(StorePack pack);
    // The wallet's medikit pack `index` (the "Store" panel): its price for its medikits.
    PurchaseResult TryBuyMediKitPack(int index);
    // UnlockAllPrice coins for every weapon and the "unlockedAll" grant.
    PurchaseResult TryUnlockAll();
    // Price and size of a pack of the weapons screen.
    int PackPrice(StorePack pack) const;
    int PackCount(StorePack pack) const;
};

}  // namespace sable
