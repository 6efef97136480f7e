#include "content/Content.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "content/EnemyTemplates.h"
#include "content/LevelScene.h"
#include "content/Mission1Data.h"
#include "content/Mission1Scene.h"
#include "content/ScreenTemplates.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/StoreManager.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// The menu scene: home of the long-lived catalogue and wallet. Loading it again later makes
// copies that remove themselves, so the first instances keep their state.
void BuildMainMenuUI(const std::vector<Mission>& catalogue) {
    SceneObject& missions = CreateObject("MissionManager");
    missions.AddComponent<MissionManager>().TotalMissions = catalogue;

    SceneObject& store = CreateObject("StoreManager");
    store.AddComponent<StoreManager>();

    SceneObject& weaponsStore = CreateObject("WeaponsStoreController");
    weaponsStore.AddComponent<WeaponsStoreController>();
}

}  // namespace

void RegisterContent(const ContentOptions& options) {
    // Everything is read before anything is registered, so a bad file leaves the engine as it was.
    std::vector<Mission> catalogue = LoadMissionCatalogue(options.dataDir / "missions.json");
    // The story mission's levels are read when a catalogue level plays in its scene.
    std::optional<Mission1Data> mission1;
    for (const Mission& mission : catalogue)
        for (const std::string& scene : mission.SceneName)
            if (scene == kMission1SceneName && !mission1)
                mission1 = LoadMission1Data(options.dataDir / "mission_1.json");
    if (mission1)
        CheckCatalogueLevelsDescribed(*mission1, options.dataDir / "mission_1.json", catalogue,
                                      kMission1SceneName);

    // The menu scene first: catalogue scenes named like it keep the menu.
    SceneManager::RegisterScene("MainMenuUI", [catalogue] { BuildMainMenuUI(catalogue); });
    if (mission1) RegisterMission1Scene(std::move(*mission1));
    RegisterLevelScenes(catalogue);
    RegisterScreenTemplates();
    RegisterEnemyTemplates();
}

}  // namespace sable
