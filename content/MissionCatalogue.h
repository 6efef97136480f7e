// Loads the mission catalogue (content/data/missions.json) into the records the menu scene's
// MissionManager holds.
#pragma once

#include <cstddef>
#include <filesystem>
#include <vector>

#include "mission_play/Mission.h"

namespace sable {

// The folder of the game's data files shipped with this build.
std::filesystem::path DefaultContentDataDir();

// Limits of the catalogue file, at sizes the menus and the wallet handle.
inline constexpr std::size_t kCatalogueMaxMissions = 32;
inline constexpr std::size_t kCatalogueMaxLevels = 100;       // levels of one mission
inline constexpr int kCatalogueMaxReward = 1'000'000;          // "reward" and "Xp", 0 or more
inline constexpr int kCatalogueMaxObjective = 86'400;          // "ObjectiveTimeOrKill", 0 or more

// Reads the catalogue file: {"missions": [{"MissionName", "SceneName", "reward", "Xp", "MSG",
// "ObjectiveTimeOrKill"}, ...]}, in catalogue order. Every mission needs a non-empty name and
// from 1 to kCatalogueMaxLevels levels (entries of "MSG"); every other array must be at least as
// long as "MSG"; the numbers lie within the limits above. Throws DataError naming the file and
// the place of the first fault.
std::vector<Mission> LoadMissionCatalogue(const std::filesystem::path& file);

}  // namespace sable
