/*
 * Checks which ad network answers each menu or level event, what holds ads back, and what a
 * finished or skipped rewarded video pays. The fixture loads the menu scene, creates the ad
 * services and collects the manager's reports through an observer. A test usually calls
 * SetNetworks to fix who has ads, asks the manager for one, then uses Shown or FinishVideo to read
 * or complete the outcome and clear the screen. SetNetworks and Shown both empty the collected
 * reports, so anything else wanted from them must be read earlier.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "ads/Chartboost_MobileAds.h"
#include "ads/CustomAdsController.h"
#include "ads/CustomAdsURL.h"
#include "ads/Facebook_MobileAds.h"
#include "ads/Lumen_MobileAds.h"
#include "ads/UltimatePluginManager.h"
#include "menus/GenericPopUp.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/ads/ad_network.h"
#include "platform/core/random.h"
#include "platform/services/application.h"
#include "content/AdsContent.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

using tests::GameFixture;
using Report = UltimatePluginManager::AdReport;

// The menu scene with the shipped ad services, and networks told exactly what to have ready.
class AdManagerTest : public GameFixture {
protected:
    // The observer goes in before the scene and the services exist, so reports made during
    // start-up are collected too. The closing SetNetworks call clears them and leaves every
    // network unfilled, which is the state a test begins in.
    void SetUp() override {
        GameFixture::SetUp();
        RegisterGameContent();
        UltimatePluginManager::SetObserver([this](const Report& r) { reports.push_back(r); });
        LoadScene("MainMenuUI");
        // The services the consent scene makes for the run.
        Instantiate(*Resources::Load(kAdServicesPath));
        Step(1);
        manager = UltimatePluginManager::_Instance();
        ASSERT_NE(manager, nullptr);
        SetNetworks({});
    }
    // The observer captures `this`, so it is removed before the base class tears the game down; a
    // later report would otherwise write into a fixture that is going away.
    void TearDown() override {
        UltimatePluginManager::SetObserver(nullptr);
        GameFixture::TearDown();
    }

    // Networks named here fill every load at once; the others never fill. Then every adapter is
    // asked, so each ready network holds an interstitial and a rewarded video.
    void SetNetworks(std::map<std::string, bool> ready, double earlyClose = 0.0) {
        for (const char* name : {"Facebook", "Chartboost", "Lumen"}) {
            AdNetworkBehaviour b;
            // Looking up a name the caller left out inserts false, so {} means that no network
            // fills. That insertion is why the map is taken by value.
            b.fillRate = ready[name] ? 1.0 : 0.0;
            b.failureRate = 0.0;
            b.loadLatency = 0.0;
            b.videoLength = 1.0;
            b.interstitialLength = 1.0;
            b.earlyCloseChance = earlyClose;
            AdNetworkKit::Get(name).Configure(b);
            // Drops ads loaded under the previous settings; without this a network that was ready
            // in one case could still answer in the next, where it should have nothing.
            AdNetworkKit::Get(name).DiscardLoaded();
        }
        Lumen_MobileAds* lumen = Lumen_MobileAds::_Instance();
        for (const std::string& p : {lumen->videoPlacementId, lumen->rewardedPlacementId})
            AdNetworkKit::Get("Lumen").Load(p);  // the network keeps its own ads loading
        Step(2);
        // The answers are ignored here. The calls are made so that the adapters request their ads,
        // and the steps after them give those requests time to finish.
        Facebook_MobileAds::_Instance()->HasInsterstitial();
        Facebook_MobileAds::_Instance()->HasRewardedVideo();
        Chartboost_MobileAds::_Instance()->HasChartboostInterstial();
        Chartboost_MobileAds::_Instance()->HasChartboostRewarded();
        Step(3);
        reports.clear();
    }
    // The network whose interstitial showed last, "none" for a cross-promotion fallback, ""
    // when nothing showed; then closes whatever shows.
    std::string Shown() {
        // Stays empty if no report has the outcome "shown", which lets a test tell silence from
        // the "none" of our own ad.
        std::string shown;
        for (const Report& r : reports) {
            if (r.outcome != "shown") continue;
            shown = r.kind == "cross_promotion" ? "none" : r.network;
        }
        reports.clear();
        // A network's ad and our own are closed by different routes, so both are tried; an ad left
        // open would still be on screen when the next case asks for one.
        if (AdNetworkKit* kit = AdNetworkKit::Showing()) kit->CloseShowing();
        for (auto* ad : FindObjectsOfType<CustomAdsURL>()) ad->Close();
        Step(1);
        return shown;
    }
    void RemoveAds() { PlayerPrefs::SetString(prefkeys::remove_ads, prefvalues::True); }
    int Coins() { return StoreManager::Instance()->GetTotalCoins(); }
    std::vector<std::string> PopUpTitles() {
        // A pop-up without a title text adds nothing, so an empty list means that no titled pop-up
        // is open.
        std::vector<std::string> titles;
        for (GenericPopUp* p : FindObjectsOfType<GenericPopUp>())
            if (Text* t = p->popUpTitleText.Get()) titles.push_back(t->text);
        return titles;
    }
    // Plays the video the last request started to its end (or closes it early).
    void FinishVideo(bool early = false) {
        AdNetworkKit* kit = AdNetworkKit::Showing();
        // A failed ASSERT returns from this helper only; the calling test carries on with its next
        // line.
        ASSERT_NE(kit, nullptr) << "no video is showing";
        if (early) {
            kit->CloseShowing();
        } else {
            // At 60 steps a second this is 1.25 s, which is longer than the 1.0 s SetNetworks
            // gives each video.
            Step(75);  // past its second of length
            if (AdNetworkKit* still = AdNetworkKit::Showing()) still->CloseShowing();
        }
        Step(1);
    }

    UltimatePluginManager* manager = nullptr;
    // In order of arrival since the last clear, so a loop that overwrites its result ends with the
    // newest.
    std::vector<Report> reports;
};

// The order is read from pairs of ready networks: with Facebook and Lumen both filled, the pause
// menu must give Facebook and quitting must give Lumen. Rows with a single ready network show
// whether it is asked at all; settings and loading stay silent when only Lumen has an ad.
TEST_F(AdManagerTest, EachPlacementAsksItsNetworksInItsOrder) {
    struct Case {
        const char* placement;
        std::map<std::string, bool> ready;
        const char* expected;
    };
    const Case cases[] = {
        {.placement = "pause", .ready = {{"Facebook", true}, {"Lumen", true}}, .expected = "Facebook"},
        {.placement = "pause", .ready = {{"Lumen", true}, {"Chartboost", true}}, .expected = "Lumen"},
        {.placement = "pause", .ready = {{"Chartboost", true}}, .expected = "Chartboost"},
        {.placement = "pause", .ready = {}, .expected = ""},
        {.placement = "settings", .ready = {{"Lumen", true}}, .expected = ""},
        {.placement = "settings", .ready = {{"Chartboost", true}, {"Facebook", true}}, .expected = "Facebook"},
        {.placement = "quit", .ready = {{"Facebook", true}, {"Lumen", true}}, .expected = "Lumen"},
        {.placement = "quit", .ready = {{"Chartboost", true}, {"Facebook", true}}, .expected = "Facebook"},
        {.placement = "loading", .ready = {{"Lumen", true}}, .expected = ""},
        {.placement = "loading", .ready = {{"Facebook", true}}, .expected = "Facebook"},
        // The shipped table's first won level: Lumen, Facebook, Chartboost, then our own ad.
        {.placement = "complete0", .ready = {{"Chartboost", true}, {"Facebook", true}}, .expected = "Facebook"},
        {.placement = "complete0", .ready = {}, .expected = "none"},
        // The third lost level lists only AdMob, which has no adapter: straight to our own ad.
        {.placement = "failed2", .ready = {{"Facebook", true}, {"Lumen", true}}, .expected = "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.placement) + " expecting " + c.expected);
        SetNetworks(c.ready);
        // Gives every row the same start. A pause ad raises this flag, which would otherwise
        // silence the settings and quit rows that follow. The loading counter is set as well,
        // because only every other level load shows an ad and the loading row for Facebook needs
        // one that does.
        manager->disableSomeAds = false;
        CustomAdsController::_Instance()->showCustomAdsIfNoAdsAvailable = 0;
        UltimatePluginManager::loadingAdCounter = 2;
        std::string p = c.placement;
        if (p == "pause") manager->ShowPauseMenuAd();
        if (p == "settings") manager->ShowSettingMenuAd();
        if (p == "quit") manager->QuitPauseMenuAd();
        if (p == "loading") manager->LevelLoadingAd();
        if (p == "complete0") manager->ShowMissionCompleteAd(0);
        if (p == "failed2") manager->ShowMissionFailedAd(2);
        EXPECT_EQ(Shown(), c.expected);
    }
}

TEST_F(AdManagerTest, APauseAdHoldsTheOtherPauseLikePlacementsForItsNetworksTime) {
    SetNetworks({{"Facebook", true}, {"Lumen", true}});
    manager->ShowPauseMenuAd();
    ASSERT_EQ(Shown(), "Facebook");
    EXPECT_TRUE(manager->disableSomeAds);
    // 540 frames are 9 s, so the two requests below fall inside Facebook's 10 s hold.
    Step(60 * 9);
    manager->QuitPauseMenuAd();
    manager->ShowSettingMenuAd();
    EXPECT_EQ(Shown(), "") << "held back for 10 s after Facebook";
    manager->ShowMissionCompleteAd(0);  // the other placements ignore the cool-down
    EXPECT_EQ(Shown(), "Lumen");
    // With the 540 frames before and the single steps in Shown this passes 10 s by a few frames.
    // The flag falling now also shows that Lumen's level-complete ad did not start a hold of its
    // own, which would last 15 s.
    Step(60 * 1 + 5);
    EXPECT_FALSE(manager->disableSomeAds);

    // Lumen holds for 15 s, and a new cool-down replaces the pending one instead of adding.
    SetNetworks({{"Lumen", true}});
    manager->QuitPauseMenuAd();
    ASSERT_EQ(Shown(), "Lumen");
    // 70 frames are about 1.17 s. The flag can be down by then only if this 1 s replaced Lumen's
    // 15 s; added together they would run for 16 s.
    manager->CallToDisableInvokeFun(1.0f);
    Step(70);
    EXPECT_FALSE(manager->disableSomeAds);
}

TEST_F(AdManagerTest, TheFirstLevelLoadAndEveryOtherOneShowAnAd) {
    SetNetworks({{"Facebook", true}});
    std::vector<std::string> shown;
    for (int i = 0; i < 3; ++i) {
        manager->LevelLoadingAd();
        shown.push_back(Shown());
        // Filled again after each load, so the empty second answer comes from the turn being
        // skipped and not from a network that has used up its ad.
        SetNetworks({{"Facebook", true}});
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"Facebook", "", "Facebook"}));
}

TEST_F(AdManagerTest, AResultBeyondTheTableUsesTheRandomInterstitial) {
    SetNetworks({{"Chartboost", true}});
    manager->ShowMissionCompleteAd(50);
    std::string placement;
    // The placement is read straight from the reports because Shown returns just the network and
    // then clears them.
    for (const Report& r : reports)
        if (r.outcome == "shown") placement = r.placement;
    EXPECT_EQ(placement, "ShowMissionCompleteAd");
    EXPECT_EQ(Shown(), "Chartboost");
    EXPECT_TRUE(UltimatePluginManager::isSelectedAdShown);
}

TEST_F(AdManagerTest, RemoveAdsSilencesEveryInterstitialButVideosStillPay) {
    SetNetworks({{"Facebook", true}, {"Chartboost", true}, {"Lumen", true}});
    // Set after the networks have filled, so the silence below cannot come from a lack of ads.
    RemoveAds();
    manager->ShowPauseMenuAd();
    manager->LevelLoadingAd();
    manager->ShowMissionCompleteAd(0);
    manager->ShowMissionFailedAd(99);
    manager->ShowRadomAdFromAll();
    CustomAdsController::_Instance()->ShowAd();
    EXPECT_EQ(Shown(), "");
    EXPECT_FALSE(Facebook_MobileAds::_Instance()->HasInsterstitial());

    const int before = Coins();
    // Despite its name this call also starts the video it finds, and FinishVideo relies on that.
    ASSERT_TRUE(manager->isAnyRewardedVideoAvailable("FreeCash"));
    FinishVideo();
    EXPECT_EQ(Coins(), before + 500);
}

TEST_F(AdManagerTest, RewardsPayWhatTheirIdsSay) {
    SetNetworks({{"Facebook", true}, {"Chartboost", true}, {"Lumen", true}});
    const int coins = Coins();
    // Calls the payment directly, with no video playing, so this test covers only the step from
    // reward id to payment and pop-up.
    manager->OnVideoComplete("FreeCash");
    EXPECT_EQ(Coins(), coins + 500);
    EXPECT_TRUE(PopUpTitles().empty());
    // Pays 500 just as "FreeCash" does, whatever the number in the id suggests, so the total is
    // 500 + 500 = 1000 above the start. Unlike "FreeCash" it also announces itself with a pop-up.
    manager->OnVideoComplete("FreeCash200");
    EXPECT_EQ(Coins(), coins + 1000);
    EXPECT_EQ(PopUpTitles(), (std::vector<std::string>{"REWARDED VIDEO COMPLETE"}));
    const int grenades = WeaponsStoreController::Instance()->GetGrenadeCount();
    manager->OnVideoComplete("Grenade");
    EXPECT_EQ(WeaponsStoreController::Instance()->GetGrenadeCount(), grenades + 2);
    // An unknown id must leave the coins as they were.
    manager->OnVideoComplete("SomethingElse");
    EXPECT_EQ(Coins(), coins + 1000);
}

TEST_F(AdManagerTest, ASkippedVideoPaysNothingAndSaysSo) {
    for (const char* network : {"Facebook", "Chartboost", "Lumen"}) {
        SCOPED_TRACE(network);
        // Clears the pop-up of the previous network, since the check at the end of the loop
        // expects exactly one title.
        for (GenericPopUp* p : FindObjectsOfType<GenericPopUp>()) p->ClosePopUp();
        Step(1);
        SetNetworks({{network, true}});
        const int before = Coins();
        ASSERT_TRUE(manager->isAnyRewardedVideoAvailable("FreeCash"));
        FinishVideo(/*early=*/true);
        EXPECT_EQ(Coins(), before);
        EXPECT_EQ(PopUpTitles(), (std::vector<std::string>{"NO REWARD"}));
    }
}

