// The in-game HUD on a real level scene: medikit, sensitivity, automatic fire, the objective
// overlay, the grenade-for-video panel, the hold-to-act bar, pause, and the two end-of-level
// routines with their delays on game time.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/HudBuilder.h"
#include "content/ScreenTemplates.h"
#include "mission_play/Analytics.h"
#include "mission_play/BaseUI.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "mission_play/StoreManager.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/services/analytics.h"
#include "platform/services/prefs.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Apart from the analytics test, each test loads a level scene built in code, acts through named
// buttons or direct calls, and reads back shown objects, texts, sliders, the time scale and stored
// preferences. SetUp registers the scenes and the sound counter but loads no level, so a test can
// store preferences before LoadLevel and see how the HUD picks them up. End-of-level calls only
// start a delay in game seconds, so a test has to run the engine before it looks for the result
// screen. Two tests rebuild the engine and the scene for each case.
constexpr const char* kLevel = "HudLevel";

// Counts what the screens ask of the sound controller.
class CountingSound final : public SoundProvider {
public:
    void PlayButtonClick() override { ++clicks; }
    void PlayInGameMusic() override {}
    void StopMusic() override {}
    void PlayHitSound() override {}
    void PlaytypeSound(int) override {}
    // It is not reset when a test calls SetUp again, so tests that loop compare it with a count
    // taken just before the click.
    int clicks = 0;
};

// The lists run in parallel by level index: level 1 has the reward 600 and the text "HOLD THE
// BRIDGE". All three levels use the same scene, so replay and next both load kLevel again.
Mission TestMission() {
    Mission m;
    m.MissionName = "Mission_1";
    m.SceneName = {kLevel, kLevel, kLevel};
    m.reward = {500, 600, 700};
    m.Xp = {50, 60, 70};
    m.MSG = {"KILL ALL ENEMIES", "HOLD THE BRIDGE", "CLEAR THE TOWN"};
    m.ObjectiveTimeOrKill = {8, 10, 12};
    return m;
}

// A level scene with the catalogue and wallet, the package's player and look controller, the
// package's HUD canvas, the in-game controller and the HUD built by the content builder.
class HudTest : public tests::GameFixture {
protected:
    // Case loops also call this by hand after Engine::Reset, so everything here must bear being
    // run more than once per test.
    void SetUp() override {
        GameFixture::SetUp();
        SoundHooks::SetProvider(&sound);
        RegisterScreenTemplates();
        SceneManager::RegisterScene("MainMenuUI", [] { CreateObject("MenuRoot"); });
        SceneManager::RegisterScene(kLevel, [] {
            CreateObject("MissionManager").AddComponent<MissionManager>().TotalMissions = {
                TestMission()};
            CreateObject("StoreManager").AddComponent<StoreManager>();

            SceneObject& player = CreateObject("Player");
            player.AddComponent<FPSPlayer>();
            CreateObject("CameraHolder", &player.transform()).AddComponent<FPSLook>();
            CreateObject("Weapons", &player.transform()).AddComponent<WeaponSwitcher>();

            SceneObject& vexa = CreateObject("VexaCanvas");
            // The controller gets its player and canvas before BuildHud receives a pointer to it,
            // so the HUD is built on a controller that is already wired.
            SceneObject& gc = CreateObject("InGameController");
            InGameController& controller = gc.AddComponent<InGameController>();
            controller.Player = &player;
            controller.VexaCanvas = &vexa;

            SceneObject& canvas = CreateObject("Canvas");
            BuildHud(canvas, canvas.AddComponent<InGameUIController>(), &controller);
        });
    }

    void LoadLevel() { LoadScene(kLevel); }

