// The result and pause screens: the reward paid at once, the appearance sequence, the counters
// on real time while the game is frozen, the rewarded videos and the buttons that leave the
// level.
#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "menus/GenericPopUp.h"
#include "mission_play/BaseUI.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "mission_play/StoreManager.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSLook.h"
#include "platform/services/prefs.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Runs the screen's sequence, as the HUD does.
class ScreenRunner final : public Component {};

constexpr const char* kScreenPath = "Test/ResultScreen";
constexpr const char* kPopUpPath = "Test/PopUp";
// The order matters: BuildScreen fills uiButtons in this order, and the appearance test expects
// the buttons to show and become clickable in the same order.
constexpr const char* kButtons[] = {"ReplayButton", "HomeButton", "LevelListButton", "VideoButton"};

// A result screen as the templates lay it out: the panel body off-screen, its title and three
// rows, four buttons wired to the screen, the loading overlay, the failed screen's video offer,
// and the sensitivity slider of the pause menu.
void BuildScreen(SceneObject& root) {
    auto& ui = root.AddComponent<BaseUI>();
    SceneObject& body = CreateObject("Body", &root.transform());
    // The body starts 900 units below the centre, so the appearance test can tell that the
    // sequence has moved it to zero.
    body.transform().SetLocalPosition(Vector3(0, -900, 0));
    ui.Go_MainPrefab = &body;
    SceneObject& title = CreateObject("Title", &body.transform());
    title.AddComponent<Text>().text = "MISSION FAILED";
    ui.GO_Title = &title;
    // Makes one row with a text child and stores both in the given fields of the screen. Capturing
    // body by reference is fine because the lambda is used only inside this function.
    auto row = [&body](const char* name, Ref<SceneObject>& rowField, Ref<Text>& textField) {
        SceneObject& r = CreateObject(name, &body.transform());
        rowField = &r;
        textField = &CreateObject(std::string(name) + "Text", &r.transform()).AddComponent<Text>();
    };
    row("KillRow", ui.GO_TotalKill, ui.TotalKillText);
    row("HeadShotRow", ui.GO_TotalHeadShot, ui.TotalHeadShotsText);
    row("RewardRow", ui.Go_TotalReward, ui.TotalRewardText);
    // The click handlers outlive this function, so they copy a plain pointer to the component
    // instead of capturing the local reference.
    BaseUI* screen = &ui;
    for (const char* name : kButtons) {
        SceneObject& b = CreateObject(name, &body.transform());
        auto& button = b.AddComponent<Button>();
        ui.uiButtons.push_back(&b);
        // A std::string makes the comparisons below compare characters; == between two const char
        // pointers would compare addresses.
        const std::string n = name;
        if (n == "ReplayButton") button.onClick.Add([screen] { screen->Replay(); });
        if (n == "HomeButton") button.onClick.Add([screen] { screen->Home(); });
        if (n == "LevelListButton") button.onClick.Add([screen] { screen->LoadNextLevel(); });
        // This button also goes into rewardVideoButton, and its argument names the reward wanted.
        // The double reward test reads that name back from curVideotype.
        if (n == "VideoButton") {
            button.onClick.Add(
                [screen] { screen->WatchVideoButtonClicked("WatchVideoForDoubleReward"); });
            ui.rewardVideoButton = &button;
        }
    }
    SceneObject& loading = CreateObject("Loading", &root.transform());
    // Hidden until a leave button is pressed; the repeated-press test then expects it to be
    // active, with the bar starting from 0.
    loading.SetActive(false);
    ui.LoadingPanle = &loading;
    auto& bar = CreateObject("Bar", &loading.transform()).AddComponent<Image>();
    bar.SetFillAmount(0);
    ui.loadingBar = &bar;
    // Entry 0 is the visible offer and entry 1 the hidden note. Unlocking with a video is expected
    // to swap which of the two is active, so keep the order.
    ui.watchVideoOnLevelFailed.push_back(&CreateObject("UnlockOffer", &root.transform()));
    SceneObject& unlocked = CreateObject("UnlockedNote", &root.transform());
    unlocked.SetActive(false);
    ui.watchVideoOnLevelFailed.push_back(&unlocked);
    ui.SensitivityBar = &CreateObject("Sensitivity", &root.transform()).AddComponent<Slider>();
    ui.SensitivityBar->SetMaxValue(5);
    // The pop-up is looked up by its path while the screen is being built, so kPopUpPath must be
    // registered before a screen is loaded.
    ui.PopUp = Resources::Load(kPopUpPath);
}

