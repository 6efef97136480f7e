#include "content/Content.h"

#include <utility>
#include <vector>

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

    SceneManager::RegisterScene("MainMenuUI",
                                [catalogue = std::move(catalogue)] { BuildMainMenuUI(catalogue); });
}

}  // namespace sable