    // This and the getters below dereference what they find without a check, so they may be used
    // only after LoadLevel.
    InGameUIController& hud() { return *FindObjectOfType<InGameUIController>(true); }
    InGameController& controller() { return *InGameController::Instance(); }
    FPSPlayer& player() { return *FindObjectOfType<FPSPlayer>(true); }
    FPSLook& look() { return *FindObjectOfType<FPSLook>(true); }
    MissionManager& catalogue() { return *MissionManager::Instance(); }
    // Tries the engine's own lookup first and then Find, which also covers hidden objects. The
    // expectation puts the missing name in the failure message.
    SceneObject& Named(const char* name) {
        SceneObject* o = SceneObject::Find(name);
        if (!o) o = Find(name);
        EXPECT_NE(o, nullptr) << name;
        return *o;
    }
    // Any object of that name, shown or hidden.
    static SceneObject* Find(std::string_view name) {
        // An object waiting to be destroyed counts as gone, so a closed screen is not found again
        // in the frame that closes it. With several objects of one name, the first in the list is
        // returned.
        for (const auto& o : AllSceneObjects())
            if (o->name() == name && !o->IsDestroyPending()) return o.get();
        return nullptr;
    }
    // True only when the object and all its parents are active. A missing object gives false just
    // like a hidden one.
    bool Shown(const char* name) {
        SceneObject* o = Find(name);
        return o && o->activeInHierarchy();
    }
    // The result tells whether a click landed. Tests mostly assert it, so that a wrong name is not
    // mistaken for a button that does nothing.
    bool Click(const char* name) { return UI::ClickByName(name); }

    CountingSound sound;
};

TEST_F(HudTest, FirstLevelStartStoresSensitivityOneAndAHalfAndShowsIt) {
    LoadLevel();
    // Nothing was stored beforehand, so the start itself must write the default, and the slider
    // and the look must agree with it.
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(prefkeys::Sensitivity), 1.5f);
    EXPECT_FLOAT_EQ(hud().sensBar->value(), 1.5f);
    EXPECT_FLOAT_EQ(look().sensitivity, 1.5f);
}

TEST_F(HudTest, StoredSensitivityIsShownAndGivenToTheLook) {
    // Stored before the load because the HUD reads it at start. The value differs from the default
    // of 1.5, so a start that overwrote it would show.
    PlayerPrefs::SetFloat(prefkeys::Sensitivity, 3.25f);
    LoadLevel();
    EXPECT_FLOAT_EQ(hud().sensBar->value(), 3.25f);
    EXPECT_FLOAT_EQ(look().sensitivity, 3.25f);
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(prefkeys::Sensitivity), 3.25f);
}

TEST_F(HudTest, DraggingTheSensitivitySliderStoresAndAppliesIt) {
    LoadLevel();
    // Goes through the slider as a drag would, so its change handler does the storing and passes
    // the value to the look.
    ASSERT_TRUE(UI::SetSlider(*hud().sensBar, 2.5f));
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(prefkeys::Sensitivity), 2.5f);
    EXPECT_FLOAT_EQ(look().sensitivity, 2.5f);
}

TEST_F(HudTest, MedikitCounterShowsTheWalletAtStart) {
    LoadLevel();
    EXPECT_EQ(hud().MediKitText->text, "2");  // the wallet's first-run medikits
}

struct MedikitCase {
    const char* name;
    // Not used to set up the dead case, where damage brings the health down instead.
    float hitPoints;
    int medikits;
    bool dead;
    float hitPointsAfter;
    int medikitsAfter;
};