void BuildPopUp(SceneObject& root) {
    auto& popUp = root.AddComponent<GenericPopUp>();
    popUp.popUpTitleText = &CreateObject("Title", &root.transform()).AddComponent<Text>();
    popUp.MsgText = &CreateObject("Msg", &root.transform()).AddComponent<Text>();
    popUp.ButtonText = &CreateObject("ButtonText", &root.transform()).AddComponent<Text>();
    popUp.ExitButtonText = &CreateObject("ExitText", &root.transform()).AddComponent<Text>();
    SceneObject& exit = CreateObject("Exit", &root.transform());
    // Starts hidden, so the pop-up test can show that opening the "not available" message turns
    // the exit button on.
    exit.SetActive(false);
    popUp.ExitButton = &exit;
}

// The vectors run in parallel by level index: level 0 is LevelA with reward 500, level 1 is LevelB
// with reward 333. The 333 does not divide by 5, which lets a failed result show truncation.
Mission TestMission() {
    Mission m;
    m.MissionName = "Mission_T";
    m.SceneName = {"LevelA", "LevelB"};
    m.reward = {500, 333};
    m.Xp = {50, 33};
    m.MSG = {"Clear the camp", "Hold the bridge"};
    m.ObjectiveTimeOrKill = {8, 10};
    return m;
}

// The usual path is LoadLevel, OpenScreen, RunSequence, then clicks and checks. LoadLevel fills
// catalogue and controller, and OpenScreen fills screen, which Part and ButtonOf need. A test that
// opens the screen another way has to set screen itself.
class ResultScreenTest : public tests::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Resources::Register(kScreenPath, "ResultScreen", BuildScreen);
        Resources::Register(kPopUpPath, "PopUp", BuildPopUp);
        for (const char* scene : {"LevelA", "LevelB"})
            SceneManager::RegisterScene(scene, [this, scene] {
                // Counted on each build, so builds tells how often a scene was loaded, not just
                // which one came last.
                ++builds[scene];
                BuildLevel();
            });
        // The menu scene adds no objects of its own. The leaving tests still read
        // MissionManager::Instance() once it is loaded, so they rely on the catalogue outliving
        // the level scene.
        SceneManager::RegisterScene("MainMenuUI", [this] { ++builds["MainMenuUI"]; });
    }

    // A level scene: catalogue, wallet (unless left out), controller with the player and the
    // package's HUD canvas, the HUD with a look controller, and the HUD's screen runner.
    void BuildLevel() {
        CreateObject("MissionManager").AddComponent<MissionManager>().TotalMissions = {
            TestMission()};
        // withWallet is read when the scene is built, so a test must change it before LoadLevel.
        if (withWallet) CreateObject("StoreManager").AddComponent<StoreManager>();
        SceneObject& player = CreateObject("Player");
        CreateObject("CameraHolder", &player.transform()).AddComponent<FPSLook>();
        SceneObject& vexa = CreateObject("VexaCanvas");
        // Starts inactive, so the pause test can see that Resume turns it on.
        vexa.SetActive(false);
        auto& controller = CreateObject("InGameController").AddComponent<InGameController>();
        controller.Player = &player;
        controller.VexaCanvas = &vexa;
        SceneObject& canvas = CreateObject("Canvas");
        canvas.AddComponent<InGameUIController>().Canvas_Ref = &canvas;
        canvas.AddComponent<ScreenRunner>();
    }

    // Loads level `level` of the test mission with the controller's counts of this result.
    void LoadLevel(int level, int kills, int headShots) {
        // LevelA is loaded whatever the level; the number only goes into the catalogue and the
        // controller, and it picks the reward.
        LoadScene("LevelA");
        catalogue = MissionManager::Instance();
        ASSERT_NE(catalogue, nullptr);
        catalogue->SetSelectedMission("Mission_T");
        catalogue->SelectedLevel = level;
        controller = InGameController::Instance();
        ASSERT_NE(controller, nullptr);
        controller->levelNo = level;
        controller->TotalEnemyKilled = kills;
        controller->TotalHeadShot = headShots;
        // Drops the LevelA load above, so later checks count just the loads that the test itself
        // causes.
        builds.clear();
    }
    // Opens the screen under the HUD canvas and starts its sequence on the HUD, as the HUD's
    // end-of-level routines do.
    BaseUI& OpenScreen(const std::string& status) {
        SceneObject* canvas = SceneObject::Find("Canvas");
        SceneObject& s = Instantiate(*Resources::Load(kScreenPath), &canvas->transform(), false);
        screen = s.GetComponent<BaseUI>();
        // The sequence runs on the canvas, not on the screen. GameStatusUI and the start of the
        // routine come before the first Step, and the reward is expected to be paid by the time
        // this returns.
        canvas->GetComponent<ScreenRunner>()->StartRoutine(screen->GameStatusUI(status));
        return *screen;
    }
    // Runs frames until the sequence has stopped game time.
    void RunSequence() {
        // The frozen clock is the end signal. It comes after about 11.5 seconds of game time,
        // roughly 690 frames at 60 a second, so 2000 frames leave ample room.
        ASSERT_TRUE(Engine::RunUntil([] { return Time::timeScale() == 0.0f; }, 2000));
    }
    SceneObject& Part(const std::string& name) {
        // A direct child of the screen wins, then the body is searched. A full path such as
        // "Body/Title" is found by the first lookup.
        Transform* t = screen->transform().Find(name);
        if (!t) t = screen->transform().Find("Body/" + name);
        EXPECT_NE(t, nullptr) << name;
        return t->gameObject();
    }
    Button& ButtonOf(const std::string& name) { return *Part(name).GetComponent<Button>(); }
    // Read from the stored preferences and not from the wallet, so it also works in a level built
    // without one.
    int Coins() const { return PlayerPrefs::GetInt(prefkeys::TotalCoins); }
    int XP() const { return PlayerPrefs::GetInt(prefkeys::TotalXP); }

    bool withWallet = true;
    std::map<std::string, int> builds;
    MissionManager* catalogue = nullptr;
    InGameController* controller = nullptr;
    BaseUI* screen = nullptr;
};

