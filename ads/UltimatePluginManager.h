// The game's one ad manager: at each advertising moment it decides whether an interstitial shows
// and from which network, holds placements back during their cool-downs, arbitrates rewarded
// videos among the networks and grants what a video watched to the end earns. It forwards the
// game's analytics events, and falls back to the game's own cross-promotion ad when no network
// has an interstitial ready. The stored "remove_ads" = "true" switches every interstitial off;
// rewarded videos always play and pay.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "ads/AdsOnMission.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {

class MainUIController;

class UltimatePluginManager : public Component {
    using Service = SingleService<UltimatePluginManager>;

public:
    // --- Settings -------------------------------------------------------------------------
    AdsOnMission adsOnMissions;
    // Pop-up raised in any scene (a GenericPopUp with its own canvas); nullptr for none.
    const Template* genericPopUpWithCanvas = nullptr;

    // --- State ----------------------------------------------------------------------------
    Ref<MainUIController> ref_MainUIController;  // the main menu's, looked up when missing
    bool disableSomeAds = false;

    // Class-wide, one copy for the run.
    static inline int loadingAdCounter = 2;
    static inline bool isSelectedAdShown = false;

    static UltimatePluginManager* _Instance() { return Service::Instance(); }
    static UltimatePluginManager* Instance() { return Service::Instance(); }
    static bool isCreated() { return Service::IsCreated(); }

    // --- Placements -----------------------------------------------------------------------
    void LevelLoadingAd();
    void ShowMissionCompleteAd(int levelNo);
    void ShowMissionFailedAd(int levelNo);
    void ShowPauseMenuAd();
    void ShowSettingMenuAd();
    void QuitPauseMenuAd();

    // --- Random interstitial and its fixed orders -------------------------------------------
    void ShowRadomAdFromAll();
    void ShowAds_Chartboost_Facebook_Lumen();
    void ShowAds_Facebook_Lumen_Chartboost();
    void ShowAds_AdMob_Lumen_Chartboost_Facebook();
    void ShowAds_Lumen_Chartboost_Facebook();

    // --- Cool-down ----------------------------------------------------------------------
    void CallToDisableInvokeFun(float delay);
    void DisableAdsForWhile();

    // --- Rewarded videos ------------------------------------------------------------------
    // True when a video was started for `reward` (the first network of a random order that has
    // one ready); false when none had one.
    bool isAnyRewardedVideoAvailable(const std::string& reward);
    // A network reports the video watched to the end: grant what `reward` earns.
    void OnVideoComplete(const std::string& reward);
    // A network reports a video closed before its end.
    void OpenAdSkippedPopUp(const std::string& msg);
    void GenericPopUpPopUp(const std::string& title, const std::string& msg);

    // --- Facebook re-loads ----------------------------------------------------------------
    void LoadFBAdWithDelay(std::string_view type);

    // --- Analytics ------------------------------------------------------------------------
    void LumenAnalyticsScreenVisit(std::string_view screen);
    void LumenAnalytics_LevelStart(int levelNo);
    void LumenAnalytics_LevelComplete(int levelNo);
    void LumenAnalytics_LevelComplete(std::string_view mission, int levelNo);
    void LumenAnalytics_LevelFailed(int levelNo);
    void LumenAnalytics_LevelFailed(std::string_view mission, int levelNo);
    void LumenAnalytics_CustomEvent(std::string_view eventName, std::string_view eventType,
                                    std::string_view eventAction);
    void LumenAnalytics_CustomEvent(std::string_view eventName);

    // Who hears of every ad decision (the trace): placement, network or "none", kind
    // ("interstitial", "rewarded", "cross_promotion"), outcome ("shown", "not_ready",
    // "held_back", "completed", "skipped", "granted", "not_granted").
    struct AdReport {
        std::string placement, network, kind, outcome, reward;
        int coins = 0;  // coins a granted reward paid
    };
    using Observer = std::function<void(const AdReport&)>;
    static void SetObserver(Observer observer);
    static void Report(AdReport report);

    // Shows the network's interstitial when it has one ready (the main menu's own buttons and
    // every placement use it); true when it showed. `placement` names the moment for reports.
    bool TryInterstitial(AdType network, std::string_view placement);

    // Lifecycle
    void Awake() override;

private:
    bool RemoveAds() const;
    void AdsOnMissionStatus(const std::vector<MissionAds>& list, int levelNo,
                            std::string_view placement);
    void FallbackToCrossPromotion(std::string_view placement);
    // Shows the first ready network of `order` at a cool-down placement; false when none was.
    bool CoolDownPlacement(std::string_view placement,
                           std::initializer_list<std::pair<AdType, float>> order);
    void ShowInOrder(std::string_view placement, std::initializer_list<AdType> order);
    Routine loadFBVideoAdWithDelay();
    Routine loadFBRewardedVideoAdWithDelay();
    MainUIController* FindMainUI();
    void OnFreeCash200Granted();
    void GiveGrenades(int n);
    void RaisePopUp(const std::string& title, const std::string& msg, const std::string& button);

    std::string placement_;
    std::string lastRewardAsked_;  // the reward of the video shown last, for the reports  // the placement being decided, for the reports
};

}  // namespace sable
