/*
 * Reads the catalogue's JSON into Mission records and checks each value on the way, so a list that
 * is returned has passed every check here. LoadMissionCatalogue bounds the number of missions,
 * then gives each entry to ReadMission. That reads "MSG" before the other arrays, because its
 * length is the number of levels they must cover. A fault is raised on the view it was found in,
 * which gives the error its place, and no partial list comes back.
 */
#include "content/MissionCatalogue.h"

#include <string>

#include "platform/services/data_file.h"

namespace sable {
namespace {

// A level array may be longer than "MSG" (spare editor entries) but never shorter: every level
// must have its scene, reward and numbers.
void ExpectCoversLevels(const DataView& array, std::size_t levels) {
    const std::size_t size = array.Size();
    // With 3 levels, 4 entries pass and 2 fail. Spare entries stay in the record, so code that
    // walks the levels must count "MSG" and not one of the other arrays.
    if (size < levels)
        array.Fail("has " + std::to_string(size) + " entries, fewer than the " +
                   std::to_string(levels) + " levels listed in \"MSG\"");
}

// Whole numbers from `low` to `high`; a value outside is named by its own pointer.
std::vector<int> ReadIntsWithin(const DataView& array, int low, int high) {
    // The whole array is checked, spare entries included: in a mission with two levels, a third
    // reward of -5 still fails the load.
    std::vector<int> values = array.AsIntArray();
    for (std::size_t i = 0; i < values.size(); ++i)
        if (values[i] < low || values[i] > high)
            array.At(i).Fail(std::to_string(values[i]) + " is not from " + std::to_string(low) +
                             " to " + std::to_string(high));
    return values;
}

Mission ReadMission(const DataView& view) {
    Mission mission;
    const DataView name = view.Required("MissionName");
    mission.MissionName = name.AsString();
    if (mission.MissionName.empty()) name.Fail("the mission name is empty");

    const DataView msg = view.Required("MSG");
    mission.MSG = msg.AsStringArray();
    if (mission.MSG.empty()) msg.Fail("a mission needs at least one level");
    if (mission.MSG.size() > kCatalogueMaxLevels)
        msg.Fail("a mission has at most " + std::to_string(kCatalogueMaxLevels) + " levels, not " +
                 std::to_string(mission.MSG.size()));
    const std::size_t levels = mission.MSG.size();

    const DataView scenes = view.Required("SceneName");
    mission.SceneName = scenes.AsStringArray();
    ExpectCoversLevels(scenes, levels);
    const DataView reward = view.Required("reward");
    mission.reward = ReadIntsWithin(reward, 0, kCatalogueMaxReward);
    ExpectCoversLevels(reward, levels);
    const DataView xp = view.Required("Xp");
    mission.Xp = ReadIntsWithin(xp, 0, kCatalogueMaxReward);
    ExpectCoversLevels(xp, levels);
    const DataView objective = view.Required("ObjectiveTimeOrKill");
    mission.ObjectiveTimeOrKill = ReadIntsWithin(objective, 0, kCatalogueMaxObjective);
    ExpectCoversLevels(objective, levels);
    return mission;
}

}  // namespace

std::filesystem::path DefaultContentDataDir() {
    return SABLE_CONTENT_DIR;
}

std::vector<Mission> LoadMissionCatalogue(const std::filesystem::path& file) {
    const DataFile data = ReadDataFile(file);
    const DataView missions = DataView(data).Required("missions");
    const std::size_t count = missions.Size();
    if (count == 0) missions.Fail("the catalogue lists no mission");
    // Checked before the reserve and before any mission is read; exactly kCatalogueMaxMissions
    // still passes.
    if (count > kCatalogueMaxMissions)
        missions.Fail("the catalogue lists at most " + std::to_string(kCatalogueMaxMissions) +
                      " missions, not " + std::to_string(count));
    std::vector<Mission> catalogue;
    catalogue.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        catalogue.push_back(ReadMission(missions.At(i)));
    return catalogue;
}

}  // namespace sable
