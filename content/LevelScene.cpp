#include "content/LevelScene.h"

#include <string>

#include "content/Builders.h"
#include "content/HudBuilder.h"
#include "mission_play/GameManager_Master.h"
#include "mission_play/GameManager_References.h"
#include "mission_play/GameManager_ToggleMenu.h"
#include "mission_play/GameManager_TogglePause.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameTutorial.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/Player_Health.h"
#include "mission_play/Player_Master.h"
#include "mission_play/PrefKeys.h"
#include "platform/camera.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/NPCRegistry.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/physics.h"
#include "platform/ui.h"

namespace sable {
namespace {

// The layer the player's colliders sit on: enemy fire that hits it damages the player.
constexpr int kPlayerLayer = 11;

using build::Bind;
using build::Child;

void BuildWeapon(SceneObject& weapons, std::string_view name) {
    SceneObject& object = Child(weapons, std::string(name));
    Weapon& weapon = object.AddComponent<Weapon>();
    if (name == "Pistol") {
        weapon.automatic = false;
        weapon.bulletsPerMag = weapon.bulletsLeft = 12;
        weapon.ammo = 48;
        weapon.fireRate = 0.25f;
        weapon.damage = 25.0f;
    } else if (name == "Knife") {
        weapon.weaponType = WeaponType::Melee;
        weapon.range = 1.5f;
        weapon.damage = 50.0f;
    } else if (name == "Grenade") {
        weapon.weaponType = WeaponType::Grenade;
    } else if (name == "RPGLauncher") {
        // Its magazine is its supply: the level hands out rockets with the launcher.
        weapon.weaponType = WeaponType::Launcher;
        weapon.automatic = false;
        weapon.bulletsPerMag = 1;
        weapon.bulletsLeft = 0;
        weapon.ammo = 0;
    } else if (name == "!Unarmed") {
        weapon.weaponType = WeaponType::Unarmed;
    }
}

// Player root (record, package player, body, hubs) > camera holder (look) > main camera >
// weapons (switcher). Returns the root.
SceneObject& BuildPlayer(InGameController& controller) {
    SceneObject& player = CreateObject("Player");
    player.SetTag("Player");
    player.SetLayer(kPlayerLayer);
    player.transform().SetPosition({0, 1, 0});
    player.AddComponent<PlayerInputRecord>();
    player.AddComponent<FPSPlayer>();
    player.AddComponent<FPSBodyController>();
    player.AddComponent<Player_Master>();
    player.AddComponent<Player_Health>();

    SceneObject& holder = Child(player, "CameraHolder");
    holder.AddComponent<FPSLook>();
    SceneObject& mainCamera = Child(holder, "MainCamera");
    mainCamera.SetTag("MainCamera");
    Camera& main = mainCamera.AddComponent<Camera>();
    // Draws the weapons over the world, so its far clip is short.
    Camera& weaponView = Child(mainCamera, "WeaponCamera").AddComponent<Camera>();
    weaponView.depth = 1.0f;
    weaponView.farClipPlane = 10.0f;

    SceneObject& weapons = Child(mainCamera, "Weapons");
    WeaponSwitcher& switcher = weapons.AddComponent<WeaponSwitcher>();
    for (std::string_view name : kLevelWeaponNames)
        BuildWeapon(weapons, name);

    controller.Player = &player;
    controller.PlayerCameras = {&main, &weaponView};
    controller.ref_PlayerWeapon = &switcher;
    return player;
}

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

}  // namespace

void BuildLevelScene() {
    SceneObject& level = CreateObject("Level");
    SceneObject& ground = Child(level, "Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().size = {200, 1, 200};

    SceneObject& npcManager = CreateObject("NPC Manager");
    NPCRegistry& registry = npcManager.AddComponent<NPCRegistry>();

    SceneObject& controllerObj = CreateObject("InGameController");
    InGameController& controller = controllerObj.AddComponent<InGameController>();
    controller.LevelsRoot = &level;
    controller.NPCMgr = &registry;

    BuildPlayer(controller);

    SceneObject& canvas = CreateObject("HUDCanvas");
    InGameUIController& hud = canvas.AddComponent<InGameUIController>();
    controller.ref_InGameUIController = &hud;

    // The package's own HUD (crosshair, ammunition), hidden behind full-screen panels.
    controller.VexaCanvas = &Child(canvas, "VexaCanvas");

    SceneObject& controls = Child(canvas, "GameControls");
    controller.GameControls = &controls.AddComponent<CanvasGroup>();
    controller.JoyStick = &Child(controls, "JoyStick");
    Bind(Child(controls, "NextWeaponButton"), controller, &InGameController::NextWeapon);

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
}

void RegisterLevelScenes(const std::vector<Mission>& catalogue) {
    for (const Mission& mission : catalogue)
        for (const std::string& scene : mission.SceneName)
            if (!scene.empty() && !SceneManager::HasScene(scene))
                SceneManager::RegisterScene(scene, BuildLevelScene);
}

}  // namespace sable
