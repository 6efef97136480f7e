// A rotating banner of the main menu advertising our other games: a new choice every 10 seconds
// of real time while it is enabled; tapping it opens the game it shows.
#pragma once

#include <vector>

#include "ads/CustomAdsData.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class CustomBannerAds : public Component {
public:
    std::vector<CustomAdsData> selectedBannerAds;
    Ref<Image> image;    // the banner's picture (on this object or a child)
    Ref<Button> button;  // tapping the banner

    void ShowAd();
    void DisableBannerAds();
    void OpenURL(const std::string& url);

    void Awake() override;
    void OnEnable() override;

private:
    Routine Rotate();
    std::string shownLink_;
};

}  // namespace sable
