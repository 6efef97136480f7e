// The game's own advertisements for our other games: the full-screen ad shown when no network
// had an interstitial ready (on every second such request) and after every third level started.
// The stored "remove_ads" = "true" switches them off.
#pragma once

#include <vector>

#include "ads/CustomAdsData.h"
#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {

class CustomAdsController : public Component {
    using Service = SingleService<CustomAdsController>;

public:
    const Template* fullScreenAd = nullptr;  // carries a CustomAdsURL
    std::vector<CustomAdsData> adsData;
    int showCustomAdsIfNoAdsAvailable = 0;

    // Level starts counted down by the main menu and tested by the level-selection screen: 1 at
    // the start of each run (Engine::Reset puts it back).
    static int& showAdAfter3Load();

    static CustomAdsController* _Instance() { return Service::Instance(); }
    static bool isCreated() { return Service::IsCreated(); }

    // The ad manager's fallback: counts down, shows the ad on every second request. True when
    // the ad was shown.
    bool ShowCustomBannerAdIfNoAds();
    // Shows the full-screen ad now; true when one was shown.
    bool ShowAd();

    void Awake() override;
};

}  // namespace sable
