#include "content/Content.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/AdsContent.h"
#include "content/EnemyTemplates.h"
#include "content/LevelScene.h"
#include "content/Mission1Data.h"
#include "content/Mission1Scene.h"
#include "content/NpcTemplates.h"
#include "content/ScreenTemplates.h"
#include "content/WeaponCatalogue.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/StoreManager.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// The menu scene: home of the long-lived catalogue and wallet. Loading it again later makes
// copies that remove themselves, so the first instances keep their state.
void BuildMainMenuUI(const std::vector<Mission>& catalogue, const WeaponCatalogue& weapons) {
    SceneObject& missions = CreateObject("MissionManager");
    missions.AddComponent<MissionManager>().TotalMissions = catalogue;

    SceneObject& store = CreateObject("StoreManager");
    store.AddComponent<StoreManager>();

    SceneObject& weaponsStore = CreateObject("WeaponsStoreController");
    weapons.ApplyTo(weaponsStore.AddComponent<WeaponsStoreController>());

    // The ad services live for the run; a later copy's objects remove themselves.
    if (const Template* adServices = Resources::Load(kAdServicesPath)) Instantiate(*adServices);
}

}  // namespace

void RegisterContent(const ContentOptions& options) {
    // Everything is read before anything is registered, so a bad file leaves the engine as it was.
    std::vector<Mission> catalogue = LoadMissionCatalogue(options.dataDir / "missions.json");
    AdsContent ads = LoadAdsContent(options.dataDir / "ads.json");
    // The story mission's levels are read when a catalogue level plays in its scene.
    std::optional<Mission1Data> mission1;
    for (const Mission& mission : catalogue)
        for (const std::string& scene : mission.SceneName)
            if (scene == kMission1SceneName && !mission1)
                mission1 = LoadMission1Data(options.dataDir / "mission_1.json");

    WeaponCatalogue weapons = LoadWeaponCatalogue(options.dataDir / "weapons.json");

    // The menu scene first: catalogue scenes named like it keep the menu.
    SceneManager::RegisterScene("MainMenuUI",
                                [catalogue, weapons] { BuildMainMenuUI(catalogue, weapons); });
    if (mission1) RegisterMission1Scene(std::move(*mission1));
    RegisterLevelScenes(catalogue);
    RegisterScreenTemplates();
    RegisterEnemyTemplates();
    RegisterNpcTemplates();
    RegisterAdTemplates(std::move(ads));
}

}  // namespace sable
