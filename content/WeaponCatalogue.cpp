/*
 * Reads the store's stock from its data file, checks it, and copies it into the store model. Small
 * readers each fetch one field and fail on the view that holds the bad value, so the error points
 * at that element. LoadWeaponCatalogue puts their results together into one catalogue, and ApplyTo
 * then hands that over.
 */
#include "content/WeaponCatalogue.h"

#include <string>

#include "platform/services/data_file.h"

namespace sable {
namespace {

int Price(const DataView& view) {
    const int price = view.AsInt();
    // 0 passes, so an item may be free.
    if (price < 0) view.Fail("a price cannot be negative");
    return price;
}

float Bar(const DataView& object, const char* key) {
    const DataView view = object.Required(key);
    const double value = view.AsNumber();
    // Written as a negated range so that a NaN, which fails both comparisons, is rejected as well.
    // Both ends, 0 and 1, are valid.
    if (!(value >= 0.0 && value <= 1.0)) view.Fail("a bar runs from 0 to 1");
    return static_cast<float>(value);
}

float Shown(const DataView& object, const char* key) {
    const DataView view = object.Required(key);
    const double value = view.AsNumber();
    // The same negated form as in Bar; the check runs on the double, before it is narrowed to
    // float.
    if (!(value >= 0.0 && value <= 1e6)) view.Fail("a shown number runs from 0 to 1000000");
    return static_cast<float>(value);
}

Weapons ReadWeapon(const DataView& view) {
    Weapons w;
    const DataView name = view.Required("WeaponName");
    w.WeaponName = name.AsString();
    if (w.WeaponName.empty()) name.Fail("the weapon name is empty");
    const DataView kind = view.Required("kind");
    const std::string rack = kind.AsString();
    // The match is exact and case-sensitive: "Rifle" is refused.
    if (rack == "rifle") {
        w.kind = WeaponKind::Rifle;
    } else if (rack == "pistol") {
        w.kind = WeaponKind::Pistol;
    } else {
        kind.Fail("the rack must be \"rifle\" or \"pistol\", not \"" + rack + "\"");
    }
    w.Price = Price(view.Required("Price"));
    w.DamageBar = Bar(view, "DamageBar");
    w.AccuracyBar = Bar(view, "AccuracyBar");
    w.ReloadBar = Bar(view, "ReloadBar");
    w.FireRateBar = Bar(view, "FireRateBar");
    // ClipSize and Projectiles are bar lengths from 0 to 1 despite their names; the numbers
    // themselves go into ClipSizeCount and ProjectlieCount below.
    w.ClipSize = Bar(view, "ClipSize");
    w.Projectiles = Bar(view, "Projectiles");
    w.DamagePrcnt = Shown(view, "DamagePrcnt");
    w.AccuracyPrcnt = Shown(view, "AccuracyPrcnt");
    w.ReloadPrcnt = Shown(view, "ReloadPrcnt");
    w.FireRatePrcnt = Shown(view, "FireRatePrcnt");
    w.ClipSizeCount = Shown(view, "ClipSizeCount");
    w.ProjectlieCount = Shown(view, "ProjectlieCount");
    return w;
}

// Returns its two results through the references, so the caller must pass the price and count of
// the same pack as `key`.
void ReadPack(const DataView& packs, const char* key, int& price, int& count) {
    const DataView pack = packs.Required(key);
    price = Price(pack.Required("price"));
    const DataView size = pack.Required("count");
    count = size.AsInt();
    if (count < 1) size.Fail("a pack holds at least one item");
}

}  // namespace

// Copies everything and leaves the catalogue unchanged, replacing whatever weapon list the store
// held. A new field in the catalogue reaches the store only if it is added here too.
void WeaponCatalogue::ApplyTo(WeaponsStoreController& store) const {
    store.AllWeapons = weapons;
    store.GrenadePrice = grenadePrice;
    store.GrenadeCount = grenadeCount;
    store.ArmorPrice = armorPrice;
    store.ArmorCount = armorCount;
    store.medikitPrice = medikitPrice;
    store.medikitCount = medikitCount;
    store.UnlockAllPrice = unlockAllPrice;
}

WeaponCatalogue LoadWeaponCatalogue(const std::filesystem::path& file) {
    const DataFile data = ReadDataFile(file);
    const DataView root(data);
    WeaponCatalogue catalogue;
    const DataView weapons = root.Required("weapons");
    bool anyRifle = false;
    for (std::size_t i = 0; i < weapons.Size(); ++i) {
        catalogue.weapons.push_back(ReadWeapon(weapons.At(i)));
        anyRifle = anyRifle || catalogue.weapons.back().kind == WeaponKind::Rifle;
    }
    // An empty weapon list ends up here as well, since the flag is then never set.
    if (!anyRifle) weapons.Fail("the store needs at least one rifle");
    const DataView packs = root.Required("packs");
    ReadPack(packs, "grenade", catalogue.grenadePrice, catalogue.grenadeCount);
    ReadPack(packs, "armor", catalogue.armorPrice, catalogue.armorCount);
    ReadPack(packs, "medikit", catalogue.medikitPrice, catalogue.medikitCount);
    catalogue.unlockAllPrice = Price(root.Required("unlockAllPrice"));
    return catalogue;
}

}  // namespace sable
