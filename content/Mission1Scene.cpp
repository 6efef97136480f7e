#include "content/Mission1Scene.h"

#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "content/Arena.h"
#include "content/Builders.h"
#include "content/EnemyTemplates.h"
#include "content/EnemyVehicleSetup.h"
#include "content/LevelScene.h"
#include "content/LevelStartCall.h"
#include "content/PlayerVahicleRocketHit.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Health.h"
#include "enemies/Enemy_VahicleController.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameTutorial.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/Level_Manager.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "platform/packages/PathFollower.h"
#include "platform/packages/WaypointPath.h"
#include "platform/packages/WeaponLauncher.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "player/PlayerVahicleGetAttacked.h"

namespace sable {
namespace {

using build::Bind;
using build::Child;

// The player's ride: its deck top stands this high above the ground, and the carrier's origin
// (where the rider's capsule centre is held) above that by the rider's standing height.
constexpr float kDeckTop = 0.8f;
constexpr float kDeckThickness = 0.5f;
const Vector3 kDeckSize = {2.4f, kDeckThickness, 4.0f};
const Vector3 kRideWheelPositions[] = {
    {-1.2f, 0.4f, 1.4f}, {1.2f, 0.4f, 1.4f}, {-1.2f, 0.4f, -1.4f}, {1.2f, 0.4f, -1.4f}};

Quaternion Yaw(float degrees) {
    return Quaternion::Euler(0.0f, degrees, 0.0f);
}

// Everything a level's builder needs besides its data.
struct LevelContext {
    SceneObject& root;
    Vector3 origin;
    SceneObject& player;
    float standHeight;  // the player's capsule centre above its feet
    SceneObject* canvas;
    SceneObject& paths;  // path containers; kept out of the wave groups, whose children count
};

void BuildGeometry(const LevelContext& ctx, const Mission1Level& level) {
    BuildLevelGeometry(ctx.root, "Geometry", level.groundHalfSize, level.walls, level.cover);
}

WaypointPath& AddPath(const LevelContext& ctx, std::string name, const std::vector<Vector3>& points,
                      float raise = 0.0f) {
    SceneObject& object = Child(ctx.paths, std::move(name));
    auto& path = object.AddComponent<WaypointPath>();
    for (const Vector3& p : points)
        path.AddWaypoint(ctx.origin + p + Vector3{0, raise, 0});
    return path;
}

void SetupSoldier(SceneObject& soldier, const LevelContext& ctx, const Mission1Soldier& data,
                  const std::string& pathName) {
    auto* controller = soldier.GetComponent<Enemy_Controller>();
    if (!controller) return;
    controller->Target = &ctx.player;
    if (!data.walkingPath.empty()) {
        controller->walkingPints = &AddPath(ctx, pathName + "_Walk", data.walkingPath);
        controller->onStart = true;
    }
    controller->AttackingPoints = &AddPath(ctx, pathName + "_Attack", data.attackPositions);
    controller->Hide_And_Fire = data.tactics;
    controller->loopType = data.loopType;
    controller->PausedTime = data.pausedTime;
    if (data.attackDelay) controller->AttackDelay = *data.attackDelay;
    if (data.fireDelay) controller->FireDelay = *data.fireDelay;
    if (data.damage) controller->Damage = *data.damage;
    if (data.inaccuracy) controller->inaccuracy = *data.inaccuracy;
    if (data.alertTime) controller->AlertTime = *data.alertTime;
    if (auto* health = soldier.GetComponent<Enemy_Health>()) {
        if (data.health) health->enemyHealth = *data.health;
        // The fallen are cleared after their stay: a long level's dead would otherwise pile up
        // as loose bodies the physics keeps working on.
        health->removeBody = true;
    }
    // The template cannot know the level's player: its rockets home on the one of this scene.
    if (WeaponLauncher* launcher = controller->RocketLauncher.Get()) launcher->target = &ctx.player;
}

// The carrier the player rides: it is the level's start marker, moved along each wave's ride
// path; an enemy rocket's blast on it wrecks it.
SceneObject& BuildPlayerVahicle(const LevelContext& ctx, const Mission1Level& level) {
    const float lift = kDeckTop + ctx.standHeight;
    SceneObject& carrier = AddMarker(ctx.root, "PlayerVahicle", level.PlayerStartPos, lift);
    auto& deck = carrier.AddComponent<BoxCollider>();
    deck.size = kDeckSize;
    deck.center = {0, -ctx.standHeight - kDeckThickness * 0.5f, 0};
    auto& body = carrier.AddComponent<Rigidbody>();
    body.isKinematic = true;
    body.useGravity = false;
    auto& follower = carrier.AddComponent<PathFollower>();
    follower.speed = level.rideSpeed;
    follower.orientToPath = true;
    follower.moveToPath = true;

    auto& wreck = carrier.AddComponent<PlayerVahicleGetAttacked>();
    wreck.Explosion = Resources::Load(kVehicleExplosionPath);
    for (std::size_t i = 0; i < std::size(kRideWheelPositions); ++i) {
        SceneObject& wheel = Child(carrier, "Wheel_" + std::to_string(i));
        wheel.transform().SetLocalPosition(kRideWheelPositions[i] - Vector3{0, lift, 0});
        wreck.unParentObjects.emplace_back(&wheel);
    }
    SceneObject& flames = Child(carrier, "Flames", false);
    wreck.flames.emplace_back(&flames);
    carrier.AddComponent<PlayerVahicleRocketHit>();
    return carrier;
}

Level BuildLevelContent(const LevelContext& ctx, const Mission1Level& data) {
    Level level;
    level.LevelName = data.LevelName;
    level.CurrentLevel = &ctx.root;
    BuildGeometry(ctx, data);

    level.isPlayerOnVahicle = data.isPlayerOnVahicle;
    if (data.isPlayerOnVahicle) {
        SceneObject& carrier = BuildPlayerVahicle(ctx, data);
        level.PlayerStartPos = &carrier;
        level.VahicleMover = carrier.GetComponent<PathFollower>();
    } else {
        level.PlayerStartPos =
            &AddMarker(ctx.root, "PlayerStart", data.PlayerStartPos, ctx.standHeight);
    }

    level.isPlayerMove = data.isPlayerMove;
    for (std::size_t i = 0; i < data.PlayerPos.size(); ++i)
        level.PlayerPos.emplace_back(
            &AddMarker(ctx.root, "PlayerPos_" + std::to_string(i), data.PlayerPos[i]));

    level.isEnemyVahicleDroper = data.enemyVehicle.has_value();
    bool vehiclePlaced = false;
    for (std::size_t w = 0; w < data.waves.size(); ++w) {
        const Mission1Wave& wave = data.waves[w];
        const std::string waveName = "Wave_" + std::to_string(w);
        SceneObject& group = Child(ctx.root, waveName);
        for (std::size_t i = 0; i < wave.soldiers.size(); ++i) {
            const Mission1Soldier& soldier = wave.soldiers[i];
            const Template* tmpl =
                Resources::Load(soldier.kind == Mission1Soldier::Kind::rocket ? kRocketSoldierPath
                                                                              : kRifleSoldierPath);
            if (!tmpl) continue;
            SceneObject& object = Instantiate(*tmpl, ctx.origin + soldier.spawn.position,
                                              Yaw(soldier.spawn.yaw), &group.transform());
            SetupSoldier(object, ctx, soldier, waveName + "_Soldier_" + std::to_string(i));
        }
        // The vehicle belongs to the first wave that sends it in: it counts among that wave's
        // enemies and is shown (and sets off) with it.
        if (data.enemyVehicle && wave.VahicleStartWaveNo != 0 && !vehiclePlaced) {
            if (SceneObject* vehicle = PlaceEnemyVehicle({.wave = group,
                                                   .paths = ctx.paths,
                                                   .origin = ctx.origin,
                                                   .player = &ctx.player,
                                                   .canvas = ctx.canvas},
                                                  *data.enemyVehicle))
                level.EnemyVahilce = vehicle->GetComponent<PathFollower>();
            vehiclePlaced = true;
        }
        level.Enemies.emplace_back(&group);
        level.PlayerMove.push_back(wave.PlayerMove);
        level.VahicleStartWaveNo.push_back(wave.VahicleStartWaveNo);
        if (data.isPlayerOnVahicle)
            level.VahilcePath.emplace_back(&AddPath(ctx, "RidePath_" + std::to_string(w),
                                                    wave.ridePath, kDeckTop + ctx.standHeight));
    }
    return level;
}

}  // namespace

Vector3 Mission1LevelOrigin(int levelNo) {
    return {kMission1LevelSpacing * static_cast<float>(levelNo), 0.0f, 0.0f};
}

std::string Mission1LevelRootName(int levelNo) {
    return "Level_" + std::to_string(levelNo);
}

void BuildMission1Scene(const Mission1Data& data, int selectedLevel) {
    const int levels = static_cast<int>(data.levels.size());
    if (selectedLevel < 0 || selectedLevel >= levels) selectedLevel = 0;

    LevelSkeleton skeleton = BuildLevelSkeleton(false);
    SceneObject& levelsRoot = skeleton.levelsRoot;
    levelsRoot.SetName("Levels");
    const float standHeight = skeleton.player.transform().position().y;

    SceneObject& managerObj = CreateObject("Level_Manager");
    Level_Manager& manager = managerObj.AddComponent<Level_Manager>();
    manager.PlayerObject = &skeleton.player;
    manager.ref_InGameUIController = &skeleton.hud;
    skeleton.controller._levelManagerOld = &manager;

    for (int n = 0; n < levels; ++n) {
        SceneObject& root = Child(levelsRoot, Mission1LevelRootName(n));
        root.transform().SetPosition(Mission1LevelOrigin(n));
        SceneObject& paths = Child(root, "Paths");
        LevelContext ctx{root,        Mission1LevelOrigin(n), skeleton.player,
                         standHeight, &skeleton.canvas,       paths};
        manager.TotalLevels.push_back(BuildLevelContent(ctx, data.levels[n]));
        // Only the level being loaded is shown, so the navigation mesh built when the scene has
        // loaded holds its geometry alone.
        if (n != selectedLevel) root.SetActive(false);
    }

    // The player waits on its level from the first frame; the flow places it exactly at its start.
    if (!manager.TotalLevels.empty())
        if (const SceneObject* start =
                manager.TotalLevels[static_cast<std::size_t>(selectedLevel)].PlayerStartPos.Get())
            skeleton.player.transform().SetPosition(start->transform().position());

    manager.MoveArrowButton = &build::ButtonChild(skeleton.canvas, "MoveArrowButton", manager,
                                                  &Level_Manager::SetPlayerDestToGo);
    build::Place(*manager.MoveArrowButton, {0.5f, 0}, {0, 170}, {180, 90});
    build::Style(build::Label(*manager.MoveArrowButton, "MoveArrowCaption", "MOVE ON >>"), 28);

    // The walk-on hint of the first level replaces the arrow for its wave: its own button walks
    // the player on and closes the hint.
    InGameTutorial* tutorial = skeleton.controller.GameTutorail.Get();
    if (Transform* panel = skeleton.canvas.transform().Find(
            "InGameTutorial/TutorialPanels/" + std::string(prefkeys::TutorialPanelMoveForward))) {
        SceneObject& walkOnObject = Child(panel->gameObject(), "MoveOnButton");
        build::Place(walkOnObject, {1, 0}, {-20, 20}, {200, 60});
        build::Style(build::Label(walkOnObject, "MoveOnCaption", "MOVE ON"), 26);
        Button& walkOn = Bind(walkOnObject, manager, &Level_Manager::SetPlayerDestToGo);
        if (tutorial) {
            Ref<InGameTutorial> ref(tutorial);
            walkOn.onClick.Add([ref] {
                if (InGameTutorial* t = ref.Get()) t->DisableTutorialPanel();
            });
        }
    }

    // The objective overlay at the level's start. Made after the game hub, whose start-up
    // toggle lets time run: the overlay then stops it until the player taps.
    AddTapToStart(skeleton);
}

void RegisterMission1Scene(Mission1Data data) {
    SceneManager::RegisterScene(std::string(kMission1SceneName), [data = std::move(data)] {
        const MissionManager* catalogue = MissionManager::Instance();
        BuildMission1Scene(data, catalogue ? catalogue->SelectedLevel : 0);
    });
}

}  // namespace sable
