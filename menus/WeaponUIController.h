// The weapons screen of the main menu: browse the rifles and pistols (their models and stats),
// buy and equip them, and buy the grenade, armour and medikit packs. Every purchase goes
// through the store model, which takes the coins and grants the item together.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class Button;
class Image;
class MainUIController;
class Text;
class WeaponsStoreController;

class WeaponUIController final : public Component {
public:
    // Item types of the screen's category buttons.
    static constexpr std::string_view kLoadRifle = "LoadRifle";
    static constexpr std::string_view kLoadPistol = "LoadPistol";
    static constexpr std::string_view kLoadGrenade = "LoadGrenade";
    static constexpr std::string_view kLoadArmor = "LoadArmor";
    static constexpr std::string_view kLoadMedikit = "LoadMedikit";

    // --- scene references ---
    // Pop-up template of the not-enough-cash offer, and the canvas that receives it.
    const Template* GenericPopUp = nullptr;
    Ref<SceneObject> Canvas;
    Ref<Text> WeaponNameText;
    Ref<Text> WeaponPriceText;
    Ref<Button> WeaponPurchaseButton;
    Ref<Button> EquipedButton;
    Ref<Image> damageBar, AccuracyBar, ReloadBar, FireRateBar, ClipSizeBar, ProjectileBar;
    Ref<Text> DamagePrcnt, AccuracyPrcnt, ReloadPrcnt, FireRatePrcnt, ClipSizePrcnt,
        ProjectilePrcnt;
    // The models; each object's name is a catalogue weapon name.
    std::vector<Ref<SceneObject>> rifles3DObjects;
    std::vector<Ref<SceneObject>> Pistol3DObjects;
    // Shown for the grenade pack, and for the armour and medikit packs; each may be absent.
    Ref<SceneObject> Grenade3DObject;
    Ref<SceneObject> Armor3DObject;
    // Shown only for packs: entry 1 carries the pack-size text, entry 2 the owned-count text.
    std::vector<Ref<SceneObject>> uiItemForGrenadesAndAmor;
    // The main menu; looked up on start when unset.
    Ref<MainUIController> ref_MainUIController;

    // --- state ---
    std::string CurrentWeaponName = "smg-1";
    int curRifleIndex = 0;
    int curPistolIndex = 0;
    std::string curItemSelectionType = std::string(kLoadRifle);

    void Start() override;

    // --- buttons ---
    // One of the five item types: shows the rifle or pistol at its browsing position, or the
    // "GRENADE", "ARMOR" or "MEDI-PACK" pack.
    void WeaponUIItemSelection(std::string_view type);
    // Rifles and pistols only: the next / previous model of the category, wrapping around.
    void NextWeopon();
    void PreWeapon();
    // Buys the shown item with coins, or raises the not-enough-cash pop-up.
    void PurchaseSelectedItem();
    // Equips the shown weapon.
    void EquipWeapon();

    // The refresh the main menu runs each time the screen opens.
    void WeaponsScreen();
    // Shows the item `name` of the current type: texts, bars, the model and the buttons.
    void UpdateWeaponUI(std::string_view name);

private:
    void HideAllModels();
    void ShowWeapon(std::string_view name);
    void ShowPack();
    void Browse(int step);
    void NotEnoughCash();
    void RewriteCoins();
    MainUIController* Menu();
};

}  // namespace sable
