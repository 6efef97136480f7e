#include "content/Mission1Data.h"

#include <cmath>
#include <string>
#include <string_view>
#include <utility>

#include "content/MissionCatalogue.h"
#include "platform/services/data_file.h"

namespace sable {
namespace {

float ReadFloat(const DataView& view) {
    const double value = view.AsNumber();
    if (!std::isfinite(value)) view.Fail("expected a finite number");
    return static_cast<float>(value);
}

float ReadPositive(const DataView& view) {
    const float value = ReadFloat(view);
    if (!(value > 0.0f)) view.Fail("must be above 0");
    return value;
}

float ReadNonNegative(const DataView& view) {
    const float value = ReadFloat(view);
    if (value < 0.0f) view.Fail("must not be negative");
    return value;
}

Vector3 ReadVector(const DataView& view) {
    if (view.Size() != 3) view.Fail("expected [x, y, z]");
    return {ReadFloat(view.At(0)), ReadFloat(view.At(1)), ReadFloat(view.At(2))};
}

std::vector<Vector3> ReadPoints(const DataView& view) {
    std::vector<Vector3> points;
    const std::size_t count = view.Size();
    points.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        points.push_back(ReadVector(view.At(i)));
    return points;
}

std::vector<Vector3> ReadOptionalPoints(const DataView& object, std::string_view key) {
    if (auto view = object.Optional(key)) return ReadPoints(*view);
    return {};
}

// [minimum, maximum] game seconds.
std::vector<float> ReadRange(const DataView& view) {
    if (view.Size() != 2) view.Fail("expected [minimum, maximum]");
    const float low = ReadNonNegative(view.At(0));
    const float high = ReadNonNegative(view.At(1));
    if (high < low) view.Fail("the maximum is below the minimum");
    return {low, high};
}

std::optional<float> OptionalPositive(const DataView& object, std::string_view key) {
    if (auto view = object.Optional(key)) return ReadPositive(*view);
    return std::nullopt;
}

std::optional<float> OptionalNonNegative(const DataView& object, std::string_view key) {
    if (auto view = object.Optional(key)) return ReadNonNegative(*view);
    return std::nullopt;
}

bool OptionalBool(const DataView& object, std::string_view key) {
    if (auto view = object.Optional(key)) return view->AsBool();
    return false;
}

Mission1Marker ReadMarker(const DataView& view) {
    Mission1Marker marker;
    marker.position = ReadVector(view.Required("position"));
    if (auto yaw = view.Optional("yaw")) marker.yaw = ReadFloat(*yaw);
    return marker;
}

std::vector<Mission1Box> ReadBoxes(const DataView& level, std::string_view key) {
    std::vector<Mission1Box> boxes;
    auto list = level.Optional(key);
    if (!list) return boxes;
    const std::size_t count = list->Size();
    boxes.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const DataView item = list->At(i);
        Mission1Box box;
        box.center = ReadVector(item.Required("center"));
        const DataView size = item.Required("size");
        box.size = ReadVector(size);
        if (!(box.size.x > 0 && box.size.y > 0 && box.size.z > 0))
            size.Fail("every extent must be above 0");
        if (auto yaw = item.Optional("yaw")) box.yaw = ReadFloat(*yaw);
        boxes.push_back(box);
    }
    return boxes;
}

Mission1Soldier::Kind ReadKind(const DataView& view) {
    const std::string kind = view.AsString();
    if (kind == "rifle") return Mission1Soldier::Kind::rifle;
    if (kind == "rocket") return Mission1Soldier::Kind::rocket;
    view.Fail("unknown soldier kind \"" + kind + "\" (expected \"rifle\" or \"rocket\")");
}

LoopType ReadLoopType(const DataView& view) {
    static constexpr std::pair<std::string_view, LoopType> kNames[] = {
        {"none", LoopType::none},     {"loop", LoopType::loop}, {"pingPong", LoopType::pingPong},
        {"random", LoopType::random}, {"AI", LoopType::AI},
    };
    const std::string name = view.AsString();
    for (const auto& [text, type] : kNames)
        if (name == text) return type;
    view.Fail("unknown loop type \"" + name + "\" (expected none, loop, pingPong, random or AI)");
}

std::vector<int> ReadTactics(const DataView& view) {
    std::vector<int> tactics = view.AsIntArray();
    if (tactics.empty()) view.Fail("a soldier needs at least one tactic code");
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
    const DataView attack = view.Required("attackPositions");
    soldier.attackPositions = ReadPoints(attack);
    if (soldier.attackPositions.empty())
        attack.Fail("a soldier needs at least one attack position");
    soldier.tactics = ReadTactics(view.Required("tactics"));
    if (auto loop = view.Optional("loopType")) soldier.loopType = ReadLoopType(*loop);
    if (auto paused = view.Optional("pausedTime")) soldier.pausedTime = ReadRange(*paused);
    if (auto delay = view.Optional("attackDelay")) soldier.attackDelay = ReadRange(*delay);
    if (auto delay = view.Optional("fireDelay")) soldier.fireDelay = ReadRange(*delay);
    soldier.damage = OptionalPositive(view, "damage");
    soldier.inaccuracy = OptionalNonNegative(view, "inaccuracy");
    soldier.alertTime = OptionalNonNegative(view, "alertTime");
    soldier.health = OptionalPositive(view, "health");
    return soldier;
}

int OptionalInt(const DataView& object, std::string_view key) {
    if (auto view = object.Optional(key)) return view->AsInt();
    return 0;
}

Mission1Wave ReadWave(const DataView& view) {
    Mission1Wave wave;
    const DataView soldiers = view.Required("soldiers");
    const std::size_t count = soldiers.Size();
    if (count == 0) soldiers.Fail("a wave needs at least one soldier");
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
    if (vehicle.path.size() < 2) path.Fail("the vehicle's path needs at least two waypoints");
    if (auto speed = OptionalPositive(view, "speed")) vehicle.speed = *speed;
    if (auto fire = view.Optional("firePoint")) {
        vehicle.firePoint = fire->AsInt();
        if (vehicle.firePoint < -1 || vehicle.firePoint >= static_cast<int>(vehicle.path.size()))
            fire->Fail("no waypoint " + std::to_string(vehicle.firePoint) + " on the path");
    }
    vehicle.fireDelay = OptionalPositive(view, "fireDelay");
    vehicle.health = OptionalPositive(view, "health");
    return vehicle;
}

Mission1Level ReadLevel(const DataView& view) {
    Mission1Level level;
    level.LevelName = view.Required("LevelName").AsString();
    if (auto ground = OptionalPositive(view, "groundHalfSize")) level.groundHalfSize = *ground;
    level.walls = ReadBoxes(view, "walls");
    level.cover = ReadBoxes(view, "cover");
    level.PlayerStartPos = ReadMarker(view.Required("PlayerStartPos"));
    if (auto positions = view.Optional("PlayerPos")) {
        const std::size_t count = positions->Size();
        for (std::size_t i = 0; i < count; ++i)
            level.PlayerPos.push_back(ReadMarker(positions->At(i)));
    }
    level.isPlayerMove = OptionalBool(view, "isPlayerMove");
    level.isPlayerOnVahicle = OptionalBool(view, "isPlayerOnVahicle");
    if (auto speed = OptionalPositive(view, "rideSpeed")) level.rideSpeed = *speed;
    if (auto vehicle = view.Optional("enemyVehicle"))
        level.enemyVehicle = ReadEnemyVehicle(*vehicle);

    const DataView waves = view.Required("waves");
    const std::size_t count = waves.Size();
    if (count == 0) waves.Fail("a level needs at least one wave");
    bool vehicleStarted = false;
    for (std::size_t w = 0; w < count; ++w) {
        const DataView waveView = waves.At(w);
        Mission1Wave wave = ReadWave(waveView);
        if (wave.VahicleStartWaveNo != 0) {
            if (!level.enemyVehicle)
                waveView.Required("VahicleStartWaveNo")
                    .Fail("starts the enemy vehicle, but the level has no \"enemyVehicle\"");
            vehicleStarted = true;
        }
        if (level.isPlayerOnVahicle && wave.ridePath.empty())
            waveView.Fail(
                "the level rides the player's vehicle, but this wave has no \"ridePath\"");
        level.waves.push_back(std::move(wave));
    }
    if (level.enemyVehicle && !vehicleStarted)
        view.Required("enemyVehicle")
            .Fail("no wave starts the enemy vehicle (a non-zero \"VahicleStartWaveNo\")");
    return level;
}

Mission1Data ReadData(const DataFile& file) {
    const DataView levels = DataView(file).Required("levels");
    const std::size_t count = levels.Size();
    if (count == 0) levels.Fail("the mission has no level");
    Mission1Data data;
    data.levels.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        data.levels.push_back(ReadLevel(levels.At(i)));
    return data;
}

}  // namespace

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

Mission1Data ParseMission1Data(const std::filesystem::path& file, std::string_view text) {
    return ReadData(ParseDataFile(file, text));
}

}  // namespace sable
