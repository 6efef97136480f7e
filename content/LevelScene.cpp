#include "content/LevelScene.h"

#include <string>

#include "content/Builders.h"
#include "content/HudBuilder.h"
#include "content/PlayerHealthText.h"
#include "content/PlayerTemplate.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Health.h"
#include "mission_play/GameManager_Master.h"
#include "mission_play/GameManager_References.h"
#include "mission_play/GameManager_ToggleMenu.h"
#include "mission_play/GameManager_TogglePause.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameTutorial.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/PrefKeys.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/NPCRegistry.h"
#include "platform/fps/Weapon.h"
#include "platform/packages/TouchControls.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "player/InputControl.h"

namespace sable {
namespace {

using build::Bind;
using build::Child;

void BuildTutorial(SceneObject& canvas, InGameController& controller) {
    SceneObject& object = Child(canvas, "InGameTutorial");
    InGameTutorial& tutorial = object.AddComponent<InGameTutorial>();
    SceneObject& root = Child(object, "TutorialPanels");
    tutorial.PanelRoot = &root;
    for (std::string_view name :
         {prefkeys::TutorialPanelMoveForward, prefkeys::TutorialPanelCrouching,
          prefkeys::TutorialPanelGrenade, prefkeys::TutorialPanelMediPack}) {
        SceneObject& panel = Child(root, std::string(name));
        Bind(Child(panel, "CloseButton"), tutorial, &InGameTutorial::DisableTutorialPanel);
        tutorial.TutorialPanels.emplace_back(&panel);
    }
    controller.GameTutorail = &tutorial;
}

// The player's weapons, changed for this game: the first shot of each weapon alerts every
// scripted soldier present in the scene (the soldiers of waves not yet shown are not present).
void AlertSoldiersOnFirstShot(SceneObject& player) {
    for (Weapon* weapon : player.GetComponentsInChildren<Weapon>(true))
        weapon->onFirstShot.Add([](Weapon&) {
            for (Enemy_Controller* soldier : FindObjectsOfType<Enemy_Controller>())
                soldier->GetAlert();
        });
}

}  // namespace

LevelSkeleton BuildLevelSkeleton(bool withGround) {
    // The limbs of the bodies left behind lie on the ground and on whatever stands there, not on
    // one another: they are loose pieces, and their pile would keep the physics busy.
    Physics::IgnoreLayerCollision(Enemy_Health::kRagdollLayer, Enemy_Health::kRagdollLayer);
    SceneObject& level = CreateObject("Level");
    if (withGround) {
        SceneObject& ground = Child(level, "Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {200, 1, 200};
    }

    SceneObject& npcManager = CreateObject("NPC Manager");
    NPCRegistry& registry = npcManager.AddComponent<NPCRegistry>();

    SceneObject& controllerObj = CreateObject("InGameController");
    InGameController& controller = controllerObj.AddComponent<InGameController>();
    controller.LevelsRoot = &level;
    controller.NPCMgr = &registry;

    SceneObject& player = BuildPlayer(controller);
    AlertSoldiersOnFirstShot(player);

    SceneObject& canvas = CreateObject("HUDCanvas");
    InGameUIController& hud = canvas.AddComponent<InGameUIController>();
    controller.ref_InGameUIController = &hud;

    // The package's own HUD (crosshair, ammunition, hit points), hidden behind full-screen
    // panels.
    SceneObject& vexaCanvas = Child(canvas, "VexaCanvas");
    controller.VexaCanvas = &vexaCanvas;
    SceneObject& healthText = Child(vexaCanvas, "HealthText");
    healthText.AddComponent<Text>();
    healthText.AddComponent<PlayerHealthText>().player = player.GetComponent<FPSPlayer>();

    SceneObject& controls = Child(canvas, "GameControls");
    controller.GameControls = &controls.AddComponent<CanvasGroup>();
    controller.JoyStick = &Child(controls, "JoyStick");
    Bind(Child(controls, "NextWeaponButton"), controller, &InGameController::NextWeapon);
    // Held like a finger: the input controller lets the throw through only while grenades are
    // owned, and offers the grenade video otherwise.
    if (auto* input = player.GetComponent<InputControl>()) {
        auto& grenade = Child(controls, "GrenadeButton").AddComponent<TouchButton>();
        Ref<InputControl> ref(input);
        grenade.onPressed.Add([ref] {
            if (InputControl* i = ref.Get()) i->GrenadeThrow(true);
        });
        grenade.onReleased.Add([ref] {
            if (InputControl* i = ref.Get()) i->GrenadeThrow(false);
        });
    }

    BuildHud(canvas, hud, &controller);
    BuildTutorial(canvas, controller);

    // The in-level menu starts shown and the pause toggle starts paused: the toggle every level
    // makes at its start then hides the menu and lets time run, so play begins at once and the
    // back key opens the menu with time stopped.
    SceneObject& menu = Child(canvas, "InLevelMenu");
    SceneObject& gameManager = CreateObject("GameManager");
    gameManager.AddComponent<GameManager_Master>();
    gameManager.AddComponent<GameManager_ToggleMenu>().menu = &menu;
    gameManager.AddComponent<GameManager_TogglePause>().isPause = true;
    gameManager.AddComponent<GameManager_References>();
    return {controller, level, player, canvas, hud};
}

void BuildLevelScene() {
    BuildLevelSkeleton(true);
}

void RegisterLevelScenes(const std::vector<Mission>& catalogue) {
    for (const Mission& mission : catalogue)
        for (const std::string& scene : mission.SceneName)
            if (!scene.empty() && !SceneManager::HasScene(scene))
                SceneManager::RegisterScene(scene, BuildLevelScene);
}

}  // namespace sable
