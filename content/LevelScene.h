// The level scene skeleton every catalogue level loads until it gets a scene of its own, and the
// base a level scene builds on: the level's hub and toggles, the ground, the player (see
// PlayerTemplate.h), the in-game controller, the HUD, the tutorial, the NPC registry and the
// cameras.
#pragma once

#include <vector>

#include "mission_play/Mission.h"
#include "platform/core/scene.h"

namespace sable {

class InGameController;
class InGameUIController;

// What the skeleton made, for scene builders that add a level's content to it.
struct LevelSkeleton {
    InGameController& controller;
    // "Level": the root of the level content (the controller's LevelsRoot).
    SceneObject& levelsRoot;
    // The player's root object (tag "Player").
    SceneObject& player;
    // The HUD canvas and its controller.
    SceneObject& canvas;
    InGameUIController& hud;
};

// Builds the skeleton into the scene being loaded; `withGround` adds the flat 200 m ground a
// level without geometry of its own stands on. The game hub object is made last, so objects a
// caller adds afterwards start after it.
LevelSkeleton BuildLevelSkeleton(bool withGround);

// Builds the skeleton with its ground into the scene being loaded (call it from a scene
// builder).
void BuildLevelScene();

// Registers the skeleton under every scene name of `catalogue` that has no scene registered
// yet ("MainMenuUI" and scenes registered earlier are left alone).
void RegisterLevelScenes(const std::vector<Mission>& catalogue);

}  // namespace sable
