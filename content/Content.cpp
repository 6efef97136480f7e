#include "content/Content.h"

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/AdsContent.h"
#include "content/BonusScene.h"
#include "content/ConsentScene.h"
#include "content/DailyBonusWindow.h"
#include "content/EnemyTemplates.h"
#include "content/LevelScene.h"
#include "content/MainMenuScene.h"
#include "content/Mission1Data.h"
#include "content/Mission1Scene.h"
#include "content/Mission2Data.h"
#include "content/Mission2Scene.h"
#include "content/NpcTemplates.h"
#include "content/ScreenTemplates.h"
#include "content/SurvivalScene.h"
#include "content/WeaponCatalogue.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// A data folder that brings no file of this name uses the shipped one.
std::filesystem::path DataFileIn(const ContentOptions& options, const char* name) {
    std::filesystem::path file = options.dataDir / name;
    if (!std::filesystem::exists(file)) file = DefaultContentDataDir() / name;
    return file;
}

}  // namespace

void RegisterContent(const ContentOptions& options) {
    // Everything is read before anything is registered, so a bad file leaves the engine as it was.
    std::vector<Mission> catalogue = LoadMissionCatalogue(options.dataDir / "missions.json");
    const OutsideAddresses addresses = LoadOutsideAddresses(DataFileIn(options, "settings.json"));
    AdsContent ads = LoadAdsContent(DataFileIn(options, "ads.json"), addresses.storeHost);
    // A level scene's own data is read when a catalogue level plays in that scene (the typed
    // campaign's with its endless rounds).
    std::optional<Mission1Data> mission1;
    std::optional<SurvivalData> survival;
    std::optional<BonusData> bonus;
    std::optional<Mission2Data> mission2;
    for (const Mission& mission : catalogue)
        for (const std::string& scene : mission.SceneName) {
            if (scene == kMission1SceneName && !mission1)
                mission1 = LoadMission1Data(options.dataDir / "mission_1.json");
            else if (scene == kSurvivalSceneName && !survival)
                survival = LoadSurvivalData(options.dataDir / "survival.json");
            else if (scene == kBonusSceneName && !bonus)
                bonus = LoadBonusData(options.dataDir / "bonus.json");
            else if (scene == kMission2SceneName && !mission2)
                mission2 = LoadMission2Data(options.dataDir / "mission_2.json",
                                            options.dataDir / "endless.json");
        }
    if (mission1)
        CheckCatalogueLevelsDescribed(*mission1, options.dataDir / "mission_1.json", catalogue,
                                      kMission1SceneName);
    if (mission2)
        CheckCatalogueLevelsDescribed(*mission2, options.dataDir / "mission_2.json", catalogue,
                                      kMission2SceneName);

    WeaponCatalogue weapons = LoadWeaponCatalogue(options.dataDir / "weapons.json");
    RewardPrizeTables prizes = LoadRewardPrizes(options.dataDir / "prizes.json");

    // The menu scene first: catalogue scenes named like it keep the menu.
    RegisterMainMenuScene({catalogue, weapons, addresses, ads.customAds});
    RegisterConsentScene(addresses);
    if (mission1) RegisterMission1Scene(std::move(*mission1));
    if (survival) RegisterSurvivalScene(std::move(*survival));
    if (bonus) RegisterBonusScene(std::move(*bonus));
    if (mission2) RegisterMission2Content(std::move(*mission2), options.typedLevelObjects);
    RegisterLevelScenes(catalogue);
    RegisterScreenTemplates();
    SetRewardPrizes(std::move(prizes));
    RegisterEnemyTemplates();
    RegisterNpcTemplates();
    RegisterAdTemplates(std::move(ads));
}

}  // namespace sable
