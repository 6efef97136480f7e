// The typed level flow of the "Mission_2" levels: each level is an object of its own, loaded by
// the in-game controller, carrying this flow and one level record. A wave ends after a set number
// of kills rather than when its group is empty; a level may carry special tasks (bombs, hostages,
// marked targets), a rocket allowance, a fixed standing position, a begin panel and a required
// weapon.
#pragma once

#include <string>

#include "mission_play/InGameController.h"
#include "mission_play/_Level.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class InputControl;

class _LevelManager final : public Component, public InGameController::TypedFlow {
public:
    // --- editor data and state (isRequiredSpeceficGun and requiredGunName come with TypedFlow)
    // The level's task is a bomb: kills and special deaths never win it.
    bool isToDefuseBomb = false;
    // The level record.
    _Level currentLevel;
    // Number of waves, the wave being fought (0-based) and the kills still needed to end it.
    int totalWaves = 0;
    int currentWave = 0;
    int totalWaveEnemy = 0;
    // The player's input controller, taken from the controller's player before the first frame.
    Ref<InputControl> PlayerInput;
    // Rockets of the level.
    int totalRGP = 0;
    int TotalRGP() const { return totalRGP; }
    void SetTotalRGP(int rockets) { totalRGP = rockets; }
    // Next entry of currentLevel.PlayerPos.
    int playerPosIndex = 0;
    // Kills in this level.
    int totalEnemeisKilled = 0;
    int GetTotalEnemiesKilled() const { return totalEnemeisKilled; }
    // The enemies have been switched off (they stay off).
    bool isAllEnemiesDisables = false;

    // Seconds after the start at which a standing player's body is frozen.
    static constexpr float kStandingFreezeDelay = 2.0f;
    // Seconds between switching the soldiers off and clearing the squad-AI targets.
    static constexpr float kTargetClearDelay = 5.0f;
    // Seconds before the walk-on of a wave.
    static constexpr float kWalkDelay = 1.5f;

    // Registers the delayed calls by name.
    void Awake() override;
    // Forwards the player's body contacts to the bombs and hostages it touches.
    void OnEnable() override;
    void OnDisable() override;
    // Takes the player's input controller before the first frame.
    void Start() override;

    // The marker the player starts at.
    Transform* GetPlayerPos() override;
    // Starts the level: counts and hides the wave groups, the begin panel or the first wave,
    // the standing position, the rockets, the first alert.
    void SetIntialReference() override;
    // The start target's button: hides the target and shows the current wave's group.
    void StartLevel();
    // Counts one death; `isSpecialTask` marks a special target's.
    void EnemyDead(bool isSpecialTask) override;
    // Switches the tactical soldiers off, once per level; the squad-AI targets are cleared
    // kTargetClearDelay seconds later.
    void DisableAllEnemies();
    // Run by name kTargetClearDelay after DisableAllEnemies.
    void removeTacticalEnemiesWithDelay();
    // Run by name kWalkDelay after a wave that walks the player: walks to the next position.
    void MovePlayerFirstTimeWithDelay();
    // Run by name kStandingFreezeDelay after the start of a standing level.
    void FreezePlayerBody();

    // The wave group `wave`, or nullptr.
    SceneObject* WaveGroup(int wave) const;

    // Raised once per DisableAllEnemies that switched the soldiers off, and once per clearing of
    // the squad-AI targets (for tools and tests; the game needs neither).
    Event<> onEnemiesDisabled;
    Event<> onTargetsCleared;

private:
    void StartNextWave();
    void WalkOnCheck(int wave);
    void AlertCurrentWave();
    void OnPlayerContact(SceneObject& other, bool touching);

    Subscriptions subscriptions_;
};

}  // namespace sable
