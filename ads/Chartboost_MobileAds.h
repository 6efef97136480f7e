// The Chartboost adapter: interstitials and rewarded videos at the network's default location.
#pragma once

#include <string>

#include "platform/ads/ad_network.h"
#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {

class Chartboost_MobileAds : public Component {
    using Service = SingleService<Chartboost_MobileAds>;

public:
    static constexpr std::string_view kDefaultLocation = "Default";
    static constexpr std::string_view kRewardedLocation = "Default-Rewarded";

    // The app's credentials at the network (settings; never logged).
    std::string appID, appSignature, appID_iOS, appSignature_iOS;
    std::string rewardType;
    bool isVideoCompletedBeforeDismissed = false;

    static Chartboost_MobileAds* _Instance() { return Service::Instance(); }
    static bool isCreated() { return Service::IsCreated(); }

    bool HasChartboostInterstial();
    void ShowChartboostInterstitial();
    bool HasChartboostRewarded();
    void ShowChartboostRewarded(const std::string& reward);

    // Lifecycle
    void Awake() override;
    void Start() override;
    void Update() override;
    void OnDestroy() override;

private:
    AdNetworkKit& Kit() const;
};

}  // namespace sable
