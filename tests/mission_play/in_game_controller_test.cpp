#include "mission_play/InGameController.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "mission_play/InGameTutorial.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/services/analytics.h"
#include "platform/services/prefs.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

// Stand-in wave flow: counts what the controller hands it, and wins once no enemy is left.
class StandInWaveFlow final : public Component, public InGameController::WaveFlow {
public:
    int setUps = 0;
    int deaths = 0;
    void SetInitialReferences() override {
        ++setUps;
        // Two enemies mean one death leaves the level running and the second asks for the win. The
        // set-up test reads this same number back as "TARGET:2".
        if (InGameController* c = InGameController::Instance()) c->TotalEnemyLeft = 2;
    }
    // Changes the controller's counters directly, so the controller has to refresh its text after
    // this call. From 2, the first death gives 1 and no win, the second gives 0 and asks for it. A
    // death past zero asks again, which the controller must put up with.
    void EnemyDead() override {
        ++deaths;
        InGameController* c = InGameController::Instance();
        --c->TotalEnemyLeft;
        ++c->TotalEnemyKilled;
        if (c->TotalEnemyLeft <= 0) c->MissionComplete();
    }
};

// Stand-in typed flow of a "Mission_2" level object.
class StandInTypedFlow final : public Component, public InGameController::TypedFlow {
public:
    // While this is empty, GetPlayerPos answers null and so offers no place to put the player.
    Ref<SceneObject> marker;
    int setUps = 0;
    // Keeps the flag of each death in arrival order, so a test can check both how many came and
    // what was passed.
    std::vector<bool> deaths;
    Transform* GetPlayerPos() override { return marker ? &marker->transform() : nullptr; }
    void SetIntialReference() override { ++setUps; }
    void EnemyDead(bool isSpecialEnemy) override { deaths.push_back(isSpecialEnemy); }
};

// Matches on the name alone, so an ending reported both plainly and per mission counts as 2.
int CountEvents(std::string_view name) {
    int n = 0;
    for (const AnalyticsEvent& e : Analytics::Recent())
        n += e.name == name ? 1 : 0;
    return n;
}

class InGameControllerTest : public GameFixture {
protected:
    // The real level scene of `mission`'s level, loaded from the menu scene (home of the
    // catalogue and the wallet), with a stand-in wave flow in it when asked.
    void StartLevel(std::string_view mission, int level = 0, bool withWaveFlow = true) {
        RegisterContentWithSkeletonLevel();
        LoadScene("MainMenuUI");
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission(mission);
        catalogue->SelectedLevel = level;
        std::size_t hook = 0;
        if (withWaveFlow) {
            // Added after the menu scene is loaded, so just the level scene gets a flow. It goes
            // in while that scene is being built, early enough for the controller's set-up to find
            // it and start it.
            hook = SceneManager::sceneBuilt().Add([this](const std::string&) {
                waveFlow = &CreateObject("Level_Manager").AddComponent<StandInWaveFlow>();
            });
        }
        LoadScene(catalogue->GetSceneName(), 2);
        // A hook left behind would put a further flow into the next scene loaded, for instance
        // after Restart.
        if (withWaveFlow) SceneManager::sceneBuilt().Remove(hook);
        controller = InGameController::Instance();
        // The ASSERT macros leave the function with a plain return, so this helper has to stay
        // void.
        ASSERT_NE(controller, nullptr);
        switcher = controller->ref_PlayerWeapon.Get();
        ASSERT_NE(switcher, nullptr);
    }
    // A fresh game for the next case of a table.
    void Restart() {
        // The pointers below still refer to the old scene after this, so a StartLevel must follow
        // before they are used.
        TearDown();
        SetUp();
    }
    // Lets a weapon switch run to its end.
    void FinishSwitch() { Engine::RunForGameSeconds(switcher->switchTime + 0.1); }
    // Goes through the switcher's slots and lists what is active, in slot order. More than one
    // name means a switch left an old weapon visible. Empty slots are skipped.
    std::vector<std::string> ShownWeapons() const {
        std::vector<std::string> shown;
        for (const Ref<SceneObject>& w : switcher->weaponOrder)
            if (w && w->activeSelf()) shown.push_back(w->name());
        return shown;
    }
    // Keeps the order of the controller's list, which is the order cycling follows. An entry whose
    // object no longer exists still takes its place as "<gone>", so comparisons notice it.
    std::vector<std::string> UsableNames() const {
        std::vector<std::string> names;
        for (const Ref<SceneObject>& w : controller->UnlockedWeapons)
            names.push_back(w ? w->name() : "<gone>");
        return names;
    }
    FPSPlayer& Player() const { return *controller->Player->GetComponent<FPSPlayer>(); }
    std::string TargetText() const { return controller->EnemyLeftText->text; }

