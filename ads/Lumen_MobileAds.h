// The Lumen ad network adapter: its default interstitial placement, rewarded videos and a banner.
#pragma once

#include <string>

#include "platform/ads/ad_network.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {

class Lumen_MobileAds : public Component {
    using Service = SingleService<Lumen_MobileAds>;

public:
    bool activateTestingADs = false;
    std::string LumenAdsID_Android, LumenAdsID_iOS;  // the game at the network (never logged)
    std::string videoPlacementId = "video";
    std::string rewardedPlacementId = "rewardedVideo";
    std::string bannerPlacementId = "bannerPlacement";
    std::string rewardType;
    bool bannerShown = false;  // the network's banner shows
    std::string bannerPosition;  // where it is placed: "TopCenter" once SetBannerPosition ran

    static Lumen_MobileAds* _Instance() { return Service::Instance(); }
    static bool isCreated() { return Service::IsCreated(); }

    bool isLumenAdLoaded();
    void ShowLumenAd();
    bool isLumenRewardedVideoLoaded();
    void ShowLumenRewardedVideo(const std::string& reward);
    void ShowLumenBanner();
    void SetBannerPosition();

    // Lifecycle
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    AdNetworkKit& Kit() const;
    Routine ShowBannerWhenReady();
    // The network manages its own readiness: it keeps one ad of each placement loading.
    void KeepLoaded(const std::string& placement);
};

}  // namespace sable
