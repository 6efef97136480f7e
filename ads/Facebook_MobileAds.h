// The Facebook Audience Network adapter: loads and caches its banner, interstitial and rewarded
// video, answers whether each is ready, shows them, and turns a rewarded video's outcome into
// the ad manager's grant or its "NO REWARD" pop-up.
#pragma once

#include <string>

#include "platform/ads/ad_network.h"
#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {

class Facebook_MobileAds : public Component {
    using Service = SingleService<Facebook_MobileAds>;

public:
    enum class AdPosition { CUSTOM = 0, TOP = 1, BOTTOM = 2 };
    enum class ScreenOrientation { Landscape, Portrait };

    // --- Settings -------------------------------------------------------------------------
    bool hasBanner = false, hasInsterstitial = true, hasRewardedVideo = true;
    std::string bannerId_Android, interstitialId_Android, rewardedVideolId_Android;
    std::string bannerId_iOS, interstitialId_iOS, rewardedVideolId_iOS;
    std::string appId;  // the app at the network (a setting; never logged)

    // --- State ----------------------------------------------------------------------------
    std::string bannerId, interstitialId, rewardedVideolId;
    bool adView = false;  // a banner exists
    AdPosition currentAdViewPosition = AdPosition::TOP;
    ScreenOrientation currentScreenOrientation = ScreenOrientation::Landscape;
    float bannerY = 0;  // where the banner shows: custom vertical position, or an edge
    bool interstitialAd = false, rewardedVideoAd = false;  // an ad object exists
    bool isLoadedInsterstitial = false, didCloseInterstitial = false;
    bool isLoadedRewarded = false, didCloseRewarded = false;
    bool isVideoCompleted = false;
    std::string rewardType;

    static Facebook_MobileAds* _Instance() { return Service::Instance(); }
    static bool isCreated() { return Service::IsCreated(); }

    bool HasInsterstitial();
    void ShowInterstitial();
    bool HasRewardedVideo();
    void ShowRewardedVideo(const std::string& reward);
    void ShowRewardedVideo();
    void LoadInterstitial();
    void LoadRewardedVideo();
    void LoadBanner();
    void LoadBanner(AdPosition position, float height);
    void DestroyBanner();
    void ChangePosition();
    void SetAdViewPosition(AdPosition position);
    // The screen layout changed (a rotation): re-place the banner when the orientation differs.
    void OnScreenLayoutChanged(ScreenOrientation orientation);

    // Lifecycle
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    AdNetworkKit& Kit() const;
    void OnKitEvent(const char* what, const AdEvent& e);
};

}  // namespace sable
