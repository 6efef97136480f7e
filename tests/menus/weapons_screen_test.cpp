// The weapon store's screens on the real main menu: browsing with stats, buying with enough
// and too few coins, equip rules, the packs, the quick-purchase panel, the medikit store, the
// layout, and the level handing out what was bought.
#include <gtest/gtest.h>

#include "content/PlayerTemplate.h"
#include "menus/GenericPopUp.h"
#include "menus/WeaponUIController.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/InGameController.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Drives the weapon store by taps on the loaded main menu and reads the results from the labels,
// the stored preferences and the store's static queries. Tests enter through OpenMenu or
// OpenWeapons, which store the coin balance before the scene loads, and then find objects by name
// through the helpers. A tap is sent to a screen position, so the layout takes part in the
// browsing and buying tests too. The last test carries its purchases into a level and checks what
// the player is handed there.
class WeaponsScreenTest : public tests::GameFixture {
protected:
    void SetUp() override {
        // The base fixture is set up first, since the scenes are registered with the engine it
        // prepares.
        GameFixture::SetUp();
        RegisterContentWithSkeletonLevel();
    }
    void OpenMenu(int coins) {
        PlayerPrefs::SetInt(prefkeys::TotalCoins, coins);
        LoadScene("MainMenuUI", 3);
        ASSERT_TRUE(Shown("MainMenu"));
    }
    void OpenWeapons(int coins) {
        OpenMenu(coins);
        // A failed ASSERT in a helper leaves only that helper, so a test goes on after it and its
        // own first assertion fails as well.
        ASSERT_TRUE(Tap("WeaponsButton"));
        Step();
        ASSERT_TRUE(Shown("WeaponsScreen"));
    }
    static SceneObject* Find(std::string_view name) {
        // The search includes inactive objects, so tests can also examine hidden screens. Objects
        // already marked for destruction are skipped, because one of them could otherwise be found
        // in place of a live object with the same name.
        for (RectTransform* rect : FindObjectsOfType<RectTransform>(true))
            if (rect->gameObject().name() == name && !rect->IsDestroyPending())
                return &rect->gameObject();
        return nullptr;
    }
    static bool Shown(std::string_view name) {
        const SceneObject* o = Find(name);
        // Checks the whole parent chain: a button that is itself active still counts as hidden
        // while its screen is off. A missing object gives false too, so a false answer does not
        // prove that the object exists.
        return o && o->activeInHierarchy();
    }
    // A tap in the middle of the object's rectangle, as a finger would.
    static bool Tap(std::string_view name) {
        const SceneObject* o = Find(name);
        return o && o->activeInHierarchy() && UI::ClickAt(UI::RectOf(*o).center());
    }
    static std::string TextOf(std::string_view name) {
        const SceneObject* o = Find(name);
        const Text* t = o ? o->GetComponentInChildren<Text>(true) : nullptr;
        // The marker keeps a missing label apart from a label that is present but empty.
        return t ? t->text : "<none>";
    }
    static bool Pressable(std::string_view name) {
        const SceneObject* o = Find(name);
        const Button* b = o ? o->GetComponent<Button>() : nullptr;
        // Asks whether a press would be accepted without making one, so it can be checked before
        // and after a purchase with no side effect.
        return b && UI::IsClickable(*b);
    }
    std::vector<std::string> ShownModels() const {
        std::vector<std::string> shown;
        // The fixed order of candidates makes the result comparable with a plain list, and a
        // second model left visible by mistake shows up as an extra entry.
        for (const char* m : {"smg-1", "AK47", "M4", "Pistol", "GrenadeModel", "ArmorModel"})
            if (Shown(m)) shown.push_back(m);
        return shown;
    }
    std::vector<std::string> PopUpTitles() const {
        std::vector<std::string> titles;
        for (const GenericPopUp* p : FindObjectsOfType<GenericPopUp>())
            if (const Text* t = p->popUpTitleText.Get()) titles.push_back(t->text);
        return titles;
    }
    void ClosePopUps() {
        // Destruction takes effect with the following step; without it a later lookup could still
        // meet the old pop-up.
        for (GenericPopUp* p : FindObjectsOfType<GenericPopUp>()) Destroy(&p->gameObject());
        Step();
    }
    int Coins() const { return PlayerPrefs::GetInt(prefkeys::TotalCoins); }
};