struct RewardCase {
    const char* name;
    const char* status;
    int level;  // 0: base reward 500, 1: base reward 333
    int kills;
    int headShots;
    // Expected payment: the base times (1 + headShots / kills), or the plain base with no kills,
    // and a fifth of that after a failure, with the fraction dropped.
    int reward;
};
void PrintTo(const RewardCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultScreenRewards : public ResultScreenTest,
                            public ::testing::WithParamInterface<RewardCase> {};

TEST_P(ResultScreenRewards, ArePaidAtOnceAndCountedUpToTheSameValue) {
    const RewardCase& c = GetParam();
    LoadLevel(c.level, c.kills, c.headShots);
    const int coinsBefore = Coins();
    OpenScreen(c.status);
    // Paid before the first frame of the sequence, before the player sees anything.
    EXPECT_EQ(Coins() - coinsBefore, c.reward);
    // Experience equals the coin reward; the mission's Xp entries, 50 and 33, do not show up in
    // it.
    EXPECT_EQ(XP(), c.reward);
    EXPECT_FALSE(Part("Body").activeSelf());

    RunSequence();
    Engine::RunForRealSeconds(2.0);  // the reward counter's last steps, time frozen
    EXPECT_EQ(screen->TotalKillText->text, std::to_string(c.kills));
    EXPECT_EQ(screen->TotalHeadShotsText->text, std::to_string(c.headShots));
    EXPECT_EQ(screen->TotalRewardText->text, std::to_string(c.reward));
    EXPECT_EQ(Coins() - coinsBefore, c.reward) << "paid once";
}

// 500 with 2 head shots in 8 kills is 500 * 1.25 = 625, and a failure gives 625 / 5 = 125. 333 / 5
// = 66.6 is paid as 66. With 4 of 4 head shots, 500 doubles to 1000 and a fifth is 200.
INSTANTIATE_TEST_SUITE_P(
    Cases, ResultScreenRewards,
    ::testing::Values(RewardCase{"WinWithHeadShots", "Complete", 0, 8, 2, 625},
                      RewardCase{"FailureIsAFifth", "Failed", 0, 8, 2, 125},
                      RewardCase{"FailureNoKillsTruncated", "Failed", 1, 0, 0, 66},
                      RewardCase{"WinNoKillsIsTheBase", "Complete", 1, 0, 0, 333},
                      RewardCase{"AllHeadShotsDoubleBeforeTheFifth", "Failed", 0, 4, 4, 200}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultScreenTest, ARewardBeyondTheWholeNumbersIsPaidAndShownAsTheLargestOne) {
    LoadLevel(1, 4, 4);
    // Every kill a head shot: the reward doubles, far past the largest int.
    catalogue->TotalMissions[0].reward[1] = std::numeric_limits<int>::max();
    // The catalogue has to be changed before this call, because the reward is worked out and paid
    // while the screen opens. The total must stop at the largest int instead of wrapping to a
    // negative number.
    OpenScreen("Complete");
    EXPECT_EQ(Coins(), std::numeric_limits<int>::max());
    EXPECT_EQ(XP(), std::numeric_limits<int>::max());
    RunSequence();
    Engine::RunForRealSeconds(2.0);
    EXPECT_EQ(screen->TotalRewardText->text, std::to_string(std::numeric_limits<int>::max()));
}

TEST_F(ResultScreenTest, WithoutAWalletNothingIsPaidAndTheSequenceStillRuns) {
    withWallet = false;
    LoadLevel(0, 8, 2);
    OpenScreen("Complete");
    RunSequence();
    // The key itself must be missing: without a wallet not even a zero may be written.
    EXPECT_FALSE(PlayerPrefs::HasKey(prefkeys::TotalCoins));
    EXPECT_TRUE(UI::IsClickable(ButtonOf("ReplayButton")));
}

TEST_F(ResultScreenTest, TheAppearanceSequenceShowsEachPartOnItsBeat) {
    LoadLevel(0, 8, 2);
    OpenScreen("Complete");
    for (const char* part : {"Body", "Title", "KillRow", "HeadShotRow", "RewardRow"})
        EXPECT_FALSE(Part(part).activeSelf()) << part;
    for (const char* name : kButtons) {
        EXPECT_FALSE(Part(name).activeSelf()) << name;
        EXPECT_FALSE(ButtonOf(name).interactable) << name;
    }

    // Game time at which each part first showed, and each button became clickable.
    std::map<std::string, float> shown, clickable;
    float titleScaleWhenShown = 0;
    const float start = Time::time();
    // The loop ends when the sequence stops the clock. The 20 second limit keeps a sequence that
    // never does so from running on; the assertion after the loop then fails.
    while (Time::timeScale() != 0.0f && Time::time() - start < 20) {
        Step();
        const float t = Time::time() - start;
        for (const char* part : {"Body", "Title", "KillRow", "HeadShotRow", "RewardRow"})
            if (Part(part).activeSelf() && !shown.count(part)) {
                // Only the first frame counts, as count() is 0 just once for each part. The
                // title's scale is read in that same frame, before the pop-in has had time to
                // shrink it.
                shown[part] = t;
                if (std::string(part) == "Title")
                    titleScaleWhenShown = Part(part).transform().localScale().x;
            }
        for (const char* name : kButtons) {
            if (Part(name).activeSelf() && !shown.count(name)) shown[name] = t;
            if (ButtonOf(name).interactable && !clickable.count(name)) clickable[name] = t;
        }
    }
    ASSERT_EQ(Time::timeScale(), 0.0f) << "the sequence ends by stopping game time";
    // One and a half frames at 60 a second, 0.025 s: a beat may land on the next frame, but not
    // two frames late.
    constexpr float kFrame = 1.5f / 60.0f;
    const std::map<std::string, float> expectShown = {
        {"Body", 0.5f},        {"Title", 1.0f},           {"KillRow", 2.0f},
        {"HeadShotRow", 2.5f}, {"RewardRow", 3.0f},       {"ReplayButton", 4.5f},
        {"HomeButton", 5.5f},  {"LevelListButton", 6.5f}, {"VideoButton", 7.5f}};
    // A part that never showed gets 0 from operator[], which is far from each expected time, so it
    // fails here too.
    for (const auto& [part, when] : expectShown)
        EXPECT_NEAR(shown[part], when, kFrame) << part;
    // The buttons show one second apart but stay unclickable until the last one is up at 7.5 s.
    // They are then enabled half a second apart, and the clock stops half a second after the last.
    const float expectClickable[] = {9.5f, 10.0f, 10.5f, 11.0f};
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(clickable[kButtons[i]], expectClickable[i], kFrame) << kButtons[i];
    EXPECT_NEAR(Time::time() - start, 11.5f, kFrame);

    // Popped-in parts start at twice their size and settle at it; the body slid to the centre.
    EXPECT_GT(titleScaleWhenShown, 1.5f);
    EXPECT_EQ(Part("Title").transform().localScale(), Vector3::one());
    EXPECT_EQ(Part("VideoButton").transform().localScale(), Vector3::one());
    EXPECT_EQ(Part("Body").transform().localPosition(), Vector3::zero());
}

// A sound controller that only counts what it is asked to play.
struct CountingSound final : SoundProvider {
    void PlayButtonClick() override {}
    void PlayInGameMusic() override {}
    void StopMusic() override { ++musicStops; }
    void PlayHitSound() override { ++hits; }
    // Counts per sound number, so the test can tell the three counters apart.
    void PlaytypeSound(int num) override { ++types[num]; }
    int musicStops = 0;
    int hits = 0;
    std::map<int, int> types;
};

TEST_F(ResultScreenTest, TheSequenceStopsTheMusicAndSoundsEachBeatAndCounterStep) {
    CountingSound sound;
    // Set before the screen opens, because the music is expected to stop during OpenScreen itself,
    // before any frame runs.
    SoundHooks::SetProvider(&sound);
    LoadLevel(0, 8, 2);
    OpenScreen("Complete");
    EXPECT_EQ(sound.musicStops, 1);
    RunSequence();
    Engine::RunForRealSeconds(2.0);
    // The body, the lone beat after the title, and every pop-in: four rows and four buttons.
    EXPECT_EQ(sound.hits, 10);
    // One step each for kills and head shots; fifty for the reward.
    EXPECT_EQ(sound.types, (std::map<int, int>{{1, 1}, {2, 1}, {3, 50}}));
}

TEST_F(ResultScreenTest, WithSoundEffectsOffTheSequenceIsSilent) {
    CountingSound sound;
    SoundHooks::SetProvider(&sound);
    // A stored 1 means silence here; the previous test does not set this key and hears the sounds.
    // The same setting also holds back the call that stops the music.
    PlayerPrefs::SetInt(prefkeys::sound, 1);
    LoadLevel(0, 8, 2);
    OpenScreen("Complete");
    RunSequence();
    Engine::RunForRealSeconds(2.0);
    EXPECT_EQ(sound.musicStops, 0);
    EXPECT_EQ(sound.hits, 0);
    EXPECT_TRUE(sound.types.empty());
}

TEST_F(ResultScreenTest, TheCountersRunOnRealTimeWhileTheGameIsFrozen) {
    LoadLevel(0, 8, 2);
    OpenScreen("Complete");
    ASSERT_TRUE(Engine::RunUntil([this] { return Part("RewardRow").activeSelf(); }, 1000));
    // The reward row just popped in; the reward counter starts half a second later.
    ASSERT_TRUE(Engine::RunUntil([this] { return screen->IsRoutineRunning("RewardCounter"); }, 60));
    // Frozen before the counter's first value appears, so each number recorded below was produced
    // with game time standing still.
    Time::SetTimeScale(0.0f);
    const float frozenAt = Time::time();

    std::vector<std::string> shownValues;
    // 120 frames are about two seconds at 60 a second: half a second before the counting starts,
    // then time for the 51 values.
    for (int frame = 0; frame < 120; ++frame) {
        Step();
        const std::string& v = screen->TotalRewardText->text;
        // Records a value only when the text has changed, and skips the empty text shown before
        // the counting starts.
        if (!v.empty() && (shownValues.empty() || shownValues.back() != v))
            shownValues.push_back(v);
    }
    EXPECT_EQ(Time::time(), frozenAt);
    EXPECT_FALSE(Part("ReplayButton").activeSelf()) << "the game-time sequence stands still";
    EXPECT_EQ(screen->TotalKillText->text, "8");
    EXPECT_EQ(screen->TotalHeadShotsText->text, "2");
    // From the head-shot count left behind (2) in steps of 625 / 50 = 12.5, rounded half to even.
    ASSERT_GE(shownValues.size(), 3u);
    EXPECT_EQ(shownValues[0], "14");  // 14.5
    EXPECT_EQ(shownValues[1], "27");
    EXPECT_EQ(shownValues[2], "40");  // 39.5
    // Fifty steps overshoot to 627; the end shows the reward itself.
    ASSERT_EQ(shownValues.size(), 51u);
    // Index 49 is the fiftieth step: 2 + 50 * 12.5 = 627.
    EXPECT_EQ(shownValues[49], "627");
    EXPECT_EQ(shownValues.back(), "625");
}

TEST_F(ResultScreenTest, TheKillCountShowsOnTheFirstFrameAfterHalfASecondOfRealTime) {
    LoadLevel(0, 8, 2);
    OpenScreen("Complete");
    ASSERT_TRUE(Engine::RunUntil([this] { return screen->IsRoutineRunning("KillCounter"); }, 1000));
    const float started = Time::realtimeSinceStartup();
    ASSERT_TRUE(Engine::RunUntil([this] { return !screen->TotalKillText->text.empty(); }, 100));
    EXPECT_NEAR(Time::realtimeSinceStartup() - started, 0.5f, 1.5f / 60.0f);
    // The first text to appear is already the full count, as the kill counter takes a single step.
    EXPECT_EQ(screen->TotalKillText->text, "8");
}

// Each leave button, pressed three times in a frame and then again with the other two.
class ResultScreenRepeatedPresses : public ResultScreenTest,
                                    public ::testing::WithParamInterface<std::string> {};

TEST_P(ResultScreenRepeatedPresses, StartOneLoadHoweverOftenPressed) {
    const std::string first = GetParam();
    LoadLevel(0, 8, 2);
    OpenScreen("Complete");
    RunSequence();
    // Spreads the load over 20 frames, so the later presses arrive while it is still pending and
    // the bar has progress to show.
    SceneManager::SetAsyncLoadFrames(20);

    // The buttons still accept each press, so the single load must come from the screen ignoring
    // repeated requests, not from disabled buttons.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(UI::Click(ButtonOf(first))) << "press " << i;
    // Checked without a Step in between: the press itself must restart the game clock that the
    // sequence had stopped.
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(Part("Loading").activeSelf());
    EXPECT_FALSE(SceneObject::Find("Player")) << "the player and level are hidden on leaving";
    Step();
    for (const char* other : {"ReplayButton", "HomeButton", "LevelListButton"})
        UI::Click(ButtonOf(other));

    float shownProgress = 0;
    Image* bar = screen->loadingBar.Get();
    ASSERT_TRUE(Engine::RunUntil(
        [&] {
            // Returning here first keeps the bar from being read once the new scene is built, as
            // the old screen may be gone by then.
            if (!builds.empty()) return true;
            shownProgress = std::max(shownProgress, bar->fillAmount());
            return false;
        },
        200));
    // Sixty more frames give a second load time to show up in builds before the count is checked.
    Step(60);
    // Home and the level list both lead to the menu scene. Replay gives LevelA because the
    // catalogue was never moved past level 0.
    const std::string expected = first == "ReplayButton" ? "LevelA" : "MainMenuUI";
    EXPECT_EQ(builds, (std::map<std::string, int>{{expected, 1}}));
    EXPECT_GT(shownProgress, 0.0f) << "the bar follows the loading progress";
    EXPECT_LT(shownProgress, 1.0f);
}

INSTANTIATE_TEST_SUITE_P(Buttons, ResultScreenRepeatedPresses,
                         ::testing::Values("ReplayButton", "HomeButton", "LevelListButton"));

TEST_F(ResultScreenTest, AWinOpenedByTheHudPaysThePlayedLevelsReward) {
    // The HUD opens its own path, so the test screen is registered there too.
    Resources::Register(std::string(InGameUIController::kMissionCompletedPath), "MissionCompleted",
                        BuildScreen);
    LoadLevel(0, 8, 2);
    controller->MissionComplete();
    // 1.9 and then 0.2 seconds bracket the two second delay: no screen and no coins before it,
    // both after it.
    Engine::RunForGameSeconds(1.9);
    EXPECT_EQ(FindObjectOfType<BaseUI>(true), nullptr);
    EXPECT_EQ(Coins(), 0);
    Engine::RunForGameSeconds(0.2);
    // OpenScreen was not used, so screen is set by hand for RunSequence's follow-up check through
    // ButtonOf.
    screen = FindObjectOfType<BaseUI>(true);
    ASSERT_NE(screen, nullptr);
    // The catalogue has moved on to level 1 (333); the reward is that of the level played.
    EXPECT_EQ(catalogue->SelectedLevel, 1);
    EXPECT_EQ(Coins(), 625);
    RunSequence();
    EXPECT_TRUE(UI::IsClickable(ButtonOf("ReplayButton")));
}

struct LeaveCase {
    const char* name;
    const char* button;
    bool won;
    const char* scene;
    const char* menu;
};
void PrintTo(const LeaveCase& c, std::ostream* os) {
    *os << c.name;
}

class ResultScreenLeaving : public ResultScreenTest,
                            public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(ResultScreenLeaving, GoesWhereTheButtonSays) {
    const LeaveCase& c = GetParam();
    LoadLevel(0, 3, 0);
    if (c.won) {
        // As the HUD does before the completed screen opens.
        catalogue->CurrentMenu = "LevelSelection";
        // Moves the catalogue to level 1, which is why Replay after a win is expected to load
        // LevelB, while after a failure it loads LevelA again.
        catalogue->SetNextLevel();
    }
    OpenScreen(c.won ? "Complete" : "Failed");
    RunSequence();
    UI::Click(ButtonOf(c.button));
    ASSERT_TRUE(Engine::RunUntil([this] { return !builds.empty(); }, 300));
    EXPECT_EQ(builds, (std::map<std::string, int>{{c.scene, 1}}));
    EXPECT_EQ(SceneManager::GetActiveSceneName(), c.scene);
    // LevelB's builder adds another MissionManager, yet "LevelSelection" must still be there after
    // a replay, so the instance from the first level has to remain the current one. Home is
    // expected to put "MainMenu" back after a win.
    EXPECT_EQ(MissionManager::Instance()->CurrentMenu, c.menu);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ResultScreenLeaving,
    ::testing::Values(
        LeaveCase{"ReplayAfterWinPlaysNext", "ReplayButton", true, "LevelB", "LevelSelection"},
        LeaveCase{"ReplayAfterFailurePlaysSame", "ReplayButton", false, "LevelA", "MainMenu"},
        LeaveCase{"HomeOpensTheMainMenu", "HomeButton", true, "MainMenuUI", "MainMenu"},
        LeaveCase{"LevelListAfterWin", "LevelListButton", true, "MainMenuUI", "LevelSelection"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ResultScreenTest, TheDoubleRewardPaysTheCoinsOnceMoreAndCountsOnToTwice) {
    LoadLevel(0, 8, 2);
    OpenScreen("Complete");
    RunSequence();
    // Lets the first count reach 625, so the second count starts from a settled value.
    Engine::RunForRealSeconds(2.0);
    ASSERT_EQ(screen->TotalRewardText->text, "625");

    // The click alone pays nothing; it records the kind of video, and the success call below uses
    // that to choose the reward.
    UI::Click(ButtonOf("VideoButton"));
    EXPECT_EQ(screen->curVideotype, "WatchVideoForDoubleReward");
    screen->OnRewardVideoSecuess();  // the ad manager, after the video was watched
    EXPECT_EQ(Coins(), 1250);
    EXPECT_EQ(XP(), 625) << "experience is not doubled";
    EXPECT_FALSE(UI::IsClickable(ButtonOf("VideoButton")));
    Engine::RunForRealSeconds(2.0);
    EXPECT_EQ(screen->TotalRewardText->text, "1250");
    EXPECT_EQ(CountLogged(LogLevel::Info, "On Reward Succes is Called"), 1);

    // A second report finds the reward already given: 625 + 625 = 1250 must not become 1875.
    screen->OnRewardVideoSecuess();  // reported again
    EXPECT_EQ(Coins(), 1250) << "the double reward is paid once";
}

TEST_F(ResultScreenTest, UnlockingWithAVideoTurnsTheFailureIntoTheLevelList) {
    LoadLevel(0, 2, 0);
    OpenScreen("Failed");
    RunSequence();
    // Taken after the failed result has been paid, so the last check shows that unlocking itself
    // adds no coins.
    const int coins = Coins();
    // Called directly, because the offer object built for the test has no button.
    screen->WatchVideoButtonClicked("UnlockLevelWithVideo");
    screen->OnRewardVideoSecuess();
    EXPECT_EQ(Part("Body/Title").GetComponent<Text>()->text, "MISSION COMPLETED");
    EXPECT_EQ(catalogue->CurrentMenu, "LevelSelection");
    EXPECT_FALSE(Part("UnlockOffer").activeSelf());
    EXPECT_TRUE(Part("UnlockedNote").activeSelf());
    EXPECT_EQ(Coins(), coins);
}

TEST_F(ResultScreenTest, NoVideoOpensTheNotAvailablePopUpUnderTheScreen) {
    LoadLevel(0, 8, 2);
    OpenScreen("Complete");
    RunSequence();
    UI::Click(ButtonOf("VideoButton"));
    GenericPopUp* popUp = screen->GetComponentInChildren<GenericPopUp>();
    ASSERT_NE(popUp, nullptr);
    EXPECT_EQ(popUp->popUpTitleText->text, "VIDEO NOT AVAILABLE");
    EXPECT_EQ(popUp->MsgText->text,
              "VIDEO ADS ARE NOT AVAILABLE PLEASE CHECK YOUR INTERNET CONNECTION OR TRY LATER");
    EXPECT_EQ(popUp->ButtonText->text, "CLOSE");
    EXPECT_EQ(popUp->ButtonAction, "OK");
    EXPECT_TRUE(popUp->ExitButton->activeSelf());
    // The 625 was paid when the screen opened, and a failed offer leaves it as it is.
    EXPECT_EQ(Coins(), 625) << "nothing else changes";
}

TEST_F(ResultScreenTest, ThePauseMenuShowsAndAppliesTheSensitivityAndResumes) {
    PlayerPrefs::SetFloat(prefkeys::Sensitivity, 2.5f);
    LoadLevel(0, 0, 0);
    Time::SetTimeScale(0.0f);  // as the HUD's pause does
    // GameStatusUI is not called here: as a pause menu the same prefab runs no result sequence.
    SceneObject& pause =
        Instantiate(*Resources::Load(kScreenPath), &SceneObject::Find("Canvas")->transform());
    screen = pause.GetComponent<BaseUI>();
    // One frame lets the screen copy the stored sensitivity to its slider.
    Step();
    EXPECT_FLOAT_EQ(screen->SensitivityBar->value(), 2.5f);

    ASSERT_TRUE(UI::SetSlider(*screen->SensitivityBar, 3.0f));
    // Called by hand, since BuildScreen connects no handler to the slider. It must both save the
    // value and pass it to the look controller already in the scene.
    screen->CHANGESensitivity();
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(prefkeys::Sensitivity), 3.0f);
    EXPECT_FLOAT_EQ(FindObjectOfType<FPSLook>()->sensitivity, 3.0f);

    screen->Resume();
    // The checks follow one frame after Resume, by which time the clock runs, the hidden canvas is
    // on and no BaseUI is left.
    Step();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(controller->VexaCanvas->activeSelf());
    EXPECT_EQ(FindObjectOfType<BaseUI>(true), nullptr);
}

}  // namespace
}  // namespace sable