// The heal adds 50 and stops at 100: 40 becomes 90, while 70 would reach 120 and becomes 100. A
// press that cannot heal must leave the stock as it was, even when the stock is negative.
TEST_F(HudTest, MedikitButtonHealsFiftyOnlyBelowFullHealthAndWithAMedikit) {
    const MedikitCase cases[] = {
        {.name = "wounded",
         .hitPoints = 40,
         .medikits = 2,
         .dead = false,
         .hitPointsAfter = 90,
         .medikitsAfter = 1},
        {.name = "heal is capped at full health",
         .hitPoints = 70,
         .medikits = 1,
         .dead = false,
         .hitPointsAfter = 100,
         .medikitsAfter = 0},
        {.name = "full health",
         .hitPoints = 100,
         .medikits = 2,
         .dead = false,
         .hitPointsAfter = 100,
         .medikitsAfter = 2},
        {.name = "no medikit",
         .hitPoints = 40,
         .medikits = 0,
         .dead = false,
         .hitPointsAfter = 40,
         .medikitsAfter = 0},
        {.name = "negative stock",
         .hitPoints = 40,
         .medikits = -1,
         .dead = false,
         .hitPointsAfter = 40,
         .medikitsAfter = -1},
        // The failed screen is 1.5 s away: a medikit must not be spent on a dead player.
        {.name = "dead",
         .hitPoints = 0,
         .medikits = 2,
         .dead = true,
         .hitPointsAfter = 0,
         .medikitsAfter = 2},
    };
    for (const MedikitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Health, stock and the death state must not carry over from one case to the next.
        Engine::Reset();
        SetUp();
        LoadLevel();
        // Written after the load, so it replaces the two medikits the wallet hands out on a first
        // run.
        PlayerPrefs::SetInt(prefkeys::mediKitPack, c.medikits);
        // Death comes from damage far above full health, so the player goes through its own dying
        // path and is not merely left with zero hit points.
        if (c.dead)
            player().ApplyDamage(500);
        else
            player().hitPoints = c.hitPoints;
        const int clicksBefore = sound.clicks;

        ASSERT_TRUE(Click("MediKitButton"));

        EXPECT_FLOAT_EQ(player().hitPoints, c.hitPointsAfter);
        EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::mediKitPack), c.medikitsAfter);
        EXPECT_EQ(sound.clicks, clicksBefore + 1);  // it clicks whatever happens
        // The stock was changed without telling the HUD, so its text is sure to match only after a
        // heal has spent a medikit and refreshed it.
        if (c.medikitsAfter != c.medikits) {
            EXPECT_EQ(hud().MediKitText->text, std::to_string(c.medikitsAfter));
        }
    }
}

TEST_F(HudTest, AutomaticFireSwitchFlipsStoresAndShowsItsState) {
    LoadLevel();
    // Off by default: the "off" entry shows.
    EXPECT_FALSE(Shown("AutoFireOn"));
    EXPECT_TRUE(Shown("AutoFireOff"));

    // The two entries stand for the two states and only the current one is shown, so the entry to
    // click is the one showing the state being left.
    ASSERT_TRUE(Click("AutoFireOff"));
    EXPECT_TRUE(controller().isAutoFire);
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::isAutoFireOn), "TRUE");
    EXPECT_TRUE(Shown("AutoFireOn"));
    EXPECT_FALSE(Shown("AutoFireOff"));
    // The player copies the controller's setting during a frame, so it has to run one before the
    // flag is read.
    Step();
    EXPECT_TRUE(player().autoFire);  // the package's player follows the controller

    ASSERT_TRUE(Click("AutoFireOn"));
    EXPECT_FALSE(controller().isAutoFire);
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::isAutoFireOn), "FALSE");
    EXPECT_FALSE(Shown("AutoFireOn"));
    EXPECT_TRUE(Shown("AutoFireOff"));
}

TEST_F(HudTest, StoredAutomaticFireShowsTheOnEntryAtStart) {
    // Stored as text, the same form the switch writes, and before the load because the controller
    // reads it at start.
    PlayerPrefs::SetString(prefkeys::isAutoFireOn, "TRUE");
    LoadLevel();
    EXPECT_TRUE(controller().isAutoFire);
    EXPECT_TRUE(Shown("AutoFireOn"));
    EXPECT_FALSE(Shown("AutoFireOff"));
}

