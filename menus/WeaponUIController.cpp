/*
 * Keeps a current item type and item name, and redraws the weapons screen from them after each
 * tap. Choosing a category or browsing sets the name, then UpdateWeaponUI draws either a weapon
 * with its catalogue stats or a pack with its size and owned count. Purchases go to
 * WeaponsStoreController and are followed by the same redraw, so the buttons and counts come from
 * stored values. Each weapon category remembers its own browsing position.
 */
#include "menus/WeaponUIController.h"

#include <charconv>

#include "menus/GenericPopUp.h"
#include "menus/MainUIController.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/SoundHooks.h"
#include "mission_play/StoreManager.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

// Floats in their shortest form: 75 for 75.0, 62.5 for 62.5.
std::string Shortest(float value) {
    char buffer[32];
    // to_chars writes no terminating zero, so the string is built from the range up to the
    // returned end.
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    return error == std::errc() ? std::string(buffer, end) : std::string("0");
}

// This helper and the three after it skip an empty reference, so the screen works with any of its
// widgets left unset.
void SetText(const Ref<Text>& text, std::string value) {
    if (Text* t = text.Get()) t->text = std::move(value);
}

void SetFill(const Ref<Image>& image, float fill) {
    if (Image* i = image.Get()) i->SetFillAmount(fill);
}

void SetPressable(const Ref<Button>& button, bool pressable) {
    if (Button* b = button.Get()) b->interactable = pressable;
}

void Show(const Ref<SceneObject>& object, bool shown) {
    if (SceneObject* o = object.Get()) o->SetActive(shown);
}

// The text on a pack object: its own, or the first one under it.
void SetPackText(const std::vector<Ref<SceneObject>>& objects, std::size_t index,
                 std::string value) {
    if (index >= objects.size()) return;
    SceneObject* o = objects[index].Get();
    if (!o) return;
    if (Text* t = o->GetComponentInChildren<Text>(true)) t->text = std::move(value);
}

// An index out of range or an empty slot gives an empty name instead of a failed access; the name
// links a model to its catalogue record.
std::string ModelName(const std::vector<Ref<SceneObject>>& models, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= models.size()) return "";
    const SceneObject* o = models[static_cast<std::size_t>(index)].Get();
    return o ? o->name() : "";
}

}  // namespace

MainUIController* WeaponUIController::Menu() {
    if (!ref_MainUIController) ref_MainUIController = FindObjectOfType<MainUIController>(true);
    return ref_MainUIController.Get();
}

void WeaponUIController::Start() {
    Menu();
}

// Selecting the current type again re-reads the name from the browsing position, so the initial
// CurrentWeaponName gives way to the name of the model in that slot.
void WeaponUIController::WeaponsScreen() {
    HideAllModels();
    WeaponUIItemSelection(curItemSelectionType);
}

// Needed on a change of category: ShowWeapon switches only rifles and pistols, and ShowPack only
// turns its own model on, so without this the grenade or the last weapon would stay visible beside
// the new item.
void WeaponUIController::HideAllModels() {
    for (const auto* list : {&rifles3DObjects, &Pistol3DObjects})
        for (const Ref<SceneObject>& model : *list)
            Show(model, false);
    Show(Grenade3DObject, false);
    Show(Armor3DObject, false);
}

void WeaponUIController::WeaponUIItemSelection(std::string_view type) {
    SoundHooks::PlayButtonClick();
    curItemSelectionType = std::string(type);
    // A type outside the five matches no branch and keeps the previous name.
    if (type == kLoadRifle) {
        CurrentWeaponName = ModelName(rifles3DObjects, curRifleIndex);
    } else if (type == kLoadPistol) {
        CurrentWeaponName = ModelName(Pistol3DObjects, curPistolIndex);
    } else if (type == kLoadGrenade) {
        CurrentWeaponName = "GRENADE";
    } else if (type == kLoadArmor) {
        CurrentWeaponName = "ARMOR";
    } else if (type == kLoadMedikit) {
        CurrentWeaponName = "MEDI-PACK";
    }
    HideAllModels();
    UpdateWeaponUI(CurrentWeaponName);
}

void WeaponUIController::NextWeopon() {
    SoundHooks::PlayButtonClick();
    Browse(1);
}

void WeaponUIController::PreWeapon() {
    SoundHooks::PlayButtonClick();
    Browse(-1);
}

