// The open arena a one-area level stands in: a square ground, its walls and cover, and the
// player at the start marker.
#pragma once

#include <string>
#include <vector>

#include "content/LevelScene.h"
#include "content/Mission1Data.h"
#include "platform/core/scene.h"

namespace sable {

struct ArenaLayout {
    float groundHalfSize = 0.0f;
    const std::vector<Mission1Box>& walls;
    const std::vector<Mission1Box>& cover;
    const Mission1Marker& playerStart;  // the player's feet
};

// Builds the ground of `groundHalfSize` and the boxes under `parent` as the object `name`
// (ground "Ground", boxes "Wall_<n>" and "Cover_<n>"). Returns it.
SceneObject& BuildLevelGeometry(SceneObject& parent, const std::string& name,
                                float groundHalfSize, const std::vector<Mission1Box>& walls,
                                const std::vector<Mission1Box>& cover);

// Builds `layout` under the skeleton's level root as the object `name` (as the level geometry
// above) and stands the skeleton's player at the start. Returns the arena.
SceneObject& BuildArena(const LevelSkeleton& skeleton, const std::string& name,
                        const ArenaLayout& layout);

// Adds the child `name` of `parent` at `marker`, raised by `raise` metres, turned to its yaw.
SceneObject& AddMarker(SceneObject& parent, std::string name, const Mission1Marker& marker,
                       float raise = 0.0f);

// Adds the scene's "LevelStart" object: when the level starts, the HUD's objective overlay
// stops time until the player taps.
void AddTapToStart(const LevelSkeleton& skeleton);

}  // namespace sable
