#include "menus/MenuAds.h"

#include "platform/core/engine.h"

namespace sable {

void MenuAds::ShowSettingMenuAd() {}
void MenuAds::QuitPauseMenuAd() {}
void MenuAds::LevelLoadingAd() {}
void MenuAds::ShowNetworkInterstitial(std::string_view) {}
bool MenuAds::isAnyRewardedVideoAvailable(std::string_view) {
    return false;
}
void MenuAds::ShowCrossPromotionAd() {}

int& MenuAds::showAdAfter3Load() {
    static int counter = 1;
    static bool hooked = [] {
        Engine::OnReset([] { counter = 1; });
        return true;
    }();
    (void)hooked;
    return counter;
}

}  // namespace sable
