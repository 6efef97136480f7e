// The daily bonus on the menu: a claimed prize is paid into the game's stores and announced,
// the timed prize too, and offline the window stays hidden and says why.
#include <gtest/gtest.h>

#include <fstream>

#include "content/DailyBonusWindow.h"
#include "menus/DailyBonusIntegration.h"
#include "menus/GenericPopUp.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/services/application.h"
#include "platform/services/data_file.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Seconds: 20811 whole days of 86400 plus 12 hours. Starting at noon keeps the clock half a day
// from either day boundary, so adding 3600 stays within the day and adding 86400 lands on the next
// noon.
constexpr std::int64_t kNoon = 20811LL * 86400 + 12 * 3600;

// A laid-out object of that name, shown or not.
SceneObject* FindObjectByName(std::string_view name) {
    // Passing true includes inactive objects, so a hidden window can be found and reported as not
    // shown. Objects without a RectTransform are not found.
    for (RectTransform* rect : FindObjectsOfType<RectTransform>(true))
        if (rect->gameObject().name() == name) return &rect->gameObject();
    return nullptr;
}

class DailyBonusTest : public tests::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The clock reads the now member on every call, so a test moves time just by changing it.
        RewardClock::Set([this] { return now; });
        RegisterGameContent();
        // Fixed prizes replace any dependence on the shipped table. The order of the daily list is
        // the order of the days, and the expectations below follow it row by row.
        SetRewardPrizes({.daily = {{"GRENADE", 3}, {"CASH", 500}, {"ARMOR", 2}, {"MEDIKIT", 1},
                                   {"GOLD", 9}},
                         .timed = {{{"CASH", 200}, 3600}}});
    }
    void TearDown() override {
        // The clock's function captures this fixture, so it is cleared before the fixture is torn
        // down.
        RewardClock::Set(nullptr);
        GameFixture::TearDown();
    }
    // A menu scene with the wallet, the store and the window on a full-screen canvas.
    void BuildMenu() {
        // The scene builder runs on LoadScene and fills in integration, so tests may use that
        // pointer only after BuildMenu.
        SceneManager::RegisterScene("BonusMenu", [this] {
            CreateObject("StoreManager").AddComponent<StoreManager>();
            CreateObject("WeaponsStore").AddComponent<WeaponsStoreController>();
            SceneObject& canvas = CreateObject("MenuCanvas");
            canvas.AddComponent<RectTransform>().Stretch();
            integration = &BuildDailyBonusWindow(canvas, canvas);
            integration->coinsChanged = [this] { ++coinTextUpdates; };
        });
        LoadScene("BonusMenu");
    }
    // Returns false both for a missing object and for a tap that no button took, which lets tests
    // assert refused taps as well.
    bool Tap(std::string_view name) {
        SceneObject* object = FindObjectByName(name);

        return object && UI::ClickAt(UI::RectOf(*object).center());
    }
    // Pop-ups without a message text are skipped rather than listed as blanks.
    std::vector<std::string> PopUpMessages() const {
        std::vector<std::string> messages;
        for (const GenericPopUp* p : FindObjectsOfType<GenericPopUp>())
            if (const Text* t = p->MsgText.Get()) messages.push_back(t->text);
        return messages;
    }
    bool Shown(std::string_view name) const {
        const SceneObject* o = FindObjectByName(name);
        return o && o->activeInHierarchy();
    }
    std::int64_t now = kNoon;
    DailyBonusIntegration* integration = nullptr;
    int coinTextUpdates = 0;
};

