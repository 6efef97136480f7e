/*
 * Reads and checks the bonus level's data, builds its scene and runs its mission. Loading from a
 * file and parsing from text share one reader, so both apply the same rules. The registered scene
 * keeps the data and builds the level from it, placing scripted and tactical soldiers and counting
 * them. BonusMission receives that count, puts it into the in-game controller when it starts, and
 * completes the mission when the deaths have used it up.
 */
#include "content/BonusScene.h"

#include <utility>

#include "content/Arena.h"
#include "content/Builders.h"
#include "content/DataReaders.h"
#include "content/EnemyTemplates.h"
#include "content/LevelScene.h"
#include "content/LevelStartCall.h"
#include "content/NpcTemplates.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Health.h"
#include "mission_play/InGameUIController.h"
#include "platform/packages/WaypointPath.h"
#include "platform/packages/WeaponLauncher.h"
#include "platform/physics/physics.h"
#include "platform/services/data_file.h"

namespace sable {
namespace {

using build::Child;

using readers::ReadMarker;
using readers::ReadPoints;
using readers::ReadPositive;

constexpr std::string_view kBoxSizeFault = "every side must be above 0";

// Returns the entry's soldier kind, or "rifle" when none is given. That default is not compared
// with the allowed list, so every caller's list should contain it. Fail throws, which is why no
// return follows the last line.
std::string ReadKind(const DataView& v, std::initializer_list<std::string_view> allowed) {
    auto kind = v.Optional("kind");
    if (!kind) return "rifle";
    std::string value = kind->AsString();
    for (std::string_view a : allowed)
        if (value == a) return value;
    kind->Fail("unknown soldier kind \"" + value + "\"");
}

// Turns the parsed file into BonusData. Each soldier list may be missing, but not both empty.
BonusData ReadData(const DataFile& file) {
    const DataView root(file);
    BonusData data;
    // Without this key the half size declared in BonusData stays in force.
    if (auto half = root.Optional("groundHalfSize")) data.groundHalfSize = ReadPositive(*half);
    data.walls = readers::ReadBoxes(root, "walls", kBoxSizeFault);
    data.cover = readers::ReadBoxes(root, "cover", kBoxSizeFault);
    data.PlayerStartPos = ReadMarker(root.Required("PlayerStartPos"));
    if (auto list = root.Optional("scripted"))
        for (std::size_t i = 0; i < list->Size(); ++i) {
            const DataView v = list->At(i);
            BonusScripted s;
            s.kind = ReadKind(v, {"rifle", "rocket"});
            s.spawn = ReadMarker(v.Required("spawn"));
            const DataView points = v.Required("attackPositions");
            s.attackPositions = ReadPoints(points);
            // Reported at the list itself. An empty one would leave the soldier with an attack
            // path that has no waypoint.
            if (s.attackPositions.empty()) points.Fail("needs at least one attack position");
            data.scripted.push_back(std::move(s));
        }
    if (auto list = root.Optional("tactical"))
        for (std::size_t i = 0; i < list->Size(); ++i) {
            const DataView v = list->At(i);
            BonusTactical t;
            t.kind = ReadKind(v, {"rifle", "rocket", "package"});
            t.spawn = ReadMarker(v.Required("spawn"));
            const DataView faction = v.Required("faction");
            t.faction = faction.AsInt();
            if (t.faction != 2 && t.faction != 3)
                faction.Fail("the bonus level's soldiers are of faction 2 or 3");
            // A missing patrol and an empty one end up the same: no points, which later makes the
            // soldier stand watch.
            if (auto patrol = v.Optional("patrol")) t.patrol = ReadPoints(*patrol);
            if (auto hp = v.Optional("hitPoints")) t.hitPoints = ReadPositive(*hp);
            if (auto d = v.Optional("damage")) t.damage = ReadPositive(*d);
            data.tactical.push_back(std::move(t));
        }
    // The mission completes only on a soldier's death, so a level without soldiers could never be
    // finished.
    if (data.scripted.empty() && data.tactical.empty())
        root.Fail("the bonus level has no soldier");
    return data;
}

Quaternion Yaw(float degrees) {
    return Quaternion::Euler(0.0f, degrees, 0.0f);
}

// Any other kind falls through to the rifle template; ReadKind has already limited the kind to the
// three known here.
std::string_view TacticalTemplate(const std::string& kind) {
    if (kind == "rocket") return kNpcRocketPath;
    if (kind == "package") return kNpcPackagePath;
    return kNpcRiflePath;
}

}  // namespace

BonusData LoadBonusData(const std::filesystem::path& file) {
    return ReadData(ReadDataFile(file));
}

// Takes text already in memory and puts it through the same checks as a file on disk.
BonusData ParseBonusData(const std::filesystem::path& file, std::string_view text) {
    return ReadData(ParseDataFile(file, text));
}

// Sets the controller's totals, then alerts the scripted soldiers. Without a controller it does
// neither. The soldiers field must hold its final count before this runs.
void BonusMission::Start() {
    InGameController* controller = InGameController::Instance();
    if (!controller) return;
    controller->TotalEnmey = controller->TotalEnemyLeft = soldiers;
    controller->UpdateTotalEnemyText(soldiers);
    // The compound's guard is awake: the scripted soldiers take their positions at once.
    for (Enemy_Controller* soldier : FindObjectsOfType<Enemy_Controller>())
        soldier->GetAlert();
}

// Each death counts as one, special or not. With 3 soldiers the count left goes 2, 1, 0, and the
// third death completes the mission.
void BonusMission::EnemyDead(bool /*isSpecialEnemy*/) {
    InGameController* controller = InGameController::Instance();
    if (!controller) return;
    --controller->TotalEnemyLeft;
    ++controller->TotalEnemyKilled;
    if (controller->TotalEnemyLeft <= 0) controller->MissionComplete();
}

// Builds the level in a fixed order: the skeleton supplies the root and player, the arena moves
// the player to the start, the soldiers are placed and aimed at the player, and the mission object
// comes last because it needs their number.
void BuildBonusScene(const BonusData& data) {
    LevelSkeleton skeleton = BuildLevelSkeleton(false);
    // The layout holds references to the walls, cover and start marker, which is fine here because
    // data outlives the call.
    BuildArena(skeleton, "Compound",
               {.groundHalfSize = data.groundHalfSize,
                .walls = data.walls,
                .cover = data.cover,
                .playerStart = data.PlayerStartPos});
    SceneObject& player = skeleton.player;

    // Routes hang under the level root, not under the soldiers, so the waypoints stay put while a
    // soldier walks.
    SceneObject& paths = Child(skeleton.levelsRoot, "Paths");
    int placed = 0;
    for (std::size_t i = 0; i < data.scripted.size(); ++i) {
        const BonusScripted& s = data.scripted[i];
        const Template* tmpl =
            Resources::Load(s.kind == "rocket" ? kRocketSoldierPath : kRifleSoldierPath);
        // A soldier whose template is not found is left out and not counted, so the mission does
        // not wait for its death. The names use the data index, so they may skip a number.
        if (!tmpl) continue;
        SceneObject& soldier = Instantiate(*tmpl, s.spawn.position, Yaw(s.spawn.yaw),
                                           &skeleton.levelsRoot.transform());
        soldier.SetName("Scripted_" + std::to_string(i));
        auto& attack = Child(paths, "Scripted_" + std::to_string(i) + "_Attack")
                           .AddComponent<WaypointPath>();
        for (const Vector3& p : s.attackPositions)
            attack.AddWaypoint(p);
        if (auto* controller = soldier.GetComponent<Enemy_Controller>()) {
            controller->Target = &player;
            controller->AttackingPoints = &attack;
            // A soldier without a rocket launcher gives null here and needs no launcher target.
            if (WeaponLauncher* launcher = controller->RocketLauncher.Get())
                launcher->target = &player;
        }
        if (auto* health = soldier.GetComponent<Enemy_Health>()) health->removeBody = true;
        ++placed;
    }
    for (std::size_t i = 0; i < data.tactical.size(); ++i) {
        const BonusTactical& t = data.tactical[i];
        const Template* tmpl = Resources::Load(TacticalTemplate(t.kind));
        if (!tmpl) continue;
        SceneObject& soldier = Instantiate(*tmpl, t.spawn.position, Yaw(t.spawn.yaw),
                                           &skeleton.levelsRoot.transform());
        soldier.SetName("Tactical_" + std::to_string(i));
        NpcSoldierSetup setup;
        setup.faction = t.faction;
        setup.hitPoints = t.hitPoints;
        setup.damage = t.damage;
        // A tactical soldier gets either the standing watch or a route, never both.
        if (t.patrol.empty()) {
            setup.standWatch = true;
        } else {
            auto& route = Child(paths, "Tactical_" + std::to_string(i) + "_Patrol")
                              .AddComponent<WaypointPath>();
            for (const Vector3& p : t.patrol)
                route.AddWaypoint(p);
            // The setup is a local, but the route it points to is a component in the scene and
            // lives on after this loop.
            setup.patrol = &route;
        }
        ConfigureNpcSoldier(soldier, setup);
        ++placed;
    }

    SceneObject& flowObject = CreateObject("BonusMission");
    auto& flow = flowObject.AddComponent<BonusMission>();
    // Uses the number actually placed, not the sizes of the lists: 5 entries with one missing
    // template give 4.
    flow.soldiers = placed;
    skeleton.controller._levelManager = &flow;

    AddTapToStart(skeleton);
}

// The data is moved into the scene's callback, which only reads it, so each load of the scene
// starts from the same unchanged data.
void RegisterBonusScene(BonusData data) {
    SceneManager::RegisterScene(std::string(kBonusSceneName),
                                [data = std::move(data)] { BuildBonusScene(data); });
}

}  // namespace sable
