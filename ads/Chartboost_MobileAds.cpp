/*
 * Bridges the ad manager to the Chartboost kit for one interstitial and one rewarded placement.
 * Awake claims the single instance and starts the kit, Start installs the listener and asks for
 * the first loads, and Update then drives the kit. The Has methods double as load requests when
 * nothing is ready, so the manager asks them before it calls the matching Show. A finished video
 * travels from the kit's completed event through ads::PayOnce to the manager's OnVideoComplete,
 * and a closed ad triggers the next load.
 */
#include "ads/Chartboost_MobileAds.h"

#include "ads/AdsCommon.h"
#include "ads/UltimatePluginManager.h"
#include "platform/core/log.h"

namespace sable {

using ads::Guarded;

AdNetworkKit& Chartboost_MobileAds::Kit() const {
    return AdNetworkKit::Get("Chartboost");
}

void Chartboost_MobileAds::Awake() {
    if (!Service::Claim(this)) return;
    AdNetworkKit& kit = Kit();
    // True when nothing was raised, which includes a kit that was already running; after an
    // exception Guarded yields its default, false.
    bool ok = Guarded([&] {
        if (!kit.IsInitialized())
            kit.Initialize(appID, appSignature,
                           {{std::string(kDefaultLocation), AdFormat::Interstitial},
                            {std::string(kRewardedLocation), AdFormat::RewardedVideo}},
                           false);
        return true;
    });
    // The behavioural data-use consent is declared with the start; the simulated kit keeps none.
    Log::Info(std::string("didInitialize: ") + (ok ? "True" : "False"));
}

void Chartboost_MobileAds::Start() {
    if (_Instance() != this) return;
    Ref<Chartboost_MobileAds> self(this);
    AdKitListener l;
    l.shown = [](const AdEvent& e) {
        if (e.format == AdFormat::Interstitial) Log::Info("didDisplayInterstitial: " + e.placement);
    };
    l.loaded = [](const AdEvent& e) {
        if (e.format == AdFormat::Interstitial) Log::Info("didCacheInterstitial: " + e.placement);
    };
    l.completed = [self](const AdEvent& e) {
        Chartboost_MobileAds* cb = self.Get();
        if (!cb) return;
        ads::PayOnce("Chartboost", e.serial, [&] {
            // Set inside the grant, so a repeated report of an already paid showing cannot mark a
            // newer video as completed.
            cb->isVideoCompletedBeforeDismissed = true;
            if (auto* m = UltimatePluginManager::_Instance())
                m->OnVideoComplete(ads::RewardOf(e, cb->rewardType));
        });
    };
    l.closed = [self](const AdEvent& e) {
        Chartboost_MobileAds* cb = self.Get();
        if (!cb) return;
        if (e.format == AdFormat::RewardedVideo) {
            // The stored serial is checked beside the flag, so a showing that was already paid,
            // even before a restart, raises no skipped pop-up.
            if (!cb->isVideoCompletedBeforeDismissed && !ads::IsPaid("Chartboost", e.serial))
                if (auto* m = UltimatePluginManager::_Instance())
                    m->OpenAdSkippedPopUp(std::string(ads::kSkippedMessage));
            Guarded([&] { cb->Kit().Load(kRewardedLocation); });
        } else {
            Guarded([&] { cb->Kit().Load(kDefaultLocation); });
        }
    };
    Kit().SetListener(std::move(l));
    Guarded([&] { Kit().Load(kDefaultLocation); });
    Guarded([&] { Kit().Load(kRewardedLocation); });
}

void Chartboost_MobileAds::Update() {
    if (_Instance() == this) Guarded([&] { Kit().Update(); });
}

void Chartboost_MobileAds::OnDestroy() {
    // A duplicate that did not become the instance must leave the live adapter's listener in
    // place.
    if (Service::IsCreated() && _Instance() == this) Kit().ClearListener();
}

bool Chartboost_MobileAds::HasChartboostInterstial() {
    if (Guarded([&] { return Kit().IsReady(kDefaultLocation); })) return true;
    Guarded([&] { Kit().Load(kDefaultLocation); });
    return false;
}

void Chartboost_MobileAds::ShowChartboostInterstitial() {
    if (ads::RemoveAds()) return;
    if (Guarded([&] { return Kit().IsReady(kDefaultLocation); }))
        Guarded([&] { Kit().Show(kDefaultLocation); });
    else
        Guarded([&] { Kit().Load(kDefaultLocation); });
}

bool Chartboost_MobileAds::HasChartboostRewarded() {
    if (Guarded([&] { return Kit().IsReady(kRewardedLocation); })) return true;
    Guarded([&] { Kit().Load(kRewardedLocation); });
    return false;
}

void Chartboost_MobileAds::ShowChartboostRewarded(const std::string& reward) {
    // Cleared before the show, because the flag still holds the outcome of the previous video.
    isVideoCompletedBeforeDismissed = false;
    if (Guarded([&] { return Kit().IsReady(kRewardedLocation); })) {
        rewardType = reward;
        Guarded([&] { Kit().Show(kRewardedLocation, rewardType); });
    } else {
        Guarded([&] { Kit().Load(kRewardedLocation); });
    }
}

}  // namespace sable
