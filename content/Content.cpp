#include "content/Content.h"

#include <vector>

#include "content/EnemyTemplates.h"
#include "content/LevelScene.h"
#include "content/ScreenTemplates.h"
#include "mission_play/MissionManager.h"
#include "mission_play/StoreManager.h"
#include "platform/scene.h"

namespace sable {
namespace {

// The menu scene: home of the long-lived catalogue and wallet. Loading it again later makes
// copies that remove themselves, so the first instances keep their state.
void BuildMainMenuUI(const std::vector<Mission>& catalogue) {
    SceneObject& missions = CreateObject("MissionManager");
    missions.AddComponent<MissionManager>().TotalMissions = catalogue;

    SceneObject& store = CreateObject("StoreManager");
    store.AddComponent<StoreManager>();
}

}  // namespace

void RegisterContent(const ContentOptions& options) {
    // Everything is read before anything is registered, so a bad file leaves the engine as it was.
    std::vector<Mission> catalogue = LoadMissionCatalogue(options.dataDir / "missions.json");

    // The menu scene first: catalogue scenes named like it keep the menu.
    SceneManager::RegisterScene("MainMenuUI", [catalogue] { BuildMainMenuUI(catalogue); });
    RegisterLevelScenes(catalogue);
    RegisterScreenTemplates();
    RegisterEnemyTemplates();
}

}  // namespace sable