    InGameController* controller = nullptr;
    WeaponSwitcher* switcher = nullptr;
    // Filled by the scene-built hook alone; starting a level without the wave flow leaves it
    // untouched.
    StandInWaveFlow* waveFlow = nullptr;
};

// --- set-up --------------------------------------------------------------------------------

TEST_F(InGameControllerTest, SetUpCopiesTheSelectionStartsTheWaveFlowAndReportsLevelStart) {
    StartLevel("Mission_1", 3);
    EXPECT_EQ(controller->SelectedMission, "Mission_1");
    EXPECT_EQ(controller->levelNo, 3);
    EXPECT_EQ(waveFlow->setUps, 1);
    // The number comes from the flow's own set-up, so the controller must write the text after
    // starting the flow.
    EXPECT_EQ(TargetText(), "TARGET:2");
    EXPECT_FALSE(controller->JoyStick->activeSelf());
    EXPECT_FALSE(controller->TimeObject->activeSelf());
    // The level plays at once: the start-up menu toggle hides the menu and lets time run.
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_EQ(CountEvents("screen_visit"), 1);
    const auto events = Analytics::Recent();
    // Without this flag the loop would pass even if no level_start had been sent.
    bool sawStart = false;
    for (const AnalyticsEvent& e : events) {
        if (e.name != "level_start") continue;
        sawStart = true;
        EXPECT_EQ(*e.Param("level"), AnalyticsValue(3));  // as stored, 0-based
    }
    EXPECT_TRUE(sawStart);
}

TEST_F(InGameControllerTest, EquippedWeaponStartsInHandAndOwnedOnesFollowInListOrder) {
    // The equipped weapon is stored by name under one key, while ownership is stored under each
    // weapon's own name.
    PlayerPrefs::SetString(prefkeys::Equiped, "Pistol");
    PlayerPrefs::SetString("smg-1", prefvalues::WeaponOwned);
    PlayerPrefs::SetString("M4", prefvalues::WeaponOwned);
    PlayerPrefs::SetString("AK47", prefvalues::WeaponNotOwned);
    PlayerPrefs::SetString("Pistol", prefvalues::WeaponOwned);  // equipped: listed once
    StartLevel("Mission_1");
    EXPECT_EQ(UsableNames(), (std::vector<std::string>{"Pistol", "smg-1", "M4"}));
    // These are slots in the switcher's order, parallel to the names above: Pistol is in slot 3,
    // smg-1 in 0 and M4 in 2. The equipped one leads, the owned ones follow by rising slot, and
    // Pistol's owned mark does not add it a second time.
    EXPECT_EQ(controller->UnlockedWeaponsIndex, (std::vector<int>{3, 0, 2}));
    EXPECT_EQ(switcher->firstWeapon, 3);
    EXPECT_EQ(ShownWeapons(), std::vector<std::string>{"Pistol"});
}