TEST_F(AdManagerTest, NoVideoReadyAnswersFalseAndABrokenOrOfflineKitIsNeverReady) {
    SetNetworks({});
    EXPECT_FALSE(manager->isAnyRewardedVideoAvailable("FreeCash"));

    AdNetworkBehaviour broken;
    broken.throwOnCalls = true;
    // With calls set to throw, the adapter has to answer false itself; an exception passing
    // through it would fail the test.
    AdNetworkKit::Get("Lumen").Configure(broken);
    EXPECT_FALSE(Lumen_MobileAds::_Instance()->isLumenAdLoaded());
    manager->QuitPauseMenuAd();  // nothing thrown through the game
    EXPECT_EQ(Shown(), "");

    Application::SetInternetReachability(NetworkReachability::NotReachable);
    // Both networks are set to fill, so the refusal must come from the missing connection and not
    // from the fill rate.
    SetNetworks({{"Facebook", true}, {"Chartboost", true}});
    EXPECT_FALSE(manager->isAnyRewardedVideoAvailable("FreeCash"));
}

// Whatever order or number of reports a network sends for one showing, it pays once.
TEST_F(AdManagerTest, OneCompletedVideoPaysOnceWhateverTheOrderOfItsReports) {
    struct Case {
        const char* network;
        std::vector<const char*> reports;
        int paid;
        bool popUp;
    };
    // Each row replays its reports for one showing. In Facebook's closed-then-completed row the
    // close comes before any completion, so a pop-up appears, yet the completion that follows
    // still pays its 500. A repeated "completed" must add nothing.
    const Case cases[] = {
        {.network = "Facebook", .reports = {"completed", "closed"}, .paid = 500, .popUp = false},
        {.network = "Facebook", .reports = {"closed", "completed"}, .paid = 500, .popUp = true},
        {.network = "Facebook", .reports = {"completed", "completed", "closed"}, .paid = 500, .popUp = false},
        {.network = "Chartboost", .reports = {"completed", "closed"}, .paid = 500, .popUp = false},
        {.network = "Chartboost", .reports = {"completed", "completed"}, .paid = 500, .popUp = false},
        {.network = "Chartboost", .reports = {"closed"}, .paid = 0, .popUp = true},
        {.network = "Lumen", .reports = {"completed", "completed"}, .paid = 500, .popUp = false},
        {.network = "Lumen", .reports = {"skipped", "closed"}, .paid = 0, .popUp = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.network);
        for (GenericPopUp* p : FindObjectsOfType<GenericPopUp>()) p->ClosePopUp();
        Step(1);
        SetNetworks({{c.network, true}});
        const int before = Coins();
        ASSERT_TRUE(manager->isAnyRewardedVideoAvailable("FreeCash"));
        AdNetworkKit* kit = AdNetworkKit::Showing();
        ASSERT_NE(kit, nullptr);
        // Copied before the kit's listener is cleared, so the adapter's callbacks can be called by
        // hand. With the listener still in place, CloseShowing could send the adapter a report
        // ahead of the scripted ones. It is restored afterwards because later rows use the same
        // kit.
        AdKitListener listener = kit->listener();
        std::string placement = std::string(c.network) == "Facebook"
                                    ? Facebook_MobileAds::_Instance()->rewardedVideolId
                                : std::string(c.network) == "Lumen"
                                    ? Lumen_MobileAds::_Instance()->rewardedPlacementId
                                    : std::string(Chartboost_MobileAds::kRewardedLocation);
        // The kit's own showing goes away; its reports are replayed in the case's order.
        kit->SetListener({});
        kit->CloseShowing();
        kit->SetListener(listener);
        // One showing, told apart from the earlier cases' by its serial.
        AdEvent e{placement, AdFormat::RewardedVideo, 1000 + static_cast<std::uint64_t>(&c - cases), "", ""};
        // Only this callback is tested before the call, so an adapter must have set every other
        // callback that its rows name.
        if (listener.shown) listener.shown(e);
        for (const char* what : c.reports) {
            std::string w = what;
            if (w == "completed") listener.completed(e);
            if (w == "closed") listener.closed(e);
            if (w == "skipped") listener.skipped(e);
        }
        Step(1);
        EXPECT_EQ(Coins() - before, c.paid);
        EXPECT_EQ(!PopUpTitles().empty(), c.popUp);
        reports.clear();
    }
}

}  // namespace
}  // namespace sable

namespace sable {
namespace {

TEST_F(AdManagerTest, TheLumenBannerShowsAtTheTopCentreUnlessAdsAreRemoved) {
    SetNetworks({{"Lumen", true}});
    Lumen_MobileAds* lumen = Lumen_MobileAds::_Instance();
    AdNetworkKit::Get("Lumen").Load(lumen->bannerPlacementId);
    Step(2);
    RemoveAds();
    lumen->ShowLumenBanner();
    Step(2);
    EXPECT_FALSE(lumen->bannerShown);
    // Only the preference changes between the two calls, so the first refusal is due to it and not
    // to a banner that had not loaded.
    PlayerPrefs::DeleteKey(prefkeys::remove_ads);
    lumen->ShowLumenBanner();
    Step(2);
    EXPECT_TRUE(lumen->bannerShown);
    EXPECT_EQ(lumen->bannerPosition, "TopCenter");
}

}  // namespace
}  // namespace sable
