// The wave flow of the "Mission_1" levels: every level of the mission lives in one scene as a
// set of waves (groups of soldiers switched on one after another). It counts the kills, starts
// the next wave, walks the player on to firing positions, rides the player's vehicle, sends the
// enemy vehicle in and wins the level after the last wave.
#pragma once

#include <string>
#include <vector>

#include "mission_play/InGameController.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class CameraControl;
class InGameUIController;
class InputControl;
class PathFollower;
class WaypointPath;

// One level of the mission, as laid out in the scene (editor data). The per-wave arrays may be
// shorter than the level's waves: a missing entry reads as 0 / no path.
struct Level {
    // Label for the editor; not read.
    std::string LevelName;
    // Root of this level's content; only the level being played is shown.
    Ref<SceneObject> CurrentLevel;
    // Where the player starts (position and rotation); also the carrier it rides on.
    Ref<SceneObject> PlayerStartPos;
    // One group per wave, in order; the children of a group are the wave's soldiers.
    std::vector<Ref<SceneObject>> Enemies;
    // The player walks on to new positions during the level.
    bool isPlayerMove = false;
    // The player rides a vehicle along a path for each wave.
    bool isPlayerOnVahicle = false;
    // Moves the player's vehicle.
    Ref<PathFollower> VahicleMover;
    // The vehicle's path for each wave.
    std::vector<Ref<WaypointPath>> VahilcePath;
    // Per wave; non-zero: the player may walk on when this wave starts.
    std::vector<int> PlayerMove;
    // The positions the player walks to, in order.
    std::vector<Ref<SceneObject>> PlayerPos;
    // An enemy vehicle takes part in this level.
    bool isEnemyVahicleDroper = false;
    // Moves the enemy vehicle.
    Ref<PathFollower> EnemyVahilce;
    // Per wave; non-zero: the enemy vehicle starts when this wave starts. Exactly 1: the wave's
    // soldiers are additionally left unalerted at the wave's start.
    std::vector<int> VahicleStartWaveNo;
};

class Level_Manager final : public Component, public InGameController::WaveFlow {
public:
    // --- editor data and state ---
    // Indexed by level number.
    std::vector<Level> TotalLevels;
    // Level being played (the controller's levelNo, copied at the level's start).
    int CurrentLevelNO = 0;
    // The player.
    Ref<SceneObject> PlayerObject;
    // Number of waves of the current level.
    int TotalWave = 0;
    // Wave being fought, 0-based; the input controller reads it for its tutorial prompts.
    int CurrentWave = 0;
    // Soldiers of the current wave still to be killed.
    int CurrentWaveEnemyLeft = 0;
    // The player's input controller; looked up (on PlayerObject, then in the scene) when unset.
    Ref<InputControl> PlayerInput;
    // The HUD; looked up when unset.
    Ref<InGameUIController> ref_InGameUIController;
    // On-screen arrow that walks the player on; hidden at creation.
    Ref<SceneObject> MoveArrowButton;
    // Index of the next PlayerPos entry to walk to.
    int playerPosIndex = 0;

    // Registers the delayed walk, finds the unset references and hides the arrow.
    void Awake() override;
    // The development keys: N kills the current wave, M walks the player on.
    void Update() override;

    // Starts the level the controller selected and its first wave. A level number outside
    // TotalLevels starts nothing (no waves, no counts).
    void SetInitialReferences() override;
    // Counts one kill; the last soldier of a wave starts the next one. Ignored once the level's
    // count has reached 0 (or before any level started).
    void EnemyDead() override;
    // Moves on to the next wave, or wins the level after the last one.
    void StartNextWave();
    // The arrow button (and the M key): hides the arrow and walks the player to the next
    // position; does nothing once every position was used.
    void SetPlayerDestToGo();
    // Run by name 1.5 s after the first wave that walks the player: walks to the next position.
    void MovePlayerFirstTimeWithDelay();
    // Alerts every active soldier of the current wave.
    void AlertEnemies();

    // The level being played, or nullptr when CurrentLevelNO is outside TotalLevels.
    Level* CurrentLevelData();

private:
    // The per-wave checks of the current level for `wave`.
    void EnemyVahicleCheck(int wave);
    void AlertCheck(int wave);
    // Alerts every active soldier of wave `wave` (the wave start and AlertEnemies share it).
    void AlertWave(int wave);
    void WalkOnCheck(int wave);
    // Puts the player on its carrier and sends the vehicle along this wave's path.
    void RideVahicle(int wave);
    // Walks the player to PlayerPos[playerPosIndex] and advances the index; false when every
    // position was used.
    bool WalkToNextPos();
    // The wave group `wave` of the current level, or nullptr.
    SceneObject* WaveGroup(int wave);
    void FindReferences();
    // Set-up mistakes of the scene's level data, said once (see platform/core/diagnostics.h).
    void ReportMissing(const std::string& what);
    void ReportMissingMarkers(const Level& level);
    // Tells the camera the player was just moved by force, so it does not lag across the jump.
    void PlayerMovedByForce();

    // The player's camera placement (on the player, else the first in the scene).
    Ref<CameraControl> playerCamera_;
};

}  // namespace sable
