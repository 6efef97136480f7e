/*
 * Decides which ad network serves a request of the game and pays out rewarded videos. Interstitial
 * requests pass the stored removal switch, then a rule of their placement (a counter, a table by
 * level, a cool-down or a random order), and end in TryInterstitial, which asks one adapter; some
 * fall back to the game's own ads. Rewarded videos go out through isAnyRewardedVideoAvailable and
 * come back from the adapters as OnVideoComplete or OpenAdSkippedPopUp. Outcomes go to one
 * process-wide observer through Report.
 */
#include "ads/UltimatePluginManager.h"

#include "ads/AdsCommon.h"
#include "ads/Chartboost_MobileAds.h"
#include "ads/CustomAdsController.h"
#include "ads/Facebook_MobileAds.h"
#include "ads/Lumen_MobileAds.h"
#include "menus/GenericPopUp.h"
#include "menus/MainUIController.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/Analytics.h"
#include "mission_play/BaseUI.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/core/random.h"
#include "platform/core/routine.h"

namespace sable {
namespace {

UltimatePluginManager::Observer& TheObserver() {
    // Created on first use, so SetObserver and Report work whatever the order of static
    // initialisation. One observer is held, and setting another replaces it.
    static UltimatePluginManager::Observer observer;
    return observer;
}

const char* NetworkName(AdType t) {
    switch (t) {
        case AdType::LumenAds: return "Lumen";
        case AdType::GoogleAdMob: return "GoogleAdMob";
        case AdType::Facebook: return "Facebook";
        case AdType::Chartboost: return "Chartboost";
    }
    // Reached for a value outside the enum. The switch has no default, so a compiler can warn when
    // a new network is left out.
    return "none";
}

}  // namespace

void UltimatePluginManager::SetObserver(Observer observer) {
    TheObserver() = std::move(observer);
}

void UltimatePluginManager::Report(AdReport report) {
    if (TheObserver()) TheObserver()(report);
}

void UltimatePluginManager::Awake() {
    if (!Service::Claim(this)) return;
    // CallToDisableInvokeFun starts its timer by this name, so the registration has to exist
    // before the first cool-down begins.
    RegisterInvokable("DisableAdsForWhile", &UltimatePluginManager::DisableAdsForWhile);
}

bool UltimatePluginManager::RemoveAds() const {
    return ads::RemoveAds();
}

// --- Interstitials ---------------------------------------------------------------------------

bool UltimatePluginManager::TryInterstitial(AdType network, std::string_view placement) {
    // Readiness is asked first because the adapters' Show methods return nothing: true means that
    // an ad was ready and its show was requested. With ads on, a negative answer from Facebook or
    // Chartboost has also requested a load, so an attempt that fails here prepares a later one.
    bool shown = false;
    switch (network) {
        case AdType::Facebook:
            if (auto* fb = Facebook_MobileAds::_Instance(); fb && fb->HasInsterstitial()) {
                fb->ShowInterstitial();
                shown = true;
            }
            break;
        case AdType::Chartboost:
            if (auto* cb = Chartboost_MobileAds::_Instance(); cb && cb->HasChartboostInterstial()) {
                cb->ShowChartboostInterstitial();
                shown = true;
            }
            break;
        case AdType::LumenAds:
            if (auto* lu = Lumen_MobileAds::_Instance(); lu && lu->isLumenAdLoaded()) {
                lu->ShowLumenAd();
                shown = true;
            }
            break;
        case AdType::GoogleAdMob:  // no adapter: passed over
            break;
    }
    if (shown) Report({std::string(placement), NetworkName(network), "interstitial", "shown", ""});
    return shown;
}

void UltimatePluginManager::FallbackToCrossPromotion(std::string_view placement) {
    CustomAdsController* custom = CustomAdsController::_Instance();
    // A missing controller counts as not shown. The controller also passes over the request after
    // each one it acts on, so "not_shown" can simply mean that it was not its turn.
    bool shown = custom && custom->ShowCustomBannerAdIfNoAds();
    Report({std::string(placement), "none", "cross_promotion", shown ? "shown" : "not_shown", ""});
}

void UltimatePluginManager::LevelLoadingAd() {
    if (RemoveAds()) {
        Report({"LevelLoadingAd", "none", "interstitial", "removed", ""});
        return;
    }
    // Counting from 0, the first call makes 1 and is held back without asking Facebook; the second
    // makes 2 and tries. A success puts the count back to 0, while a failure leaves it above 1, so
    // the following calls keep trying until one succeeds.
    ++loadingAdCounter;
    if (loadingAdCounter > 1 && TryInterstitial(AdType::Facebook, "LevelLoadingAd")) {
        loadingAdCounter = 0;
        return;
    }
    // A successful show was already reported by TryInterstitial, so this line covers the two
    // outcomes without an ad.
    Report({"LevelLoadingAd", "none", "interstitial",
            loadingAdCounter > 1 ? "not_ready" : "held_back", ""});
}

void UltimatePluginManager::ShowMissionCompleteAd(int levelNo) {
    if (RemoveAds()) {
        Report({"ShowMissionCompleteAd", "none", "interstitial", "removed", ""});
        return;
    }
    AdsOnMissionStatus(adsOnMissions.missionCompleteAds, levelNo, "ShowMissionCompleteAd");
}

void UltimatePluginManager::ShowMissionFailedAd(int levelNo) {
    if (RemoveAds()) {
        Report({"ShowMissionFailedAd", "none", "interstitial", "removed", ""});
        return;
    }
    AdsOnMissionStatus(adsOnMissions.missionFailedAds, levelNo, "ShowMissionFailedAd");
}

void UltimatePluginManager::AdsOnMissionStatus(const std::vector<MissionAds>& list, int levelNo,
                                               std::string_view placement) {
    isSelectedAdShown = false;
    // A level inside the table uses its own list of networks, and one past the end gets a random
    // order. With 10 entries, index 9 reads the last entry and index 10 goes to the random order.
    if (levelNo < static_cast<int>(list.size())) {
        const MissionAds& entry = list[static_cast<std::size_t>(std::max(levelNo, 0))];
        for (AdType t : entry.adTypes) {
            if (TryInterstitial(t, placement)) {
                isSelectedAdShown = true;
                break;
            }
        }
    } else {
        // Set beforehand because ShowInOrder does its own cross-promotion fallback; left false,
        // the block below would run a second one for the same request and count the custom ad's
        // turn twice.
        isSelectedAdShown = true;
        // Makes the randomly chosen method report under the mission placement instead of its own
        // name.
        placement_ = std::string(placement);
        ShowRadomAdFromAll();
    }
    // Also reached when the entry lists no networks or names just GoogleAdMob.
    if (!isSelectedAdShown) {
        isSelectedAdShown = true;
        FallbackToCrossPromotion(placement);
    }
}

bool UltimatePluginManager::CoolDownPlacement(
    std::string_view placement, std::initializer_list<std::pair<AdType, float>> order) {
    // A request made during a cool-down is dropped: it neither lengthens the pause nor is made up
    // for later.
    if (RemoveAds() || disableSomeAds) {
        Report({std::string(placement), "none", "interstitial",
                RemoveAds() ? "removed" : "held_back", ""});
        return false;
    }
    for (auto [network, delay] : order) {
        bool ready = false;
        switch (network) {
            case AdType::Facebook: {
                auto* fb = Facebook_MobileAds::_Instance();
                ready = fb && fb->HasInsterstitial();
                break;
            }
            case AdType::Chartboost: {
                auto* cb = Chartboost_MobileAds::_Instance();
                ready = cb && cb->HasChartboostInterstial();
                break;
            }
            case AdType::LumenAds: {
                auto* lu = Lumen_MobileAds::_Instance();
                ready = lu && lu->isLumenAdLoaded();
                break;
            }
            case AdType::GoogleAdMob: break;
        }
        if (!ready) continue;
        // The pause takes the delay of the network about to serve. If Facebook serves the pause
        // menu, disableSomeAds stays set for 10 s, and requests from the settings menu or on
        // quitting are held back in that time too, because these placements share the flag.
        CallToDisableInvokeFun(delay);
        TryInterstitial(network, placement);
        return true;
    }
    // Unlike the mission placements, these do not fall back to the game's own ads.
    Report({std::string(placement), "none", "interstitial", "not_ready", ""});
    return false;
}

void UltimatePluginManager::ShowPauseMenuAd() {
    CoolDownPlacement("ShowPauseMenuAd", {{AdType::Facebook, 10.0f},
                                          {AdType::LumenAds, 15.0f},
                                          {AdType::Chartboost, 15.0f}});
}

void UltimatePluginManager::ShowSettingMenuAd() {
    CoolDownPlacement("ShowSettingMenuAd", {{AdType::Facebook, 15.0f}, {AdType::Chartboost, 15.0f}});
}

void UltimatePluginManager::QuitPauseMenuAd() {
    CoolDownPlacement("QuitPauseMenuAd", {{AdType::LumenAds, 15.0f},
                                          {AdType::Facebook, 15.0f},
                                          {AdType::Chartboost, 10.0f}});
}

void UltimatePluginManager::ShowRadomAdFromAll() {
    if (RemoveAds()) return;
    // Draws of 0 to 20 start with Chartboost, 21 to 39 with Facebook and 40 or more with Lumen.
    // The last two methods try the networks in the same order and differ in the default name they
    // report, so the split at 59 does not change which ad appears.
    int r = Random::Range(0, 100);
    if (r <= 20) ShowAds_Chartboost_Facebook_Lumen();
    else if (r <= 39) ShowAds_Facebook_Lumen_Chartboost();
    else if (r <= 59) ShowAds_AdMob_Lumen_Chartboost_Facebook();
    else ShowAds_Lumen_Chartboost_Facebook();
}

void UltimatePluginManager::ShowInOrder(std::string_view placement,
                                        std::initializer_list<AdType> order) {
    if (RemoveAds()) return;
    // The first network that serves ends the request, so the fallback runs once, after the whole
    // list has declined.
    for (AdType t : order)
        if (TryInterstitial(t, placement)) return;
    FallbackToCrossPromotion(placement);
}

void UltimatePluginManager::ShowAds_Chartboost_Facebook_Lumen() {
    // The conditional builds a temporary string that lives until ShowInOrder returns, which keeps
    // the string_view parameter valid throughout the call.
    ShowInOrder(placement_.empty() ? "ShowAds_Chartboost_Facebook_Lumen" : placement_,
                {AdType::Chartboost, AdType::Facebook, AdType::LumenAds});
    // Cleared after use, or a later direct call would report under a past mission placement.
    placement_.clear();
}

void UltimatePluginManager::ShowAds_Facebook_Lumen_Chartboost() {
    ShowInOrder(placement_.empty() ? "ShowAds_Facebook_Lumen_Chartboost" : placement_,
                {AdType::Facebook, AdType::LumenAds, AdType::Chartboost});
    placement_.clear();
}

void UltimatePluginManager::ShowAds_AdMob_Lumen_Chartboost_Facebook() {
    // No AdMob request is made: the game has no adapter for it.
    ShowInOrder(placement_.empty() ? "ShowAds_AdMob_Lumen_Chartboost_Facebook" : placement_,
                {AdType::LumenAds, AdType::Chartboost, AdType::Facebook});
    placement_.clear();
}

void UltimatePluginManager::ShowAds_Lumen_Chartboost_Facebook() {
    ShowInOrder(placement_.empty() ? "ShowAds_Lumen_Chartboost_Facebook" : placement_,
                {AdType::LumenAds, AdType::Chartboost, AdType::Facebook});
    placement_.clear();
}

// --- Cool-down -----------------------------------------------------------------------------

void UltimatePluginManager::CallToDisableInvokeFun(float delay) {
    disableSomeAds = true;
    // A pending timer is cancelled first; otherwise the end of an older pause would clear the flag
    // in the middle of the new one.
    CancelInvoke("DisableAdsForWhile");
    Invoke("DisableAdsForWhile", delay);
}

void UltimatePluginManager::DisableAdsForWhile() {
    disableSomeAds = false;
}

// --- Rewarded videos -----------------------------------------------------------------------

bool UltimatePluginManager::isAnyRewardedVideoAvailable(const std::string& reward) {
    // Asking also starts the video: the first ready network shows it, and true tells the caller
    // that it was requested. The removal switch is not consulted, so rewarded videos stay on offer
    // with it set. A draw of 0 begins with Facebook, 1 with Chartboost and any other with Lumen;
    // the remaining networks follow as substitutes.
    int r = Random::Range(0, 4);
    AdType order[3];
    if (r == 0) {
        order[0] = AdType::Facebook, order[1] = AdType::LumenAds, order[2] = AdType::Chartboost;
    } else if (r == 1) {
        order[0] = AdType::Chartboost, order[1] = AdType::LumenAds, order[2] = AdType::Facebook;
    } else {
        order[0] = AdType::LumenAds, order[1] = AdType::Facebook, order[2] = AdType::Chartboost;
    }
    for (AdType t : order) {
        bool started = false;
        switch (t) {
            case AdType::Facebook:
                if (auto* fb = Facebook_MobileAds::_Instance(); fb && fb->HasRewardedVideo()) {
                    fb->ShowRewardedVideo(reward);
                    started = true;
                }
                break;
            case AdType::Chartboost:
                if (auto* cb = Chartboost_MobileAds::_Instance(); cb && cb->HasChartboostRewarded()) {
                    cb->ShowChartboostRewarded(reward);
                    started = true;
                }
                break;
            case AdType::LumenAds:
                if (auto* lu = Lumen_MobileAds::_Instance(); lu && lu->isLumenRewardedVideoLoaded()) {
                    lu->ShowLumenRewardedVideo(reward);
                    started = true;
                }
                break;
            case AdType::GoogleAdMob: break;
        }
        if (started) {
            // Kept for OpenAdSkippedPopUp, which is handed a message but no reward id.
            lastRewardAsked_ = reward;
            Report({"RewardedVideo", NetworkName(t), "rewarded", "shown", reward});
            return true;
        }
    }
    Report({"RewardedVideo", "none", "rewarded", "not_ready", reward});
    return false;
}

// The adapters call this as the grant inside ads::PayOnce, which is what limits a showing to one
// payment; a direct call has no such guard. PayOnce records the serial as paid whichever branch
// runs here, including the one for an unknown id.
void UltimatePluginManager::OnVideoComplete(const std::string& reward) {
    // Refreshed while the reference is empty, because OnFreeCash200Granted uses it to choose
    // between the menu's pop-up and the generic one.
    if (!ref_MainUIController.Get()) ref_MainUIController = FindMainUI();
    StoreManager* wallet0 = StoreManager::Instance();
    // The balance is read before and after the grant, so the report carries the actual change
    // rather than a figure per reward. With 300 coins, "FreeCash" leads to 800 and reports 500;
    // "Grenade" adds no coins in its branch.
    const int coinsBefore = wallet0 ? wallet0->GetTotalCoins() : 0;
    bool granted = true;
    if (reward == "WatchVideoForDoubleReward") {
        if (BaseUI* result = FindObjectOfType<BaseUI>()) result->OnRewardVideoSecuess();
    } else if (reward == "UnlockLevelWithVideo") {
        if (MissionManager* missions = MissionManager::Instance()) missions->SetNextLevel();
        if (BaseUI* result = FindObjectOfType<BaseUI>()) result->OnRewardVideoSecuess();
    } else if (reward == "FreeCash") {
        if (StoreManager* wallet = StoreManager::Instance()) wallet->addCoins(500);
    } else if (reward == "FreeCash200") {
        // Pays the same 500 as "FreeCash"; what sets this id apart is the pop-up that announces
        // it.
        if (StoreManager* wallet = StoreManager::Instance()) wallet->addCoins(500);
        OnFreeCash200Granted();
    } else if (reward == "Grenade") {
        GiveGrenades(2);
        if (InGameUIController* hud = FindObjectOfType<InGameUIController>())
            hud->OpenVideoSuccessful();
    } else {
        granted = false;  // an id that matches no reward earns nothing
    }
    StoreManager* wallet1 = StoreManager::Instance();
    AdReport report{"RewardedVideo", "", "rewarded", granted ? "granted" : "not_granted", reward};
    report.coins = (wallet1 ? wallet1->GetTotalCoins() : 0) - coinsBefore;
    Report(std::move(report));
}

void UltimatePluginManager::OpenAdSkippedPopUp(const std::string& msg) {
    Report({"RewardedVideo", "", "rewarded", "skipped", lastRewardAsked_});
    RaisePopUp("NO REWARD", msg, "CLOSE");
}

void UltimatePluginManager::GenericPopUpPopUp(const std::string& title, const std::string& msg) {
    RaisePopUp(title, msg, "OK");
}

void UltimatePluginManager::RaisePopUp(const std::string& title, const std::string& msg,
                                       const std::string& button) {
    // Without a template the pop-up is silently left out, so callers must not depend on the player
    // having seen it.
    if (!genericPopUpWithCanvas) return;
    SceneObject& popUp = Instantiate(*genericPopUpWithCanvas);
    if (GenericPopUp* p = popUp.GetComponentInChildren<GenericPopUp>(true))
        p->SetPopUp(title, msg, button, GenericPopUp::kActionOK, false);
}

MainUIController* UltimatePluginManager::FindMainUI() {
    return FindObjectOfType<MainUIController>();  // none in a level scene
}

void UltimatePluginManager::OnFreeCash200Granted() {
    static constexpr std::string_view kTitle = "REWARDED VIDEO COMPLETE";
    static constexpr std::string_view kMsg = "CONGRATULATIONS YOU HAVE BEEN REWARDED WITH 500 CASH";
    // In the main menu the coin text is refreshed before the pop-up goes up, so the new total is
    // already behind it. In a level there is no menu, and the generic pop-up carries the same
    // text.
    if (MainUIController* menu = ref_MainUIController.Get()) {
        menu->updateTotalCoinsText();
        menu->ShowPopUp(menu->PopUp2, kTitle, kMsg, "OK", GenericPopUp::kActionOK, false);
        return;
    }
    RaisePopUp(std::string(kTitle), std::string(kMsg), "OK");
}

void UltimatePluginManager::GiveGrenades(int n) {
    WeaponsStoreController::GiveGrenade(n);
}

// --- Facebook re-loads -----------------------------------------------------------------------

void UltimatePluginManager::LoadFBAdWithDelay(std::string_view type) {
    if (type == "Video") {
        // Restarting the routine leaves one waiting re-load per type, timed from the latest close.
        // A type other than these two strings is ignored.
        StopRoutine("loadFBVideoAdWithDelay");
        StartRoutine("loadFBVideoAdWithDelay", loadFBVideoAdWithDelay());
    } else if (type == "RewardedVideo") {
        StopRoutine("loadFBRewardedVideoAdWithDelay");
        StartRoutine("loadFBRewardedVideoAdWithDelay", loadFBRewardedVideoAdWithDelay());
    }
}

Routine UltimatePluginManager::loadFBVideoAdWithDelay() {
    co_await WaitForSecondsRealtime(2.0f);
    // Checked after the wait, because a HasInsterstitial call during those two seconds may already
    // have brought an ad in.
    if (auto* fb = Facebook_MobileAds::_Instance(); fb && !fb->isLoadedInsterstitial)
        fb->LoadInterstitial();
}

Routine UltimatePluginManager::loadFBRewardedVideoAdWithDelay() {
    co_await WaitForSecondsRealtime(2.0f);
    // The hasRewardedVideo setting needs no test here, since LoadRewardedVideo returns at once
    // when it is off.
    if (auto* fb = Facebook_MobileAds::_Instance(); fb && !fb->isLoadedRewarded)
        fb->LoadRewardedVideo();
}

// --- Analytics -----------------------------------------------------------------------------

void UltimatePluginManager::LumenAnalyticsScreenVisit(std::string_view screen) {
    // This and the forwarders below keep no state and do not test the removal switch, so removing
    // ads does not stop analytics calls at this point.
    GameAnalytics::LumenAnalyticsScreenVisit(screen);
}
void UltimatePluginManager::LumenAnalytics_LevelStart(int levelNo) {
    GameAnalytics::LumenAnalytics_LevelStart(levelNo);
}
void UltimatePluginManager::LumenAnalytics_LevelComplete(int levelNo) {
    GameAnalytics::LumenAnalytics_LevelComplete(levelNo);
}
void UltimatePluginManager::LumenAnalytics_LevelComplete(std::string_view mission, int levelNo) {
    GameAnalytics::LumenAnalytics_LevelComplete(mission, levelNo);
}
void UltimatePluginManager::LumenAnalytics_LevelFailed(int levelNo) {
    GameAnalytics::LumenAnalytics_LevelFailed(levelNo);
}
void UltimatePluginManager::LumenAnalytics_LevelFailed(std::string_view mission, int levelNo) {
    GameAnalytics::LumenAnalytics_LevelFailed(mission, levelNo);
}
void UltimatePluginManager::LumenAnalytics_CustomEvent(std::string_view eventName,
                                                       std::string_view eventType,
                                                       std::string_view eventAction) {
    GameAnalytics::LumenAnalytics_CustomEvent(eventName, eventType, eventAction);
}
void UltimatePluginManager::LumenAnalytics_CustomEvent(std::string_view eventName) {
    GameAnalytics::LumenAnalytics_CustomEvent(eventName);
}

}  // namespace sable
