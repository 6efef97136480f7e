// Which networks the mission-result placements ask, level by level: game data
// (content/data/ads.json), read once when the ad manager's template is built.
#pragma once

#include <string>
#include <vector>

namespace sable {

// The networks a placement can name, in their stored order. `GoogleAdMob` has no adapter in the
// game: an entry of that type is passed over.
enum class AdType { LumenAds = 0, GoogleAdMob = 1, Facebook = 2, Chartboost = 3 };

struct MissionAds {
    std::string levelNo;          // a label for whoever edits the table; nothing reads it
    std::vector<AdType> adTypes;  // the networks to try, in order
};

struct AdsOnMission {
    // Entry i serves level index i of the finished mission.
    std::vector<MissionAds> missionCompleteAds;
    std::vector<MissionAds> missionFailedAds;
};

}  // namespace sable
