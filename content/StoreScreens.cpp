// The weapon store's parts of the main menu: the weapons screen (models, stats, buy and equip,
// packs, the quick-purchase panel) and the medikit store panel.
#include "content/StoreScreens.h"

#include <string>

#include "content/MenuLayout.h"
#include "content/PlayerTemplate.h"
#include "menus/GenericPopUp.h"
#include "menus/MainUIController.h"
#include "menus/StoreController.h"
#include "menus/WeaponSelectionUI.h"
#include "menus/WeaponUIController.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/services/prefs.h"

namespace sable {

using namespace layout;

namespace {

constexpr Color kModelColor{0.22f, 0.24f, 0.22f, 1.0f};
constexpr Color kBarColor{0.85f, 0.65f, 0.20f, 1.0f};

// A weapon's or pack's model: the front end draws the named shape; headless, the name shows.
SceneObject& Model(SceneObject& area, const std::string& name, const std::string& caption) {
    // Models start hidden and stretch over the same area with a margin of 10, so no more than one
    // should be visible at a time. The shape key is built from the object name: "AK47" asks for
    // "weapon:AK47", so renaming a model changes its shape too.
    SceneObject& model = build::Child(area, name, false);
    Stretch(model, 10.0f);
    Fill(model, kModelColor, "weapon:" + name);
    Caption(model, name + "Caption", caption, 40.0f);
    return model;
}

// Lays out the six statistic lines and fills the controller's matching bar and text fields.
void BuildStatRows(SceneObject& screen, WeaponUIController& c) {
    struct Row {
        const char* name;
        const char* caption;
        Ref<Image>* bar;
        Ref<Text>* text;
    };
    // Each entry carries the addresses of two controller fields, which lets one loop create the
    // widgets and store them. A bar and a text on the same line must belong to the same statistic.
    const Row rows[] = {
        {"Damage", "DAMAGE", &c.damageBar, &c.DamagePrcnt},
        {"Accuracy", "ACCURACY", &c.AccuracyBar, &c.AccuracyPrcnt},
        {"Reload", "RELOAD", &c.ReloadBar, &c.ReloadPrcnt},
        {"FireRate", "FIRE RATE", &c.FireRateBar, &c.FireRatePrcnt},
        {"ClipSize", "CLIP SIZE", &c.ClipSizeBar, &c.ClipSizePrcnt},
        {"Projectile", "PROJECTILES", &c.ProjectileBar, &c.ProjectilePrcnt},
    };
    // Six rows at a pitch of 60 start at -20 and end at -320; the last is 40 high and stops at
    // -360, just inside the height of 370. A seventh row needs a taller box.
    SceneObject& stats = Box(screen, "WeaponStats", kTopRight, {-40, -110}, {420, 370}, kPanelColor);
    float y = -20.0f;
    for (const Row& row : rows) {
        Label(stats, std::string(row.name) + "Label", row.caption, kTopLeft, {15, y}, {170, 40}, 22);
        // The bar is 24 high beside a label of 40, so lowering it by 8 centres it on the line. It
        // ends at 190 + 140 = 330, exactly where the 80 wide text begins.
        SceneObject& bar = Box(stats, std::string(row.name) + "Bar", kTopLeft, {190, y - 8},
                               {140, 24}, kBarColor);
        // Dereferenced without a check, which relies on Box giving its object an Image. The bar
        // starts empty until the controller sets the statistic.
        Image& fill = *bar.GetComponent<Image>();
        fill.SetFillAmount(0.0f);
        *row.bar = &fill;
        *row.text = &Label(stats, std::string(row.name) + "Text", "", kTopRight, {-10, y},
                           {80, 40}, 22);
        y -= 60.0f;
    }
}

// The quick-purchase panel has a controller of its own, so its two buttons don't go through
// WeaponUIController.
void BuildWeaponSelectionPanel(SceneObject& screen) {
    SceneObject& panel = Box(screen, "WeaponSelectionPanel", kBottomRight, {-40, 40}, {420, 190},
                             kPanelColor);
    WeaponSelectionUI& quick = panel.AddComponent<WeaponSelectionUI>();
    MenuButton(panel, "QuickGrenadeButton", "GRENADES", kTop, {0, -15}, {380, 75}, quick,
               &WeaponSelectionUI::PurchaseGrenade);
    SceneObject& unlock = MenuButton(panel, "UnlockAllCashButton", "UNLOCK ALL", kBottom,
                                     {0, 15}, {380, 75}, quick,
                                     &WeaponSelectionUI::UnlockAllWithCash);
    // The price is read once, while the panel is built: a price of 5000 gives "UNLOCK ALL 5000".
    // Without a store the plain caption stays.
    if (const WeaponsStoreController* store = WeaponsStoreController::Instance())
        unlock.GetComponentInChildren<Text>(true)->text =
            "UNLOCK ALL " + std::to_string(store->UnlockAllPrice);
    quick.UnlockButtons = {&unlock};
}

}  // namespace

// Builds the weapons screen around a WeaponUIController: the category buttons, arrows, buy and
// equip call its methods, and the widgets it updates are stored in its fields. Only the back
// button calls the main menu directly.
void BuildWeaponsScreen(SceneObject& screen, MainUIController& ui) {
    WeaponUIController& c = screen.AddComponent<WeaponUIController>();
    c.ref_MainUIController = &ui;
    c.Canvas = &screen;
    // The main menu's pop-up takes precedence; the template is loaded only when the menu has none,
    // and then it must already be registered.
    c.GenericPopUp = ui.PopUp ? ui.PopUp : Resources::Load(GenericPopUp::kTemplatePath);

    Label(screen, "WeaponsTitle", "WEAPONS", kTop, {0, -30}, {400, 70}, 44.0f);

    struct Category {
        const char* name;
        const char* caption;
        std::string_view type;
    };
    // The type strings are the controller's own constants and go back to it unchanged through
    // WeaponUIItemSelection, so a new category needs a constant there first.
    const Category categories[] = {
        {"RiflesButton", "RIFLES", WeaponUIController::kLoadRifle},
        {"PistolsButton", "PISTOLS", WeaponUIController::kLoadPistol},
        {"GrenadesButton", "GRENADES", WeaponUIController::kLoadGrenade},
        {"ArmorButton", "ARMOUR", WeaponUIController::kLoadArmor},
        {"MedikitButton", "MEDIKITS", WeaponUIController::kLoadMedikit},
    };
    float y = -110.0f;
    for (const Category& cat : categories) {
        // The callback captures a string of its own, since it runs long after this loop and the
        // local table are gone.
        const std::string type(cat.type);
        MenuButton(screen, cat.name, cat.caption, kTopLeft, {40, y}, {240, 75}, c,
                   [type](WeaponUIController& w) { w.WeaponUIItemSelection(type); });
        y -= 90.0f;
    }

    SceneObject& area = Box(screen, "WeaponModels", kTopLeft, {320, -110}, {420, 250}, kPanelColor);
    // Models are appended in the order WeaponNames returns, so a position in rifles3DObjects or
    // Pistol3DObjects matches the same position in the store's list. Without a store both lists
    // stay empty, and the controller has no guns to show.
    if (const WeaponsStoreController* store = WeaponsStoreController::Instance()) {
        for (const std::string& name : store->WeaponNames(WeaponKind::Rifle))
            c.rifles3DObjects.emplace_back(&Model(area, name, name));
        for (const std::string& name : store->WeaponNames(WeaponKind::Pistol))
            c.Pistol3DObjects.emplace_back(&Model(area, name, name));
    }
    // Grenades and armour are packs with a single model each, created whether or not there is a
    // store.
    c.Grenade3DObject = &Model(area, "GrenadeModel", "GRENADES");
    c.Armor3DObject = &Model(area, "ArmorModel", "ARMOUR");
    // Arrow, name and arrow span 320 to 400, 410 to 650 and 660 to 740, together as wide as the
    // model area above them.
    MenuButton(screen, "PrevWeaponButton", "<", kTopLeft, {320, -370}, {80, 70}, c,
               &WeaponUIController::PreWeapon);
    MenuButton(screen, "NextWeaponButton", ">", kTopLeft, {660, -370}, {80, 70}, c,
               &WeaponUIController::NextWeopon);

    c.WeaponNameText = &Label(screen, "WeaponNameText", "", kTopLeft, {410, -370}, {240, 70}, 30.0f);
    c.WeaponPriceText = &Label(screen, "WeaponPriceText", "", kTopLeft, {320, -445}, {420, 40});

    // Shown for packs only: a frame, the pack size and what the player owns.
    SceneObject& packFrame = Box(screen, "PackInfo", kTopLeft, {320, -485}, {420, 90}, kPanelColor, false);
    // The two texts are siblings of the frame, not children, so hiding the frame doesn't hide them
    // and each has to start hidden by itself. Both lines, at -490 and -530 and 40 high, lie within
    // the frame's -485 to -575.
    SceneObject& packSize = build::Child(screen, "PackSizeText", false);
    Place(packSize, kTopLeft, {320, -490}, {420, 40});
    packSize.AddComponent<Text>().color = kTextColor;
    SceneObject& packOwned = build::Child(screen, "PackOwnedText", false);
    Place(packOwned, kTopLeft, {320, -530}, {420, 40});
    packOwned.AddComponent<Text>().color = kTextColor;
    // Keep this order for code that uses positions: the frame is a plain box, while the second and
    // third entries carry the Text for pack size and owned count.
    c.uiItemForGrenadesAndAmor = {&packFrame, &packSize, &packOwned};

    SceneObject& buy = MenuButton(screen, "WeaponPurchaseButton", "BUY", kBottom, {-260, 40},
                                  {220, 80}, c, &WeaponUIController::PurchaseSelectedItem);
    // The controller is given the Button component, not the object, for both buy and equip.
    c.WeaponPurchaseButton = buy.GetComponent<Button>();
    SceneObject& equip = MenuButton(screen, "EquipedButton", "EQUIP", kBottom, {0, 40}, {220, 80},
                                    c, &WeaponUIController::EquipWeapon);
    c.EquipedButton = equip.GetComponent<Button>();

    BuildStatRows(screen, c);
    BuildWeaponSelectionPanel(screen);
    // Leaving the screen is the main menu's business, hence ui as the target instead of the weapon
    // controller.
    MenuButton(screen, "BackButton", "BACK", kBottomLeft, {40, 40}, {220, 80}, ui,
               &MainUIController::BackButtonPressed);

    // The callback is stored in the main menu, which may outlive this screen, so it holds a Ref
    // and does nothing once the controller is gone. Building the screen again replaces the earlier
    // callback.
    Ref<WeaponUIController> ref(&c);
    ui.weaponsScreenRefresh = [ref] {
        if (WeaponUIController* w = ref.Get()) w->WeaponsScreen();
    };
}

// Builds the medikit store: the coin and medikit totals, one button per pack, and two hidden
// notices that cover the panel. The StoreController added here handles the buttons, including
// BACK.
void BuildStorePanel(SceneObject& panel, MainUIController& ui) {
    StoreController& store = panel.AddComponent<StoreController>();
    SceneObject& box = Box(panel, "StoreBox", kCenter, {0, 0}, {900, 500}, kPanelColor);
    Label(box, "StoreTitle", "STORE", kTop, {0, -25}, {600, 60}, 40.0f);
    Text& coins = Label(box, "StoreCoinsText", "0", kTopLeft, {30, -30}, {300, 50});
    // The same text is registered twice: in the main menu's list of coin displays and as the
    // store's own total, so either can update it.
    ui.TotalCoins.emplace_back(&coins);
    store.TotalCoins = &coins;
    store.mediKitTotal = &Label(box, "StoreMediKitText", "0", kTopRight, {-30, -30}, {300, 50});

    const StoreManager* wallet = StoreManager::Instance();
    // There is one button per entry in the wallet's price list; without a wallet, three are built
    // so that the panel keeps its layout.
    const std::size_t packs = wallet ? wallet->mediKitItemPrice.size() : 3;
    for (std::size_t i = 0; i < packs; ++i) {
        const int index = static_cast<int>(i);
        // Three packs land at -280, 0 and 280, and a width of 250 leaves gaps of 30. The spacing
        // is meant for three: a fourth would be centred at 560, while the box reaches only 450
        // from its middle.
        const float x = (static_cast<float>(i) - 1.0f) * 280.0f;
        // The button's own caption is empty because the count and price labels below take its
        // place. Its callback copies the index, so each button keeps its own number after the loop
        // moves on.
        SceneObject& pack = MenuButton(box, "MediKitPack" + std::to_string(i), "", kCenter,
                                       {x, 10}, {250, 200}, store,
                                       [index](StoreController& s) { s.MediKitClicked(index); });
        // Count and price are appended once per turn, so position i in both lists belongs to the
        // pack that MediKitClicked receives as i.
        store.mediKitPackCount.emplace_back(
            &Label(pack, "MediKitPackCount", "", kTop, {0, -20}, {230, 60}, 40.0f));
        store.mediKitPackPrice.emplace_back(
            &Label(pack, "MediKitPackPrice", "", kBottom, {0, 20}, {230, 50}));
    }
    MenuButton(box, "StoreBackButton", "BACK", kBottom, {0, 25}, {220, 75}, store,
               &StoreController::BackPressed);

    // Starts hidden and is created after the store box, as is the video notice below; each is
    // closed through its own StoreController method.
    SceneObject& notEnough = Panel(panel, "NotEnoughCoins", kDimColor, false);
    SceneObject& notEnoughBox = Box(notEnough, "NotEnoughCoinsBox", kCenter, {0, 0}, {600, 260},
                                    kPanelColor);
    Label(notEnoughBox, "NotEnoughCoinsText", "NOT ENOUGH COINS", kTop, {0, -40}, {560, 60}, 34);
    MenuButton(notEnoughBox, "NotEnoughCoinsCloseButton", "OK", kBottom, {0, 30}, {220, 75}, store,
               &StoreController::notEnoughCoinsExit);
    store.NotEnoughCoins = &notEnough;

    SceneObject& video = Panel(panel, "RewardedVideoPanel", kDimColor, false);
    SceneObject& videoBox = Box(video, "RewardedVideoBox", kCenter, {0, 0}, {600, 260}, kPanelColor);
    Label(videoBox, "RewardedVideoText", "WATCH A VIDEO FOR FREE CASH", kTop, {0, -40},
          {560, 60}, 30);
    MenuButton(videoBox, "RewardedVideoCloseButton", "CLOSE", kBottom, {0, 30}, {220, 75}, store,
               &StoreController::RewardVideoPanelExit);
    store.rewardedVideoPanel = &video;
}

// Marks the guns as owned: the store does it when there is one, otherwise the ownership entries
// are written straight to the preferences.
void UnlockAllStoreWeapons() {
    if (const WeaponsStoreController* store = WeaponsStoreController::Instance()) {
        store->UnlockAllWeapons();
        return;
    }
    // Without the store object: the guns of the player's weapon list, which the store keys its
    // ownership by; the knife, grenade, launcher and bare hands are not sold.
    PrefsBatch batch;
    for (std::string_view name : kLevelWeaponNames) {
        // Selection is by exclusion, which leaves "smg-1", "AK47", "M4" and "Pistol". A gun added
        // to kLevelWeaponNames is unlocked without a change here, but a new entry that isn't sold
        // must be added to this test.
        if (name == "Knife" || name == "Grenade" || name == "RPGLauncher" || name == "!Unarmed")
            continue;
        PlayerPrefs::SetString(name, prefvalues::WeaponOwned);
    }
    // Committed once after the loop, so the four writes belong to one batch.
    batch.Commit();
}

}  // namespace sable
