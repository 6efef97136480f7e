// The tactical soldiers as templates, for any level that wants them (survival, bonus, the typed
// levels):
//   kNpcRiflePath   "Npc/Soldier_AI_Rifle"   EnemyAIController with a rifle (EnemyAIAttack),
//                   hit zones, a ragdoll fall at death and a dropped rifle;
//   kNpcRocketPath  "Npc/Soldier_AI_Rocket"  the same with a rocket launcher; swapped for a
//                   dead body at death;
//   kNpcPackagePath "Npc/Soldier_PackageAI"  the package-flavoured AI soldier (NPCAttack,
//                   CharacterDamage, "AnimState"); swapped for a dead body at death.
// Every soldier has faction 2 (hostile to the player) until told otherwise. Its origin is at
// its feet; its hit zones lie on layer 13 ("NPC"), named like the scripted soldiers' ("Head",
// "Hips", ...), the head doubling the player's damage.
//
// To put one in a level: instantiate the template, then, in the same frame, ConfigureNpcSoldier
// (faction, hunting, watch or patrol, health and gun); the soldier starts on its own 0.1 s later
// (or when the spawner that made it says so). The level needs an "NPC Manager" registry (the
// level skeleton has one) and a navigation mesh under the soldier.
#pragma once

#include <optional>
#include <string_view>

#include "platform/core/scene.h"

namespace sable {

class WaypointPath;

inline constexpr std::string_view kNpcRiflePath = "Npc/Soldier_AI_Rifle";
inline constexpr std::string_view kNpcRocketPath = "Npc/Soldier_AI_Rocket";
inline constexpr std::string_view kNpcPackagePath = "Npc/Soldier_PackageAI";
inline constexpr std::string_view kNpcRagdollPath = "Npc/Soldier_DeadBody";
inline constexpr std::string_view kNpcRiflePickupPath = "Npc/RiflePickup";
inline constexpr std::string_view kNpcHealthBarPath = "Npc/HealthBar";
inline constexpr std::string_view kNpcRocketPathRocket = "Npc/Rocket";

// Layer of the tactical soldiers' hit zones, named "NPC".
inline constexpr int kNpcLayer = 13;

// Changes to a freshly instantiated soldier; unset values keep the template's.
struct NpcSoldierSetup {
    std::optional<int> faction = std::nullopt;  // 1 player's side, 2 enemy side, 3 hostile to all
    bool huntPlayer = false;     // runs at the player wherever it is
    bool standWatch = false;     // holds its place (otherwise patrols `patrol` when given)
    WaypointPath* patrol = nullptr;
    bool patrolOnce = false;
    std::optional<float> hitPoints = std::nullopt;
    std::optional<float> damage = std::nullopt;      // base damage of a shot (a hit deals 1 to 2 times it)
    std::optional<float> inaccuracy = std::nullopt;  // metres of spread per axis
    std::optional<int> burstShots = std::nullopt;
    std::optional<float> attackRange = std::nullopt;  // sight range, metres
    std::optional<float> runSpeed = std::nullopt;
    bool isSpecialEnemy = false;
    bool removeBody = true;  // clear the fallen after their stay
};

// Applies `setup` to a soldier made from one of the templates above; other objects are left
// alone.
void ConfigureNpcSoldier(SceneObject& soldier, const NpcSoldierSetup& setup);

// Names layer 13 "NPC" and registers every template above (again: replaces them).
void RegisterNpcTemplates();

}  // namespace sable
