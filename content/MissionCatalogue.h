// Loads the mission catalogue (content/data/missions.json) into the records the menu scene's
// MissionManager holds.
#pragma once

#include <filesystem>
#include <vector>

#include "mission_play/Mission.h"

namespace sable {

// The folder of the game's data files shipped with this build.
std::filesystem::path DefaultContentDataDir();

// Reads the catalogue file: {"missions": [{"MissionName", "SceneName", "reward", "Xp", "MSG",
// "ObjectiveTimeOrKill"}, ...]}, in catalogue order. Every mission needs a non-empty name and
// at least one level (an entry of "MSG"); every other array must be at least as long as "MSG".
// Throws DataError naming the file and the place of the first fault.
std::vector<Mission> LoadMissionCatalogue(const std::filesystem::path& file);

}  // namespace sable
