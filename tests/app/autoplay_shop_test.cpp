// The bot's shopping on the real main menu: it reaches the weapons screen by the menu's
// buttons, buys the best rifle its coins reach by the shown damage, keeps coins for a better
// one when it cannot reach it, tops up medikits and grenades, equips, and goes back.
#include <gtest/gtest.h>

#include "app/AutoplayBot_Shop.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "tests/support/Executable.h"
#include "tests/support/GameFixture.h"

#include <fstream>
#include <nlohmann/json.hpp>

namespace sable {
namespace {

class AutoplayShopTest : public tests::GameFixture {
protected:
    // Runs the shop on a fresh menu visit until it hands the menu back (bounded).
    std::vector<AutoplayShop::Purchase> Shop(int coins) {
        PlayerPrefs::SetInt(prefkeys::TotalCoins, coins);
        LoadScene("MainMenuUI", 2);
        AutoplayShop shop;
        std::vector<AutoplayShop::Purchase> told;
        shop.onPurchase = [&](const AutoplayShop::Purchase& p) { told.push_back(p); };
        int frames = 0;
        while (shop.Think() && ++frames < 60 * 60) Step();
        EXPECT_LT(frames, 60 * 60) << "the shopping never ended";
        EXPECT_EQ(told.size(), shop.purchases().size());
        const SceneObject* menu = SceneObject::Find("MainMenu");
        EXPECT_TRUE(menu && menu->activeInHierarchy()) << "back on the main menu";
        return told;
    }
    static std::vector<std::string> Items(const std::vector<AutoplayShop::Purchase>& ps) {
        std::vector<std::string> items;
        for (const auto& p : ps) items.push_back(p.item + "@" + std::to_string(p.coinsLeft));
        return items;
    }
};

TEST_F(AutoplayShopTest, ItBuysWhatTheRulesPickFromWhatTheScreenShows) {
    struct Case {
        const char* what;
        int coins;
        std::vector<std::string> bought;  // item@coins left
        const char* equipped;
    };
    const Case cases[] = {
        {"nothing affordable: keeps the coins", 400, {}, ""},
        {"short of a better rifle: saves for it", 2000, {}, ""},
        {"a better rifle, then a medikit with the rest", 3000, {"AK47@500", "MEDI-PACK@0"},
         "AK47"},
        {"rich: the best rifle, then the packs up to stock", 8000,
         {"AK47@5500", "MEDI-PACK@5000", "GRENADE@4700"}, "AK47"},
    };
    for (const Case& c : cases) {
        Engine::Reset();
        RegisterGameContent();
        EXPECT_EQ(Items(Shop(c.coins)), c.bought) << c.what;
        EXPECT_EQ(WeaponsStoreController::GetEquipedWeapon(), c.equipped) << c.what;
        EXPECT_GE(PlayerPrefs::GetInt(prefkeys::TotalCoins), 0) << c.what;
    }
}

TEST_F(AutoplayShopTest, AnOwnedBetterRifleIsEquippedAndNothingIsBoughtTwice) {
    RegisterGameContent();
    WeaponsStoreController::PurchaseWeapon("AK47");
    WeaponsStoreController::EquipWeapon("smg-1");
    WeaponsStoreController::PurchaseWeapon("smg-1");
    // Stocks of an earlier run (with the first-run markers, so they stay).
    PlayerPrefs::SetString(prefkeys::SetInitialCurrency, prefvalues::Set);
    PlayerPrefs::SetString(prefkeys::SetWeaponsRef, prefvalues::Set);
    PlayerPrefs::SetInt(prefkeys::mediKitPack, 3);
    PlayerPrefs::SetInt(prefkeys::totalGrenades, 4);
    EXPECT_TRUE(Shop(2000).empty());
    EXPECT_EQ(WeaponsStoreController::GetEquipedWeapon(), "AK47");
    EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::TotalCoins), 2000);
}

class ShoppingPlayTest : public tests::ExecutableTest {};

// A save with coins: the bot shops before its first level, the level hands it the rifle, the
// trace says what was bought; told not to shop, it keeps its coins.
TEST_F(ShoppingPlayTest, ThePlayRunShopsAndTracesEachPurchaseUnlessToldNotTo) {
    for (const bool shopping : {true, false}) {
        const std::filesystem::path data = root / (shopping ? "shop" : "noshop");
        const std::filesystem::path trace = data / "trace.jsonl";
        ASSERT_EQ(Run({"prefs", "set", "--data-dir", data.string(), "TotalCoins", "int", "3000"})
                      .status,
                  0);
        std::vector<std::string> args = {"play", "--data-dir", data.string(), "--trace",
                                         trace.string()};
        if (!shopping) args.push_back("--no-shopping");
        const tests::RunResult r = Run(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<nlohmann::json> purchases;
        std::ifstream in(trace);
        for (std::string line; std::getline(in, line);) {
            const nlohmann::json event = nlohmann::json::parse(line);
            if (event["ev"] == "purchase") purchases.push_back(event);
        }
        const tests::RunResult equipped =
            Run({"prefs", "get", "--data-dir", data.string(), "_Equiped"});
        if (!shopping) {
            EXPECT_TRUE(purchases.empty());
            EXPECT_EQ(equipped.out.find("AK47"), std::string::npos) << equipped.out;
            continue;
        }
        ASSERT_EQ(purchases.size(), 2u) << "a rifle, then a medikit";
        EXPECT_EQ(purchases[0]["item"], "AK47");
        EXPECT_EQ(purchases[0]["price"], 2500);
        EXPECT_EQ(purchases[0]["coins"], 500);
        EXPECT_EQ(purchases[1]["item"], "MEDI-PACK");
        EXPECT_EQ(purchases[1]["coins"], 0);
        EXPECT_NE(equipped.out.find("AK47"), std::string::npos) << equipped.out;
    }
}

}  // namespace
}  // namespace sable