TEST_F(WeaponsScreenTest, TheScreenOpensOnTheFirstRifleWithItsStatsAndBrowsingWraps) {
    OpenWeapons(0);
    EXPECT_EQ(TextOf("WeaponNameText"), "smg-1");
    EXPECT_EQ(TextOf("WeaponPriceText"), "1000");
    EXPECT_EQ(TextOf("DamageText"), "50%");
    EXPECT_EQ(TextOf("ClipSizeText"), "30");
    EXPECT_EQ(TextOf("ProjectileText"), "1");
    // The bar stores a fraction while the label shows a percentage: 0.5 against "50%".
    EXPECT_FLOAT_EQ(Find("DamageBar")->GetComponent<Image>()->fillAmount(), 0.5f);
    EXPECT_EQ(ShownModels(), std::vector<std::string>{"smg-1"});
    // The button stays pressable with 0 coins; a shortage is answered after the tap, by a pop-up.
    EXPECT_TRUE(Pressable("WeaponPurchaseButton"));
    EXPECT_FALSE(Pressable("EquipedButton"));
    EXPECT_FALSE(Shown("PackOwnedText"));

    struct Tapped {
        const char* button;
        const char* shows;
    };
    // Next runs smg-1, AK47, M4 and wraps to smg-1, from where Prev wraps back to M4. The single
    // pistol is its own successor. Returning to the rifles shows M4 again, so each category keeps
    // its place while another one is browsed.
    for (const Tapped t : {Tapped{"NextWeaponButton", "AK47"}, Tapped{"NextWeaponButton", "M4"},
                           Tapped{"NextWeaponButton", "smg-1"}, Tapped{"PrevWeaponButton", "M4"},
                           Tapped{"PistolsButton", "Pistol"}, Tapped{"NextWeaponButton", "Pistol"},
                           Tapped{"RiflesButton", "M4"}}) {
        ASSERT_TRUE(Tap(t.button)) << t.button;
        EXPECT_EQ(TextOf("WeaponNameText"), t.shows) << t.button;
        EXPECT_EQ(ShownModels(), std::vector<std::string>{t.shows}) << t.button;
    }
}

TEST_F(WeaponsScreenTest, BuyingAWeaponTakesItsPriceAndEquipsItOrOffersFreeCash) {
    struct Case {
        int coins;
        bool bought;
    };
    // The price is 2500: one coin short, exactly enough, and enough with 1500 left over.
    for (const Case c : {Case{2499, false}, Case{2500, true}, Case{4000, true}}) {
        // Every pass needs a fresh install, or the weapon bought at 2500 would already be owned at
        // 4000. SetUp runs once per test, so the scenes must be registered again after the reset.
        Engine::Reset();
        RegisterContentWithSkeletonLevel();
        OpenWeapons(c.coins);
        ASSERT_TRUE(Tap("NextWeaponButton"));
        ASSERT_EQ(TextOf("WeaponNameText"), "AK47");
        ASSERT_TRUE(Tap("WeaponPurchaseButton"));
        Step();
        EXPECT_EQ(Coins(), c.bought ? c.coins - 2500 : c.coins) << c.coins;
        EXPECT_EQ(TextOf("CoinsText"), std::to_string(Coins())) << c.coins;
        EXPECT_EQ(WeaponsStoreController::GetWeaponStatus("AK47"), c.bought ? "Purchased" : "NON");
        EXPECT_EQ(WeaponsStoreController::GetEquipedWeapon(), c.bought ? "AK47" : "");
        EXPECT_EQ(PopUpTitles(), c.bought ? std::vector<std::string>{}
                                          : std::vector<std::string>{"NOT ENOUGH CASH"});
        // A refusal leaves the purchase button usable even while its pop-up is open; a sale
        // disables it.
        EXPECT_EQ(Pressable("WeaponPurchaseButton"), !c.bought) << "under the pop-up or owned";
        ClosePopUps();
        EXPECT_EQ(Pressable("WeaponPurchaseButton"), !c.bought);
        // False in all three cases: an unowned weapon cannot be equipped, and a bought one is
        // equipped by the sale itself.
        EXPECT_FALSE(Pressable("EquipedButton")) << c.coins;
    }
    const auto* popUp = FindObjectOfType<GenericPopUp>();
    EXPECT_EQ(popUp, nullptr);
}