TEST_F(HudTest, TapToPlayStopsTimeWithTheObjectiveUntilTapped) {
    LoadLevel();
    // Both the catalogue and the controller are moved to index 1. The title counts from one, so it
    // reads "MISSION NO 2", while the objective is entry 1 of the mission's texts.
    catalogue().SelectedLevel = 1;
    controller().levelNo = 1;
    hud().WaitForTap();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_TRUE(Shown("TapToPlay"));
    EXPECT_EQ(hud().Title->text, "MISSION NO 2");
    EXPECT_EQ(hud().Msg->text, "HOLD THE BRIDGE");

    const float frozenAt = Time::time();
    // Thirty frames pass with the time scale at zero; the clock must not move at all, hence the
    // exact comparison.
    Step(30);
    EXPECT_EQ(Time::time(), frozenAt);

    const int clicksBefore = sound.clicks;
    ASSERT_TRUE(Click("TapToPlayButton"));
    EXPECT_FALSE(Shown("TapToPlay"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(sound.clicks, clicksBefore + 1);
}

TEST_F(HudTest, GrenadePanelWithoutAVideoShowsTheNoVideoPageAndStaysPaused) {
    LoadLevel();
    // Opening shows only the main page, hides the VexaCanvas controls and stops time; closing has
    // to undo all three.
    hud().OpenGrenadeVideoPanel();
    EXPECT_TRUE(Shown("GrenadeVideoPanel"));
    EXPECT_TRUE(Shown("GreadeVideoMain"));
    EXPECT_FALSE(Shown("GrenadeVideoNotAvaiblePanel"));
    EXPECT_FALSE(Shown("GrenadeVideoSuccessfulPanle"));
    EXPECT_FALSE(Shown("VexaCanvas"));
    EXPECT_EQ(Time::timeScale(), 0.0f);

    ASSERT_TRUE(Click("GrenadeWatchVideoButton"));
    EXPECT_FALSE(Shown("GreadeVideoMain"));
    EXPECT_TRUE(Shown("GrenadeVideoNotAvaiblePanel"));
    // Sixty frames without input show that no timer closes the page or restarts time.
    Step(60);
    EXPECT_EQ(Time::timeScale(), 0.0f);  // paused until the player closes the panel

    ASSERT_TRUE(Click("GrenadeNoVideoCloseButton"));
    // The pages are checked as well as the panel, since one left shown would appear together with
    // the main page at the next opening.
    for (const char* page : {"GrenadeVideoPanel", "GreadeVideoMain", "GrenadeVideoNotAvaiblePanel",
                             "GrenadeVideoSuccessfulPanle"})
        EXPECT_FALSE(Shown(page)) << page;
    EXPECT_TRUE(Shown("VexaCanvas"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(HudTest, GrenadeVideoSuccessShowsTheSuccessPageWithTheNewCount) {
    LoadLevel();
    hud().OpenGrenadeVideoPanel();
    PlayerPrefs::SetInt(prefkeys::totalGrenades, 4);  // the reward, as the ad manager gives it
    // Called directly in place of a finished video. The count is read from the preference at this
    // point, so the reward must already be stored.
    hud().OpenVideoSuccessful();
    EXPECT_EQ(hud().GrandeCount->text, "4");
    EXPECT_FALSE(Shown("GreadeVideoMain"));
    EXPECT_FALSE(Shown("GrenadeVideoNotAvaiblePanel"));
    EXPECT_TRUE(Shown("GrenadeVideoSuccessfulPanle"));

    ASSERT_TRUE(Click("GrenadeSuccessCloseButton"));
    EXPECT_FALSE(Shown("GrenadeVideoPanel"));
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(HudTest, GrenadeCounterFollowsTheSwitcherAfterAThrow) {
    PlayerPrefs::SetInt(prefkeys::totalGrenades, 3);
    LoadLevel();
    EXPECT_EQ(hud().GrandeCount->text, "3");
    // The preference and the event carry the same number, as after a real throw, so the test holds
    // whichever of the two the HUD reads.
    PlayerPrefs::SetInt(prefkeys::totalGrenades, 2);
    FindObjectOfType<WeaponSwitcher>(true)->onGrenadeCountChanged.Invoke(2);
    EXPECT_EQ(hud().GrandeCount->text, "2");
}

TEST_F(HudTest, HoldToActBarShowsTheValueAndResetsWhenHidden) {
    LoadLevel();
    EXPECT_FALSE(Shown("HostageRescue"));
    hud().ResouceBar(true, 1.25f);
    EXPECT_TRUE(Shown("HostageRescue"));
    EXPECT_FLOAT_EQ(hud().rescueSlider->value(), 1.25f);
    EXPECT_FLOAT_EQ(hud().rescueSlider->maxValue(), 3.0f);  // the default hold time
    // Hiding ignores the value passed in, here 2.0, and sets the bar to zero, so the next hold
    // starts from an empty bar.
    hud().ResouceBar(false, 2.0f);
    EXPECT_FALSE(Shown("HostageRescue"));
    EXPECT_FLOAT_EQ(hud().rescueSlider->value(), 0.0f);
}

TEST_F(HudTest, TargetCounterNeverShowsANegativeCount) {
    LoadLevel();
    const std::pair<int, const char*> cases[] = {
        {5, "TARGET:5"}, {1, "TARGET:1"}, {0, "TARGET:0"}, {-1, "TARGET:0"}, {-7, "TARGET:0"}};
    for (const auto& [left, shown] : cases) {
        // The count is set by hand and EnemyDead does not lower it: 5 shows as "TARGET:5". Only
        // the text stops at zero, so -7 shows as "TARGET:0".
        controller().TotalEnemyLeft = left;
        controller().EnemyDead(false);  // no level flow: only the counter is refreshed
        EXPECT_EQ(controller().EnemyLeftText->text, shown) << left;
    }
}

TEST_F(HudTest, PauseOpensThePauseScreenAndResumeClosesIt) {
    LoadLevel();
    ASSERT_TRUE(Click("PauseButton"));
    SceneObject* panel = hud().currentPanel.Get();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name(), "PausePanel");
    EXPECT_EQ(panel->transform().parent(), &Named("Canvas").transform());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FALSE(Shown("VexaCanvas"));

    ASSERT_TRUE(Click("ResumeButton"));
    // The closed panel is destroyed in the course of a frame; only then does the reference to it
    // read as null.
    Step();
    EXPECT_EQ(hud().currentPanel.Get(), nullptr);
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_TRUE(Shown("VexaCanvas"));
}

TEST_F(HudTest, LostLevelShowsTheFailedScreenOneAndAHalfGameSecondsLater) {
    LoadLevel();
    controller().LevelFailed();
    // Stops at 1.45 s, just short of the 1.5 s delay, with no screen yet and the controls still
    // shown. The 0.1 s that follows brings it to 1.55 s.
    ASSERT_TRUE(Engine::RunForGameSeconds(1.45));
    EXPECT_EQ(Find("MissionFailed"), nullptr);
    EXPECT_TRUE(Shown("VexaCanvas"));

    ASSERT_TRUE(Engine::RunForGameSeconds(0.1));
    SceneObject* panel = hud().currentPanel.Get();
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->name(), "MissionFailed");
    EXPECT_EQ(panel->transform().parent(), &Named("Canvas").transform());
    EXPECT_NE(panel->GetComponent<BaseUI>(), nullptr);
    EXPECT_FALSE(Shown("VexaCanvas"));
    // A loss leaves the catalogue where it was.
    EXPECT_EQ(catalogue().SelectedLevel, 0);
    EXPECT_EQ(catalogue().CurrentMenu, "MainMenu");
}

TEST_F(HudTest, EndOfLevelDelaysRunOnGameTime) {
    LoadLevel();
    controller().MissionComplete();
    // Five real seconds at a time scale of zero use up none of the two-second delay, so a paused
    // game cannot bring up the result screen.
    Time::SetTimeScale(0.0f);
    Engine::RunForRealSeconds(5.0);
    EXPECT_EQ(Find("MissionCompleted"), nullptr);
    Time::SetTimeScale(1.0f);
    // The whole delay is still to come, so 2.05 game seconds are needed to get past it.
    ASSERT_TRUE(Engine::RunForGameSeconds(2.05));
    EXPECT_NE(Find("MissionCompleted"), nullptr);
}

TEST_F(HudTest, WonLevelAdvancesTheCatalogueBeforeTheCompletedScreenTwoSecondsLater) {
    LoadLevel();
    controller().MissionComplete();
    ASSERT_TRUE(Engine::RunForGameSeconds(1.95));
    EXPECT_EQ(Find("MissionCompleted"), nullptr);
    EXPECT_EQ(catalogue().SelectedLevel, 0);

    // The first frame the screen exists, the catalogue has already moved on.
    ASSERT_TRUE(Engine::RunUntil([&] { return Find("MissionCompleted") != nullptr; }, 12));
    EXPECT_EQ(hud().currentPanel->name(), "MissionCompleted");
    EXPECT_EQ(catalogue().CurrentMenu, "LevelSelection");
    EXPECT_EQ(catalogue().SelectedLevel, 1);
    EXPECT_EQ(PlayerPrefs::GetInt("Mission_1"), 1);
    EXPECT_FALSE(Shown("VexaCanvas"));
}

TEST_F(HudTest, HomeRestartsTimeAndLoadsTheMenuScene) {
    LoadLevel();
    Click("PauseButton");
    // Called with time stopped by the pause screen. Home has to restore the time scale itself, or
    // the menu scene would start frozen.
    hud().Home();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    // The scene change takes effect during the next frame, not inside the call.
    Step();
    EXPECT_EQ(SceneManager::GetActiveSceneName(), "MainMenuUI");
}

TEST_F(HudTest, DistroyThisRemovesTheCurrentScreen) {
    LoadLevel();
    Click("PauseButton");
    ASSERT_NE(hud().currentPanel.Get(), nullptr);
    hud().DistroyThis();
    // Destruction is completed by a frame, after which the panel reference reads as null without
    // being cleared by the test.
    Step();
    EXPECT_EQ(hud().currentPanel.Get(), nullptr);
}

TEST_F(HudTest, PauseScreenSliderStoresAndAppliesTheSensitivity) {
    LoadLevel();
    ASSERT_TRUE(Click("PauseButton"));
    // Gives the newly made panel a frame to start before its slider is compared with the stored
    // 1.5.
    Step();
    Slider* bar = hud().currentPanel->GetComponent<BaseUI>()->SensitivityBar.Get();
    ASSERT_NE(bar, nullptr);
    EXPECT_FLOAT_EQ(bar->value(), 1.5f);
    ASSERT_TRUE(UI::SetSlider(*bar, 4.0f));
    EXPECT_FLOAT_EQ(PlayerPrefs::GetFloat(prefkeys::Sensitivity), 4.0f);
    EXPECT_FLOAT_EQ(look().sensitivity, 4.0f);
}

struct LeaveCase {
    const char* name;
    bool win;
    const char* button;
    const char* scene;
    // A loss leaves this at "MainMenu"; a win has already set it to "LevelSelection" before the
    // screen appears, so it depends on the result and not on the button.
    const char* currentMenu;
};

// The result screens' buttons, once the appearance sequence made them clickable.
TEST_F(HudTest, ResultScreenButtonsLeaveTheLevel) {
    const LeaveCase cases[] = {
        {.name = "home after a loss",
         .win = false,
         .button = "HomeButton",
         .scene = "MainMenuUI",
         .currentMenu = "MainMenu"},
        {.name = "level list after a win",
         .win = true,
         .button = "LevelListButton",
         .scene = "MainMenuUI",
         .currentMenu = "LevelSelection"},
        {.name = "replay after a loss",
         .win = false,
         .button = "ReplayButton",
         .scene = kLevel,
         .currentMenu = "MainMenu"},
        {.name = "next after a win",
         .win = true,
         .button = "NextButton",
         .scene = kLevel,
         .currentMenu = "LevelSelection"},
    };
    for (const LeaveCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        SetUp();
        LoadLevel();
        if (c.win)
            controller().MissionComplete();
        else
            controller().LevelFailed();
        // Time at zero is the sign that the appearance sequence has ended and the buttons take
        // clicks. Clicking as soon as the screen exists would be too early.
        ASSERT_TRUE(Engine::RunUntil([] { return Time::timeScale() == 0.0f; }, 3000));
        ASSERT_TRUE(Click(c.button));
        // Waits for the result screen to go instead of for a scene name, because replay and next
        // load kLevel again and the name would match at once.
        ASSERT_TRUE(Engine::RunUntil(
            [] { return Find("MissionFailed") == nullptr && Find("MissionCompleted") == nullptr; },
            600));
        EXPECT_EQ(SceneManager::GetActiveSceneName(), c.scene);
        EXPECT_EQ(catalogue().CurrentMenu, c.currentMenu);
        EXPECT_EQ(catalogue().SelectedLevel, c.win ? 1 : 0);
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
}

TEST_F(HudTest, AnalyticsCallsReachTheAnalyticsLog) {
    GameAnalytics::LumenAnalyticsScreenVisit("InGameScreen");
    GameAnalytics::LumenAnalytics_LevelStart(0);
    GameAnalytics::LumenAnalytics_LevelComplete("Mission_2", 3);
    GameAnalytics::LumenAnalytics_LevelFailed(4);
    GameAnalytics::LumenAnalytics_CustomEvent("Store", "Bought", "AK47");
    const std::vector<AnalyticsEvent> events = Analytics::Recent();
    // Asserted, not just expected, because the lines below index into the list. The events are
    // compared in the order of the calls.
    ASSERT_EQ(events.size(), 5u);
    EXPECT_EQ(events[0].name, "screen_visit");
    EXPECT_EQ(*events[0].Param("screen"), AnalyticsValue("InGameScreen"));
    EXPECT_EQ(events[1].name, "level_start");
    EXPECT_EQ(*events[1].Param("level"), AnalyticsValue(0));
    EXPECT_EQ(events[2].name, "level_complete");
    EXPECT_EQ(*events[2].Param("mission"), AnalyticsValue("Mission_2"));
    EXPECT_EQ(*events[2].Param("level"), AnalyticsValue(3));
    EXPECT_EQ(events[3].name, "level_fail");
    // A custom event takes its first argument as the event name, the second as the parameter's key
    // and the third as its value.
    EXPECT_EQ(events[4].name, "Store");
    EXPECT_EQ(*events[4].Param("Bought"), AnalyticsValue("AK47"));
}

// The click sound needs both the sound controller and sound effects switched on.
TEST_F(HudTest, ClickSoundPlaysOnlyWithSoundOnAndAController) {
    LoadLevel();
    SoundHooks::PlayButtonClick();
    EXPECT_EQ(sound.clicks, 1);
    // The preference works in reverse: 1 switches the sound off and 0, like a value never stored,
    // leaves it on. The count therefore stays at 1.
    PlayerPrefs::SetInt(prefkeys::sound, 1);
    SoundHooks::PlayButtonClick();
    EXPECT_EQ(sound.clicks, 1);
    PlayerPrefs::SetInt(prefkeys::sound, 0);

    // A provider whose object is gone counts as none.
    SceneObject& owner = CreateObject("SoundController");
    // The provider itself lives on in the fixture; tying it to an owner object is what lets the
    // hooks notice that the controller is gone.
    SoundHooks::SetProvider(&sound, &owner);
    Destroy(owner);
    // The owner counts as destroyed only after this frame, so the check has to come after it.
    Step();
    EXPECT_FALSE(SoundHooks::HasSoundController());
    SoundHooks::PlayButtonClick();
    EXPECT_EQ(sound.clicks, 1);
}

}  // namespace
}  // namespace sable