void WeaponUIController::Browse(int step) {
    const bool rifles = curItemSelectionType == kLoadRifle;
    // Packs have nothing to browse, so for them the arrows only make the click sound.
    if (!rifles && curItemSelectionType != kLoadPistol) return;
    const std::vector<Ref<SceneObject>>& models = rifles ? rifles3DObjects : Pistol3DObjects;
    if (models.empty()) return;
    // A reference, so the step is written back to the category's own position and is still there
    // when the player returns to it.
    int& index = rifles ? curRifleIndex : curPistolIndex;
    const int count = static_cast<int>(models.size());
    // Adding count before the second remainder keeps the index in 0..count-1, as C++ gives a
    // negative remainder for a negative value. With 4 models, back from 0 is -1 % 4 = -1, then 3 %
    // 4 = 3; forward from 3 is 4 % 4 = 0, then 4 % 4 = 0.
    index = ((index + step) % count + count) % count;
    CurrentWeaponName = ModelName(models, index);
    UpdateWeaponUI(CurrentWeaponName);
}

void WeaponUIController::UpdateWeaponUI(std::string_view name) {
    CurrentWeaponName = std::string(name);
    SetText(WeaponNameText, CurrentWeaponName);
    // The current type, not the name, decides which view is drawn, so curItemSelectionType must be
    // set before this call.
    const bool weapon = curItemSelectionType == kLoadRifle || curItemSelectionType == kLoadPistol;
    const bool pack = curItemSelectionType == kLoadGrenade || curItemSelectionType == kLoadArmor ||
                      curItemSelectionType == kLoadMedikit;
    if (weapon) {
        for (const Ref<SceneObject>& o : uiItemForGrenadesAndAmor) Show(o, false);
        ShowWeapon(name);
    } else if (pack) {
        for (const Ref<SceneObject>& o : uiItemForGrenadesAndAmor) Show(o, true);
        ShowPack();
    }
}

void WeaponUIController::ShowWeapon(std::string_view name) {
    const WeaponsStoreController* store = WeaponsStoreController::Instance();
    // Without a store or a catalogue record the price and stats are left as they were; the model
    // and buttons below are still updated.
    if (const Weapons* w = store ? store->FindWeapon(name) : nullptr) {
        SetText(WeaponPriceText, std::to_string(w->Price));
        SetFill(damageBar, w->DamageBar);
        SetFill(AccuracyBar, w->AccuracyBar);
        SetFill(ReloadBar, w->ReloadBar);
        SetFill(FireRateBar, w->FireRateBar);
        SetFill(ClipSizeBar, w->ClipSize);
        SetFill(ProjectileBar, w->Projectiles);
        SetText(DamagePrcnt, Shortest(w->DamagePrcnt) + "%");
        SetText(AccuracyPrcnt, Shortest(w->AccuracyPrcnt) + "%");
        SetText(ReloadPrcnt, Shortest(w->ReloadPrcnt) + "%");
        SetText(FireRatePrcnt, Shortest(w->FireRatePrcnt) + "%");
        // Clip size and projectiles are shown as plain counts, without the percent sign of the
        // four texts above.
        SetText(ClipSizePrcnt, Shortest(w->ClipSizeCount));
        SetText(ProjectilePrcnt, Shortest(w->ProjectlieCount));
    }
    // Goes through both lists, so the model shown before is switched off in the same pass,
    // whichever category it belongs to.
    for (const auto* list : {&rifles3DObjects, &Pistol3DObjects})
        for (const Ref<SceneObject>& model : *list)
            if (SceneObject* o = model.Get()) o->SetActive(o->name() == name);
    // Equipped is tested before owned: an equipped weapon is normally owned too, and the owned
    // branch would offer the equip button for it again.
    if (WeaponsStoreController::GetEquipedWeapon() == name) {
        SetPressable(WeaponPurchaseButton, false);
        SetPressable(EquipedButton, false);
    } else if (WeaponsStoreController::IsPurchased(name)) {
        SetPressable(WeaponPurchaseButton, false);
        SetPressable(EquipedButton, true);
    } else {
        SetPressable(WeaponPurchaseButton, true);
        SetPressable(EquipedButton, false);
    }
}