TEST_F(InGameControllerTest, AutomaticFireFollowsTheStoredSettingAndTheControllerFlag) {
    PlayerPrefs::SetString(prefkeys::isAutoFireOn, prefvalues::AutoFireOn);
    StartLevel("Mission_1");
    EXPECT_TRUE(controller->isAutoFire);
    EXPECT_TRUE(Player().autoFire);
    controller->isAutoFire = false;
    // The player's flag is looked at after a frame, because a change made during play has to reach
    // it too, not just the value read at set-up.
    Step();
    EXPECT_FALSE(Player().autoFire);
}

// --- endings -------------------------------------------------------------------------------

TEST_F(InGameControllerTest, TheFirstEndingWinsAndEachIsReportedOnce) {
    struct Case {
        const char* name;
        std::vector<bool> endings;  // true: win, false: loss, in call order
        bool won;
    };
    const Case cases[] = {
        {.name = "win then loss", .endings = {true, false}, .won = true},
        {.name = "loss then win", .endings = {false, true}, .won = false},
        {.name = "win twice", .endings = {true, true}, .won = true},
        {.name = "loss twice then win", .endings = {false, false, true}, .won = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counts below are exact, so events from an earlier case must not be left over.
        Restart();
        StartLevel("Mission_1", 1);
        for (bool win : c.endings) {
            if (win)
                controller->MissionComplete();
            else
                controller->LevelFailed();
            // Puts a frame between two endings, so the later one meets a level that has already
            // ended and run on.
            Step();
        }
        EXPECT_EQ(controller->isMissionComplete, c.won);
        EXPECT_EQ(controller->isGameOver, !c.won);
        // Plain and per-mission report, each once, with the 1-based level number.
        EXPECT_EQ(CountEvents(c.won ? "level_complete" : "level_fail"), 2);
        EXPECT_EQ(CountEvents(c.won ? "level_fail" : "level_complete"), 0);
        for (const AnalyticsEvent& e : Analytics::Recent())
            if (e.name == "level_complete" || e.name == "level_fail") {
                // Selected level 1 is reported as 2 here, whereas level_start carries the stored
                // number unchanged.
                EXPECT_EQ(*e.Param("level"), AnalyticsValue(2));
            }
    }
}

TEST_F(InGameControllerTest, ThePlayersDeathFailsTheLevelOnceAndALaterWinChangesNothing) {
    StartLevel("Mission_1");
    // The player starts with 100 health, so 60 leaves 40 and the next 60 is fatal.
    Player().ApplyDamage(60.0f);
    EXPECT_FALSE(controller->isGameOver);
    Player().ApplyDamage(60.0f);
    EXPECT_TRUE(controller->isGameOver);
    Player().ApplyDamage(60.0f);  // dead already: nothing more is reported
    controller->EnemyDead(false);
    controller->EnemyDead(false);  // the flow's last kill asks for the win
    // Deaths still reach the flow after the loss. Its count goes from 2 to 0 and it asks for the
    // win, and it is the controller that turns this down.
    EXPECT_EQ(waveFlow->deaths, 2);
    EXPECT_FALSE(controller->isMissionComplete);
    EXPECT_EQ(CountEvents("level_fail"), 2);
    EXPECT_EQ(CountEvents("level_complete"), 0);
}

// --- deaths and counters -------------------------------------------------------------------

TEST_F(InGameControllerTest, DeathsGoToTheFlowTheMissionChooses) {
    struct Case {
        const char* mission;
        int waveDeaths;
    };
    for (const Case& c : {Case{"Mission_1", 1}, Case{"Survival Mission", 0},
                          Case{"Bonus Mission", 0}, Case{"Mission_2", 0}}) {
        SCOPED_TRACE(c.mission);
        Restart();
        StartLevel(c.mission);
        // Replaces the flow's own 2, so that a single death cannot end the level. A counted death
        // then reads 3 and an uncounted one 4, which also shows that the text is refreshed when no
        // wave flow was told.
        controller->TotalEnemyLeft = 4;
        controller->EnemyDead(false);
        EXPECT_EQ(waveFlow->deaths, c.waveDeaths);
        EXPECT_EQ(TargetText(), c.waveDeaths ? "TARGET:3" : "TARGET:4");
    }
}

TEST_F(InGameControllerTest, TargetCounterNeverShowsANegativeCount) {
    StartLevel("Mission_1");
    for (auto [n, shown] : std::vector<std::pair<int, const char*>>{{7, "TARGET:7"},
                                                                    {1, "TARGET:1"},
                                                                    {0, "TARGET:0"},
                                                                    {-1, "TARGET:0"},
                                                                    {-40, "TARGET:0"}}) {
        controller->UpdateTotalEnemyText(n);
        EXPECT_EQ(TargetText(), shown) << n;
    }
    // Kills past the count the flow expected still read 0.
    controller->TotalEnemyLeft = 0;
    controller->EnemyDead(false);
    EXPECT_EQ(controller->TotalEnemyLeft, -1);
    EXPECT_EQ(TargetText(), "TARGET:0");
}

TEST_F(InGameControllerTest, TimerIsShownByItsFirstUpdate) {
    StartLevel("Mission_1");
    EXPECT_FALSE(controller->TimeObject->activeSelf());
    controller->UpdateTimerText("00:42");
    EXPECT_TRUE(controller->TimeObject->activeSelf());
    EXPECT_EQ(controller->TimerText->text, "00:42");
}

TEST_F(InGameControllerTest, TypedLevelObjectPlacesThePlayerAndItsRequiredGunIsHeldAtOnce) {
    PlayerPrefs::SetString(prefkeys::Equiped, "AK47");
    RegisterGameContent();
    // The key is the mission name and the 1-based level number, so selected level 1 looks for
    // "Mission_2_2". The second argument is the name the created object carries, checked below.
    Resources::Register("Mission_2_2", "Level_2", [](SceneObject& root) {
        auto& flow = root.AddComponent<StandInTypedFlow>();
        // As a child of the level object, the marker belongs to the level and is found and removed
        // with it.
        SceneObject& marker = CreateObject("PlayerPos", &root.transform());
        marker.transform().SetPosition({5, 1, 7});
        flow.marker = &marker;
        flow.isRequiredSpeceficGun = true;
        // M4 is neither equipped nor owned here, so its place in the hand and in the usable list
        // can come from this requirement alone.
        flow.requiredGunName = "M4";
    });
    StartLevel("Mission_2", 1, false);
    ASSERT_TRUE(controller->currentLevelObj);
    EXPECT_EQ(controller->currentLevelObj->name(), "Level_2");
    auto* flow = controller->currentLevelObj->GetComponent<StandInTypedFlow>();
    ASSERT_NE(flow, nullptr);
    EXPECT_EQ(flow->setUps, 1);
    const Vector3 at = controller->Player->transform().position();
    // The flat position is compared with a little slack; the height of 1 given by the marker is
    // left unchecked.
    EXPECT_NEAR(at.x, 5.0f, 0.05f);
    EXPECT_NEAR(at.z, 7.0f, 0.05f);
    EXPECT_TRUE(controller->JoyStick->activeSelf());

    FinishSwitch();
    EXPECT_EQ(ShownWeapons(), std::vector<std::string>{"M4"});
    // The equipped AK47 stays first and the required gun is appended, so cycling can still reach
    // both.
    EXPECT_EQ(UsableNames(), (std::vector<std::string>{"AK47", "M4"}));

    controller->EnemyDead(true);
    controller->EnemyDead(false);
    EXPECT_EQ(flow->deaths, (std::vector<bool>{true, false}));
}

TEST_F(InGameControllerTest, TypedLevelWithoutItsObjectStartsNoFlow) {
    // Selected level 4 would need the key "Mission_2_5", and the lookup has to come back empty
    // without stopping the set-up.
    StartLevel("Mission_2", 4, false);  // no "Mission_2_5" is registered
    EXPECT_FALSE(controller->currentLevelObj);
    EXPECT_EQ(controller->TypedLevelFlow(), nullptr);
    controller->EnemyDead(false);  // nothing to count it
    EXPECT_FALSE(controller->isMissionComplete);
}

// --- rocket launcher and cycling -----------------------------------------------------------

class InGameControllerWeaponsTest : public InGameControllerTest {
protected:
    // Preferences are written after the base set-up and before the level starts. The tests below
    // therefore begin with the usable list Pistol, smg-1, AK47 and the Pistol in hand.
    void SetUp() override {
        InGameControllerTest::SetUp();
        PlayerPrefs::SetString(prefkeys::Equiped, "Pistol");
        PlayerPrefs::SetString("smg-1", prefvalues::WeaponOwned);
        PlayerPrefs::SetString("AK47", prefvalues::WeaponOwned);
        StartLevel("Mission_1");
        ASSERT_EQ(ShownWeapons(), std::vector<std::string>{"Pistol"});
    }
};

TEST_F(InGameControllerWeaponsTest, CyclingSkipsTheWeaponInHandAndWraps) {
    std::vector<std::string> seen;
    for (int i = 0; i < 4; ++i) {
        controller->NextWeapon();
        FinishSwitch();
        // Guards the index on the next line and also catches two weapons being visible at once.
        ASSERT_EQ(ShownWeapons().size(), 1u);
        seen.push_back(ShownWeapons()[0]);
    }
    // The first push already moves on from the Pistol at the front of the list. The fourth repeats
    // the first, which shows that the position carries on correctly after the wrap.
    EXPECT_EQ(seen, (std::vector<std::string>{"smg-1", "AK47", "Pistol", "smg-1"}));
}

TEST_F(InGameControllerWeaponsTest, ASecondRequestOrTheCycleControlHandsBackTheWeaponHeldBefore) {
    // Both rounds share one level on purpose: the second starts with the launcher already usable,
    // so the list check after the loop would show a duplicate entry.
    for (bool byCycle : {false, true}) {
        SCOPED_TRACE(byCycle ? "cycle control" : "second request");
        controller->PlayerRPGRequest(3, 3);
        FinishSwitch();
        EXPECT_EQ(ShownWeapons(), std::vector<std::string>{"RPGLauncher"});
        EXPECT_TRUE(controller->isRPGLoaded);
        // With the launcher in hand, the cycle control gives back the weapon held before it
        // instead of moving on through the list.
        if (byCycle)
            controller->NextWeapon();
        else
            controller->PlayerRPGRequest(3, 3);
        FinishSwitch();
        EXPECT_EQ(ShownWeapons(), std::vector<std::string>{"Pistol"});
        EXPECT_FALSE(controller->isRPGLoaded);
    }
    // The launcher became usable once, when first handed over.
    EXPECT_EQ(UsableNames(), (std::vector<std::string>{"Pistol", "smg-1", "AK47", "RPGLauncher"}));
}

TEST_F(InGameControllerWeaponsTest, CyclingGoesOnFromTheWeaponHandedBackAfterTheLauncher) {
    controller->PlayerRPGRequest(1, 1);
    FinishSwitch();
    controller->NextWeapon();  // back to the pistol
    FinishSwitch();
    // The launcher now stands at the end of the list, but cycling has to count from the Pistol. A
    // position left at the launcher would wrap round to the Pistol instead of giving smg-1.
    controller->NextWeapon();
    FinishSwitch();
    EXPECT_EQ(ShownWeapons(), std::vector<std::string>{"smg-1"});
}

TEST_F(InGameControllerWeaponsTest, AQuickSecondRequestLeavesOnlyItsWeaponShown) {
    // Launcher out, then back before it was even shown.
    controller->PlayerRPGRequest(1, 1);
    // Shorter than the switch, so the second request arrives while the first is still pending.
    Engine::RunForGameSeconds(0.1);
    controller->PlayerRPGRequest(1, 1);
    // Long enough for both switches to run out, so a first one that was not dropped would show its
    // weapon by now.
    Engine::RunForGameSeconds(1.0);
    EXPECT_EQ(ShownWeapons(), std::vector<std::string>{"Pistol"});
    // Two pushes of the cycle control: the second switch replaces the first.
    controller->NextWeapon();
    Engine::RunForGameSeconds(0.1);
    controller->NextWeapon();
    Engine::RunForGameSeconds(1.0);
    // Each push advances the position even though the first switch never finishes: Pistol, then
    // smg-1, then AK47.
    EXPECT_EQ(ShownWeapons(), std::vector<std::string>{"AK47"});
}

TEST_F(InGameControllerWeaponsTest, LeavingTheLauncherOnlyWhenItIsInHand) {
    controller->SwitcherRPGToWeapon();  // pistol in hand: nothing
    FinishSwitch();
    EXPECT_EQ(ShownWeapons(), std::vector<std::string>{"Pistol"});

    controller->PlayerRPGRequest(1, 1);
    FinishSwitch();
    // The two numbers differ so that a mix-up would show: the first one must end up as the rounds
    // in the launcher.
    controller->SetTotalRPGForCurrentWave(4, 9);
    EXPECT_EQ(switcher->WeaponAt(switcher->IndexOf("RPGLauncher"))->bulletsLeft, 4);
    controller->SwitcherRPGToWeapon();
    FinishSwitch();
    EXPECT_EQ(ShownWeapons(), std::vector<std::string>{"Pistol"});
}

TEST_F(InGameControllerWeaponsTest, NoLauncherHandedOverAfterTheLevelEnded) {
    controller->LevelFailed();
    controller->PlayerRPGRequest(1, 1);
    // Gives a switch that was wrongly started the time to become visible before the check.
    FinishSwitch();
    EXPECT_FALSE(controller->isRPGLoaded);
    EXPECT_EQ(ShownWeapons(), std::vector<std::string>{"Pistol"});
}

TEST_F(InGameControllerWeaponsTest, AddAllWeaponsLeavesOutTheLastThreeAndEmptyHands) {
    controller->AddAllWeapons();
    // The three weapons already usable keep their places and the new ones are appended, with no
    // duplicates.
    EXPECT_EQ(UsableNames(), (std::vector<std::string>{"Pistol", "smg-1", "AK47", "M4", "Knife"}));
    // Go by the result, not the name: the answer is true for a weapon that is in the list, as
    // Knife now is, and false for one that is not.
    EXPECT_TRUE(controller->CheckIfNotAdded("Knife"));
    EXPECT_FALSE(controller->CheckIfNotAdded("RPGLauncher"));
}

TEST_F(InGameControllerTest, CyclingWithNothingUsableKeepsTheWeaponInHand) {
    StartLevel("Mission_1");  // nothing equipped or owned
    ASSERT_TRUE(controller->UnlockedWeapons.empty());
    // Nothing is equipped, so the weapon in hand is whatever the level starts with; the test
    // compares against that instead of a fixed name.
    const std::vector<std::string> before = ShownWeapons();
    controller->NextWeapon();
    FinishSwitch();
    EXPECT_EQ(ShownWeapons(), before);
}

// --- player hooks, begin panel -------------------------------------------------------------

TEST_F(InGameControllerTest, DamageBelowSeventyWithAMedikitOpensTheMedikitHintOnce) {
    struct Case {
        const char* name;
        float damage;
        int medikits;
        bool shown;
    };
    // From 100 health, 31 damage leaves 69 and opens the hint, while 30 leaves exactly 70 and does
    // not, so the limit is strict. The third case is hurt badly enough but owns no medikit.
    const Case cases[] = {
        {.name = "69 left, medikit owned", .damage = 31.0f, .medikits = 1, .shown = true},
        {.name = "70 left", .damage = 30.0f, .medikits = 2, .shown = false},
        {.name = "no medikit", .damage = 50.0f, .medikits = 0, .shown = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Restart();
        StartLevel("Mission_1");
        StoreManager* wallet = StoreManager::Instance();
        // Uses up whatever the wallet holds first, so that the number owned is exactly the case's
        // own.
        wallet->consumeMediKit(wallet->GetMediKit());
        wallet->GiveMediKit(c.medikits);
        Player().ApplyDamage(c.damage);
        Step(2);
        InGameTutorial* tutorial = controller->GameTutorail.Get();
        ASSERT_NE(tutorial, nullptr);
        const Transform* panel = tutorial->PanelRoot->transform().Find("MediPack");
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->gameObject().activeInHierarchy(), c.shown);
        EXPECT_EQ(Time::timeScale(), c.shown ? 0.0f : 1.0f);
        // The key is stored as soon as the hint opens, and this is what keeps it from opening
        // again.
        EXPECT_EQ(PlayerPrefs::HasKey(prefkeys::TutorialPanelKey("MediPack")), c.shown);
        if (!c.shown) continue;
        // Closed, the hint does not come back on the next hit.
        tutorial->DisableTutorialPanel();
        // Health falls from 69 to 64 with the medikit still unused, so both conditions hold again
        // and just the stored key keeps the hint closed.
        Player().ApplyDamage(5.0f);
        Step(2);
        EXPECT_FALSE(panel->gameObject().activeInHierarchy());
        EXPECT_EQ(Time::timeScale(), 1.0f);
    }
}

TEST_F(InGameControllerTest, BeginPanelHoldsThePlayerBackUntilItsButton) {
    StartLevel("Mission_1", 2);
    Camera* main = controller->PlayerCameras[0].Get();
    Camera* second = controller->PlayerCameras[1].Get();
    // Noted before the panel opens, because the panel shortens both cameras' view to 2 and the
    // button has to give each camera its own distance back.
    const float mainFar = main->farClipPlane;
    const float secondFar = second->farClipPlane;

    controller->ShowTargetBeforeStart();
    EXPECT_TRUE(controller->BeginGamePanel->activeSelf());
    EXPECT_EQ(controller->MissionText->text, "Hold the bridge and take down every attacker.");
    EXPECT_FALSE(controller->Player->activeSelf());
    EXPECT_FALSE(controller->GameControls->interactable);
    EXPECT_EQ(controller->GameControls->alpha(), 0.0f);
    EXPECT_EQ(main->farClipPlane, 2.0f);
    EXPECT_EQ(second->farClipPlane, 2.0f);

    // Clicking through the UI also checks that the button is wired to the controller, which a
    // direct call would miss.
    ASSERT_TRUE(UI::ClickByName("BeginGameButton"));
    EXPECT_FALSE(controller->BeginGamePanel->activeSelf());
    EXPECT_TRUE(controller->Player->activeSelf());
    EXPECT_TRUE(controller->GameControls->interactable);
    EXPECT_EQ(controller->GameControls->alpha(), 1.0f);
    EXPECT_EQ(main->farClipPlane, mainFar);
    EXPECT_EQ(second->farClipPlane, secondFar);
}

TEST_F(InGameControllerTest, LeavingTheLevelHidesThePlayerAndTheLevel) {
    StartLevel("Mission_1");
    controller->DisablePlayerLevel();
    EXPECT_FALSE(controller->Player->activeSelf());
    EXPECT_FALSE(controller->LevelsRoot->activeSelf());
    // Hidden first, so that the call with true afterwards has a change to make.
    controller->IsOnVexaCanvas(false);
    EXPECT_FALSE(controller->VexaCanvas->activeSelf());
    controller->IsOnVexaCanvas(true);
    EXPECT_TRUE(controller->VexaCanvas->activeSelf());
}

}  // namespace
}  // namespace sable::tests