TEST_F(WeaponsScreenTest, AnOwnedWeaponOffersOnlyEquipAndTheEquippedOneNoButton) {
    // Ownership is written straight through the store's static calls, without a sale, so the
    // balance must still be 100000 at the end of the equip step.
    WeaponsStoreController::PurchaseWeapon("M4");
    WeaponsStoreController::PurchaseWeapon("AK47");
    WeaponsStoreController::EquipWeapon("AK47");
    OpenWeapons(100000);
    // The screen opens on smg-1, the first rifle, so one step back wraps to M4, which is owned but
    // not equipped.
    ASSERT_TRUE(Tap("PrevWeaponButton"));
    ASSERT_EQ(TextOf("WeaponNameText"), "M4");
    EXPECT_FALSE(Pressable("WeaponPurchaseButton"));
    EXPECT_TRUE(Pressable("EquipedButton"));
    ASSERT_TRUE(Tap("EquipedButton"));
    EXPECT_EQ(WeaponsStoreController::GetEquipedWeapon(), "M4");
    EXPECT_FALSE(Pressable("EquipedButton"));
    EXPECT_EQ(Coins(), 100000) << "equipping costs nothing";
    // AK47 lost its equipped state to M4, so its equip button must be back.
    ASSERT_TRUE(Tap("PrevWeaponButton"));
    ASSERT_EQ(TextOf("WeaponNameText"), "AK47");
    EXPECT_TRUE(Pressable("EquipedButton"));
    EXPECT_FALSE(Pressable("WeaponPurchaseButton")) << "never sold twice";
}

TEST_F(WeaponsScreenTest, PacksShowTheirSizeAndStockAndABuyAddsAPack) {
    struct Case {
        const char* category;
        const char* name;
        const char* model;
        int price, size, stockBefore;
        const char* key;
    };
    // 1000 coins pay for the grenades at 300 and the armour at 400; the 300 left are too few for
    // the medikit at 500, so the loop covers both outcomes.
    OpenWeapons(1000);
    int coins = 1000;
    // The stocks before each buy are those of a fresh install: two grenades, no armour, two
    // medikits. The medikit has no model of its own here and shows the armour's.
    for (const Case c : {Case{"GrenadesButton", "GRENADE", "GrenadeModel", 300, 2, 2, "totalGrenades"},
                         Case{"ArmorButton", "ARMOR", "ArmorModel", 400, 1, 0, "totalAmor"},
                         Case{"MedikitButton", "MEDI-PACK", "ArmorModel", 500, 1, 2, "mediKitPack"}}) {
        ASSERT_TRUE(Tap(c.category)) << c.name;
        EXPECT_EQ(TextOf("WeaponNameText"), c.name);
        EXPECT_EQ(TextOf("WeaponPriceText"), std::to_string(c.price));
        EXPECT_EQ(TextOf("PackSizeText"), std::to_string(c.size));
        EXPECT_EQ(TextOf("PackOwnedText"), "PURCHASED COUNT: " + std::to_string(c.stockBefore));
        EXPECT_EQ(TextOf("AccuracyText"), "100%");
        EXPECT_FLOAT_EQ(Find("ReloadBar")->GetComponent<Image>()->fillAmount(), 1.0f);
        EXPECT_EQ(ShownModels(), std::vector<std::string>{c.model}) << c.name;
        EXPECT_FALSE(Pressable("EquipedButton"));
        ASSERT_TRUE(Tap("WeaponPurchaseButton"));
        Step();
        // The test's own running balance picks the expected branch, so a wrong charge for one pack
        // is caught at that pack.
        if (coins >= c.price) {
            coins -= c.price;
            EXPECT_EQ(PlayerPrefs::GetInt(c.key), c.stockBefore + c.size) << c.name;
            EXPECT_EQ(TextOf("PackOwnedText"),
                      "PURCHASED COUNT: " + std::to_string(c.stockBefore + c.size));
        } else {
            EXPECT_EQ(PlayerPrefs::GetInt(c.key), c.stockBefore) << "too few coins: " << c.name;
            EXPECT_EQ(PopUpTitles(), std::vector<std::string>{"NOT ENOUGH CASH"});
            ClosePopUps();
        }
        EXPECT_EQ(Coins(), coins) << c.name;
        EXPECT_GE(Coins(), 0);
    }
}