void WeaponUIController::ShowPack() {
    // Packs have no stats, so all bars are full and all texts read 100%, overwriting those of the
    // last weapon.
    for (const Ref<Image>* bar :
         {&damageBar, &AccuracyBar, &ReloadBar, &FireRateBar, &ClipSizeBar, &ProjectileBar})
        SetFill(*bar, 1.0f);
    for (const Ref<Text>* text : {&DamagePrcnt, &AccuracyPrcnt, &ReloadPrcnt, &FireRatePrcnt,
                                  &ClipSizePrcnt, &ProjectilePrcnt})
        SetText(*text, "100%");
    // A pack can be bought again and again and is never equipped, whatever the last weapon left on
    // these buttons.
    SetPressable(WeaponPurchaseButton, true);
    SetPressable(EquipedButton, false);
    const WeaponsStoreController* store = WeaponsStoreController::Instance();
    const StoreManager* wallet = StoreManager::Instance();
    // Starts with the grenade values; the else branch below replaces both for armour and medikits.
    StorePack pack = StorePack::Grenade;
    int owned = WeaponsStoreController::GetGrenadeCount();
    if (curItemSelectionType == kLoadGrenade) {
        Show(Grenade3DObject, true);
    } else {
        // The medikit pack has no model of its own: it shows the armour's.
        Show(Armor3DObject, true);
        pack = curItemSelectionType == kLoadArmor ? StorePack::Armor : StorePack::Medikit;
        // Medikits are counted by the wallet, grenades and armour by the store controller.
        owned = pack == StorePack::Armor ? WeaponsStoreController::GetArmorCount()
                                         : (wallet ? wallet->GetMediKit() : 0);
    }
    SetText(WeaponPriceText, std::to_string(store ? store->PackPrice(pack) : 0));
    SetPackText(uiItemForGrenadesAndAmor, 1, std::to_string(store ? store->PackCount(pack) : 0));
    SetPackText(uiItemForGrenadesAndAmor, 2, "PURCHASED COUNT: " + std::to_string(owned));
}

void WeaponUIController::PurchaseSelectedItem() {
    SoundHooks::PlayButtonClick();
    WeaponsStoreController* store = WeaponsStoreController::Instance();
    if (!store) return;
    // Stays Unknown for an unrecognised type, which then falls through to the plain redraw below.
    PurchaseResult result = PurchaseResult::Unknown;
    const std::string& type = curItemSelectionType;
    if (type == kLoadRifle || type == kLoadPistol) {
        result = store->TryBuyWeapon(CurrentWeaponName);
        // An owned weapon is not sold twice; the tap equips it as the equip button would.
        if (result == PurchaseResult::AlreadyOwned)
            WeaponsStoreController::EquipWeapon(CurrentWeaponName);
    } else if (type == kLoadGrenade) {
        result = store->TryBuyPack(StorePack::Grenade);
    } else if (type == kLoadArmor) {
        result = store->TryBuyPack(StorePack::Armor);
    } else if (type == kLoadMedikit) {
        result = store->TryBuyPack(StorePack::Medikit);
    }
    // A refused purchase changed nothing, so the redraw is skipped and only the offer appears.
    if (result == PurchaseResult::NotEnoughCoins) {
        NotEnoughCash();
        return;
    }
    // After a purchase the redraw turns both buttons off for the weapon just bought and equipped,
    // or shows the raised owned count of a pack.
    UpdateWeaponUI(CurrentWeaponName);
    RewriteCoins();
}

void WeaponUIController::EquipWeapon() {
    SoundHooks::PlayButtonClick();
    // Only an owned weapon can be equipped; the button is not offered for any other.
    if (!WeaponsStoreController::IsPurchased(CurrentWeaponName)) return;
    WeaponsStoreController::EquipWeapon(CurrentWeaponName);
    SetPressable(WeaponPurchaseButton, false);
    SetPressable(EquipedButton, false);
}

void WeaponUIController::NotEnoughCash() {
    if (!GenericPopUp) return;
    SceneObject* parent = Canvas.Get();
    SceneObject& popUp = Instantiate(*GenericPopUp, parent ? &parent->transform() : nullptr, false);
    // The sable:: prefix is needed because the member GenericPopUp, the template, hides the class
    // of the same name inside this method.
    if (auto* p = popUp.GetComponentInChildren<sable::GenericPopUp>(true))
        p->SetPopUp("NOT ENOUGH CASH", "WATCH VIDEO AD TO GET 500 FREE CASH", "WATCH AD",
                    sable::GenericPopUp::kActionWatchVideo, true);
}

// The coin total is drawn by the main menu, so it has to be told after each purchase.
void WeaponUIController::RewriteCoins() {
    if (MainUIController* menu = Menu()) menu->updateTotalCoinsText();
}

}  // namespace sable
