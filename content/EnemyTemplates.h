// The scripted enemies as a level editor would lay them out: the rifle and rocket-launcher
// soldiers with their hit zones, ragdoll limbs, body model and health bar, the ragdoll body
// that replaces a dead soldier, and the enemy vehicle with its turret and wreck.
#pragma once

#include <string_view>

#include "content/PlayerTemplate.h"

namespace sable {

// The layer the soldiers' hit zones and the vehicles lie on, named "Enemy". The player's
// weapons hit it; the enemies' own bullets and blasts leave it alone.
inline constexpr int kEnemyLayer = 12;
// The layer the level's player stands on (enemy fire aims to hit it): the player's own layer.
inline constexpr int kEnemyTargetLayer = kPlayerLayer;

// Template paths.
inline constexpr std::string_view kRifleSoldierPath = "Enemies/Soldier_Rifle";
inline constexpr std::string_view kRocketSoldierPath = "Enemies/Soldier_RocketLauncher";
inline constexpr std::string_view kSoldierRagdollPath = "Enemies/Soldier_Ragdoll";
inline constexpr std::string_view kEnemyHealthBarPath = "Enemies/EnemyHealthBar";
inline constexpr std::string_view kEnemyBulletPath = "Enemies/EnemyBullet";
inline constexpr std::string_view kEnemyRocketPath = "Enemies/EnemyRocket";
inline constexpr std::string_view kEnemyVehiclePath = "Enemies/EnemyVehicle";
inline constexpr std::string_view kVehicleWreckPath = "Enemies/EnemyVehicle_Wreck";
inline constexpr std::string_view kVehicleHealthBarPath = "Enemies/VehicleHealthBar";
inline constexpr std::string_view kVehicleExplosionPath = "Enemies/VehicleExplosion";

// Names the "Enemy" layer and registers every template above (again: replaces them).
void RegisterEnemyTemplates();

}  // namespace sable
