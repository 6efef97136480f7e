/*
 * Connects the Lumen kit's interstitial, rewarded and banner placements to the ad manager. Start
 * installs the listener, starts the kit and makes the first load requests; from then on the failed
 * and closed events call KeepLoaded again, which is why the loaded checks here request nothing
 * themselves. A completed rewarded video is paid through ads::PayOnce, and a skipped one leads to
 * the manager's pop-up. The banner waits in a routine until the kit is running.
 */
#include "ads/Lumen_MobileAds.h"

#include "ads/AdsCommon.h"
#include "ads/UltimatePluginManager.h"
#include "platform/core/log.h"

namespace sable {

using ads::Guarded;

AdNetworkKit& Lumen_MobileAds::Kit() const {
    return AdNetworkKit::Get("Lumen");
}

void Lumen_MobileAds::Awake() {
    Service::Claim(this);
}

void Lumen_MobileAds::Start() {
    if (_Instance() != this) return;
    Ref<Lumen_MobileAds> self(this);
    AdKitListener l;
    l.failed = [self](const AdEvent& e) {
        if (Lumen_MobileAds* lu = self.Get()) lu->KeepLoaded(e.placement);
    };
    // Only the rewarded placement's finish counts.
    l.completed = [self](const AdEvent& e) {
        Lumen_MobileAds* lu = self.Get();
        // RewardOf falls back to rewardType, so without the placement test a finished interstitial
        // could pay out the last reward asked for.
        if (!lu || e.placement != lu->rewardedPlacementId) return;
        ads::PayOnce("Lumen", e.serial, [&] {
            if (auto* m = UltimatePluginManager::_Instance())
                m->OnVideoComplete(ads::RewardOf(e, lu->rewardType));
        });
    };
    l.skipped = [self](const AdEvent& e) {
        Lumen_MobileAds* lu = self.Get();
        if (!lu || e.placement != lu->rewardedPlacementId || ads::IsPaid("Lumen", e.serial)) return;
        if (auto* m = UltimatePluginManager::_Instance())
            m->OpenAdSkippedPopUp(std::string(ads::kSkippedMessage));
    };
    l.closed = [self](const AdEvent& e) {
        if (Lumen_MobileAds* lu = self.Get()) lu->KeepLoaded(e.placement);
    };
    AdNetworkKit& kit = Kit();
    // Installed before Initialize, so events raised while the kit starts already find the
    // listener.
    kit.SetListener(std::move(l));
    Guarded([&] {
        if (!kit.IsInitialized())
            kit.Initialize(LumenAdsID_Android, "",
                           {{videoPlacementId, AdFormat::Interstitial},
                            {rewardedPlacementId, AdFormat::RewardedVideo},
                            {bannerPlacementId, AdFormat::Banner}},
                           activateTestingADs);
    });
    KeepLoaded(videoPlacementId);
    KeepLoaded(rewardedPlacementId);
    KeepLoaded(bannerPlacementId);
}

void Lumen_MobileAds::KeepLoaded(const std::string& placement) {
    // The stored switch stops loads for the interstitial and the banner; the rewarded placement
    // keeps loading with it set.
    if (placement != rewardedPlacementId && ads::RemoveAds()) return;
    Guarded([&] { Kit().Load(placement); });
}

void Lumen_MobileAds::Update() {
    if (_Instance() == this) Guarded([&] { Kit().Update(); });
}

void Lumen_MobileAds::OnDestroy() {
    if (Service::IsCreated() && _Instance() == this) Kit().ClearListener();
}

bool Lumen_MobileAds::isLumenAdLoaded() {
    return Guarded([&] { return Kit().IsReady(videoPlacementId); });
}

void Lumen_MobileAds::ShowLumenAd() {
    if (ads::RemoveAds()) return;
    if (isLumenAdLoaded()) Guarded([&] { Kit().Show(videoPlacementId); });
}

bool Lumen_MobileAds::isLumenRewardedVideoLoaded() {
    return Guarded([&] { return Kit().IsReady(rewardedPlacementId); });
}

void Lumen_MobileAds::ShowLumenRewardedVideo(const std::string& reward) {
    rewardType = reward;
    if (isLumenRewardedVideoLoaded()) Guarded([&] { Kit().Show(rewardedPlacementId, rewardType); });
}

void Lumen_MobileAds::ShowLumenBanner() {
    if (ads::RemoveAds()) return;
    // An earlier wait is stopped first, so repeated calls leave one routine that may show the
    // banner.
    StopRoutine("ShowBannerWhenReady");
    StartRoutine("ShowBannerWhenReady", ShowBannerWhenReady());
}

Routine Lumen_MobileAds::ShowBannerWhenReady() {
    // A kit that never starts is given a minute, not for ever.
    for (int i = 0; i < 120 && !Kit().IsInitialized(); ++i) co_await WaitForSeconds(0.5f);
    // The wait covers at most 120 x 0.5 s = 60 s. Both conditions are read again, since ads may
    // have been removed meanwhile and the loop also ends when the kit has not started.
    if (ads::RemoveAds() || !Kit().IsInitialized()) co_return;
    if (Guarded([&] { return Kit().Show(bannerPlacementId); })) {
        bannerShown = true;
        SetBannerPosition();
    }
}

void Lumen_MobileAds::SetBannerPosition() {
    bannerPosition = "TopCenter";
}

}  // namespace sable
