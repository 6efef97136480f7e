// The in-game HUD of a level scene: medikit and grenade counters with the medikit button, the
// look-sensitivity slider, the automatic-fire switch, the hold-to-act bar of bomb defusal and
// hostage rescue, the tap-to-play objective overlay, the grenade-for-video panel, the pause
// menu, and the two end-of-level routines that bring up the failed and completed screens.
#pragma once

#include <string_view>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class FPSLook;
class FPSPlayer;

class InGameUIController final : public Component {
public:
    // Resource paths of the three screens.
    static constexpr std::string_view kPausePanelPath = "PrefabUI/PausePanel";
    static constexpr std::string_view kMissionFailedPath = "PrefabUI/MissionFailed";
    static constexpr std::string_view kMissionCompletedPath = "PrefabUI/MissionCompleted";
    // Sensitivity stored on the first level start.
    static constexpr float kDefaultSensitivity = 1.5f;
    // Hit points below which the medikit heals, and what one medikit heals.
    static constexpr float kFullHealth = 100.0f;
    static constexpr float kMediKitHeal = 50.0f;

    // --- scene references (editor values) ---
    // The screen instantiated last (pause, failed or completed).
    Ref<SceneObject> currentPanel;
    // The HUD canvas; screens are attached under it.
    Ref<SceneObject> Canvas_Ref;
    // Medikits owned.
    Ref<Text> MediKitText;
    // The tap-to-play overlay with the objective.
    Ref<SceneObject> tapToPlay;
    // The first-person package's player and look controller; looked up when unset.
    Ref<FPSPlayer> fpsPlayer;
    Ref<FPSLook> fpsLook;
    // Container of the hold-to-act progress bar, and the bar (its range matches the hold time
    // of bomb and hostage, 3 seconds by default).
    Ref<SceneObject> HostageRescue;
    Ref<Slider> rescueSlider;
    // Look sensitivity.
    Ref<Slider> sensBar;
    // Title and objective of the overlay.
    Ref<Text> Title;
    Ref<Text> Msg;
    // Grenades owned.
    Ref<Text> GrandeCount;
    // The grenade-for-video panel, its offer page, its no-video page and its success page.
    Ref<SceneObject> GrenadeVideoPanel;
    Ref<SceneObject> GreadeVideoMain;
    Ref<SceneObject> GrenadeVideoNotAvaiblePanel;
    Ref<SceneObject> GrenadeVideoSuccessfulPanle;
    // Entry 0 is shown while automatic fire is on, entry 1 while it is off.
    std::vector<Ref<SceneObject>> AutoFireObjects;

    // --- operations ---
    // MediKitText := the wallet's medikits, when the wallet exists.
    void updateMediKitText();
    // GrandeCount := the grenades owned.
    void UpdateGrenadeText();
    // Shows the hold-to-act bar with `value`, or hides it and sets it to 0. Nothing when
    // HostageRescue is unset.
    void ResouceBar(bool isActive, float value);
    // The pause button: opens the pause menu.
    void pauseClicked();
    // Click sound; the pause screen under Canvas_Ref, the package's HUD hidden, time stopped.
    void PauseMenu();
    // The medikit button: uses a medikit.
    void RestorePlayerHealth();
    // Click sound; below full health and with a medikit owned: one medikit spent, 50 healed.
    void ApplyGetMediKit();
    // The sensitivity slider: stores sensBar's value under "Sensitivity" and applies it.
    void CHANGESensitivity();
    // Gives `value` to the package's look controller (the pause screen's slider goes through
    // here too).
    void SetLookSensitivity(float value);
    // The automatic-fire switch: flips the controller's isAutoFire, stores "TRUE"/"FALSE" under
    // "isAutoFireOn", then shows the switch state.
    void IsToSetAutoFire();
    // Shows AutoFireObjects[0] while automatic fire is on, [1] while it is off.
    void SetAutoFireOnStart();
    // Stops time and shows the objective overlay ("MISSION NO " + level number).
    void WaitForTap();
    // The overlay's button: click sound, overlay hidden, time restarted.
    void TAPTOPlay();
    // End-of-level routines, run by the in-game controller: the failed screen 1.5 game seconds
    // after the soldiers were reset; the completed screen 2 game seconds after the win, the
    // catalogue advanced first.
    Routine LevelFailed();
    Routine MissionCompleted();
    // The grenade-for-video panel: opened when a grenade is wanted but none is owned (time
    // stopped), its watch button, the ad manager's success callback, and its close buttons.
    void OpenGrenadeVideoPanel();
    void WatchVideoToGetGrenade();
    void OpenVideoSuccessful();
    void ResumeGameAfterVideo();
    // Destroys currentPanel.
    void DistroyThis();
    // Restarts time and loads "MainMenuUI" at once.
    void Home();

    void Awake() override;
    void Start() override;

private:
    // Instantiates the screen at `path` under Canvas_Ref (local placement kept) as currentPanel.
    SceneObject* OpenScreen(std::string_view path);
    // Starts the new result screen's reward and appearance sequence, run by this HUD, and hides
    // the package's HUD.
    void ShowResult(std::string_view path, std::string_view missionStatus);
    void HidePackageHud(bool shown);
    // Asks the ad manager for the "Grenade" video; true when one started.
    bool AskForGrenadeVideo();
    // Puts every scripted soldier back to its default state.
    void ResetScriptedSoldiers();
};

}  // namespace sable
