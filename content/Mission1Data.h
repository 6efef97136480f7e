// The levels of the story mission "Mission_1" as the level designers write them in
// content/data/mission_1.json: per level its geometry, the player's start, firing positions and
// ride, the waves of soldiers with their paths and tactics, and the enemy vehicle's route.
//
// Positions are metres in the level's own frame (the level root's local space), y up; a yaw is
// degrees about y. The file (optional members in brackets; a point is [x, y, z], a marker
// {"position": point, ["yaw"]}, a box {"center": point, "size": point, ["yaw"]}, a range
// [minimum, maximum] in game seconds):
//   {"levels": [{"LevelName", ["groundHalfSize"], ["walls": [box]], ["cover": [box]],
//     "PlayerStartPos": marker, ["PlayerPos": [marker]], ["isPlayerMove"],
//     ["isPlayerOnVahicle"], ["rideSpeed"],
//     ["enemyVehicle": {"spawn": marker, "path": [point], ["speed"], ["firePoint"],
//                       ["fireDelay"], ["health"]}],
//     "waves": [{["PlayerMove"], ["VahicleStartWaveNo"], ["ridePath": [point]],
//       "soldiers": [{"kind": "rifle" | "rocket", "spawn": marker, ["walkingPath": [point]],
//         "attackPositions": [point], "tactics": [code], ["loopType"], ["pausedTime": range],
//         ["attackDelay": range], ["fireDelay": range], ["damage"], ["inaccuracy"],
//         ["alertTime"], ["health"]}]}]}]}
//
// Limits, at sizes the game runs (every level of the file is built with the scene, so the
// soldiers of the whole file count): the kMission1Max... constants below. Numbers are finite;
// hit points, damage, speeds and extents above 0; times and spreads 0 or more.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "enemies/EnemyTypes.h"
#include "mission_play/Mission.h"
#include "platform/core/math.h"

