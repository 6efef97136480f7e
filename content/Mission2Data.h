// The typed levels of the campaign "Mission_2" as the level designers write them in
// content/data/mission_2.json, and the endless rounds (content/data/endless.json) that play
// them again at rising strength once the campaign is beaten.
//
// Positions are metres in the level's frame, y up; a yaw is degrees about y. Markers, boxes,
// soldiers and the enemy vehicle are written as in mission_1.json (see Mission1Data.h). A level
// (optional members in brackets):
//   {"LevelName", ["levelType": "Shooting" | "Sniper"], ["groundHalfSize"], ["walls"], ["cover"],
//    "playerPos": marker, ["PlayerPos": [marker]], ["isPlayerMove"], ["ifPlayerStanding"],
//    ["isEnemyAlertOnStart"], ["showTargetOnStart"], ["requiredGun": weapon name],
//    ["rockets": count], ["extractionPoint": {"position", ["radius"]}],
//    ["bombs": [{"position", "countdown", ["stayTime"], ["sites": [point]]}]],
//    ["hostages": [{"position", ["yaw"], ["CanSaveFist"], ["stayTime"]}]],
//    ["enemyVehicle": vehicle],
//    "waves": [{"nextWave", ["PlayerMove"], ["hasRGPIn"], ["vehicle"],
//               "soldiers": [soldier], ["targets": [{"position", ["yaw"], ["health"]}]],
//               ["tactical": [{"kind": "rifle" | "rocket", "position", ["yaw"], ["huntPlayer"],
//                 ["standWatch"], ["hitPoints"], ["damage"], ["inaccuracy"],
//                 ["attackRange"]}]]}]}
// "nextWave" is the number of kills that ends the wave; a level with bombs is won only by
// defusing them; hostages and marked targets ("targets", which stand in their wave) are its
// special tasks; an extraction point is reached with every enemy dead to win.
//
// endless.json: {"rounds": [{["extraSoldiersPerWave"], ["inaccuracyScale"], ["damageScale"],
//   ["healthScale"], ["bombTimeScale"]}]} — entry 0 is the first endless round; rounds past the
// last entry keep its strength.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/Mission1Data.h"
#include "mission_play/Mission.h"
#include "mission_play/_LevelType.h"

namespace sable {

struct Mission2Bomb {
    Vector3 position;
    float countdown = 120.0f;  // seconds [> 0]
    float stayTime = 3.0f;     // seconds of contact that defuse it [> 0]
    // Where its charges sit (each an explosive); empty: one charge at the bomb.
    std::vector<Vector3> sites;
};

struct Mission2Hostage {
    Mission1Marker spawn;
    bool CanSaveFist = false;
    float stayTime = 3.0f;
};

// A marked target to kill: it stands in its wave and counts among the wave's enemies.
struct Mission2Target {
    Mission1Marker spawn;
    float health = 50.0f;
};

// A tactical soldier of a wave (the squad-style soldiers with their own perception).
struct Mission2Tactical {
    enum class Kind { rifle, rocket };
    Kind kind = Kind::rifle;
    Mission1Marker spawn;
    bool huntPlayer = false;  // runs at the player wherever it is
    bool standWatch = false;  // holds its place
    std::optional<float> hitPoints;
    std::optional<float> damage;
    std::optional<float> inaccuracy;   // metres of spread per axis
    std::optional<float> attackRange;  // sight range, metres
};

struct Mission2Wave {
    int nextWave = 1;  // kills that end the wave [>= 1]
    int PlayerMove = 0;
    bool hasRGPIn = false;
    // The enemy vehicle comes in with this wave (one wave of the level at most).
    bool vehicle = false;
    std::vector<Mission1Soldier> soldiers;
    std::vector<Mission2Target> targets;
    std::vector<Mission2Tactical> tactical;
};

struct Mission2ExtractionPoint {
    Vector3 position;
    float radius = 2.0f;  // metres [> 0]
};

struct Mission2Level {
    std::string LevelName;
    _LevelType levelType = _LevelType::Shooting;
    float groundHalfSize = 30.0f;
    std::vector<Mission1Box> walls;
    std::vector<Mission1Box> cover;
    Mission1Marker playerPos;
    std::vector<Mission1Marker> PlayerPos;
    bool isPlayerMove = false;
    bool ifPlayerStanding = false;
    bool isEnemyAlertOnStart = false;
    bool showTargetOnStart = false;
    std::string requiredGun;  // empty: none
    std::optional<int> rockets;
    std::optional<Mission2ExtractionPoint> extractionPoint;
    std::vector<Mission2Bomb> bombs;
    std::vector<Mission2Hostage> hostages;
    std::optional<Mission1EnemyVehicle> enemyVehicle;
    std::vector<Mission2Wave> waves;  // 1 or more

    // Bombs, hostages and marked targets.
    int SpecialTaskCount() const;
};

// How much stronger an endless round plays than the campaign.
struct EndlessRound {
    int extraSoldiersPerWave = 0;
    float inaccuracyScale = 1.0f;  // soldiers' spread (below 1: better aim)
    float damageScale = 1.0f;
    float healthScale = 1.0f;
    float bombTimeScale = 1.0f;  // countdowns (below 1: shorter)
};

struct Mission2Data {
    std::vector<Mission2Level> levels;  // indexed by level number; 1 or more
    std::vector<EndlessRound> rounds;   // endless rounds 1, 2, ...; may be empty
    // The strength of endless round `round` (0: the campaign itself, as written).
    EndlessRound Round(int round) const;
};

std::filesystem::path DefaultMission2DataFile();

// Reads the levels from `levelsFile` and, when `endlessFile` is given, the endless rounds.
// Throws DataError naming the file and the JSON pointer of the first fault (a missing or
// mistyped field, a level without waves, a "nextWave" below 1, a vehicle wave without an
// "enemyVehicle", an unknown level type, weapon kind or tactic code, a non-positive countdown).
Mission2Data LoadMission2Data(const std::filesystem::path& levelsFile,
                              const std::optional<std::filesystem::path>& endlessFile);
// Throws DataError naming `file` when the catalogue plays more levels in the scene `sceneName`
// than `data` describes (each level there needs its level object).
void CheckCatalogueLevelsDescribed(const Mission2Data& data, const std::filesystem::path& file,
                                   const std::vector<Mission>& catalogue,
                                   std::string_view sceneName);
// As above from texts (tests).
Mission2Data ParseMission2Data(const std::filesystem::path& levelsFile, std::string_view levels,
                               const std::filesystem::path& endlessFile, std::string_view endless);

}  // namespace sable
