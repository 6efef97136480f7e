/*
 * Runs the Facebook kit's banner, interstitial and rewarded video, keeping load flags of its own
 * beside the kit's readiness. Start picks the placement ids, starts the kit, installs one listener
 * and requests the enabled formats; OnKitEvent then turns events into flags, payments and pop-ups.
 * A Has call checks flag and kit together and requests a load when either says no, while the
 * matching Show relies on the flag alone and so should follow a Has call. After a close the
 * manager asks for the next load two seconds later.
 */
#include "ads/Facebook_MobileAds.h"

#include "ads/AdsCommon.h"
#include "ads/UltimatePluginManager.h"
#include "platform/core/log.h"

namespace sable {

using ads::Guarded;

AdNetworkKit& Facebook_MobileAds::Kit() const {
    return AdNetworkKit::Get("Facebook");
}

void Facebook_MobileAds::Awake() {
    Service::Claim(this);
}

void Facebook_MobileAds::Start() {
    bannerId = bannerId_Android;
    interstitialId = interstitialId_Android;
    rewardedVideolId = rewardedVideolId_Android;
    AdNetworkKit& kit = Kit();
    if (!kit.IsInitialized()) {
        Guarded([&] {
            kit.Initialize(appId, "",
                           {{bannerId, AdFormat::Banner},
                            {interstitialId, AdFormat::Interstitial},
                            {rewardedVideolId, AdFormat::RewardedVideo}},
                           false);
        });
    }
    Ref<Facebook_MobileAds> self(this);
    // Builds one handler per event name. The name is held as a bare pointer, so it must be a
    // string literal or something else that outlives the listener.
    auto on = [self](const char* what) {
        return [self, what](const AdEvent& e) {
            if (Facebook_MobileAds* fb = self.Get()) fb->OnKitEvent(what, e);
        };
    };
    // The list is positional: its order must match the fields of AdKitListener, or events would
    // arrive under the wrong name.
    kit.SetListener({on("loaded"), on("failed"), on("shown"), on("closed"), on("completed"),
                     on("skipped")});
    if (hasBanner) LoadBanner();
    if (hasInsterstitial) LoadInterstitial();
    if (hasRewardedVideo) LoadRewardedVideo();
}

void Facebook_MobileAds::Update() {
    Guarded([&] { Kit().Update(); });
}

void Facebook_MobileAds::OnDestroy() {
    if (!Service::IsCreated() || _Instance() != this) return;
    Kit().ClearListener();
    adView = interstitialAd = rewardedVideoAd = false;
    Log::Info("AdViewTest was destroyed!");
    Log::Info("InterstitialAdTest was destroyed!");
    Log::Info("RewardedVideoAdTest was destroyed!");
}

// Banner and interstitial events return early, and what remains is treated as a rewarded video. A
// "skipped" event matches no branch; the pop-up for an unfinished video comes from "closed".
void Facebook_MobileAds::OnKitEvent(const char* what, const AdEvent& e) {
    std::string_view w = what;
    UltimatePluginManager* manager = UltimatePluginManager::_Instance();
    if (e.format == AdFormat::Banner) {
        // Load failures, impressions and clicks of banners are ignored.
        if (w == "loaded") {
            // Shown at the custom height; the remembered position stays for re-placements.
            bannerY = 100.0f;
            Guarded([&] { Kit().Show(bannerId); });
        }
        return;
    }
    if (e.format == AdFormat::Interstitial) {
        if (w == "loaded") {
            Log::Info("Interstitial ad loaded.");
            isLoadedInsterstitial = true;
            didCloseInterstitial = false;
        } else if (w == "failed") {
            // Nothing is retried here; the next HasInsterstitial call finds the flag unset and
            // requests the load again.
            Log::Info("Interstitial ad failed to load with error: " + e.error);
        } else if (w == "shown") {
            Log::Info("Interstitial ad logged impression.");
        } else if (w == "closed") {
            Log::Info("Interstitial ad did close.");
            didCloseInterstitial = true;
            interstitialAd = false;
            if (manager) manager->LoadFBAdWithDelay("Video");
        }
        return;
    }
    if (w == "loaded") {
        Log::Info("RewardedVideo ad loaded.");
        isLoadedRewarded = true;
        didCloseRewarded = false;
    } else if (w == "failed") {
        Log::Info("RewardedVideo ad failed to load with error: " + e.error);
    } else if (w == "shown") {
        Log::Info("RewardedVideo ad logged impression.");
    } else if (w == "completed") {
        // A serial that was already paid returns without touching isVideoCompleted, which may
        // belong to a newer showing.
        if (!ads::PayOnce("Facebook", e.serial, [&] {
                isVideoCompleted = true;
                if (manager) manager->OnVideoComplete(ads::RewardOf(e, rewardType));
            }))
            return;
        Log::Info("Rewarded video ad completed");
    } else if (w == "closed") {
        Log::Info("Rewarded video ad did close.");
        didCloseRewarded = true;
        if (!isVideoCompleted && !ads::IsPaid("Facebook", e.serial) && manager)
            manager->OpenAdSkippedPopUp(std::string(ads::kSkippedMessage));
        rewardedVideoAd = false;
        if (manager) manager->LoadFBAdWithDelay("RewardedVideo");
    }
}

bool Facebook_MobileAds::HasInsterstitial() {
    if (ads::RemoveAds()) return false;
    if (isLoadedInsterstitial && Guarded([&] { return Kit().IsReady(interstitialId); })) return true;
    // A set flag with a kit that is not ready is stale. It is cleared so that neither
    // ShowInterstitial nor the manager's delayed re-load is misled by it.
    isLoadedInsterstitial = false;
    LoadInterstitial();
    return false;
}

void Facebook_MobileAds::ShowInterstitial() {
    if (ads::RemoveAds()) return;
    if (isLoadedInsterstitial) {
        // One load serves one showing. Clearing the flag also matters after the close, since the
        // manager's delayed re-load makes no request while it is set.
        isLoadedInsterstitial = false;
        Guarded([&] { Kit().Show(interstitialId); });
    } else {
        LoadInterstitial();
    }
}

bool Facebook_MobileAds::HasRewardedVideo() {
    if (isLoadedRewarded && Guarded([&] { return Kit().IsReady(rewardedVideolId); })) return true;
    isLoadedRewarded = false;
    LoadRewardedVideo();
    return false;
}

void Facebook_MobileAds::ShowRewardedVideo(const std::string& reward) {
    rewardType = reward;
    ShowRewardedVideo();
}

void Facebook_MobileAds::ShowRewardedVideo() {
    if (isLoadedRewarded) {
        isLoadedRewarded = false;
        // Reset for the new showing, so that the closed event does not read the outcome of the
        // previous video.
        isVideoCompleted = false;
        Guarded([&] { Kit().Show(rewardedVideolId, rewardType); });
    } else {
        LoadRewardedVideo();
    }
}

void Facebook_MobileAds::LoadInterstitial() {
    if (ads::RemoveAds()) return;
    interstitialAd = true;
    Guarded([&] { Kit().Load(interstitialId); });
}

void Facebook_MobileAds::LoadRewardedVideo() {
    if (!hasRewardedVideo) return;
    rewardedVideoAd = true;
    Guarded([&] { Kit().Load(rewardedVideolId); });
}

void Facebook_MobileAds::LoadBanner() {
    LoadBanner(AdPosition::TOP, 50.0f);
}

// The height has no effect. The position is remembered for later re-placements, while the loaded
// event itself sets bannerY to 100.
void Facebook_MobileAds::LoadBanner(AdPosition position, float /*height*/) {
    if (ads::RemoveAds()) return;
    DestroyBanner();
    adView = true;
    currentAdViewPosition = position;
    Guarded([&] { Kit().Load(bannerId); });
}

void Facebook_MobileAds::DestroyBanner() {
    adView = false;
}

// Steps through the positions in a ring: from the initial TOP the first call gives BOTTOM (bannerY
// -1), the second CUSTOM (100) and the third TOP (0).
void Facebook_MobileAds::ChangePosition() {
    switch (currentAdViewPosition) {
        case AdPosition::CUSTOM: SetAdViewPosition(AdPosition::TOP); break;
        case AdPosition::TOP: SetAdViewPosition(AdPosition::BOTTOM); break;
        case AdPosition::BOTTOM: SetAdViewPosition(AdPosition::CUSTOM); break;
    }
}

void Facebook_MobileAds::SetAdViewPosition(AdPosition position) {
    switch (position) {
        case AdPosition::CUSTOM: bannerY = 100.0f; break;
        case AdPosition::TOP: bannerY = 0.0f; break;
        case AdPosition::BOTTOM: bannerY = -1.0f; break;  // the bottom edge
        // A value outside the enum leaves both the height and the remembered position as they
        // were.
        default: return;
    }
    currentAdViewPosition = position;
}

void Facebook_MobileAds::OnScreenLayoutChanged(ScreenOrientation orientation) {
    // For a banner loaded at TOP and shown at 100, the first turn from Landscape to Portrait
    // applies the remembered position and moves bannerY to 0. While no banner exists the new
    // orientation is not recorded either.
    if (!adView || orientation == currentScreenOrientation) return;
    SetAdViewPosition(currentAdViewPosition);
    currentScreenOrientation = orientation;
}

}  // namespace sable