// Claims five days in a row. Each row gives the stored value before and after: cash goes from 0 to
// 500 on day two, and the gold of day five leaves it at 500 while still being announced.
TEST_F(DailyBonusTest, EachClaimedUnitIsPaidIntoItsStoreAndAnnounced) {
    BuildMenu();
    struct Day {
        const char* key;
        int before, after;
        const char* message;
    };
    const Day days[] = {
        {"totalGrenades", 2, 5, "You got 3 GRENADE!"},
        {"TotalCoins", 0, 500, "You got 500 CASH!"},
        {"totalAmor", 0, 2, "You got 2 ARMOR!"},
        {"mediKitPack", 2, 3, "You got 1 MEDIKIT!"},
        {"TotalCoins", 500, 500, "You got 9 GOLD!"},  // an unknown unit pays nothing
    };
    ASSERT_TRUE(Tap("DailyBonusButton"));
    ASSERT_TRUE(Shown("DailyBonusWindow"));
    for (const Day& d : days) {
        // Clears the previous day's announcement, so that the message list below holds exactly one
        // entry.
        for (GenericPopUp* p : FindObjectsOfType<GenericPopUp>()) Destroy(&p->gameObject());
        Step();
        EXPECT_EQ(PlayerPrefs::GetInt(d.key), d.before) << d.message;
        ASSERT_TRUE(Tap("ClaimDailyButton")) << d.message;
        EXPECT_EQ(PlayerPrefs::GetInt(d.key), d.after) << d.message;
        EXPECT_EQ(PopUpMessages(), std::vector<std::string>{d.message});
        EXPECT_FALSE(Tap("ClaimDailyButton")) << "once a day: " << d.message;
        // Moves on one full day; the frame that follows lets the window notice it before the next
        // claim.
        now += 86400;
        Step();
    }
    // The callback fires for every claim, including the three that pay into other stores and the
    // one that pays nothing.
    EXPECT_EQ(coinTextUpdates, 5);
}

TEST_F(DailyBonusTest, WithoutAPopUpTemplateThePrizeIsStillPaid) {
    BuildMenu();
    // Removes only the announcement; the payment must not depend on it. The starting stock of 2
    // grenades plus the prize of 3 gives 5.
    integration->custmPopUp = nullptr;
    ASSERT_TRUE(Tap("DailyBonusButton"));
    ASSERT_TRUE(Tap("ClaimDailyButton"));
    EXPECT_EQ(WeaponsStoreController::GetGrenadeCount(), 5);
    EXPECT_TRUE(PopUpMessages().empty());
}

TEST_F(DailyBonusTest, TheTimedPrizeIsPaidAndAnnouncedOnItsInterval) {
    BuildMenu();
    ASSERT_TRUE(Tap("DailyBonusButton"));
    Step();
    ASSERT_TRUE(Tap("ClaimTimedButton"));
    EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::TotalCoins), 200);
    EXPECT_EQ(PopUpMessages(), std::vector<std::string>{"You got 200 CASH!"});
    // Closes the pop-up first, so that the refused claim below is down to the interval and not to
    // something lying on top of the button.
    ASSERT_TRUE(Tap("PopUpButton"));
    Step();
    EXPECT_FALSE(Tap("ClaimTimedButton"));
    // The interval is 3600 s, so the prize is due again exactly now, and a second 200 makes 400.
    now += 3600;
    Step();
    EXPECT_TRUE(Tap("ClaimTimedButton"));
    EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::TotalCoins), 400);
}

TEST_F(DailyBonusTest, OfflineTheBonusStaysHiddenAndThePlayerIsToldWhy) {
    Application::SetInternetReachability(NetworkReachability::NotReachable);
    BuildMenu();
    EXPECT_FALSE(Shown("DailyBonusWindow"));
    ASSERT_TRUE(Tap("DailyBonusButton"));
    EXPECT_FALSE(Shown("DailyBonusWindow"));
    EXPECT_FALSE(Shown("DailyBonusCanvas"));
    EXPECT_EQ(PopUpMessages(),
              std::vector<std::string>{
                  "APP MUST HAVE INTERNET ACCESS FOR DAILY REWARD TO WORK PROPERPLY"});
    // 2 is the stock a player starts with, so the day's 3 grenades have not been paid.
    EXPECT_EQ(WeaponsStoreController::GetGrenadeCount(), 2) << "nothing claimed";
    ASSERT_TRUE(Tap("PopUpButton")) << "the pop-up's OK closes it";
    Step();

    // A mobile data connection counts as online. The scene is not rebuilt, so reachability has to
    // be read at the tap and not just once at the start.
    Application::SetInternetReachability(NetworkReachability::ReachableViaCarrierDataNetwork);
    ASSERT_TRUE(Tap("DailyBonusButton"));
    EXPECT_TRUE(Shown("DailyBonusWindow"));
    EXPECT_TRUE(Shown("DailyBonusCanvas"));
}

