// The level's player, complete: the package's player, body and look controllers, the weapon
// switcher with every weapon model, the input controller with its navigation agent, the
// player's hub and health, the main camera with its placement, the weapon shells and the knife.
#pragma once

#include <string_view>

#include "platform/core/scene.h"

namespace sable {

class InGameController;

// The layer the player's colliders sit on: enemy fire that hits it damages the player.
inline constexpr int kPlayerLayer = 11;

// Object names of the player's weapons in switcher order. The guns are named as the weapon store
// names them (the store keys their ownership by these names); the last three are the entries
// weapon cycling never offers by itself.
inline constexpr std::string_view kLevelWeaponNames[] = {
    "smg-1", "AK47", "M4", "Pistol", "Knife", "Grenade", "RPGLauncher", "!Unarmed"};

// Resource paths of the hand grenade the player throws and the rocket its launcher fires.
inline constexpr std::string_view kHandGrenadePath = "Weapons/HandGrenade";
inline constexpr std::string_view kPlayerRocketPath = "Weapons/PlayerRocket";

// Registers the player's templates (hand grenade, rocket). BuildPlayer does it when they are
// missing.
void RegisterPlayerTemplates();

// Builds the player into the scene being loaded, at the origin standing on y = 0, and hands
// the controller its player, cameras and weapon switcher. Returns the player's root object
// (tag "Player", carrying InputControl).
SceneObject& BuildPlayer(InGameController& controller);

}  // namespace sable
