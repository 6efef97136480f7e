/*
 * Turns the survival level file into a playable timed fight. The parsed levels are checked, moved
 * into the scene's registered loader and built into an arena, and the flow component gets its own
 * copy of the chosen level. Its update loop queues soldiers as waves fall due and spawns them
 * while places are free, and reported deaths free those places again. The mission ends in victory
 * when the clock runs out, however many soldiers are left.
 */
#include "content/SurvivalScene.h"

#include <cmath>
#include <cstdio>
#include <utility>

#include "content/Arena.h"
#include "content/Builders.h"
#include "content/DataReaders.h"
#include "content/LevelScene.h"
#include "content/LevelStartCall.h"
#include "content/NpcTemplates.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/MissionManager.h"
#include "platform/core/engine.h"
#include "platform/fps/NPCSpawner.h"
#include "platform/physics/physics.h"
#include "platform/services/data_file.h"

namespace sable {
namespace {

using build::Child;

using readers::ReadFloat;
using readers::ReadMarker;
using readers::ReadPositive;

constexpr std::string_view kBoxSizeFault = "every side must be above 0";

// Members absent from the file keep the struct's defaults. The three optional numbers then stay
// empty and are passed on empty to the soldier's setup.
SurvivalWave ReadWave(const DataView& v) {
    SurvivalWave wave;
    const DataView at = v.Required("at");
    wave.at = ReadFloat(at);
    // 0 is allowed and makes the wave due on the first running update.
    if (wave.at < 0.0f) at.Fail("must not be negative");
    const DataView count = v.Required("count");
    wave.count = count.AsInt();
    if (wave.count < 1) count.Fail("a wave needs at least one soldier");
    if (auto kind = v.Optional("kind")) {
        wave.kind = kind->AsString();
        // Unknown kinds have to be stopped here, because TemplateOf turns whatever it does not
        // recognise into a rifle soldier.
        if (wave.kind != "rifle" && wave.kind != "rocket" && wave.kind != "package")
            kind->Fail("unknown soldier kind \"" + wave.kind +
                       "\" (expected \"rifle\", \"rocket\" or \"package\")");
    }
    if (auto hp = v.Optional("hitPoints")) wave.hitPoints = ReadPositive(*hp);
    if (auto d = v.Optional("damage")) wave.damage = ReadPositive(*d);
    if (auto i = v.Optional("inaccuracy")) wave.inaccuracy = ReadPositive(*i);
    if (auto h = v.Optional("hunt")) wave.hunt = h->AsBool();
    return wave;
}

SurvivalLevel ReadLevel(const DataView& v) {
    SurvivalLevel level;
    if (auto half = v.Optional("groundHalfSize")) level.groundHalfSize = ReadPositive(*half);
    level.walls = readers::ReadBoxes(v, "walls", kBoxSizeFault);
    level.cover = readers::ReadBoxes(v, "cover", kBoxSizeFault);
    level.PlayerStartPos = ReadMarker(v.Required("PlayerStartPos"));
    const DataView points = v.Required("spawnPoints");
    if (points.Size() == 0) points.Fail("a survival level needs at least one spawn point");
    for (std::size_t i = 0; i < points.Size(); ++i)
        level.spawnPoints.push_back(ReadMarker(points.At(i)));
    if (auto most = v.Optional("maxAlive")) {
        level.maxAlive = most->AsInt();
        // With a limit of 0 the spawn loop in Update would never run and the waves would wait
        // forever.
        if (level.maxAlive < 1) most->Fail("must be at least 1");
    }
    const DataView waves = v.Required("waves");
    if (waves.Size() == 0) waves.Fail("a survival level needs at least one wave");
    for (std::size_t i = 0; i < waves.Size(); ++i) {
        SurvivalWave wave = ReadWave(waves.At(i));
        // Update looks only at the next wave, so one listed too late would be held back by those
        // before it. Equal times pass: 0, 20, 20 is accepted, while 0, 20, 15 fails at the third
        // wave.
        if (!level.waves.empty() && wave.at < level.waves.back().at)
            waves.At(i).Required("at").Fail("waves must come in order of \"at\"");
        level.waves.push_back(std::move(wave));
    }
    return level;
}

SurvivalData ReadData(const DataFile& file) {
    const DataView levels = DataView(file).Required("levels");
    // BuildSurvivalScene clamps to the last level, which would be index -1 in an empty list.
    if (levels.Size() == 0) levels.Fail("the survival mission has no level");
    SurvivalData data;
    for (std::size_t i = 0; i < levels.Size(); ++i)
        data.levels.push_back(ReadLevel(levels.At(i)));
    return data;
}

std::string_view TemplateOf(const std::string& kind) {
    if (kind == "rocket") return kNpcRocketPath;
    if (kind == "package") return kNpcPackagePath;
    return kNpcRiflePath;
}

Quaternion Yaw(float degrees) {
    return Quaternion::Euler(0.0f, degrees, 0.0f);
}

}  // namespace

SurvivalData LoadSurvivalData(const std::filesystem::path& file) {
    return ReadData(ReadDataFile(file));
}

SurvivalData ParseSurvivalData(const std::filesystem::path& file, std::string_view text) {
    return ReadData(ParseDataFile(file, text));
}

// --- the flow -----------------------------------------------------------------------------------

float SurvivalMission::TimeLeft() const {
    return std::max(0.0f, surviveTime - elapsed);
}

std::string SurvivalMission::TimeLeftText() const {
    // Rounding up keeps 0:00 for the moment the time is really over: 65.3 seconds left show as
    // 1:06, and 0.2 as 0:01.
    const int seconds = static_cast<int>(std::ceil(TimeLeft()));
    char text[32];
    std::snprintf(text, sizeof text, "TIME LEFT %d:%02d", seconds / 60, seconds % 60);
    return text;
}

// Finds the selected mission by name and takes the survival time of the selected level, then gives
// the HUD its first numbers. Without a catalogue, a matching mission or a usable time, surviveTime
// keeps its preset value.
void SurvivalMission::Start() {
    if (const MissionManager* catalogue = MissionManager::Instance()) {
        const std::string selected = catalogue->GetSelectedMission();
        for (const Mission& mission : catalogue->TotalMissions) {
            if (mission.MissionName != selected) continue;
            const auto& times = mission.ObjectiveTimeOrKill;
            const auto levelNo = static_cast<std::size_t>(catalogue->SelectedLevel);
            // A negative level number becomes a huge index in the cast above and fails this range
            // check too. Times of 0 or less are ignored, since they would win the level at once.
            if (levelNo < times.size() && times[levelNo] > 0)
                surviveTime = static_cast<float>(times[levelNo]);
            break;
        }
    }
    if (InGameController* controller = InGameController::Instance()) {
        // The total covers the whole level, including waves that have not begun: waves of 3, 4 and
        // 5 give 12.
        int total = 0;
        for (const SurvivalWave& wave : level.waves)
            total += wave.count;
        controller->TotalEnmey = total;
        controller->TotalEnemyLeft = 0;
        controller->UpdateTimerText(TimeLeftText());
    }
}

// Order matters here: advance the clock, queue the due waves, fill the free places, then show the
// time and test for the win. Without a controller, or once the mission is decided, the clock and
// the waves stand still.
void SurvivalMission::Update() {
    InGameController* controller = InGameController::Instance();
    if (!controller || controller->isGameOver || controller->isMissionComplete) return;
    elapsed += Time::deltaTime();
    // A loop, because one long frame can pass several start times. With waves at 10 and 10.5, a
    // step from 9.9 to 10.6 queues both.
    while (nextWave < static_cast<int>(level.waves.size()) &&
           level.waves[static_cast<std::size_t>(nextWave)].at <= elapsed) {
        // One entry per soldier, holding its wave's index: wave 0 with two soldiers and wave 1
        // with one queue as 0, 0, 1.
        for (int i = 0; i < level.waves[static_cast<std::size_t>(nextWave)].count; ++i)
            pending_.push_back(nextWave);
        ++nextWave;
    }
    // SpawnOne raises `alive` and EnemyDead lowers it. With a limit of 6, 4 alive and 5 queued,
    // two spawn and three wait. The entry is removed before the attempt, so the loop ends even
    // when SpawnOne creates nothing.
    while (!pending_.empty() && alive < level.maxAlive) {
        const int wave = pending_.front();
        pending_.erase(pending_.begin());
        SpawnOne(wave);
    }
    waiting = static_cast<int>(pending_.size());
    controller->UpdateTimerText(TimeLeftText());
    if (TimeLeft() <= 0.0f) controller->MissionComplete();
}

void SurvivalMission::SpawnOne(int waveIndex) {
    NPCSpawner* s = spawner.Get();
    if (!s) return;
    const SurvivalWave& wave = level.waves[static_cast<std::size_t>(waveIndex)];
    const Template* tmpl = Resources::Load(TemplateOf(wave.kind));
    if (!tmpl) return;
    // Replacing the whole list leaves the spawner only this wave's kind to choose from.
    s->npcPrefabs = {tmpl};
    SceneObject* soldier = s->SpawnNPC();
    if (!soldier) return;
    NpcSoldierSetup setup;
    setup.faction = 2;
    setup.huntPlayer = wave.hunt;
    // Exactly one of the two behaviours is set: a soldier either hunts or stands watch.
    setup.standWatch = !wave.hunt;
    setup.hitPoints = wave.hitPoints;
    setup.damage = wave.damage;
    setup.inaccuracy = wave.inaccuracy;
    ConfigureNpcSoldier(*soldier, setup);
    // Counted only once the soldier exists, so an early return above takes up no place.
    ++alive;
    ++spawnedTotal;
    if (InGameController* controller = InGameController::Instance()) {
        controller->TotalEnemyLeft = alive;
        controller->UpdateTotalEnemyText(alive);
    }
}

void SurvivalMission::EnemyDead(bool /*isSpecialEnemy*/) {
    InGameController* controller = InGameController::Instance();
    // Done before the controller check, so the place is freed either way. The floor at 0 covers
    // deaths of enemies this flow did not spawn.
    alive = std::max(0, alive - 1);
    if (!controller) return;
    ++controller->TotalEnemyKilled;
    controller->TotalEnemyLeft = alive;
}

// --- the scene ----------------------------------------------------------------------------------

void BuildSurvivalScene(const SurvivalData& data, int levelNo) {
    const int levels = static_cast<int>(data.levels.size());
    // With three levels, number 7 becomes 2 and -1 becomes 0.
    if (levelNo < 0) levelNo = 0;
    if (levelNo >= levels) levelNo = levels - 1;
    const SurvivalLevel& level = data.levels[static_cast<std::size_t>(levelNo)];

    LevelSkeleton skeleton = BuildLevelSkeleton(false);
    BuildArena(skeleton, "Arena",
               {.groundHalfSize = level.groundHalfSize,
                .walls = level.walls,
                .cover = level.cover,
                .playerStart = level.PlayerStartPos});

    SceneObject& flowObject = CreateObject("SurvivalMission");
    auto& spawner = flowObject.AddComponent<NPCSpawner>();
    // The flow decides when soldiers appear, through SpawnOne, so the spawner must not start by
    // itself.
    spawner.spawnOnStart = false;
    // The same limit as the flow's own; a lower one here could refuse spawns the flow expects.
    spawner.maxActiveNpcs = level.maxAlive;
    for (std::size_t i = 0; i < level.spawnPoints.size(); ++i) {
        SceneObject& point = Child(skeleton.levelsRoot, "SpawnPoint_" + std::to_string(i));
        point.transform().SetPositionAndRotation(level.spawnPoints[i].position,
                                                 Yaw(level.spawnPoints[i].yaw));
        spawner.spawnPoints.emplace_back(&point);
    }
    auto& flow = flowObject.AddComponent<SurvivalMission>();
    // A copy, so the running level does not depend on the loader's data.
    flow.level = level;
    flow.spawner = &spawner;
    skeleton.controller._levelManager = &flow;

    // The objective overlay at the start stops time until the player taps, as in every level.
    AddTapToStart(skeleton);
}

void RegisterSurvivalScene(SurvivalData data) {
    // The loader owns the data, so the scene can be loaded repeatedly from it. Without a catalogue
    // it shows level 0.
    SceneManager::RegisterScene(std::string(kSurvivalSceneName), [data = std::move(data)] {
        const MissionManager* catalogue = MissionManager::Instance();
        BuildSurvivalScene(data, catalogue ? catalogue->SelectedLevel : 0);
    });
}

}  // namespace sable
