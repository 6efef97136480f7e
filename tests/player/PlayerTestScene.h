// A small level scene around the complete player: ground (and whatever a test adds), the in-game
// controller with its joystick, the HUD, the hint panels and an empty wave flow, loaded for a
// chosen mission ("Mission_1" unless told) and level.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "content/Builders.h"
#include "content/HudBuilder.h"
#include "content/PlayerTemplate.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameTutorial.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/Level_Manager.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"
#include "player/InputControl.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {

// The pointers below are null until LoadPlayerScene has run, and they point into the loaded scene
// without owning anything. A failed ASSERT in that method returns from it alone, not from the
// calling test, so later pointers may still be null.
class PlayerSceneFixture : public GameFixture {
protected:
    static constexpr std::string_view kScene = "PlayerTestLevel";

    // Builds and loads the scene for level `level` of `mission`; `extra` adds objects while it is
    // built.
    void LoadPlayerScene(int level = 0, std::function<void()> extra = {},
                         std::string_view mission = "Mission_1") {
        RegisterGameContent();
        // The menu is loaded first because the mission manager is looked up straight after it.
        LoadScene("MainMenuUI");
        MissionManager* catalogue = MissionManager::Instance();
        ASSERT_NE(catalogue, nullptr);
        // Mission and level are chosen before the level scene loads, so that its components can
        // find them when they start.
        catalogue->SetSelectedMission(mission);
        catalogue->SelectedLevel = level;
        // The builder runs later, during LoadScene, so it holds its own copy of `extra`. An empty
        // function is skipped.
        SceneManager::RegisterScene(std::string(kScene), [extra] {
            Build();
            if (extra) extra();
        });
        LoadScene(kScene, 2);
        controller = InGameController::Instance();
        ASSERT_NE(controller, nullptr);
        input = controller->Player->GetComponent<InputControl>();
        ASSERT_NE(input, nullptr);
        flow = FindObjectOfType<Level_Manager>();
        ASSERT_NE(flow, nullptr);
        tutorial = controller->GameTutorail.Get();
        ASSERT_NE(tutorial, nullptr);
    }

    // A child of `tutorial`'s panel root by panel name, or nullptr.
    SceneObject* Panel(std::string_view name) const {
        // Empty references are passed over, and the first panel with a matching name wins.
        for (const Ref<SceneObject>& p : tutorial->TutorialPanels)
            if (p && p->name() == name) return p.Get();
        return nullptr;
    }

    InGameController* controller = nullptr;
    InputControl* input = nullptr;
    Level_Manager* flow = nullptr;
    InGameTutorial* tutorial = nullptr;

private:
    // Static, as it runs as a scene builder and touches no fixture member; LoadPlayerScene looks
    // the results up afterwards.
    static void Build() {
        using build::Child;
        SceneObject& level = CreateObject("Level");
        SceneObject& ground = Child(level, "Ground");
        // A box 1 high centred at -0.5 has its top at y = 0, so objects placed at height 0 stand
        // on the ground.
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {60, 1, 60};

        // The controller comes first because the HUD, the tutorial and the player are all wired to
        // it below.
        SceneObject& controllerObj = CreateObject("InGameController");
        InGameController& c = controllerObj.AddComponent<InGameController>();
        c.LevelsRoot = &level;

        SceneObject& canvas = CreateObject("HUDCanvas");
        InGameUIController& hud = canvas.AddComponent<InGameUIController>();
        c.ref_InGameUIController = &hud;
        c.VexaCanvas = &Child(canvas, "VexaCanvas");
        SceneObject& controls = Child(canvas, "GameControls");
        c.GameControls = &controls.AddComponent<CanvasGroup>();
        c.JoyStick = &Child(controls, "JoyStick");
        BuildHud(canvas, hud, &c);

        SceneObject& tutorialObj = Child(canvas, "InGameTutorial");
        InGameTutorial& t = tutorialObj.AddComponent<InGameTutorial>();
        SceneObject& root = Child(tutorialObj, "TutorialPanels");
        t.PanelRoot = &root;
        // The panels carry the key constants as object names, which is what Panel() compares
        // against.
        for (std::string_view name :
             {prefkeys::TutorialPanelMoveForward, prefkeys::TutorialPanelCrouching,
              prefkeys::TutorialPanelGrenade, prefkeys::TutorialPanelMediPack})
            t.TutorialPanels.emplace_back(&Child(root, std::string(name)));
        c.GameTutorail = &t;

        // LoadPlayerScene fails its check for `flow` if the scene has no such component.
        CreateObject("Level_Manager").AddComponent<Level_Manager>();
        BuildPlayer(c);
    }
};

}  // namespace sable::tests
