// The in-level screens loaded by the HUD: pause menu, mission failed and mission completed.
// On the result screens it pays the reward at once, plays the appearance and count-up
// sequence and offers the rewarded videos; on every screen it handles the buttons that leave
// the level, resume and the sensitivity slider.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class InGameUIController;

class BaseUI final : public Component {
public:
    // --- the screen template's parts ---
    // The HUD, taken from the in-game controller when the screen is created.
    Ref<InGameUIController> ref_InGameUIController;
    // Panel body that slides in to (0, 0, 0) on the canvas.
    Ref<SceneObject> Go_MainPrefab;
    // Title row and the three statistic rows.
    Ref<SceneObject> GO_Title;
    Ref<SceneObject> GO_TotalKill;
    Ref<SceneObject> GO_TotalHeadShot;
    Ref<SceneObject> Go_TotalReward;
    // The screen's buttons, in appearance order.
    std::vector<Ref<SceneObject>> uiButtons;
    // Counter values.
    Ref<Text> TotalKillText;
    Ref<Text> TotalRewardText;
    Ref<Text> TotalHeadShotsText;
    // Pause menu's sensitivity slider.
    Ref<Slider> SensitivityBar;
    // Loading overlay and its progress fill.
    Ref<SceneObject> LoadingPanle;
    Ref<Image> loadingBar;
    // Template of the pop-up telling that no video is available; nullptr for none.
    const Template* PopUp = nullptr;
    // The double-reward button.
    Ref<Button> rewardVideoButton;
    // Failed screen: entry 0 is the unlock-with-video offer, entry 1 what replaces it after the
    // video.
    std::vector<Ref<SceneObject>> watchVideoOnLevelFailed;

    // --- state ---
    // Statistics and reward of this result.
    float totalKill = 0.0f;
    float totalReward = 0.0f;
    float totalHeadShots = 0.0f;
    // Running value shared by the three counters.
    float tempNum = 0.0f;
    // Step of the reward counter (a fiftieth of the reward).
    float tempReward = 0.0f;
    // Reward id of the last rewarded-video request.
    std::string curVideotype;
    // Set once a scene load has been started from this screen (loading has begun, despite the
    // name); blocks a second load.
    bool isNotLoading = false;

    // Takes the HUD from the in-game controller.
    void Awake() override;
    // Shows the stored "Sensitivity" on SensitivityBar.
    void Start() override;

    // MissionStatus "Complete" or "Failed": pays the reward into the wallet at once, then plays
    // the appearance sequence on game time (the counters on real time) and stops game time at
    // its end. Run by the HUD.
    Routine GameStatusUI(std::string MissionStatus);
    // Reloads the catalogue's selected level (the next one after a win).
    void Replay();
    // Back to the main menu's first screen.
    void Home();
    // Back to the menu scene, which opens the screen in CurrentMenu (the level list after a
    // win).
    void LoadNextLevel();
    // Pause menu: restarts time, shows the package's HUD and closes this screen.
    void Resume();
    // Pause menu: stores SensitivityBar's value under "Sensitivity" and applies it to the look.
    void CHANGESensitivity();
    // "WatchVideoForDoubleReward" or "UnlockLevelWithVideo": asks for a rewarded video; when
    // none starts, the "VIDEO NOT AVAILABLE" pop-up opens under this screen.
    void WatchVideoButtonClicked(std::string watchVideoType);
    // A rewarded video was watched to the end: grants the screen's part (the coins once more,
    // or the unlocked level's menu change).
    void OnRewardVideoSecuess();
    // The sound controller's hit sound, when sound effects are on.
    void PlayHitSound();
    // The sound controller's typing sound `num` (1, 2 or 3; other numbers play nothing).
    void PlaytypeSound(int num);

    // Shows LoadingPanle, waits 0.2 s of real time, loads `sceneName` in the background and
    // fills loadingBar with the progress every 0.1 s of real time.
    Routine LoadScene(std::string sceneName);

private:
    // Starts LoadScene(sceneName) unless a load has already begun from this screen.
    void BeginLoad(const std::string& sceneName);
    // Scale 2, shown, scaled to 1 over 0.5 s with ease-out-back, hit sound.
    void PopIn(SceneObject& object);
    Routine KillCounter();
    Routine HeadShotCounter();
    Routine WholeCounter(Ref<Text> text, float total, int sound);
    Routine RewardCounter();
    // The ad manager's rewarded video for `rewardId`; true when one started.
    bool AskForRewardedVideo(const std::string& rewardId);
    // The ad manager's mission-failed or mission-completed advertisement, failures ignored.
    void ShowMissionResultAd(const std::string& MissionStatus, int levelNo);

    std::shared_ptr<AsyncOperation> loading_;
    bool rewardDoubled_ = false;
};

}  // namespace sable