TEST_F(WeaponsScreenTest, TheQuickPanelSellsGrenadesAndUnlocksEverythingWithCoins) {
    // The grenade pack costs 300, which leaves 29999, one coin below the price of the whole offer.
    OpenWeapons(30299);
    ASSERT_TRUE(Tap("QuickGrenadeButton"));
    Step();
    // Two grenades from the first start plus a pack of two.
    EXPECT_EQ(WeaponsStoreController::GetGrenadeCount(), 4);
    EXPECT_EQ(PopUpTitles(), std::vector<std::string>{"CONGRATULATIONS"});
    ClosePopUps();
    ASSERT_TRUE(Tap("UnlockAllCashButton"));
    Step();
    EXPECT_EQ(PopUpTitles(), std::vector<std::string>{"NOT ENOUGH CASH"}) << "29999 coins";
    EXPECT_FALSE(WeaponsStoreController::IsPurchased("M4"));
    ClosePopUps();
    PlayerPrefs::SetInt(prefkeys::TotalCoins, 30000);
    ASSERT_TRUE(Tap("UnlockAllCashButton"));
    EXPECT_EQ(Coins(), 0);
    // Checked without a step in between: the offer must vanish within the tap itself.
    EXPECT_FALSE(Shown("UnlockAllCashButton"));
    for (const char* w : {"smg-1", "AK47", "M4", "Pistol"})
        EXPECT_TRUE(WeaponsStoreController::IsPurchased(w)) << w;
    // The next visit of the menu keeps the offer hidden.
    LoadScene("MainMenuUI", 3);
    ASSERT_TRUE(Tap("WeaponsButton"));
    Step();
    EXPECT_FALSE(Shown("UnlockAllCashButton"));
}

TEST_F(WeaponsScreenTest, TheMedikitStoreSellsTheWalletsPacks) {
    // One coin short of the middle pack, which costs 1000.
    OpenMenu(999);
    ASSERT_TRUE(Tap("StoreButton"));
    Step();
    ASSERT_TRUE(Shown("StorePanel"));
    EXPECT_EQ(TextOf("StoreMediKitText"), "2");
    // The three packs hold 1, 3 and 5 medikits for 500, 1000 and 1500 coins; the index in the
    // object's name is the pack's index.
    for (int i = 0; i < 3; ++i) {
        const SceneObject* pack = Find("MediKitPack" + std::to_string(i));
        ASSERT_NE(pack, nullptr);
        EXPECT_EQ(pack->transform().Find("MediKitPackCount")->gameObject().GetComponent<Text>()->text,
                  std::to_string(std::array{1, 3, 5}[static_cast<std::size_t>(i)]));
        EXPECT_EQ(pack->transform().Find("MediKitPackPrice")->gameObject().GetComponent<Text>()->text,
                  std::to_string(std::array{500, 1000, 1500}[static_cast<std::size_t>(i)]));
    }
    ASSERT_TRUE(Tap("MediKitPack1"));
    // This store reports a shortage on a panel of its own, which is closed again before the next
    // purchase.
    EXPECT_TRUE(Shown("NotEnoughCoins"));
    EXPECT_EQ(StoreManager::Instance()->GetMediKit(), 2);
    EXPECT_EQ(Coins(), 999);
    ASSERT_TRUE(Tap("NotEnoughCoinsCloseButton"));
    EXPECT_FALSE(Shown("NotEnoughCoins"));
    PlayerPrefs::SetInt(prefkeys::TotalCoins, 1000);
    ASSERT_TRUE(Tap("MediKitPack1"));
    // Two from the first start plus the three of pack 1.
    EXPECT_EQ(StoreManager::Instance()->GetMediKit(), 5);
    EXPECT_EQ(Coins(), 0);
    EXPECT_EQ(TextOf("StoreMediKitText"), "5");
    EXPECT_EQ(TextOf("StoreCoinsText"), "0");
    ASSERT_TRUE(Tap("StoreBackButton"));
    EXPECT_FALSE(Shown("StorePanel"));
}

