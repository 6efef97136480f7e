#include "content/MissionCatalogue.h"

#include <string>

#include "platform/services/data_file.h"

namespace sable {
namespace {

// A level array may be longer than "MSG" (spare editor entries) but never shorter: every level
// must have its scene, reward and numbers.
void ExpectCoversLevels(const DataView& array, std::size_t levels) {
    const std::size_t size = array.Size();
    if (size < levels)
        array.Fail("has " + std::to_string(size) + " entries, fewer than the " +
                   std::to_string(levels) + " levels listed in \"MSG\"");
}

Mission ReadMission(const DataView& view) {
    Mission mission;
    const DataView name = view.Required("MissionName");
    mission.MissionName = name.AsString();
    if (mission.MissionName.empty()) name.Fail("the mission name is empty");

    const DataView msg = view.Required("MSG");
    mission.MSG = msg.AsStringArray();
    if (mission.MSG.empty()) msg.Fail("a mission needs at least one level");
    const std::size_t levels = mission.MSG.size();

    const DataView scenes = view.Required("SceneName");
    mission.SceneName = scenes.AsStringArray();
    ExpectCoversLevels(scenes, levels);
    const DataView reward = view.Required("reward");
    mission.reward = reward.AsIntArray();
    ExpectCoversLevels(reward, levels);
    const DataView xp = view.Required("Xp");
    mission.Xp = xp.AsIntArray();
    ExpectCoversLevels(xp, levels);
    const DataView objective = view.Required("ObjectiveTimeOrKill");
    mission.ObjectiveTimeOrKill = objective.AsIntArray();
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
    std::vector<Mission> catalogue;
    catalogue.reserve(count);
    for (std::size_t i = 0; i < count; ++i)
        catalogue.push_back(ReadMission(missions.At(i)));
    return catalogue;
}

}  // namespace sable
