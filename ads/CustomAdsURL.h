// The game's own full-screen ad: tapping it opens the advertised game's store page.
#pragma once

#include <string>

#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class CustomAdsURL : public Component {
public:
    std::string url;
    Ref<Image> graphicImage;

    // Button: open `url` (when it is a store link), then close.
    void OpenURL();
    // Button: destroy the ad.
    void Close();
    void UpdateGraphicImage(const std::string& sprite);
};

}  // namespace sable
