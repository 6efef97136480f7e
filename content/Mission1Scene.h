// The story mission's level scene "Mission_1": the level skeleton (hub, player, controller, HUD,
// tutorial) plus every level of the mission data under one "Levels" root, each with its ground,
// walls and cover, its waves of soldiers, its enemy vehicle and its player ride, and the wave
// flow Level_Manager filled from the data.
//
// Object names the flow and tools can find (level number n, wave w, both 0-based):
//   "Levels" > "Level_<n>" > "Geometry" (ground, walls, cover), "Wave_<w>" (the soldiers),
//   "PlayerStart", "PlayerPos_<i>", "EnemyVehicle", "EnemyVehiclePath", "PlayerVahicle" (the
//   carrier, at the start marker), "RidePath_<w>".
//   "Level_Manager" carries the flow; "MoveArrowButton" sits in the HUD canvas.
//
// Only the selected level's root is shown while the scene loads, so the navigation mesh is built
// from that level's geometry alone; every level sits at its own place along x besides, so no two
// levels' geometry can ever overlap.
#pragma once

#include <string>
#include <string_view>

#include "content/Mission1Data.h"
#include "platform/core/math.h"

namespace sable {

inline constexpr std::string_view kMission1SceneName = "Mission_1";
// Metres between the origins of two neighbouring levels along x.
inline constexpr float kMission1LevelSpacing = 200.0f;

// World position of level `levelNo`'s origin.
Vector3 Mission1LevelOrigin(int levelNo);
// Name of a level's root, "Level_<levelNo>".
std::string Mission1LevelRootName(int levelNo);

// Builds the whole scene into the scene being loaded (call it from a scene builder).
// `selectedLevel` is the level the scene is loaded for (the catalogue's selected level); it is
// the one level shown during the load. Values outside the data show level 0.
void BuildMission1Scene(const Mission1Data& data, int selectedLevel);

// Registers "Mission_1" to build from `data`, the shown level taken from the catalogue's
// selection (MissionManager) at load time.
void RegisterMission1Scene(Mission1Data data);

}  // namespace sable
