// The one controller of a level scene: sets the level up from the selected mission and level,
// hands the player its weapons, routes every enemy death to the running level flow, keeps the
// target counter and the timer, swaps the rocket launcher in and out, and ends the level once.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {

class Camera;
class CanvasGroup;
class FPSPlayer;
class InGameTutorial;
class InGameUIController;
class NPCRegistry;
class Text;
class WeaponSwitcher;

class InGameController final : public Component {
public:
    using Service = SingleService<InGameController, ServiceLifetime::PerScene>;

    // What the controller asks of the wave flow ("Mission_1"). The flow component carries it as
    // a mix-in (`class Level_Manager : public Component, public InGameController::WaveFlow`), so
    // the controller finds it in the scene without knowing the flow's class.
    class WaveFlow {
    public:
        virtual ~WaveFlow() = default;
        // Prepares the first wave; run once by the controller's set-up.
        virtual void SetInitialReferences() = 0;
        // One enemy of the level died; the flow counts it and decides the win.
        virtual void EnemyDead() = 0;
    };

    // What the controller asks of the typed flow of a "Mission_2" level object, carried the same
    // way by the level object's flow component.
    class TypedFlow {
    public:
        virtual ~TypedFlow() = default;
        // The level wants the player to hold this gun from the start.
        bool isRequiredSpeceficGun = false;
        std::string requiredGunName;
        // Marker whose position and rotation the player starts at; nullptr for none.
        virtual Transform* GetPlayerPos() = 0;
        // Sets the level object up; run once after the player was placed.
        virtual void SetIntialReference() = 0;
        // One enemy of the level died; `isSpecialEnemy` says it was a special target.
        virtual void EnemyDead(bool isSpecialEnemy) = 0;
    };

    // --- scene references (the editor's values; unset ones are looked up where said) ---
    // The component carrying TypedFlow on the loaded level object; set at set-up.
    Ref<Component> _levelManager;
    // The component carrying WaveFlow in the scene; looked up at creation when unset.
    Ref<Component> _levelManagerOld;
    Ref<SceneObject> LevelsRoot;
    Ref<Text> MissionText;
    Ref<SceneObject> BeginGamePanel;
    Ref<SceneObject> Player;
    // Entries 0 and 1 are used.
    std::vector<Ref<Camera>> PlayerCameras;
    Ref<CanvasGroup> GameControls;
    Ref<SceneObject> JoyStick;
    Ref<SceneObject> VexaCanvas;
    Ref<Text> EnemyLeftText;
    Ref<SceneObject> currentLevelObj;
    Ref<SceneObject> TimeObject;
    Ref<Text> TimerText;
    // Looked up at creation when unset; the HUD also registers itself here when it starts.
    Ref<InGameUIController> ref_InGameUIController;
    // The player's weapon switcher; looked up at creation when unset.
    Ref<WeaponSwitcher> ref_PlayerWeapon;
    // The tutorial registers itself here when it starts.
    Ref<InGameTutorial> GameTutorail;
    // Looked up at creation when unset; the tactical soldiers read it.
    Ref<NPCRegistry> NPCMgr;

    // --- level state ---
    std::string SelectedMission;  // copied at set-up
    int levelNo = 0;              // 0-based, copied at set-up
    int TotalEnmey = 0;           // enemies of the whole level; written by the level flows
    int TotalEnemyLeft = 0;       // counted down by the level flows
    int TotalEnemyKilled = 0;     // counted up by the level flows
    int TotalHeadShot = 0;        // 0 at creation; counted up by the enemies' damage handlers
    // Weapons usable in this level in the order added, and each one's switcher index.
    std::vector<Ref<SceneObject>> UnlockedWeapons;
    std::vector<int> UnlockedWeaponsIndex;
    bool isAutoFire = false;
    bool isMissionComplete = false;
    bool isGameOver = false;
    // Far clip distances of cameras 0 and 1 while the begin panel shows.
    std::array<float, 2> PreviousCamValue = {0.0f, 0.0f};
    // Position in UnlockedWeapons while cycling; while the rocket launcher is held, the switcher
    // index of the weapon held before it.
    int currentWeaponIndex = 0;
    bool isCurrentWeaponSet = false;
    bool isRPGLoaded = false;

    // The registered controller of the current level scene (a destroyed one counts as none;
    // falls back to a search of the scene); nullptr when the scene has none.
    static InGameController* Instance() { return Service::Instance(); }

    // Registers, resets the head shots, finds the HUD, wave flow, NPC registry, switcher and
    // player, starts the in-game music and hands over the equipped and owned weapons.
    void Awake() override;
    // Set-up: SetInitialReference, then the level-start analytics.
    void Start() override;
    void OnDestroy() override;

    // Copies the selected mission and level and starts the level flow the mission's name picks.
    void SetInitialReference();

    // Routes one enemy death to the running level flow, then refreshes the target counter.
    void EnemyDead(bool isSpecialEnemy);
    // End the level in success / failure. Only the first of the two (and only its first call)
    // does anything.
    void MissionComplete();
    void LevelFailed();

    // "TARGET:" followed by `targets`, never below 0.
    void UpdateTotalEnemyText(int targets);
    // Shows the timer and writes `time` into it.
    void UpdateTimerText(std::string_view time);

    // The begin panel with the objective, the player and controls held back meanwhile.
    void ShowTargetBeforeStart();
    void BeginGameBtnPressed();
    // Shows or hides the first-person package's own HUD.
    void IsOnVexaCanvas(bool isOn);

    // Hands the rocket launcher over, or back (arguments unused).
    void PlayerRPGRequest(int totalRockets, int maxRockets);
    // Rockets left in the launcher := `totalRockets` (`maxRockets` unused).
    void SetTotalRPGForCurrentWave(int totalRockets, int maxRockets);
    // Leaves the launcher when it is the weapon in hand.
    void SwitcherRPGToWeapon();
    // Selects the next usable weapon (or the one held before the launcher).
    void NextWeapon();
    // Makes every weapon usable but the switcher's last three and "!Unarmed".
    void AddAllWeapons();
    // Hides the player and the level geometry when the level is left.
    void DisablePlayerLevel();
    // Kept for the typed flow's calls; does nothing.
    void ShowRPGButton(bool isShow);
    // True when a usable weapon of that name is already in UnlockedWeapons.
    bool CheckIfNotAdded(std::string_view weaponName) const;
    // The first weapon of that name becomes the start weapon, is selected at once and is made
    // usable.
    void OverridePlayerWeapon(std::string_view weaponName);

    // The typed / wave flow behind the references above; nullptr when none.
    TypedFlow* TypedLevelFlow() const;
    WaveFlow* WaveLevelFlow() const;

private:
    // The package player's hooks.
    void OnPlayerDamaged(float hitPointsLeft);
    void ConnectPlayer();
    void DisconnectPlayer();
    // Runs the switcher's select routine on this controller, ending a switch still pending.
    void SelectOnSwitcher(int switcherIndex);
    // Stops the switcher's routines and the switch this controller runs.
    void StopWeaponSwitch();
    // Hands back the weapon held before the launcher and resumes cycling from it.
    void ReturnFromLauncher();
    void AddUsable(SceneObject& weapon, int switcherIndex);
    // Switcher index of the first shown weapon, or -1.
    int FirstActiveWeaponIndex() const;
    bool IsWeaponActive(int switcherIndex) const;

    Ref<FPSPlayer> player_;
    Subscriptions playerSubscriptions_;  // the player's death and damage, held while connected
};

}  // namespace sable
