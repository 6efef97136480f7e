/*
 * Turns taps on the quick-purchase panel into calls on WeaponsStoreController and shows the
 * outcome through the main menu. The store checks the price and writes ownership; this code then
 * refreshes the menu's coin text, raises a pop-up or hides the unlock buttons. Handlers that need
 * the store or the menu do without the missing one.
 */
#include "menus/WeaponSelectionUI.h"

#include "menus/GenericPopUp.h"
#include "menus/MainUIController.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "platform/services/prefs.h"

namespace sable {

// The result is kept in the reference, so the search runs again only while that reference is
// empty.
MainUIController* WeaponSelectionUI::Menu() {
    if (!ref_MainUIController) ref_MainUIController = FindObjectOfType<MainUIController>(true);
    return ref_MainUIController.Get();
}

void WeaponSelectionUI::Start() {
    Menu();
    HideUnlockButtonsWhenUnlocked();
}

void WeaponSelectionUI::OnEnable() {
    HideUnlockButtonsWhenUnlocked();
}

// This only hides, never shows. It runs on every enable as well as on start, so an unlock made
// elsewhere takes effect the next time the panel opens.
void WeaponSelectionUI::HideUnlockButtonsWhenUnlocked() {
    if (PlayerPrefs::GetString(prefkeys::unlockedAll) != prefvalues::True) return;
    for (const Ref<SceneObject>& button : UnlockButtons)
        if (SceneObject* b = button.Get()) b->SetActive(false);
}

void WeaponSelectionUI::NotEnoughCash() {
    if (MainUIController* menu = Menu())
        menu->ShowPopUp(menu->PopUp, "NOT ENOUGH CASH", "WATCH VIDEO AD TO GET 500 FREE CASH",
                        "WATCH AD", GenericPopUp::kActionWatchVideo, true);
}

void WeaponSelectionUI::PurchaseWeapon(std::string_view weaponName) {
    SoundHooks::PlayButtonClick();
    WeaponsStoreController* store = WeaponsStoreController::Instance();
    if (!store) return;
    switch (store->TryBuyWeapon(weaponName)) {
        case PurchaseResult::NotEnoughCoins:
            NotEnoughCash();
            return;
        case PurchaseResult::AlreadyOwned:
            // Not sold twice: the tap equips what the player already owns.
            WeaponsStoreController::EquipWeapon(weaponName);
            break;
        // Bought needs no equip call here, because TryBuyWeapon has already equipped the weapon
        // along with the payment.
        case PurchaseResult::Bought:
        case PurchaseResult::Unknown:
            break;
    }
    if (MainUIController* menu = Menu()) menu->updateTotalCoinsText();
}

void WeaponSelectionUI::EquipWeapon(std::string_view weaponName) {
    SoundHooks::PlayButtonClick();
    // A weapon that is not owned is ignored without a message, since the store's EquipWeapon does
    // not check ownership itself.
    if (WeaponsStoreController::IsPurchased(weaponName))
        WeaponsStoreController::EquipWeapon(weaponName);
}

void WeaponSelectionUI::PurchaseGrenade() {
    SoundHooks::PlayButtonClick();
    WeaponsStoreController* store = WeaponsStoreController::Instance();
    if (!store) return;
    if (store->TryBuyPack(StorePack::Grenade) != PurchaseResult::Bought) {
        NotEnoughCash();
        return;
    }
    // The pack is already paid for and stored at this point, so a missing menu costs only the coin
    // refresh and the message.
    MainUIController* menu = Menu();
    if (!menu) return;
    menu->updateTotalCoinsText();
    menu->ShowPopUp(menu->PopUp2, "CONGRATULATIONS",
                    "GRENADES PURCHASED SUCCESSFULLY AND ADDED INTO YOUR INVENTORY.", "OK",
                    GenericPopUp::kActionOK, false);
}

void WeaponSelectionUI::UnlockAllWithCash() {
    SoundHooks::PlayButtonClick();
    WeaponsStoreController* store = WeaponsStoreController::Instance();
    if (!store) return;
    if (store->TryUnlockAll() != PurchaseResult::Bought) {
        NotEnoughCash();
        return;
    }
    // The buttons go at once, without reading back the flag that TryUnlockAll has just stored.
    for (const Ref<SceneObject>& button : UnlockButtons)
        if (SceneObject* b = button.Get()) b->SetActive(false);
    if (MainUIController* menu = Menu()) menu->updateTotalCoinsText();
}

}  // namespace sable
