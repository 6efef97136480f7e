// What the menus ask of the advertising side, in one place: each call goes to the ad manager or
// the cross-promotion controller when it exists; without them every placement shows nothing and
// no rewarded video is ever ready, exactly as when no network has an ad.
#pragma once

#include <string_view>

namespace sable {

class MenuAds {
public:
    // Placements of the main menu.
    static void ShowSettingMenuAd();
    static void QuitPauseMenuAd();
    static void LevelLoadingAd();
    // One network's interstitial when it has one ready.
    static void ShowNetworkInterstitial(std::string_view network);
    // Asks the networks for a rewarded video paying `rewardId`; true when one started.
    static bool isAnyRewardedVideoAvailable(std::string_view rewardId);
    // The cross-promotion controller's full-screen ad.
    static void ShowCrossPromotionAd();

    // The cross-promotion controller's level-start counter: 1 at the start of a run, one less
    // at each level start from the main menu; the level-selection screen sets it back to 3 when
    // it shows the cross-promotion ad. Back to 1 on Engine::Reset.
    static int& showAdAfter3Load();
};

}  // namespace sable
