/*
 * Turns the mission's data file into Mission1Data and checks it in the same pass. ReadData goes
 * down through levels, waves and soldiers, and each reader takes a view of one value and returns a
 * finished struct. A bad value is reported through Fail on its own view, which ends the whole
 * load, so no half-read mission reaches a caller. Rules that span several values, such as totals
 * or the link between waves and the enemy vehicle, are checked by the reader that sees all of
 * them. Loading from a file and parsing given text share this path.
 */
#include "content/Mission1Data.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "content/DataReaders.h"
#include "content/MissionCatalogue.h"
#include "platform/services/data_file.h"

namespace sable {
namespace {

using readers::OptionalBool;
using readers::ReadFloat;

// Shortens the six decimals of std::to_string for error messages: 2.5 becomes "2.500000" and then
// "2.5". The decimal point stops the trimming, so 200 becomes "200." and then "200", keeping its
// own zeros.
std::string Number(float value) {
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
    return text;
}

// Zero is refused and the upper limit itself is allowed. The first test is written as a negation
// so that a NaN, which compares false with everything, fails too.
float ReadPositive(const DataView& view, float most) {
    const float value = ReadFloat(view);
    if (!(value > 0.0f)) view.Fail("must be above 0");
    if (value > most) view.Fail("must be at most " + Number(most));
    return value;
}

// Unlike ReadPositive, this accepts zero, for values such as delays where none at all is
// meaningful.
float ReadNonNegative(const DataView& view, float most) {
    const float value = ReadFloat(view);
    if (value < 0.0f) view.Fail("must not be negative");
    if (value > most) view.Fail("must be at most " + Number(most));
    return value;
}

// A list of at most `most` entries.
std::size_t SizeAtMost(const DataView& view, std::size_t most, std::string_view what) {
    // The count is checked before any entry is read, and callers reserve memory only afterwards,
    // so an oversized list costs no allocation here.
    const std::size_t count = view.Size();
    if (count > most)
        view.Fail("holds " + std::to_string(count) + " " + std::string(what) + ", more than the " +
                  std::to_string(most) + " a level may have");
    return count;
}

// [x, y, z] with every coordinate within `reach` of 0.
Vector3 ReadVector(const DataView& view, float reach = kMission1MaxReach) {
    // Must come first, since the three At calls below rely on exactly three entries.
    if (view.Size() != 3) view.Fail("expected [x, y, z]");
    const Vector3 v{ReadFloat(view.At(0)), ReadFloat(view.At(1)), ReadFloat(view.At(2))};
    // The limit holds for each axis separately, so the allowed space is a cube: a point at the
    // full reach on all three axes passes, although its straight distance from the origin is
    // greater.
    if (std::fabs(v.x) > reach || std::fabs(v.y) > reach || std::fabs(v.z) > reach)
        view.Fail("lies farther than " + Number(reach) + " m from the level's origin");
    return v;
}

std::vector<Vector3> ReadPoints(const DataView& view) {
    std::vector<Vector3> points;
    const std::size_t count = SizeAtMost(view, kMission1MaxPoints, "points");
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        points.push_back(ReadVector(view.At(i)));
    return points;
}

// An absent key and an empty list give the same result, so callers test the vector for emptiness
// and not the key for presence.
std::vector<Vector3> ReadOptionalPoints(const DataView& object, std::string_view key) {
    if (auto view = object.Optional(key)) return ReadPoints(*view);
    return {};
}

// [minimum, maximum] game seconds.
std::vector<float> ReadRange(const DataView& view) {
    // Equal ends are allowed, so [2, 2] stands for a fixed time of 2 seconds. The result always
    // holds two values, the lower one first.
    if (view.Size() != 2) view.Fail("expected [minimum, maximum]");
    const float low = ReadNonNegative(view.At(0), kMission1MaxSeconds);
    const float high = ReadNonNegative(view.At(1), kMission1MaxSeconds);
    if (high < low) view.Fail("the maximum is below the minimum");
    return {low, high};
}

// An empty optional means only that the key is absent; a value out of range fails. The caller then
// decides: soldiers keep the empty optional, while a vehicle's speed or a level's ground size
// keeps the struct's default.
std::optional<float> OptionalPositive(const DataView& object, std::string_view key,
                                      float most) {
    if (auto view = object.Optional(key)) return ReadPositive(*view, most);
    return std::nullopt;
}

std::optional<float> OptionalNonNegative(const DataView& object, std::string_view key,
                                         float most) {
    if (auto view = object.Optional(key)) return ReadNonNegative(*view, most);
    return std::nullopt;
}

Mission1Marker ReadMarker(const DataView& view) {
    Mission1Marker marker;
    marker.position = ReadVector(view.Required("position"));
    // Without the key, the marker keeps the yaw its struct starts with.
    if (auto yaw = view.Optional("yaw")) marker.yaw = ReadFloat(*yaw);
    return marker;
}

std::vector<Mission1Box> ReadBoxes(const DataView& level, std::string_view key) {
    std::vector<Mission1Box> boxes;
    auto list = level.Optional(key);
    if (!list) return boxes;
    const std::size_t count = SizeAtMost(*list, kMission1MaxBoxes, "boxes");
    boxes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const DataView item = list->At(i);
        Mission1Box box;
        box.center = ReadVector(item.Required("center"));
        const DataView size = item.Required("size");
        // An extent may be twice the reach, because a box across the whole level runs from -reach
        // to +reach.
        box.size = ReadVector(size, 2.0f * kMission1MaxReach);
        // ReadVector limits only the magnitude, so zero and negative extents get through it and
        // are refused here. The failure names the size, not the whole box.
        if (!(box.size.x > 0 && box.size.y > 0 && box.size.z > 0))
            size.Fail("every extent must be above 0");
        if (auto yaw = item.Optional("yaw")) box.yaw = ReadFloat(*yaw);
        boxes.push_back(box);
    }
    return boxes;
}

// The names are matched exactly, so "Rifle" is refused. No return follows the last line because
// Fail does not come back; a new kind needs a branch here and a mention in the message.
Mission1Soldier::Kind ReadKind(const DataView& view) {
    const std::string kind = view.AsString();
    if (kind == "rifle") return Mission1Soldier::Kind::rifle;
    if (kind == "rocket") return Mission1Soldier::Kind::rocket;
    view.Fail("unknown soldier kind \"" + kind + "\" (expected \"rifle\" or \"rocket\")");
}

std::vector<int> ReadTactics(const DataView& view) {
    SizeAtMost(view, kMission1MaxPoints, "tactic codes");
    std::vector<int> tactics = view.AsIntArray();
    if (tactics.empty()) view.Fail("a soldier needs at least one tactic code");
    // A plain range test is enough because the codes run without gaps from MoveOn to CrouchFire.
    // The message lists them by hand, so a new code has to be added to both. The failure points at
    // the single bad entry.
    for (std::size_t i = 0; i < tactics.size(); ++i)
        if (tactics[i] < TacticCode::MoveOn || tactics[i] > TacticCode::CrouchFire)
            view.At(i).Fail("tactic code " + std::to_string(tactics[i]) +
                            " is not one of 0 (move on), 1 (duck and fire), 2 (duck and wait), "
                            "3 (crouch fire)");
    return tactics;
}

Mission1Soldier ReadSoldier(const DataView& view) {
    Mission1Soldier soldier;
    soldier.kind = ReadKind(view.Required("kind"));
    soldier.spawn = ReadMarker(view.Required("spawn"));
    soldier.walkingPath = ReadOptionalPoints(view, "walkingPath");
    // The view is kept so that an empty list is reported on "attackPositions" and not on the
    // soldier as a whole.
    const DataView attack = view.Required("attackPositions");
    soldier.attackPositions = ReadPoints(attack);
    if (soldier.attackPositions.empty())
        attack.Fail("a soldier needs at least one attack position");
    soldier.tactics = ReadTactics(view.Required("tactics"));
    if (auto loop = view.Optional("loopType")) soldier.loopType = readers::ReadLoopType(*loop);
    // The ranges are assigned only when their key is present; otherwise the soldier's fields stay
    // as the struct sets them.
    if (auto paused = view.Optional("pausedTime")) soldier.pausedTime = ReadRange(*paused);
    if (auto delay = view.Optional("attackDelay")) soldier.attackDelay = ReadRange(*delay);
    if (auto delay = view.Optional("fireDelay")) soldier.fireDelay = ReadRange(*delay);
    // Damage and health must be above zero when given, while inaccuracy and alert time may be
    // exactly zero.
    soldier.damage = OptionalPositive(view, "damage", kMission1MaxDamage);
    soldier.inaccuracy = OptionalNonNegative(view, "inaccuracy", kMission1MaxInaccuracy);
    soldier.alertTime = OptionalNonNegative(view, "alertTime", kMission1MaxSeconds);
    soldier.health = OptionalPositive(view, "health", kMission1MaxHitPoints);
    return soldier;
}

// Absent and 0 mean the same to callers. ReadLevel relies on this: a wave without
// "VahicleStartWaveNo" starts no vehicle.
int OptionalInt(const DataView& object, std::string_view key) {
    if (auto view = object.Optional(key)) return view->AsInt();
    return 0;
}

Mission1Wave ReadWave(const DataView& view) {
    Mission1Wave wave;
    const DataView soldiers = view.Required("soldiers");
    const std::size_t count = soldiers.Size();
    // Both bounds are checked before the reserve and before any soldier is read.
    if (count == 0) soldiers.Fail("a wave needs at least one soldier");
    if (count > kMission1MaxSoldiersPerWave)
        soldiers.Fail("a wave has at most " + std::to_string(kMission1MaxSoldiersPerWave) +
                      " soldiers, not " + std::to_string(count));
    wave.soldiers.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        wave.soldiers.push_back(ReadSoldier(soldiers.At(i)));
    wave.PlayerMove = OptionalInt(view, "PlayerMove");
    wave.VahicleStartWaveNo = OptionalInt(view, "VahicleStartWaveNo");
    wave.ridePath = ReadOptionalPoints(view, "ridePath");
    return wave;
}

Mission1EnemyVehicle ReadEnemyVehicle(const DataView& view) {
    Mission1EnemyVehicle vehicle;
    vehicle.spawn = ReadMarker(view.Required("spawn"));
    const DataView path = view.Required("path");
    vehicle.path = ReadPoints(path);
    // Tested before the fire point, which is an index into this path.
    if (vehicle.path.size() < 2) path.Fail("the vehicle's path needs at least two waypoints");
    if (auto speed = OptionalPositive(view, "speed", kMission1MaxSpeed)) vehicle.speed = *speed;
    if (auto fire = view.Optional("firePoint")) {
        vehicle.firePoint = fire->AsInt();
        // With four waypoints, -1 to 3 pass and 4 fails. The size is cast to int because in an
        // unsigned comparison -1 would turn into a huge number and be refused.
        if (vehicle.firePoint < -1 || vehicle.firePoint >= static_cast<int>(vehicle.path.size()))
            fire->Fail("no waypoint " + std::to_string(vehicle.firePoint) + " on the path");
    }
    vehicle.fireDelay = OptionalPositive(view, "fireDelay", kMission1MaxSeconds);
    vehicle.health = OptionalPositive(view, "health", kMission1MaxHitPoints);
    return vehicle;
}

Mission1Level ReadLevel(const DataView& view) {
    Mission1Level level;
    level.LevelName = view.Required("LevelName").AsString();
    if (auto ground = OptionalPositive(view, "groundHalfSize", kMission1MaxReach))
        level.groundHalfSize = *ground;
    level.walls = ReadBoxes(view, "walls");
    level.cover = ReadBoxes(view, "cover");
    // ReadBoxes limits each list by itself, so two lists that each pass could still be too many
    // together; the limit is meant for the level's sum.
    if (level.walls.size() + level.cover.size() > kMission1MaxBoxes)
        view.Fail("walls and cover hold " + std::to_string(level.walls.size() + level.cover.size()) +
                  " boxes, more than the " + std::to_string(kMission1MaxBoxes) +
                  " a level may have");
    level.PlayerStartPos = ReadMarker(view.Required("PlayerStartPos"));
    if (auto positions = view.Optional("PlayerPos")) {
        const std::size_t count = SizeAtMost(*positions, kMission1MaxPoints, "positions");
        for (std::size_t i = 0; i < count; ++i)
            level.PlayerPos.push_back(ReadMarker(positions->At(i)));
    }
    level.isPlayerMove = OptionalBool(view, "isPlayerMove");
    level.isPlayerOnVahicle = OptionalBool(view, "isPlayerOnVahicle");
    if (auto speed = OptionalPositive(view, "rideSpeed", kMission1MaxSpeed))
        level.rideSpeed = *speed;
    // Read before the waves, because the check on each wave needs to know whether the level has a
    // vehicle.
    if (auto vehicle = view.Optional("enemyVehicle"))
        level.enemyVehicle = ReadEnemyVehicle(*vehicle);

    const DataView waves = view.Required("waves");
    const std::size_t count = waves.Size();
    if (count == 0) waves.Fail("a level needs at least one wave");
    if (count > kMission1MaxWaves)
        waves.Fail("a level has at most " + std::to_string(kMission1MaxWaves) + " waves, not " +
                   std::to_string(count));
    // Together with the test after the loop, this ties both sides: a wave cannot start a vehicle
    // that does not exist, and a vehicle cannot be left without a wave that starts it.
    bool vehicleStarted = false;
    for (std::size_t w = 0; w < count; ++w) {
        const DataView waveView = waves.At(w);
        Mission1Wave wave = ReadWave(waveView);
        if (wave.VahicleStartWaveNo != 0) {
            // The value is not zero here, so the key is certainly present, and Required serves
            // only to place the error on it.
            if (!level.enemyVehicle)
                waveView.Required("VahicleStartWaveNo")
                    .Fail("starts the enemy vehicle, but the level has no \"enemyVehicle\"");
            vehicleStarted = true;
        }
        // Also catches an empty list. The error is put on the wave, since the key itself may be
        // absent.
        if (level.isPlayerOnVahicle && wave.ridePath.empty())
            waveView.Fail(
                "the level rides the player's vehicle, but this wave has no \"ridePath\"");
        // The move comes after the last use of the wave, whose path and soldiers now belong to the
        // level.
        level.waves.push_back(std::move(wave));
    }
    // The sum is known only once every wave is in. The limit per wave has already kept each single
    // one small.
    if (static_cast<std::size_t>(level.SoldierCount()) > kMission1MaxSoldiersPerLevel)
        waves.Fail("the waves hold " + std::to_string(level.SoldierCount()) +
                   " soldiers, more than the " + std::to_string(kMission1MaxSoldiersPerLevel) +
                   " a level may have");
    // Has to wait for the end of the loop, because any wave, even the last, may be the one that
    // starts the vehicle.
    if (level.enemyVehicle && !vehicleStarted)
        view.Required("enemyVehicle")
            .Fail("no wave starts the enemy vehicle (a non-zero \"VahicleStartWaveNo\")");
    return level;
}

Mission1Data ReadData(const DataFile& file) {
    const DataView levels = DataView(file).Required("levels");
    const std::size_t count = levels.Size();
    if (count == 0) levels.Fail("the mission has no level");
    if (count > kMission1MaxLevels)
        levels.Fail("the mission has at most " + std::to_string(kMission1MaxLevels) +
                    " levels, not " + std::to_string(count));
    Mission1Data data;
    data.levels.reserve(count);
    std::size_t soldiers = 0;
    for (std::size_t i = 0; i < count; ++i) {
        data.levels.push_back(ReadLevel(levels.At(i)));
        // Adds the level just read to the mission's total, which has a limit of its own below the
        // loop: levels that pass one by one may still be too many together.
        soldiers += static_cast<std::size_t>(data.levels.back().SoldierCount());
    }
    // Every level is built with the scene, so the soldiers of all of them are in memory at once.
    if (soldiers > kMission1MaxSoldiers)
        levels.Fail("the levels hold " + std::to_string(soldiers) + " soldiers, more than the " +
                    std::to_string(kMission1MaxSoldiers) + " a mission may have");
    return data;
}

}  // namespace

// Counted afresh on each call and not stored, so it cannot fall out of step with the waves;
// ReadLevel uses it while checking a level still being filled.
int Mission1Level::SoldierCount() const {
    int count = 0;
    for (const Mission1Wave& wave : waves)
        count += static_cast<int>(wave.soldiers.size());
    return count;
}

std::filesystem::path DefaultMission1DataFile() {
    return DefaultContentDataDir() / "mission_1.json";
}

Mission1Data LoadMission1Data(const std::filesystem::path& file) {
    return ReadData(ReadDataFile(file));
}

// Applies the same rules as LoadMission1Data to text the caller already holds, which is passed on
// together with the path.
Mission1Data ParseMission1Data(const std::filesystem::path& file, std::string_view text) {
    return ReadData(ParseDataFile(file, text));
}

// Only the number of levels is handed to the shared check, so it cannot depend on what the levels
// contain.
void CheckCatalogueLevelsDescribed(const Mission1Data& data, const std::filesystem::path& file,
                                   const std::vector<Mission>& catalogue,
                                   std::string_view sceneName) {
    readers::CheckLevelsDescribed(data.levels.size(), file, catalogue, sceneName);
}

}  // namespace sable
