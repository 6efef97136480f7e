/*
 * Turns the level's kills and head shots into a reward, pays it and reveals the result screen step
 * by step. GameStatusUI is the main path: it fills the totals first, then starts counter routines
 * that read them and share tempNum, so their order and spacing matter. The buttons that leave the
 * level go through BeginLoad, which lets one LoadScene run. WatchVideoButtonClicked records the
 * requested type in curVideotype, and OnRewardVideoSecuess reads it to choose what to grant. The
 * controller, catalogue, wallet and ad manager are looked up at each use and may be absent.
 */
#include "mission_play/BaseUI.h"

#include <cmath>
#include <string>

#include "ads/UltimatePluginManager.h"
#include "menus/GenericPopUp.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "mission_play/StoreManager.h"
#include "platform/core/diagnostics.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/packages/Tween.h"
#include "platform/services/prefs.h"

namespace sable {
namespace {

constexpr float kStep = 0.5f;  // the beat of the appearance sequence, game seconds

// A counter value as the rows show it: the nearest whole number, halves to even.
std::string Rounded(float value) {
    return std::to_string(Mathf::RoundToIntSaturated(value));
}

// The reward as it is paid: truncated toward zero.
int Truncated(float value) {
    return Mathf::ToIntSaturated(value);
}

// An unset text is skipped, so a screen without one of the rows still runs the whole sequence.
void SetText(const Ref<Text>& text, const std::string& value) {
    if (Text* t = text.Get()) t->text = value;
}

void Hide(const Ref<SceneObject>& object) {
    if (SceneObject* o = object.Get()) o->SetActive(false);
}

}  // namespace

void BaseUI::Awake() {
    if (InGameController* controller = InGameController::Instance())
        ref_InGameUIController = controller->ref_InGameUIController;
}

void BaseUI::Start() {
    // Setting the value without notifying keeps the opening of the screen from counting as a
    // change made by the player.
    if (Slider* bar = SensitivityBar.Get())
        bar->SetValueWithoutNotify(PlayerPrefs::GetFloat(prefkeys::Sensitivity));
}

Routine BaseUI::GameStatusUI(std::string MissionStatus) {
    // --- the reward, paid before anything is shown ---
    if (SoundHooks::isSoundOn()) SoundHooks::StopMusic();
    SetText(TotalKillText, "");
    SetText(TotalRewardText, "");
    SetText(TotalHeadShotsText, "");

    InGameController* controller = InGameController::Instance();
    MissionManager* catalogue = MissionManager::Instance();
    const int levelNo = controller ? controller->levelNo : 0;
    const float R =
        catalogue
            ? static_cast<float>(catalogue->GetReward(catalogue->GetSelectedMission(), levelNo))
            : 0.0f;
    const float K = controller ? static_cast<float>(controller->TotalEnemyKilled) : 0.0f;
    const float H = controller ? static_cast<float>(controller->TotalHeadShot) : 0.0f;

    // These fields must be set before the counters start, because KillCounter, HeadShotCounter and
    // RewardCounter take their end values from them.
    totalKill = K;
    totalHeadShots = H;
    // Each head shot raises the reward by the share it has among the kills.
    totalReward = K == 0.0f ? R : R + (H / K) * R;
    // A failed level pays a fifth. With R = 1000, 10 kills and 4 head shots, the reward is 1000 +
    // 0.4 * 1000 = 1400, or 280 when failed. The test for zero kills above avoids a division by
    // zero and leaves the plain R.
    if (MissionStatus == "Failed") totalReward *= 0.2f;

    Hide(Go_MainPrefab);
    Hide(GO_Title);
    Hide(GO_TotalKill);
    Hide(GO_TotalHeadShot);
    Hide(Go_TotalReward);
    // Buttons are disabled as well as hidden: they become visible one by one later, but take no
    // press until the last loop of the sequence enables them.
    for (const Ref<SceneObject>& entry : uiButtons) {
        if (SceneObject* o = entry.Get()) {
            o->SetActive(false);
            if (Button* b = o->GetComponent<Button>()) b->interactable = false;
        }
    }

    // Stored at once, whether or not the player watches the screen to its end.
    if (StoreManager* wallet = StoreManager::Instance()) {
        // Coins and experience get the same truncated amount, so a reward of 1399.9 pays 1399 of
        // each.
        wallet->addCoins(Truncated(totalReward));
        wallet->AddXP(Truncated(totalReward));
    }

    // --- the appearance sequence ---
    co_await WaitForSeconds(kStep);

    if (SceneObject* body = Go_MainPrefab.Get()) {
        body->SetActive(true);
        Tween::MoveLocal(*body, Vector3::zero(), kStep).SetEase(Ease::EaseOutBack);
    }
    PlayHitSound();
    co_await WaitForSeconds(kStep);

    if (SceneObject* row = GO_Title.Get()) PopIn(*row);
    co_await WaitForSeconds(kStep);

    PlayHitSound();
    co_await WaitForSeconds(kStep);

    if (SceneObject* row = GO_TotalKill.Get()) PopIn(*row);
    co_await WaitForSeconds(kStep);

    // Each counter runs beside this sequence and first waits half a second of real time. With game
    // time at normal speed, the kill counter is therefore done with tempNum before the head-shot
    // counter resets it, one beat later.
    StartRoutine("KillCounter", KillCounter());
    if (SceneObject* row = GO_TotalHeadShot.Get()) PopIn(*row);
    co_await WaitForSeconds(kStep);

    StartRoutine("HeadShotCounter", HeadShotCounter());
    if (SceneObject* row = Go_TotalReward.Get()) PopIn(*row);
    co_await WaitForSeconds(kStep);

    // The step has to be set before RewardCounter starts, since each of its frames adds it. A
    // reward of 1400 gives a step of 28, about 50 frames of counting.
    tempReward = totalReward * 0.02f;
    StartRoutine("RewardCounter", RewardCounter());
    ShowMissionResultAd(MissionStatus, levelNo);
    co_await WaitForSeconds(kStep);

    for (const Ref<SceneObject>& entry : uiButtons) {
        co_await WaitForSeconds(kStep);
        if (SceneObject* o = entry.Get()) PopIn(*o);
        co_await WaitForSeconds(kStep);
    }
    co_await WaitForSeconds(1.0f);

    // Enabling happens in a second pass, after the last button has appeared, so the player cannot
    // leave halfway through the reveal.
    for (const Ref<SceneObject>& entry : uiButtons) {
        co_await WaitForSeconds(kStep);
        if (SceneObject* o = entry.Get())
            if (Button* b = o->GetComponent<Button>()) b->interactable = true;
    }
    // The waits of this sequence run on game time, so the freeze has to come after the last of
    // them.
    co_await WaitForSeconds(kStep);

    // The level behind the screen freezes; the screen itself keeps working on real time.
    Time::SetTimeScale(0.0f);
}

void BaseUI::PopIn(SceneObject& object) {
    object.transform().SetLocalScale(Vector3(2.0f, 2.0f, 2.0f));
    object.SetActive(true);
    Tween::Scale(object, Vector3::one(), kStep).SetEase(Ease::EaseOutBack);
    PlayHitSound();
}

Routine BaseUI::KillCounter() {
    return WholeCounter(TotalKillText, totalKill, 1);
}

Routine BaseUI::HeadShotCounter() {
    return WholeCounter(TotalHeadShotsText, totalHeadShots, 2);
}

// The kill and head-shot counters: from 0 in steps of the total (so the count shows at once),
// on real time, with type sound `sound`.
Routine BaseUI::WholeCounter(Ref<Text> text, float total, int sound) {
    // The total is passed by value, so a later change of the field does not affect a running
    // count. A total of 0 skips the loop: no type sound plays, and the line after it writes "0".
    co_await WaitForSecondsRealtime(0.5f);
    tempNum = 0.0f;
    while (tempNum < total) {
        tempNum += total;
        SetText(text, Rounded(tempNum));
        PlaytypeSound(sound);
        co_await NextFrame();
    }
    SetText(text, Rounded(total));
}

Routine BaseUI::RewardCounter() {
    co_await WaitForSecondsRealtime(0.5f);
    // Counts on from whatever the head-shot counter left behind.
    while (tempNum < totalReward) {
        tempNum += tempReward;
        SetText(TotalRewardText, Rounded(tempNum));
        PlaytypeSound(3);
        co_await NextFrame();
    }
    // The last step can overshoot: from 4 head shots in steps of 28, the count reaches 1404 for a
    // reward of 1400. This final write replaces it with the truncated amount, the same as was
    // paid, where the running values are rounded.
    SetText(TotalRewardText, std::to_string(Truncated(totalReward)));
}

void BaseUI::Replay() {
    SoundHooks::PlayButtonClick();
    // The result sequence ends with game time stopped, so it is restarted before the load.
    Time::SetTimeScale(1.0f);
    if (InGameController* controller = InGameController::Instance())
        controller->DisablePlayerLevel();
    // After a win the catalogue already selected the next level, so this plays that one.
    MissionManager* catalogue = MissionManager::Instance();
    BeginLoad(catalogue ? catalogue->GetSceneName() : std::string());
}

void BaseUI::Home() {
    SoundHooks::PlayButtonClick();
    Time::SetTimeScale(1.0f);
    // The menu scene opens the screen named here. LoadNextLevel loads the same scene but leaves
    // CurrentMenu as it is, which is the difference between the two buttons.
    if (MissionManager* catalogue = MissionManager::Instance()) catalogue->CurrentMenu = "MainMenu";
    if (InGameController* controller = InGameController::Instance())
        controller->DisablePlayerLevel();
    BeginLoad("MainMenuUI");
}

void BaseUI::LoadNextLevel() {
    SoundHooks::PlayButtonClick();
    if (InGameController* controller = InGameController::Instance())
        controller->DisablePlayerLevel();
    Time::SetTimeScale(1.0f);
    BeginLoad("MainMenuUI");
}

void BaseUI::BeginLoad(const std::string& sceneName) {
    // Every leave button marks the load, so however often any of them is pressed, one load runs.
    if (isNotLoading) return;
    isNotLoading = true;
    StartRoutine("LoadScene", LoadScene(sceneName));
}

// The name is taken by value because the routine outlives the call that started it, and Replay
// passes a temporary string.
Routine BaseUI::LoadScene(std::string sceneName) {
    if (SceneObject* panel = LoadingPanle.Get()) panel->SetActive(true);
    // This wait and the one in the loop use real time, so loading goes on whatever the time scale
    // is.
    co_await WaitForSecondsRealtime(0.2f);
    loading_ = SceneManager::LoadSceneAsync(sceneName);
    while (!loading_->isDone()) {
        if (Image* bar = loadingBar.Get()) bar->SetFillAmount(loading_->progress());
        co_await WaitForSecondsRealtime(0.1f);
    }
}

void BaseUI::Resume() {
    SoundHooks::PlayButtonClick();
    Time::SetTimeScale(1.0f);
    if (InGameController* controller = InGameController::Instance())
        controller->IsOnVexaCanvas(true);
    Destroy(gameObject());
}

void BaseUI::CHANGESensitivity() {
    Slider* bar = SensitivityBar.Get();
    if (!bar) return;
    // The value is stored even when no HUD is set; only the immediate effect on the look is then
    // left out.
    PlayerPrefs::SetFloat(prefkeys::Sensitivity, bar->value());
    if (InGameUIController* hud = ref_InGameUIController.Get())
        hud->SetLookSensitivity(bar->value());
}

void BaseUI::WatchVideoButtonClicked(std::string watchVideoType) {
    SoundHooks::PlayButtonClick();
    // The type is recorded before the request, so it is already in place when the video's success
    // is reported.
    curVideotype = std::move(watchVideoType);
    if (AskForRewardedVideo(curVideotype) || !PopUp) return;
    SceneObject& popUp = Instantiate(*PopUp, &transform(), false);
    if (GenericPopUp* p = popUp.GetComponentInChildren<GenericPopUp>(true))
        p->SetPopUp(
            "VIDEO NOT AVAILABLE",
            "VIDEO ADS ARE NOT AVAILABLE PLEASE CHECK YOUR INTERNET CONNECTION OR TRY LATER",
            "CLOSE", GenericPopUp::kActionOK, true);
    else
        SetupDiagnostics::Missing(popUp, "GenericPopUp in its pop-up template");
}

bool BaseUI::AskForRewardedVideo(const std::string& rewardId) {
    // Without an ad manager no video ever starts, as when no network has one ready.
    UltimatePluginManager* ads = UltimatePluginManager::_Instance();
    return ads && ads->isAnyRewardedVideoAvailable(rewardId);
}

void BaseUI::ShowMissionResultAd(const std::string& MissionStatus, int levelNo) {
    UltimatePluginManager* ads = UltimatePluginManager::_Instance();
    if (!ads) return;
    // An advert never stops the result screen.
    try {
        // Any status other than "Failed" counts as a completed mission here, as it does for the
        // reward.
        if (MissionStatus == "Failed")
            ads->ShowMissionFailedAd(levelNo);
        else
            ads->ShowMissionCompleteAd(levelNo);
    } catch (const std::exception&) {
    }
}

void BaseUI::OnRewardVideoSecuess() {
    Log::Info("On Reward Succes is Called");
    if (Button* b = rewardVideoButton.Get()) b->interactable = false;
    // Every type except "UnlockLevelWithVideo" takes the double-reward branch.
    if (curVideotype != "UnlockLevelWithVideo") {
        // The double reward is paid once per screen, even if the video is reported twice.
        if (rewardDoubled_) return;
        rewardDoubled_ = true;
        if (StoreManager* wallet = StoreManager::Instance())
            wallet->addCoins(Truncated(totalReward));
        // The extra coins are paid before the total doubles, so 1400 adds another 1400 and the
        // screen then counts to 2800. Experience is not paid again.
        totalReward *= 2.0f;
        // The old counter is stopped first, otherwise two routines could advance tempNum together.
        // The new one goes on from the value already reached.
        StopRoutine("RewardCounter");
        StartRoutine("RewardCounter", RewardCounter());
        return;
    }
    if (SceneObject* title = GO_Title.Get())
        if (Text* t = title->GetComponentInChildren<Text>(true)) t->text = "MISSION COMPLETED";
    if (MissionManager* catalogue = MissionManager::Instance())
        catalogue->CurrentMenu = "LevelSelection";
    // Each entry has its own size check, so a screen with a shorter list, or none, changes only
    // what it has.
    if (watchVideoOnLevelFailed.size() > 0) Hide(watchVideoOnLevelFailed[0]);
    if (watchVideoOnLevelFailed.size() > 1)
        if (SceneObject* o = watchVideoOnLevelFailed[1].Get()) o->SetActive(true);
}

void BaseUI::PlayHitSound() {
    SoundHooks::PlayHitSound();
}

void BaseUI::PlaytypeSound(int num) {
    SoundHooks::PlaytypeSound(num);
}

}  // namespace sable
