// The advertising data (content/data/ads.json): each network's settings and behaviour, the
// mission-result table and our own advertised games; and the templates of the ad services.
#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "ads/AdsOnMission.h"
#include "ads/CustomAdsData.h"
#include "platform/ads/ad_network.h"
#include "platform/core/scene.h"

namespace sable {

struct AdNetworkSettings {
    AdNetworkBehaviour behaviour;
    // Credentials and placement ids: settings handed to the kits, never logged.
    std::map<std::string, std::string> ids;
    bool flag = false;  // Facebook: load a banner; Lumen: test mode
};

struct AdsContent {
    std::map<std::string, AdNetworkSettings> networks;  // "Facebook", "Chartboost", "Lumen"
    AdsOnMission adsOnMissions;
    std::vector<CustomAdsData> customAds;
    std::string storeHost;  // from the game's settings
};

// Reads and checks the file; throws DataError naming the file and the element at fault. The
// advertised games' links must be https addresses on `storeHost` (the game's store setting).
AdsContent LoadAdsContent(const std::filesystem::path& file, const std::string& storeHost);

// "PrefabAds/AdServices": the ad manager, the three network adapters and the cross-promotion
// controller, each a long-lived single object; "PrefabAds/CustomFullScreenAd": our own ad.
inline constexpr const char* kAdServicesPath = "PrefabAds/AdServices";
inline constexpr const char* kCustomFullScreenAdPath = "PrefabAds/CustomFullScreenAd";
void RegisterAdTemplates(AdsContent content);

}  // namespace sable