namespace sable {

inline constexpr std::size_t kMission1MaxLevels = 50;
inline constexpr std::size_t kMission1MaxWaves = 16;             // of one level
inline constexpr std::size_t kMission1MaxSoldiersPerWave = 24;
inline constexpr std::size_t kMission1MaxSoldiersPerLevel = 64;
inline constexpr std::size_t kMission1MaxSoldiers = 400;         // over the whole file
inline constexpr std::size_t kMission1MaxBoxes = 256;            // walls and cover of one level
inline constexpr std::size_t kMission1MaxPoints = 64;            // of any list of points or codes
// Metres from the level's origin, for every point and box centre, and the most a box or the
// ground may extend: levels stand kMission1LevelSpacing (200 m) apart and must not overlap.
inline constexpr float kMission1MaxReach = 100.0f;
inline constexpr float kMission1MaxHitPoints = 100000.0f;        // soldier and vehicle health
inline constexpr float kMission1MaxDamage = 10000.0f;            // per bullet
inline constexpr float kMission1MaxSeconds = 600.0f;             // every time and range of times
inline constexpr float kMission1MaxSpeed = 50.0f;                // m/s of vehicles and rides
inline constexpr float kMission1MaxInaccuracy = 90.0f;           // degrees

// A place and the way it faces.
struct Mission1Marker {
    Vector3 position;
    float yaw = 0.0f;  // degrees about y
};

// A solid box of the level (walls, cover): static geometry the navigation mesh is built from.
struct Mission1Box {
    Vector3 center;
    Vector3 size;  // full extents, metres [> 0]
    float yaw = 0.0f;
};

// One enemy soldier of a wave, instantiated from its template.
struct Mission1Soldier {
    enum class Kind { rifle, rocket };
    Kind kind = Kind::rifle;
    Mission1Marker spawn;
    // The patrol walked before the alert; empty: the soldier holds its spawn point.
    std::vector<Vector3> walkingPath;
    // The attack positions worked through after the alert (at least one).
    std::vector<Vector3> attackPositions;
    // Tactic codes (TacticCode), cycled at the attack positions; at least one.
    std::vector<int> tactics;
    LoopType loopType = LoopType::AI;
    // Minimum and maximum pause at a patrol waypoint, game seconds.
    std::vector<float> pausedTime = {1.0f, 3.0f};
    // Minimum and maximum time down in cover / spent firing, game seconds; unset: the template's.
    std::optional<std::vector<float>> attackDelay;
    std::optional<std::vector<float>> fireDelay;
    // Hit points each rifle bullet carries; unset: the template's.
    std::optional<float> damage;
    // Maximum spread of a rifle shot per axis, degrees; unset: the template's.
    std::optional<float> inaccuracy;
    // Game seconds between the alert and the first move; unset: the template's.
    std::optional<float> alertTime;
    // Hit points of the soldier; unset: the template's.
    std::optional<float> health;
};

// One wave: the soldiers switched on together.
struct Mission1Wave {
    std::vector<Mission1Soldier> soldiers;  // 1 or more
    // Non-zero: the player may walk on to the next firing position when this wave starts.
    int PlayerMove = 0;
    // Non-zero: the enemy vehicle sets off when this wave starts; exactly 1 also leaves this
    // wave's soldiers unalerted at its start.
    int VahicleStartWaveNo = 0;
    // The player's ride for this wave (levels with a ride only): the carrier's waypoints.
    std::vector<Vector3> ridePath;
};

// The enemy vehicle of a level.
struct Mission1EnemyVehicle {
    Mission1Marker spawn;
    std::vector<Vector3> path;  // at least two waypoints
    float speed = 6.0f;         // m/s along the path
    // Index of the waypoint where it starts firing; -1: the last one.
    int firePoint = -1;
    // Game seconds between two rockets; unset: the template's.
    std::optional<float> fireDelay;
    // Hit points; unset: the template's.
    std::optional<float> health;
};

struct Mission1Level {
    std::string LevelName;
    // Half extents of the flat ground square around the level's origin, metres.
    float groundHalfSize = 25.0f;
    std::vector<Mission1Box> walls;
    std::vector<Mission1Box> cover;
    Mission1Marker PlayerStartPos;
    // Firing positions the player is walked to, in order.
    std::vector<Mission1Marker> PlayerPos;
    std::vector<Mission1Wave> waves;  // 1 or more
    bool isPlayerMove = false;
    // The player rides a carrier along each wave's ridePath.
    bool isPlayerOnVahicle = false;
    float rideSpeed = 4.0f;  // m/s of the carrier
    std::optional<Mission1EnemyVehicle> enemyVehicle;

    // Soldiers over every wave.
    int SoldierCount() const;
};

struct Mission1Data {
    std::vector<Mission1Level> levels;  // indexed by level number; 1 or more
};

// The shipped data file of the mission (content/data/mission_1.json of this build).
std::filesystem::path DefaultMission1DataFile();

// Reads the mission's levels. Throws DataError naming `file` and the place of the first fault:
// line and column for a syntax fault, the JSON pointer of the offending element for a schema
// fault (a missing or mistyped field, an unknown soldier kind or loop type, a tactic code out
// of range, a per-wave list shorter than the waves, a ride level without a ride path).
Mission1Data LoadMission1Data(const std::filesystem::path& file);
// Parses `text` as if it were the content of `file` (tests, embedded data).
Mission1Data ParseMission1Data(const std::filesystem::path& file, std::string_view text);

// Checks that every catalogue level played in the scene `sceneName` (the scene that builds its
// levels from this file, by level number) has its description in `data`, read from `file`.
// Throws DataError naming `file` and every level that is missing, so a short file is refused at
// start-up rather than leaving a level that never starts.
void CheckCatalogueLevelsDescribed(const Mission1Data& data, const std::filesystem::path& file,
                                   const std::vector<Mission>& catalogue,
                                   std::string_view sceneName);

}  // namespace sable
