// A bare level (ground, player, controller, HUD, NPC registry) with tactical soldiers placed by
// the test, deaths counted by a stand-in flow.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "content/NpcTemplates.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "npc/EnemyAIController.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSPlayer.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {

class CountingFlow final : public Component, public InGameController::WaveFlow {
public:
    int deaths = 0;
    void SetInitialReferences() override {}
    void EnemyDead() override { ++deaths; }
};

class NpcFixture : public GameFixture {
protected:
    // Loads the bare level with `build` run inside the scene's construction (so walls it makes
    // are in the navigation mesh); the player stands at the origin facing +z.
    void LoadLevel(const std::function<void()>& build) {
        RegisterContentWithSkeletonLevel();
        LoadScene("MainMenuUI");
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission("Mission_1");
        catalogue->SelectedLevel = 0;
        const std::size_t hook = SceneManager::sceneBuilt().Add([&](const std::string&) {
            CreateObject("Level_Manager").AddComponent<CountingFlow>();
            build();
        });
        LoadScene("Mission_1", 2);
        SceneManager::sceneBuilt().Remove(hook);
        controller = InGameController::Instance();
        player = controller->Player->GetComponent<FPSPlayer>();
        body = controller->Player->GetComponent<FPSBodyController>();
        flow = FindObjectOfType<CountingFlow>();
    }

    static SceneObject& Place(std::string_view path, Vector3 position, float yaw,
                              const NpcSoldierSetup& setup = {}) {
        SceneObject& soldier =
            Instantiate(*Resources::Load(path), position, Quaternion::Euler(0, yaw, 0));
        ConfigureNpcSoldier(soldier, setup);
        return soldier;
    }

    bool RunSeconds(double seconds) { return Engine::RunForGameSeconds(seconds); }

    InGameController* controller = nullptr;
    FPSPlayer* player = nullptr;
    FPSBodyController* body = nullptr;
    CountingFlow* flow = nullptr;
};

}  // namespace sable::tests