TEST_F(WeaponsScreenTest, EveryPartOfTheStoreScreensHasAPlaceOnTheCanvas) {
    OpenWeapons(0);
    const Rect canvas{0, 0, 1280, 720};
    for (const char* root : {"WeaponsScreen", "StorePanel", "DailyBonusCanvas"}) {
        // Two of these screens are not open at this point; Find reaches them because it includes
        // inactive objects.
        SceneObject* screen = Find(root);
        ASSERT_NE(screen, nullptr) << root;
        for (const Button* b : screen->GetComponentsInChildren<Button>(true)) {
            const SceneObject& o = b->gameObject();
            ASSERT_NE(o.GetComponent<RectTransform>(), nullptr) << o.name();
            const Rect r = UI::RectOf(o);
            EXPECT_GT(r.width, 0) << o.name();
            // The far corner is taken one pixel inside the rectangle, so a button that ends
            // exactly at the edge passes: with x 1200 and width 80 the point tested is 1279.
            EXPECT_TRUE(canvas.Contains({r.x, r.y}) &&
                        canvas.Contains({r.x + r.width - 1, r.y + r.height - 1}))
                << o.name() << " lies off the canvas";
        }
        for (const Text* t : screen->GetComponentsInChildren<Text>(true))
            EXPECT_NE(t->gameObject().GetComponent<RectTransform>(), nullptr)
                << t->gameObject().name();
    }
    // Nothing on the weapons screen covers one of its shown buttons.
    for (Button* b : Find("WeaponsScreen")->GetComponentsInChildren<Button>()) {
        // Buttons that are hidden or switched off cannot receive a press, so what lies over them
        // does not matter.
        if (!UI::IsClickable(*b)) continue;
        // The hit test at the button's centre must return that very button; any other answer means
        // a player's tap would go elsewhere.
        EXPECT_EQ(UI::ButtonAt(UI::RectOf(b->gameObject()).center()), b) << b->gameObject().name();
    }
}

TEST_F(WeaponsScreenTest, TheLevelHandsOutTheEquippedAndOwnedWeaponsAndTheStoredGrenades) {
    // AK47 takes 2500 and the grenade pack 300, which leaves 3500 to cover M4.
    OpenWeapons(6300);
    ASSERT_TRUE(Tap("NextWeaponButton"));  // AK47
    ASSERT_TRUE(Tap("WeaponPurchaseButton"));
    ASSERT_TRUE(Tap("NextWeaponButton"));  // M4, which the purchase equips
    ASSERT_TRUE(Tap("WeaponPurchaseButton"));
    ASSERT_TRUE(Tap("GrenadesButton"));
    ASSERT_TRUE(Tap("WeaponPurchaseButton"));
    ASSERT_EQ(WeaponsStoreController::GetEquipedWeapon(), "M4");

    LoadScene("Mission_1", 40);
    InGameController* level = InGameController::Instance();
    ASSERT_NE(level, nullptr);
    std::vector<std::string> usable;
    // An empty reference is passed over, so only weapons that exist in the level are compared.
    for (const Ref<SceneObject>& w : level->UnlockedWeapons)
        if (const SceneObject* o = w.Get()) usable.push_back(o->name());
    // The rifles are browsed with AK47 before M4, so this order can only come from putting the
    // equipped weapon first. The unowned smg-1 must be absent.
    EXPECT_EQ(usable, (std::vector<std::string>{"M4", "AK47"})) << "equipped first, then owned";
    const WeaponSwitcher* switcher = level->ref_PlayerWeapon.Get();
    ASSERT_NE(switcher, nullptr);
    // Compared through the switcher's own index, since its numbering need not match the unlocked
    // list.
    EXPECT_EQ(switcher->currentWeapon, switcher->IndexOf("M4"));
    const SceneObject* grenades = SceneObject::Find("GrandeCount");
    ASSERT_NE(grenades, nullptr);
    // The two starting grenades and the pack of two reach the level's counter.
    EXPECT_EQ(grenades->GetComponent<Text>()->text, "4");
}

}  // namespace
}  // namespace sable
