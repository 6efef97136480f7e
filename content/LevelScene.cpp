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

using build::Backdrop;
using build::Bind;
using build::Child;
using build::Fill;
using build::Label;
using build::Place;
using build::Style;

constexpr Vector2 kTopLeft{0, 1}, kMiddle{0.5f, 0.5f}, kBottomLeft{0, 0}, kBottomRight{1, 0};

// The crosshair: four short bars around the middle of the screen, leaving the aim point clear.
void BuildCrosshair(SceneObject& hud) {
    SceneObject& crosshair = Child(hud, "Crosshair");
    Place(crosshair, kMiddle, {0, 0}, {44, 44});
    constexpr struct {
        const char* name;
        Vector2 anchor, size;
    } kBars[] = {{"Left", {0, 0.5f}, {16, 4}},
                 {"Right", {1, 0.5f}, {16, 4}},
                 {"Top", {0.5f, 1}, {4, 16}},
                 {"Bottom", {0.5f, 0}, {4, 16}}};
    for (const auto& bar : kBars) {
        SceneObject& piece = Child(crosshair, std::string("Crosshair") + bar.name);
        Place(piece, bar.anchor, {0, 0}, bar.size);
        Image& image = piece.AddComponent<Image>();
        image.color = {0.3f, 1.0f, 0.3f, 1.0f};
        image.raycastTarget = false;
    }
}

void BuildTutorial(SceneObject& canvas, InGameController& controller) {
    SceneObject& object = Child(canvas, "InGameTutorial");
    InGameTutorial& tutorial = object.AddComponent<InGameTutorial>();
    Fill(object);
    SceneObject& root = Child(object, "TutorialPanels");
    Fill(root);
    tutorial.PanelRoot = &root;
    constexpr struct {
        std::string_view name;
        const char* hint;
    } kPanels[] = {{prefkeys::TutorialPanelMoveForward, "TAP THE ARROW TO MOVE ON"},
                   {prefkeys::TutorialPanelCrouching, "CROUCH BEHIND COVER TO TAKE LESS FIRE"},
                   {prefkeys::TutorialPanelGrenade, "THROW A GRENADE AT A GROUP OF SOLDIERS"},
                   {prefkeys::TutorialPanelMediPack, "USE THE MEDIKIT WHEN YOUR HEALTH IS LOW"}};
    for (const auto& entry : kPanels) {
        SceneObject& panel = Child(root, std::string(entry.name));
        Place(panel, {0.5f, 0.5f}, {0, 120}, {700, 220});
        Backdrop(panel, {0.06f, 0.08f, 0.1f, 0.85f});
        Text& hint = Label(panel, "HintText", entry.hint);
        Place(hint.gameObject(), {0.5f, 1}, {0, -30}, {660, 90});
        Style(hint, 28);
        SceneObject& close = Child(panel, "CloseButton");
        Place(close, {0.5f, 0}, {0, 20}, {200, 60});
        Style(Label(close, "CloseCaption", "OK"), 26);
        Bind(close, tutorial, &InGameTutorial::DisableTutorialPanel);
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
    Fill(canvas);
    InGameUIController& hud = canvas.AddComponent<InGameUIController>();
    controller.ref_InGameUIController = &hud;

    // The package's own HUD (crosshair, ammunition, hit points), hidden behind full-screen
    // panels.
    SceneObject& vexaCanvas = Child(canvas, "VexaCanvas");
    Fill(vexaCanvas);
    controller.VexaCanvas = &vexaCanvas;
    BuildCrosshair(vexaCanvas);
    SceneObject& healthText = Child(vexaCanvas, "HealthText");
    Place(healthText, kTopLeft, {20, -60}, {320, 50});
    Style(healthText.AddComponent<Text>(), 34, TextAnchor::MiddleLeft);
    healthText.AddComponent<PlayerHealthText>().player = player.GetComponent<FPSPlayer>();

    SceneObject& controls = Child(canvas, "GameControls");
    Fill(controls);
    controller.GameControls = &controls.AddComponent<CanvasGroup>();
    controller.JoyStick = &Child(controls, "JoyStick");
    Place(*controller.JoyStick, kBottomLeft, {60, 40}, {220, 220});
    SceneObject& nextWeapon = Child(controls, "NextWeaponButton");
    Place(nextWeapon, kBottomRight, {-20, 300}, {110, 80});
    Style(Label(nextWeapon, "NextWeaponCaption", "WEAPON"), 22);
    Bind(nextWeapon, controller, &InGameController::NextWeapon);
    // Held like a finger: the input controller lets the throw through only while grenades are
    // owned, and offers the grenade video otherwise.
    if (auto* input = player.GetComponent<InputControl>()) {
        SceneObject& grenadeObject = Child(controls, "GrenadeButton");
        Place(grenadeObject, kBottomRight, {-230, 30}, {100, 100});
        Style(Label(grenadeObject, "GrenadeCaption", "G"), 48);
        auto& grenade = grenadeObject.AddComponent<TouchButton>();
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
    Fill(menu);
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