TEST_F(DailyBonusTest, ThePrizeListScrollsToItsEndTwoSecondsAfterAsked) {
    BuildMenu();
    Scrollbar& bar = CreateObject("PrizeScroll").AddComponent<Scrollbar>();
    integration->scrollbarGObj = &bar;
    integration->waitForSecondToSetScrollbar();
    // At 60 frames a second this is 118 frames, just short of two seconds. The three frames below
    // make 121, just past it.
    Step(60 * 2 - 2);
    EXPECT_FLOAT_EQ(bar.value(), 0.0f);
    Step(3);
    EXPECT_FLOAT_EQ(bar.value(), 1.0f);
}

// Uses the game's own menu scene instead of the small one, which checks that the coin texts there
// are wired to the prize callback.
TEST_F(DailyBonusTest, TheRealMainMenuOpensTheBonusAndAPrizeRewritesItsCoinTexts) {
    LoadScene("MainMenuUI", 3);
    ASSERT_TRUE(Shown("MainMenu"));
    ASSERT_TRUE(Tap("DailyBonusButton"));
    Step();
    ASSERT_TRUE(Tap("ClaimDailyButton"));
    EXPECT_EQ(WeaponsStoreController::GetGrenadeCount(), 5);
    EXPECT_EQ(PopUpMessages(), std::vector<std::string>{"You got 3 GRENADE!"});
    ASSERT_TRUE(Tap("PopUpButton"));
    // The first day pays grenades, which leave the coins alone, so a second day is needed to reach
    // the 500 cash.
    now += 86400;
    Step(2);
    ASSERT_TRUE(Tap("ClaimDailyButton"));
    const SceneObject* coins = SceneObject::Find("CoinsText");
    ASSERT_NE(coins, nullptr);
    EXPECT_EQ(coins->GetComponent<Text>()->text, "500");
    ASSERT_TRUE(Tap("PopUpButton"));
    Step();
    ASSERT_TRUE(Tap("CloseDailyBonusButton"));
    EXPECT_FALSE(Shown("DailyBonusCanvas"));
}

// Needs no scene or clock, so it runs without the fixture and calls the loader directly.
TEST(RewardPrizeFileTest, TheShippedTablesLoadAndFaultsNameTheElement) {
    const RewardPrizeTables shipped = LoadRewardPrizes(DefaultContentDataDir() / "prizes.json");
    EXPECT_EQ(shipped.daily.size(), 7u);
    EXPECT_FALSE(shipped.timed.empty());
    const std::filesystem::path file = std::filesystem::temp_directory_path() / "sable-prizes.json";
    struct Case {
        const char* text;
        const char* pointer;
    };
    // Each text breaks one rule: an empty daily list, a unit without a name, a zero amount and a
    // zero interval. The pointer gives the path to the faulty element, with list positions counted
    // from 0.
    for (const Case c : {
             Case{R"({"daily": [], "timed": []})", "/daily"},
             Case{R"({"daily": [{"unit": "", "amount": 1}], "timed": []})", "/daily/0/unit"},
             Case{R"({"daily": [{"unit": "CASH", "amount": 0}], "timed": []})", "/daily/0/amount"},
             Case{R"({"daily": [{"unit": "CASH", "amount": 1}],
                      "timed": [{"unit": "CASH", "amount": 1, "intervalSeconds": 0}]})",
                  "/timed/0/intervalSeconds"},
         }) {
        // The stream is a temporary, so the file is written out and closed at the end of this
        // statement, before the loader opens it. Opening it again replaces the previous case's
        // text.
        std::ofstream(file) << c.text;
        try {
            LoadRewardPrizes(file);
            // Reached only when the loader did not throw. It records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const DataError& e) {
            EXPECT_EQ(e.pointer().value_or(""), c.pointer) << e.what();
        }
    }
    std::filesystem::remove(file);
}

}  // namespace
}  // namespace sable
