#include "content/Content.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/AdsContent.h"
#include "content/ConsentScene.h"
#include "content/EnemyTemplates.h"
#include "content/LevelScene.h"
#include "content/MainMenuScene.h"
#include "content/Mission1Data.h"
#include "content/Mission1Scene.h"
#include "content/NpcTemplates.h"
#include "content/ScreenTemplates.h"
#include "content/WeaponCatalogue.h"
#include "platform/core/scene.h"

namespace sable {

void RegisterContent(const ContentOptions& options) {
    // Everything is read before anything is registered, so a bad file leaves the engine as it was.
    std::vector<Mission> catalogue = LoadMissionCatalogue(options.dataDir / "missions.json");
    AdsContent ads = LoadAdsContent(options.dataDir / "ads.json");
    // A data folder that brings no settings of its own uses the shipped ones.
    std::filesystem::path settings = options.dataDir / "settings.json";
    if (!std::filesystem::exists(settings)) settings = DefaultContentDataDir() / "settings.json";
    OutsideAddresses addresses = LoadOutsideAddresses(settings);
    addresses.storeHost = ads.storeHost;
    // The story mission's levels are read when a catalogue level plays in its scene.
    std::optional<Mission1Data> mission1;
    for (const Mission& mission : catalogue)
        for (const std::string& scene : mission.SceneName)
            if (scene == kMission1SceneName && !mission1)
                mission1 = LoadMission1Data(options.dataDir / "mission_1.json");

    WeaponCatalogue weapons = LoadWeaponCatalogue(options.dataDir / "weapons.json");

    // The menu scene first: catalogue scenes named like it keep the menu.
    RegisterMainMenuScene({catalogue, weapons, addresses, ads.customAds});
    RegisterConsentScene(addresses);
    if (mission1) RegisterMission1Scene(std::move(*mission1));
    RegisterLevelScenes(catalogue);
    RegisterScreenTemplates();
    RegisterEnemyTemplates();
    RegisterNpcTemplates();
    RegisterAdTemplates(std::move(ads));
}

}  // namespace sable
