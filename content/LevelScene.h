// The level scene skeleton every catalogue level loads until it gets a scene of its own: the
// level's hub and toggles, the ground, the player with its weapons, the in-game controller, the
// HUD, the tutorial, the NPC registry and the cameras. Later work adds waves and enemies.
#pragma once

#include <string_view>
#include <vector>

#include "mission_play/Mission.h"
#include "platform/fps/InputRecord.h"
#include "platform/scene.h"

namespace sable {

// Stand-in carrier of the player's input record until the game's input controller exists:
// it fills nothing itself, so the player stands still unless a test or bot writes the record.
class PlayerInputRecord final : public Component, public InputRecord {};

// Object names of the player's weapons in switcher order. The guns are named as the weapon
// store names them (the store keys their ownership by these names); the last three are the
// entries weapon cycling never offers by itself.
inline constexpr std::string_view kLevelWeaponNames[] = {
    "smg-1", "AK47", "M4", "Pistol", "Knife", "Grenade", "RPGLauncher", "!Unarmed"};

// Builds the skeleton into the scene being loaded (call it from a scene builder).
void BuildLevelScene();

// Registers the skeleton under every scene name of `catalogue` that has no scene registered
// yet ("MainMenuUI" and scenes registered earlier are left alone).
void RegisterLevelScenes(const std::vector<Mission>& catalogue);

}  // namespace sable
