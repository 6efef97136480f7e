/*
 * Holds the rules for buying and owning weapons and packs, with all state kept in the preferences
 * store. Each TryBuy method and TryUnlockAll works out a price and a grant, and Pay checks the
 * wallet, then takes the coins and runs the grant in one batch. A weapon's name is itself the key
 * of its ownership status, while one separate key names the equipped weapon. Awake writes the
 * missing defaults before the object claims its place as the shared service.
 */
#include "menus/WeaponsStoreController.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/services/prefs.h"

namespace sable {
namespace {

// Counts are 32-bit integers in the store; a sum past the range stops at the limit.
int ClampedSum(std::int64_t a, std::int64_t b) {
    // The parameters are 64-bit so that the addition itself cannot wrap: 2147483647 + 5 is formed
    // in full and then cut back to 2147483647.
    return static_cast<int>(std::clamp<std::int64_t>(a + b, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

void Give(std::string_view key, int n) {
    PlayerPrefs::SetInt(key, ClampedSum(PlayerPrefs::GetInt(key), n));
}

// Never below 0: a count taken past zero would read as a debt the store cannot show.
void Consume(std::string_view key, int n) {
    const int count = PlayerPrefs::GetInt(key);
    // With 5 stored, taking 2 leaves 3, and taking 5 or 9 leaves 0; a stored negative count is
    // also reset to 0.
    PlayerPrefs::SetInt(key, count <= 0 || n >= count ? 0 : count - n);
}

// Takes `price` coins and runs `grant`, both in one transaction of the preferences store, when
// the wallet holds at least the price.
template <class Grant>
PurchaseResult Pay(int price, Grant grant) {
    StoreManager* wallet = StoreManager::Instance();
    // These checks come before the batch opens, so a refusal writes nothing. A price of 0 is
    // accepted, and so is one equal to the whole balance: 500 coins buy an item for 500.
    if (!wallet || price < 0) return PurchaseResult::Unknown;
    if (wallet->GetTotalCoins() < price) return PurchaseResult::NotEnoughCoins;
    PrefsBatch batch;
    wallet->consumeCoins(price);
    grant(*wallet);
    batch.Commit();
    return PurchaseResult::Bought;
}

}  // namespace

void WeaponsStoreController::Awake() {
    // Runs before Claim, which may destroy this object. A later copy repeats it without harm,
    // since only missing keys are written.
    SetInitialReference();
    Service::Claim(this);  // a later copy destroys its own object here
}

void WeaponsStoreController::SetInitialReference() {
    PrefsBatch batch;
    // Only weapons without a key get the not-owned status, so earlier purchases survive a restart
    // and a weapon added to the catalogue gets its entry at the next start.
    for (const Weapons& weapon : AllWeapons)
        if (!PlayerPrefs::HasKey(weapon.WeaponName))
            PlayerPrefs::SetString(weapon.WeaponName, prefvalues::WeaponNotOwned);
    // This key marks that the starting 2 grenades were given. Without it every start would set the
    // count back to 2, whatever the player had bought or used.
    if (!PlayerPrefs::HasKey(prefkeys::SetWeaponsRef)) {
        PlayerPrefs::SetInt(prefkeys::totalGrenades, 2);
        PlayerPrefs::SetString(prefkeys::SetWeaponsRef, prefvalues::Set);
    }
    batch.Commit();
}

// --- stored values ---------------------------------------------------------------------------

void WeaponsStoreController::PurchaseWeapon(std::string_view weaponName) {
    // Records ownership only: no coins are taken and nothing is equipped. TryBuyWeapon is the way
    // that charges for it.
    PlayerPrefs::SetString(weaponName, prefvalues::WeaponOwned);
}

// One key holds the name, so equipping a weapon replaces the last one. Ownership is not checked
// here; callers must have established it.
void WeaponsStoreController::EquipWeapon(std::string_view weaponName) {
    PlayerPrefs::SetString(prefkeys::Equiped, weaponName);
}

std::string WeaponsStoreController::GetEquipedWeapon() {
    return PlayerPrefs::GetString(prefkeys::Equiped);
}

std::string WeaponsStoreController::GetWeaponStatus(std::string_view weaponName) {
    return PlayerPrefs::GetString(weaponName);
}

bool WeaponsStoreController::IsPurchased(std::string_view weaponName) {
    return GetWeaponStatus(weaponName) == prefvalues::WeaponOwned;
}

void WeaponsStoreController::UnlockAllWeapons() const {
    // TryUnlockAll calls this from inside Pay's batch, so this batch has to work nested in another
    // one.
    PrefsBatch batch;
    for (const Weapons& weapon : AllWeapons)
        PurchaseWeapon(weapon.WeaponName);
    batch.Commit();
}

void WeaponsStoreController::GiveGrenade(int n) {
    Give(prefkeys::totalGrenades, n);
}
int WeaponsStoreController::GetGrenadeCount() {
    return PlayerPrefs::GetInt(prefkeys::totalGrenades);
}
void WeaponsStoreController::consumeGrenade(int n) {
    Consume(prefkeys::totalGrenades, n);
}
void WeaponsStoreController::GiveArmor(int n) {
    Give(prefkeys::totalAmor, n);
}
int WeaponsStoreController::GetArmorCount() {
    return PlayerPrefs::GetInt(prefkeys::totalAmor);
}
void WeaponsStoreController::consumeArmor(int n) {
    Consume(prefkeys::totalAmor, n);
}

// --- catalogue -------------------------------------------------------------------------------

const Weapons* WeaponsStoreController::FindWeapon(std::string_view weaponName) const {
    const Weapons* found = nullptr;
    // The loop has no early exit, so of several records with one name the last sets the price and
    // stats. The result points into AllWeapons and must not be kept across a change to that list.
    for (const Weapons& weapon : AllWeapons)
        if (weapon.WeaponName == weaponName) found = &weapon;  // the last record answers
    return found;
}

// 0 stands for an unknown name as well as a free weapon; use FindWeapon to tell them apart.
int WeaponsStoreController::GetWeaponPrice(std::string_view weaponName) const {
    const Weapons* w = FindWeapon(weaponName);
    return w ? w->Price : 0;
}
float WeaponsStoreController::GetWeaponDamagePrcnt(std::string_view weaponName) const {
    const Weapons* w = FindWeapon(weaponName);
    return w ? w->DamagePrcnt : 0.0f;
}
float WeaponsStoreController::GetWeaponAccuracy(std::string_view weaponName) const {
    const Weapons* w = FindWeapon(weaponName);
    return w ? w->AccuracyPrcnt : 0.0f;
}
float WeaponsStoreController::GetWeaponReload(std::string_view weaponName) const {
    const Weapons* w = FindWeapon(weaponName);
    return w ? w->ReloadPrcnt : 0.0f;
}
float WeaponsStoreController::GetWeaponFireRate(std::string_view weaponName) const {
    const Weapons* w = FindWeapon(weaponName);
    return w ? w->FireRatePrcnt : 0.0f;
}

std::vector<std::string> WeaponsStoreController::WeaponNames(WeaponKind kind) const {
    std::vector<std::string> names;
    for (const Weapons& weapon : AllWeapons) {
        if (weapon.kind != kind) continue;
        // Repeated records give one entry, at the place where the name first appeared among this
        // kind.
        if (std::find(names.begin(), names.end(), weapon.WeaponName) == names.end())
            names.push_back(weapon.WeaponName);
    }
    return names;
}

// --- purchases -------------------------------------------------------------------------------

PurchaseResult WeaponsStoreController::TryBuyWeapon(std::string_view weaponName) {
    // A name outside the catalogue would cost 0 and write a key nobody reads.
    if (!FindWeapon(weaponName)) return PurchaseResult::Unknown;
    if (IsPurchased(weaponName)) return PurchaseResult::AlreadyOwned;
    // The grant captures a view, not a copy of the name; that holds because Pay runs it before
    // returning. Ownership and equipping are stored in the same batch as the payment.
    return Pay(GetWeaponPrice(weaponName), [weaponName](StoreManager&) {
        PurchaseWeapon(weaponName);
        EquipWeapon(weaponName);
    });
}

int WeaponsStoreController::PackPrice(StorePack pack) const {
    switch (pack) {
        case StorePack::Grenade:
            return GrenadePrice;
        case StorePack::Armor:
            return ArmorPrice;
        case StorePack::Medikit:
            return medikitPrice;
    }
    // Reached only for a value outside the three packs.
    return 0;
}

int WeaponsStoreController::PackCount(StorePack pack) const {
    switch (pack) {
        case StorePack::Grenade:
            return GrenadeCount;
        case StorePack::Armor:
            return ArmorCount;
        case StorePack::Medikit:
            return medikitCount;
    }
    return 0;
}

PurchaseResult WeaponsStoreController::TryBuyPack(StorePack pack) {
    const int count = PackCount(pack);
    // Grenades and armour go to this class's own counters, medikits to the wallet that Pay passes
    // in.
    return Pay(PackPrice(pack), [pack, count](StoreManager& wallet) {
        switch (pack) {
            case StorePack::Grenade:
                GiveGrenade(count);
                break;
            case StorePack::Armor:
                GiveArmor(count);
                break;
            case StorePack::Medikit:
                wallet.GiveMediKit(count);
                break;
        }
    });
}

PurchaseResult WeaponsStoreController::TryBuyMediKitPack(int index) {
    const StoreManager* wallet = StoreManager::Instance();
    // The negative test comes first because the cast to an unsigned type would turn -1 into a huge
    // index.
    if (!wallet || index < 0 || static_cast<std::size_t>(index) >= wallet->mediKitItemPrice.size())
        return PurchaseResult::Unknown;
    const auto i = static_cast<std::size_t>(index);
    const int count = wallet->mediKitItemCount[i];
    return Pay(wallet->mediKitItemPrice[i],
               [count](StoreManager& w) { w.GiveMediKit(count); });
}

PurchaseResult WeaponsStoreController::TryUnlockAll() {
    // The flag is stored with the payment and the ownership entries; WeaponSelectionUI reads it to
    // keep its unlock buttons hidden in later runs.
    return Pay(UnlockAllPrice, [this](StoreManager&) {
        UnlockAllWeapons();
        PlayerPrefs::SetString(prefkeys::unlockedAll, prefvalues::True);
    });
}

}  // namespace sable
