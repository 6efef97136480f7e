/*
 * Turns the campaign's JSON and the endless rounds' JSON into typed values, checking ranges and
 * cross-references as it reads. A DataFile goes to ReadLevels or ReadRounds, which walk its array
 * and pass objects down to the reader for that kind. Required yields a view to read at once;
 * Optional yields one when the member is written, so a member left out keeps the struct's default.
 * Faults are raised through Fail on the view that is to blame, and the readers rely on Fail not
 * returning. Results come back by value and no state is kept between calls.
 */
#include "content/Mission2Data.h"

#include <algorithm>
#include <utility>

#include "content/DataReaders.h"
#include "content/MissionCatalogue.h"
#include "content/PlayerTemplate.h"
#include "platform/services/data_file.h"

namespace sable {
namespace {

using readers::OptionalBool;
using readers::OptionalNonNegative;
using readers::OptionalPositive;
using readers::ReadMarker;
using readers::ReadNonNegative;
using readers::ReadPoints;
using readers::ReadPositive;
using readers::ReadVector;

constexpr std::string_view kBoxSizeFault = "every extent must be above 0";

// Takes exactly two numbers, neither negative, in rising order; equal ones pass, so [2, 2] gives a
// fixed value. The size is tested first so that At(0) and At(1) have something to read.
std::vector<float> ReadRange(const DataView& view) {
    if (view.Size() != 2) view.Fail("expected [minimum, maximum]");
    const float low = ReadNonNegative(view.At(0));
    const float high = ReadNonNegative(view.At(1));
    if (high < low) view.Fail("the maximum is below the minimum");
    return {low, high};
}

// Members such as damage and health stay unset when the file leaves them out. The scene builder
// needs that difference: an unset value keeps the number of the soldier's template.
Mission1Soldier ReadSoldier(const DataView& view) {
    Mission1Soldier soldier;
    // The view is kept beside its string so that a fault points at "kind" itself rather than at
    // the whole soldier. The attack positions and tactics below are held the same way.
    const DataView kindView = view.Required("kind");
    const std::string kind = kindView.AsString();
    if (kind == "rifle")
        soldier.kind = Mission1Soldier::Kind::rifle;
    else if (kind == "rocket")
        soldier.kind = Mission1Soldier::Kind::rocket;
    else
        kindView.Fail("unknown soldier kind \"" + kind + "\" (expected \"rifle\" or \"rocket\")");
    soldier.spawn = ReadMarker(view.Required("spawn"));
    if (auto walk = view.Optional("walkingPath")) soldier.walkingPath = ReadPoints(*walk);
    const DataView attack = view.Required("attackPositions");
    soldier.attackPositions = ReadPoints(attack);
    if (soldier.attackPositions.empty())
        attack.Fail("a soldier needs at least one attack position");
    const DataView tacticsView = view.Required("tactics");
    soldier.tactics = tacticsView.AsIntArray();
    if (soldier.tactics.empty()) tacticsView.Fail("a soldier needs at least one tactic code");
    // Codes are tested one by one so that the fault names the element: [0, 5] fails at index 1.
    // The message spells out the range, so a code added past either end of it needs both the test
    // and the text changed.
    for (std::size_t i = 0; i < soldier.tactics.size(); ++i)
        if (soldier.tactics[i] < TacticCode::MoveOn || soldier.tactics[i] > TacticCode::CrouchFire)
            tacticsView.At(i).Fail("tactic code " + std::to_string(soldier.tactics[i]) +
                                   " is not one of 0, 1, 2, 3");
    if (auto loop = view.Optional("loopType")) soldier.loopType = readers::ReadLoopType(*loop);
    if (auto paused = view.Optional("pausedTime")) soldier.pausedTime = ReadRange(*paused);
    if (auto delay = view.Optional("attackDelay")) soldier.attackDelay = ReadRange(*delay);
    if (auto delay = view.Optional("fireDelay")) soldier.fireDelay = ReadRange(*delay);
    soldier.damage = OptionalPositive(view, "damage");
    soldier.inaccuracy = OptionalNonNegative(view, "inaccuracy");
    soldier.alertTime = OptionalNonNegative(view, "alertTime");
    soldier.health = OptionalPositive(view, "health");
    return soldier;
}

// The path has to be read before "firePoint", which is checked against the number of waypoints.
Mission1EnemyVehicle ReadVehicle(const DataView& view) {
    Mission1EnemyVehicle vehicle;
    vehicle.spawn = ReadMarker(view.Required("spawn"));
    const DataView path = view.Required("path");
    vehicle.path = ReadPoints(path);
    if (vehicle.path.size() < 2) path.Fail("the vehicle's path needs at least two waypoints");
    if (auto speed = OptionalPositive(view, "speed")) vehicle.speed = *speed;
    if (auto fire = view.Optional("firePoint")) {
        vehicle.firePoint = fire->AsInt();
        // An index into the path counted from 0, with -1 allowed as well: a path of 3 points takes
        // -1 to 2, and 3 fails. The cast matters, since compared with the unsigned size() a -1
        // would turn into a huge number and be refused.
        if (vehicle.firePoint < -1 || vehicle.firePoint >= static_cast<int>(vehicle.path.size()))
            fire->Fail("no waypoint " + std::to_string(vehicle.firePoint) + " on the path");
    }
    vehicle.fireDelay = OptionalPositive(view, "fireDelay");
    vehicle.health = OptionalPositive(view, "health");
    return vehicle;
}

// Reads the vehicle as a bare flag. Whether the level has a vehicle to bring is left to ReadLevel,
// which sees both sides.
Mission2Wave ReadWave(const DataView& view) {
    Mission2Wave wave;
    const DataView next = view.Required("nextWave");
    wave.nextWave = next.AsInt();
    if (wave.nextWave < 1) next.Fail("a wave ends after 1 kill at least");
    if (auto move = view.Optional("PlayerMove")) wave.PlayerMove = move->AsInt();
    wave.hasRGPIn = OptionalBool(view, "hasRGPIn");
    wave.vehicle = OptionalBool(view, "vehicle");
    // The list must be written but may be empty, so a wave made up of targets alone still needs
    // "soldiers": [].
    const DataView soldiers = view.Required("soldiers");
    for (std::size_t i = 0; i < soldiers.Size(); ++i)
        wave.soldiers.push_back(ReadSoldier(soldiers.At(i)));
    if (auto targets = view.Optional("targets")) {
        for (std::size_t i = 0; i < targets->Size(); ++i) {
            const DataView item = targets->At(i);
            Mission2Target target;
            // The marker's members lie directly in the target's object, next to "health", whereas
            // a soldier nests them under "spawn". Tactical soldiers and hostages follow the
            // target's layout.
            target.spawn = ReadMarker(item);
            if (auto health = OptionalPositive(item, "health")) target.health = *health;
            wave.targets.push_back(target);
        }
    }
    if (auto tactical = view.Optional("tactical")) {
        for (std::size_t i = 0; i < tactical->Size(); ++i) {
            const DataView item = tactical->At(i);
            Mission2Tactical soldier;
            const DataView kindView = item.Required("kind");
            const std::string kind = kindView.AsString();
            if (kind == "rifle")
                soldier.kind = Mission2Tactical::Kind::rifle;
            else if (kind == "rocket")
                soldier.kind = Mission2Tactical::Kind::rocket;
            else
                kindView.Fail("unknown tactical soldier kind \"" + kind +
                              "\" (expected \"rifle\" or \"rocket\")");
            soldier.spawn = ReadMarker(item);
            soldier.huntPlayer = OptionalBool(item, "huntPlayer");
            soldier.standWatch = OptionalBool(item, "standWatch");
            soldier.hitPoints = OptionalPositive(item, "hitPoints");
            soldier.damage = OptionalPositive(item, "damage");
            soldier.inaccuracy = OptionalNonNegative(item, "inaccuracy");
            soldier.attackRange = OptionalPositive(item, "attackRange");
            wave.tactical.push_back(soldier);
        }
    }
    // The vehicle counts as an enemy, so a wave with nothing but that flag passes. The fault is
    // laid on the whole wave because no single list is to blame.
    if (wave.soldiers.empty() && wave.targets.empty() && wave.tactical.empty() && !wave.vehicle)
        view.Fail("a wave needs at least one enemy");
    return wave;
}

// Names must match exactly, case included. No return follows the last Fail, so this compiles to
// sound code only while Fail leaves by an exception.
_LevelType ReadLevelType(const DataView& view) {
    const std::string name = view.AsString();
    if (name == "Shooting") return _LevelType::Shooting;
    if (name == "Sniper") return _LevelType::Sniper;
    view.Fail("unknown level type \"" + name + "\" (expected \"Shooting\" or \"Sniper\")");
}

// Checking the name against kLevelWeaponNames stops a misspelt gun at load time. When
// "requiredGun" is left out this is not called, and the field stays empty, which the scene builder
// takes as no required gun.
std::string ReadGun(const DataView& view) {
    const std::string name = view.AsString();
    for (std::string_view weapon : kLevelWeaponNames)
        if (weapon == name) return name;
    view.Fail("the player has no weapon named \"" + name + "\"");
}

// Reads the waves last, because their "vehicle" flags are checked against the level's
// enemyVehicle.
Mission2Level ReadLevel(const DataView& view) {
    Mission2Level level;
    level.LevelName = view.Required("LevelName").AsString();
    if (auto type = view.Optional("levelType")) level.levelType = ReadLevelType(*type);
    if (auto ground = OptionalPositive(view, "groundHalfSize")) level.groundHalfSize = *ground;
    level.walls = readers::ReadBoxes(view, "walls", kBoxSizeFault);
    level.cover = readers::ReadBoxes(view, "cover", kBoxSizeFault);
    level.playerPos = ReadMarker(view.Required("playerPos"));
    // Keys differ by case: "playerPos" above is the one required start, "PlayerPos" an optional
    // list of further markers.
    if (auto positions = view.Optional("PlayerPos"))
        for (std::size_t i = 0; i < positions->Size(); ++i)
            level.PlayerPos.push_back(ReadMarker(positions->At(i)));
    level.isPlayerMove = OptionalBool(view, "isPlayerMove");
    level.ifPlayerStanding = OptionalBool(view, "ifPlayerStanding");
    level.isEnemyAlertOnStart = OptionalBool(view, "isEnemyAlertOnStart");
    level.showTargetOnStart = OptionalBool(view, "showTargetOnStart");
    if (auto gun = view.Optional("requiredGun")) level.requiredGun = ReadGun(*gun);
    if (auto rockets = view.Optional("rockets")) {
        // Zero is not the same as leaving the member out: the scene builder asks whether a value
        // is present, so 0 still sets hasRGP, with a total of 0.
        level.rockets = rockets->AsInt();
        if (*level.rockets < 0) rockets->Fail("must not be negative");
    }
    if (auto point = view.Optional("extractionPoint")) {
        Mission2ExtractionPoint extraction;
        extraction.position = ReadVector(point->Required("position"));
        if (auto radius = OptionalPositive(*point, "radius")) extraction.radius = *radius;
        level.extractionPoint = extraction;
    }
    if (auto bombs = view.Optional("bombs")) {
        for (std::size_t i = 0; i < bombs->Size(); ++i) {
            const DataView item = bombs->At(i);
            Mission2Bomb bomb;
            bomb.position = ReadVector(item.Required("position"));
            // The countdown must be written, so the struct's 120 seconds do not apply to a bomb
            // read from a file, while a missing "stayTime" does fall back to 3.
            bomb.countdown = ReadPositive(item.Required("countdown"));
            if (auto stay = OptionalPositive(item, "stayTime")) bomb.stayTime = *stay;
            if (auto sites = item.Optional("sites")) bomb.sites = ReadPoints(*sites);
            level.bombs.push_back(std::move(bomb));
        }
    }
    if (auto hostages = view.Optional("hostages")) {
        for (std::size_t i = 0; i < hostages->Size(); ++i) {
            const DataView item = hostages->At(i);
            Mission2Hostage hostage;
            hostage.spawn = ReadMarker(item);
            hostage.CanSaveFist = OptionalBool(item, "CanSaveFist");
            if (auto stay = OptionalPositive(item, "stayTime")) hostage.stayTime = *stay;
            level.hostages.push_back(hostage);
        }
    }
    if (auto vehicle = view.Optional("enemyVehicle")) level.enemyVehicle = ReadVehicle(*vehicle);

    const DataView waves = view.Required("waves");
    if (waves.Size() == 0) waves.Fail("a level needs at least one wave");
    // Ties waves and vehicle together in both directions. Flags of false, true, true fail at the
    // third wave, where the count reaches 2; a described vehicle that no wave brings fails after
    // the loop. Required("vehicle") serves here to get the view to blame.
    int vehicleWaves = 0;
    for (std::size_t w = 0; w < waves.Size(); ++w) {
        const DataView waveView = waves.At(w);
        Mission2Wave wave = ReadWave(waveView);
        if (wave.vehicle) {
            if (!level.enemyVehicle)
                waveView.Required("vehicle").Fail(
                    "brings the enemy vehicle, but the level has no \"enemyVehicle\"");
            if (++vehicleWaves > 1)
                waveView.Required("vehicle").Fail("the enemy vehicle comes with one wave only");
        }
        level.waves.push_back(std::move(wave));
    }
    if (level.enemyVehicle && vehicleWaves == 0)
        view.Required("enemyVehicle").Fail("no wave brings the enemy vehicle (\"vehicle\": true)");
    return level;
}

// An empty list is accepted; Round then answers with the campaign's own strength.
std::vector<EndlessRound> ReadRounds(const DataFile& file) {
    std::vector<EndlessRound> rounds;
    const DataView list = DataView(file).Required("rounds");
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const DataView item = list.At(i);
        EndlessRound round;
        if (auto extra = item.Optional("extraSoldiersPerWave")) {
            round.extraSoldiersPerWave = extra->AsInt();
            // The upper limit also bounds how far the scene spreads the copies: the eighth stands
            // 5.6 metres beside the soldier it repeats.
            if (round.extraSoldiersPerWave < 0 || round.extraSoldiersPerWave > 8)
                extra->Fail("must be between 0 and 8");
        }
        // Scales must be above 0, and one left out stays at 1, which changes nothing.
        if (auto v = OptionalPositive(item, "inaccuracyScale")) round.inaccuracyScale = *v;
        if (auto v = OptionalPositive(item, "damageScale")) round.damageScale = *v;
        if (auto v = OptionalPositive(item, "healthScale")) round.healthScale = *v;
        if (auto v = OptionalPositive(item, "bombTimeScale")) round.bombTimeScale = *v;
        rounds.push_back(round);
    }
    return rounds;
}

std::vector<Mission2Level> ReadLevels(const DataFile& file) {
    const DataView levels = DataView(file).Required("levels");
    // BuildScene falls back to level 0 without asking whether it exists, so an empty list has to
    // be refused here.
    if (levels.Size() == 0) levels.Fail("the mission has no level");
    std::vector<Mission2Level> out;
    for (std::size_t i = 0; i < levels.Size(); ++i)
        out.push_back(ReadLevel(levels.At(i)));
    return out;
}

}  // namespace

