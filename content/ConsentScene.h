// The game's first scene "ConsentScene" (the consent panel, the loading panel and its filler)
// and the "Services/pluginMangers" template of the persistent service objects it creates: the
// sound controller with its clips and the more-games loader.
#pragma once

#include <string_view>

#include "content/MainMenuScene.h"

namespace sable {

inline constexpr std::string_view kConsentSceneName = "ConsentScene";
inline constexpr std::string_view kPluginMangersPath = "Services/pluginMangers";

// Registers the scene and the template (and the sound clips the template uses).
void RegisterConsentScene(const OutsideAddresses& addresses);

}  // namespace sable
