// The typed campaign "Mission_2": its level scene and its level objects.
//
// The scene "Mission_2" is the level skeleton (hub, player, controller, HUD, tutorial) plus the
// selected level's ground, walls and cover (so the navigation mesh built at the load has them),
// the squad-AI controller, the endless round on the HUD ("RoundText") and the begin panel's lines
// for the required weapon, the rockets and the standing post. The in-game controller then loads
// the level object "Mission_2_<n>" (n = level number + 1), built from the same data: the typed
// flow with its level record, the player's markers, the waves of soldiers ("Wave_<w>"), the
// marked targets, the bombs ("Bomb_<i>", minimap icon "bomb"), the hostages ("Hostage_<i>",
// tagged "Hostage", icon "hostage") and the extraction point ("ExtractionPoint", icon
// "extraction").
#pragma once

#include <string>
#include <string_view>

#include "content/Mission2Data.h"

namespace sable {

inline constexpr std::string_view kMission2SceneName = "Mission_2";
inline constexpr std::string_view kMission2LevelPrefix = "Mission_2_";

// Minimap icons of the objectives.
inline constexpr std::string_view kBombIcon = "bomb";
inline constexpr std::string_view kHostageIcon = "hostage";
inline constexpr std::string_view kExtractionIcon = "extraction";

// Resource path of level `levelNo`'s object: "Mission_2_" followed by levelNo + 1.
std::string Mission2LevelPath(int levelNo);

// Registers the scene "Mission_2" and, when `levelObjects`, one level object per level of `data`.
void RegisterMission2Content(Mission2Data data, bool levelObjects = true);

}  // namespace sable