// One bomb, two hostages and waves with 1 and 3 targets make 3 + 4 = 7.
int Mission2Level::SpecialTaskCount() const {
    int count = static_cast<int>(bombs.size() + hostages.size());
    for (const Mission2Wave& wave : waves)
        count += static_cast<int>(wave.targets.size());
    return count;
}

EndlessRound Mission2Data::Round(int round) const {
    // Both tests guard the unsigned arithmetic below: round 0 or an empty list would wrap around
    // when 1 is taken off. The default EndlessRound adds no soldiers and scales by 1.
    if (round <= 0 || rounds.empty()) return {};
    // With 3 entries, round 1 reads index 0, and round 5 reads min(4, 2) = 2, the last one.
    const std::size_t index = std::min(static_cast<std::size_t>(round - 1), rounds.size() - 1);
    return rounds[index];
}

std::filesystem::path DefaultMission2DataFile() {
    return DefaultContentDataDir() / "mission_2.json";
}

Mission2Data LoadMission2Data(const std::filesystem::path& levelsFile,
                              const std::optional<std::filesystem::path>& endlessFile) {
    Mission2Data data;
    // The DataFile is a temporary that lasts to the end of the statement. That is long enough
    // because ReadLevels returns values, not views into it.
    data.levels = ReadLevels(ReadDataFile(levelsFile));
    if (endlessFile) data.rounds = ReadRounds(ReadDataFile(*endlessFile));
    return data;
}

void CheckCatalogueLevelsDescribed(const Mission2Data& data, const std::filesystem::path& file,
                                   const std::vector<Mission>& catalogue,
                                   std::string_view sceneName) {
    readers::CheckLevelsDescribed(data.levels.size(), file, catalogue, sceneName);
}

// Unlike LoadMission2Data, this reads both texts in every call, so the endless text needs a
// "rounds" list even if it is empty.
Mission2Data ParseMission2Data(const std::filesystem::path& levelsFile, std::string_view levels,
                               const std::filesystem::path& endlessFile, std::string_view endless) {
    Mission2Data data;
    data.levels = ReadLevels(ParseDataFile(levelsFile, levels));
    data.rounds = ReadRounds(ParseDataFile(endlessFile, endless));
    return data;
}

}  // namespace sable
