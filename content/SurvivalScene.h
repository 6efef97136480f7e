// The survival mission's level scene "Survival": an arena (ground, walls, cover) where tactical
// soldiers keep coming from spawn points in rising waves while the player stays alive for the
// level's catalogue time (ObjectiveTimeOrKill, seconds). Surviving wins (MissionComplete);
// falling loses (the package player's death ends the level as in every mission). The HUD's timer
// shows the time left; every death goes to InGameController.EnemyDead like any other, so kills,
// head shots and rewards count as elsewhere.
//
// The levels come from content/data/survival.json (optional members in brackets; a point is
// [x, y, z], a marker {"position": point, ["yaw"]}, a box {"center", "size", ["yaw"]}):
//   {"levels": [{["groundHalfSize"], ["walls": [box]], ["cover": [box]],
//     "PlayerStartPos": marker, "spawnPoints": [marker], ["maxAlive"],
//     "waves": [{"at": seconds, "count", ["kind": "rifle" | "rocket" | "package"],
//                ["hitPoints"], ["damage"], ["inaccuracy"], ["hunt"]}]}]}
// Level n of the catalogue plays levels[n] (the last one for levels beyond the file).
//
// Object names: "Level" > "Arena" (geometry), "SpawnPoint_<i>"; "SurvivalMission" carries the
// flow and the "NPCSpawner".
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/Mission1Data.h"
#include "mission_play/InGameController.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

class NPCSpawner;

inline constexpr std::string_view kSurvivalSceneName = "Survival";

struct SurvivalWave {
    float at = 0.0f;  // game seconds after the level began
    int count = 1;    // soldiers [>= 1]
    std::string kind = "rifle";
    std::optional<float> hitPoints, damage, inaccuracy;
    bool hunt = true;  // runs at the player; otherwise stands watch at its spawn point
};

struct SurvivalLevel {
    float groundHalfSize = 40.0f;
    std::vector<Mission1Box> walls, cover;
    Mission1Marker PlayerStartPos;
    std::vector<Mission1Marker> spawnPoints;  // 1 or more
    int maxAlive = 6;  // soldiers alive at once; the rest of a wave waits for places
    std::vector<SurvivalWave> waves;  // 1 or more, in order of `at`
};

struct SurvivalData {
    std::vector<SurvivalLevel> levels;  // 1 or more
};

// Reads the survival levels. Throws DataError naming `file` and the offending element.
SurvivalData LoadSurvivalData(const std::filesystem::path& file);
SurvivalData ParseSurvivalData(const std::filesystem::path& file, std::string_view text);

// The flow of a survival level: times the level, sends the waves, counts the dead.
class SurvivalMission final : public Component, public InGameController::TypedFlow {
public:
    SurvivalLevel level;
    Ref<NPCSpawner> spawner;
    // Seconds to survive; the catalogue's ObjectiveTimeOrKill of the selected level at Start
    // (this value when the catalogue has none).
    float surviveTime = 120.0f;
    // State.
    float elapsed = 0.0f;
    int nextWave = 0;
    int waiting = 0;  // soldiers of started waves not yet spawned (no place free)
    int alive = 0;
    int spawnedTotal = 0;

    // Seconds left to survive, never below 0.
    float TimeLeft() const;
    // "TIME LEFT m:ss".
    std::string TimeLeftText() const;

    void Start() override;
    void Update() override;

    // TypedFlow
    Transform* GetPlayerPos() override { return nullptr; }
    void SetIntialReference() override {}
    void EnemyDead(bool isSpecialEnemy) override;

private:
    void SpawnOne(int wave);
    std::vector<int> pending_;  // wave index of each soldier still to come, in order
};

// Builds the scene for level `levelNo` (0-based; beyond the data: the last level).
void BuildSurvivalScene(const SurvivalData& data, int levelNo);
// Registers "Survival", the shown level taken from the catalogue's selection at load time.
void RegisterSurvivalScene(SurvivalData data);

}  // namespace sable
