// Placeholders until the weapon store fills them: a title and a way back.
#include "content/StoreScreens.h"

#include "content/MenuLayout.h"
#include "content/PlayerTemplate.h"
#include "menus/MainUIController.h"
#include "mission_play/PrefKeys.h"
#include "platform/services/prefs.h"

namespace sable {

using namespace layout;

void BuildWeaponsScreen(SceneObject& screen, MainUIController& ui) {
    Label(screen, "WeaponsTitle", "WEAPONS", kTop, {0, -40}, {600, 70}, 44.0f);
    MenuButton(screen, "BackButton", "BACK", kBottomLeft, {40, 40}, {220, 80}, ui,
           &MainUIController::BackButtonPressed);
}

void BuildStorePanel(SceneObject& panel, MainUIController& ui) {
    SceneObject& box = Box(panel, "StoreBox", kCenter, {0, 0}, {760, 460}, kPanelColor);
    Label(box, "StoreTitle", "STORE", kTop, {0, -30}, {600, 60}, 40.0f);
    Text& coins = Label(box, "StoreCoinsText", "0", kTop, {0, -100}, {400, 50});
    ui.TotalCoins.emplace_back(&coins);
    MenuButton(box, "StoreBackButton", "BACK", kBottom, {0, 30}, {220, 80}, ui,
           [](MainUIController& c) {
               c.ButtonClickMusic();
               if (SceneObject* p = c.StorePanel.Get()) p->SetActive(false);
           });
}

void UnlockAllStoreWeapons() {
    // The guns of the player's weapon list, which the store keys its ownership by; the knife,
    // grenade, launcher and bare hands are not sold.
    for (std::string_view name : kLevelWeaponNames) {
        if (name == "Knife" || name == "Grenade" || name == "RPGLauncher" || name == "!Unarmed")
            continue;
        PlayerPrefs::SetString(name, prefvalues::WeaponOwned);
    }
}

}  // namespace sable
