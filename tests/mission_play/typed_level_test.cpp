// The typed levels of "Mission_2" on their real scene: level objects built from level data as
// the shipped ones are, played frame by frame.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "content/Mission2Data.h"
#include "content/Mission2Scene.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Health.h"
#include "mission_play/BombController.h"
#include "mission_play/HostageController.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/_LevelManager.h"
#include "npc/EnemyAIController.h"
#include "platform/core/engine.h"
#include "platform/fps/ExplosiveObject.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/input/input.h"
#include "platform/packages/MinimapMarker.h"
#include "platform/packages/SquadController.h"
#include "platform/ui/ui.h"
#include "player/InputControl.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

// A scripted soldier standing at (x, 0, z), waiting to be alerted.
std::string Soldier(float x, float z) {
    // The only attack position equals the spawn point, so the soldier has no other place to go.
    // std::to_string writes plain decimals such as -6.000000, which are valid JSON numbers.
    return R"({"kind": "rifle", "spawn": {"position": [)" + std::to_string(x) + ", 0, " +
           std::to_string(z) + R"(], "yaw": 180}, "attackPositions": [[)" + std::to_string(x) +
           ", 0, " + std::to_string(z) + R"(]], "tactics": [1], "damage": 0.01})";
}

// Soldiers stand 3 apart from x = -6, so n = 4 gives -6, -3, 0 and 3. The comma goes before every
// entry but the first, which keeps the JSON array valid.
std::string Soldiers(int n, float z) {
    std::string out;
    for (int i = 0; i < n; ++i)
        out += (i ? ", " : "") + Soldier(-6.0f + 3.0f * static_cast<float>(i), z);
    return out;
}

// A level around the player's start at (0, 0, -20): `extra` holds the level's further members.
std::string Level(std::string waves, std::string extra = "") {
    // `extra` is passed without a leading comma; one is added only when it is not empty, so a
    // level with waves alone still parses.
    return R"({"levels": [{"LevelName": "Test", "playerPos": {"position": [0, 0, -20]},
        "waves": [)" +
           waves + "]" + (extra.empty() ? "" : ", " + extra) + "}]}";
}

// Load() registers level data written by the test, picks the level in the menu and enters the
// mission scene; Play() also dismisses the opening panel. Tests then act on the running level by
// killing soldiers, moving the player or advancing game time, and read the outcome from the
// controller and the level flow. Movement and kills take effect only as frames run, so each action
// is followed by a step or a timed run.
class TypedLevelTest : public GameFixture {
protected:
    // The level loaded behind its objective overlay or begin panel.
    void Load(const std::string& levels, std::string_view endless = R"({"rounds": []})") {
        // Content must be registered before the scenes are loaded, since they are built from it.
        RegisterGameContent();
        RegisterMission2Content(
            ParseMission2Data("mission_2.json", levels, "endless.json", endless));
        LoadScene("MainMenuUI");
        // The catalogue is available once the menu scene is loaded, and the selection has to be
        // made before entering the mission, which reads it to choose the level.
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission("Mission_2");
        catalogue->SelectedLevel = 0;
        LoadScene("Mission_2", 2);
        controller = InGameController::Instance();
        ASSERT_NE(controller, nullptr);
        flow = dynamic_cast<_LevelManager*>(controller->TypedLevelFlow());
        ASSERT_NE(flow, nullptr);
    }
    void Play(const std::string& levels, std::string_view endless = R"({"rounds": []})") {
        Load(levels, endless);
        // A fatal assertion in Load() returns only from Load(), so Play() has to check the result
        // itself before going on.
        if (!flow) return;
        // The objective overlay or the begin panel, tapped away as a player would.
        UI::ClickByName("TapToPlayButton");
        // Levels open with one panel or the other; the click that finds no button is simply
        // ignored.
        UI::ClickByName("BeginGameButton");
        Step(2);
    }
    std::vector<Enemy_Health*> Alive(int wave) const {
        std::vector<Enemy_Health*> alive;
        for (Enemy_Health* h : flow->WaveGroup(wave)->GetComponentsInChildren<Enemy_Health>())
            if (!h->IsDead()) alive.push_back(h);
        return alive;
    }
    void Kill(int wave, int count) {
        for (int i = 0; i < count; ++i) {
            // The list is rebuilt for each kill because the soldier just killed must drop out of
            // it.
            std::vector<Enemy_Health*> alive = Alive(wave);
            ASSERT_FALSE(alive.empty());
            alive.front()->DestoryEnemyForTesting();
        }
        // One frame after all the kills, so the flow sees their combined effect before the test
        // checks it.
        Step(1);
    }
    SceneObject& Player() const { return *controller->Player; }
    FPSBodyController& Body() const { return *Player().GetComponent<FPSBodyController>(); }
    // Puts the player's body against the object's near side (along -z), or 3 m back from it.
    void StandAt(const SceneObject& object, bool touching) {
        const Vector3 at = object.transform().position();
        // Touching puts the player 0.72 from the object's centre; otherwise 3.0 breaks the
        // contact.
        const float back = touching ? 0.3f + 0.42f : 3.0f;
        // The player's own height is kept, so only the ground position changes.
        Player().transform().SetPosition({at.x, Player().transform().position().y, at.z - back});
    }
    template <class T>
    T& Only() const {
        // Meant for levels with a single T; the level with two targets collects them itself.
        std::vector<T*> all = flow->gameObject().GetComponentsInChildren<T>(true);
        EXPECT_EQ(all.size(), 1u);
        return *all.front();
    }
    // Bomb and hostage holds share this one bar, so the tests for both check it.
    bool BarShown() const {
        return controller->ref_InGameUIController->HostageRescue->activeInHierarchy();
    }

    // Set again by every Load(); they belong to the loaded scene and are not owned here.
    InGameController* controller = nullptr;
    _LevelManager* flow = nullptr;
};

TEST_F(TypedLevelTest, AWaveEndsByKillCountWhileItsGroupStillHasASoldier) {
    // The first wave has four soldiers but ends after three kills; the second ends after both of
    // its soldiers.
    Play(Level(R"({"nextWave": 3, "soldiers": [)" + Soldiers(4, 10) + R"(]},
                 {"nextWave": 2, "soldiers": [)" +
               Soldiers(2, 14) + "]}"));
    // Both waves count from the start, 4 + 2 = 6, although the second group is still hidden.
    EXPECT_EQ(controller->TotalEnmey, 6);
    EXPECT_EQ(controller->TotalEnemyLeft, 6);
    EXPECT_FALSE(flow->WaveGroup(1)->activeSelf());
    Kill(0, 3);
    EXPECT_EQ(flow->currentWave, 1);
    EXPECT_TRUE(flow->WaveGroup(1)->activeSelf());
    EXPECT_EQ(Alive(0).size(), 1u);  // the group that ended still has its soldier
    // 6 - 3 = 3: the one left over from the first wave and the two just brought in.
    EXPECT_EQ(controller->EnemyLeftText->text, "TARGET:3");
    Kill(1, 2);
    EXPECT_FALSE(controller->isMissionComplete);  // the last wave's count is met, one is left
    // The leftover soldier of the first wave is the last of the six. The win depends on nobody
    // being left, not on the last wave's own count.
    Kill(0, 1);
    EXPECT_TRUE(controller->isMissionComplete);
    EXPECT_EQ(flow->GetTotalEnemiesKilled(), 6);
}

TEST_F(TypedLevelTest, TheSecondOfTwoMarkedTargetsWinsAndSwitchesTheSoldiersOffOnce) {
    // nextWave is 5 but the wave holds only four: a soldier, a tactical enemy and two targets. The
    // kill count therefore cannot end it, and a win has to come from the targets.
    Play(Level(R"({"nextWave": 5, "soldiers": [)" + Soldier(0, 12) + R"(],
                  "targets": [{"position": [-4, 0, 8]}, {"position": [4, 0, 8]}],
                  "tactical": [{"kind": "rifle", "position": [8, 0, 16], "standWatch": true}]})"));
    ASSERT_TRUE(flow->currentLevel.isSpecialTask);
    ASSERT_EQ(flow->currentLevel.totalSpecialTask, 2);
    int disabled = 0, cleared = 0;
    Subscriptions watch;
    watch += flow->onEnemiesDisabled.Subscribe([&] { ++disabled; });
    watch += flow->onTargetsCleared.Subscribe([&] { ++cleared; });
    auto* tactical = flow->WaveGroup(0)->GetComponentInChildren<EnemyAIController>();
    ASSERT_NE(tactical, nullptr);
    std::vector<HostageController*> targets =
        flow->WaveGroup(0)->GetComponentsInChildren<HostageController>();
    ASSERT_EQ(targets.size(), 2u);

    // One hit of 30 does not kill and a second does, so a target survives 30 damage but not 60.
    targets[0]->GetDamage(30);
    EXPECT_FALSE(targets[0]->isDead);
    targets[0]->GetDamage(30);
    EXPECT_TRUE(targets[0]->isDead);
    targets[0]->GetDamage(30);  // a dead target takes nothing more
    EXPECT_FALSE(controller->isMissionComplete);
    EXPECT_EQ(disabled, 0);
    // The counter includes the targets: 1 + 1 + 2 = 4, less the dead one. The extra hit on the
    // dead target must not lower it again.
    EXPECT_EQ(controller->EnemyLeftText->text, "TARGET:3");

    targets[1]->GetDamage(100);
    EXPECT_TRUE(controller->isMissionComplete);
    // One notification although two enemies were switched off: the event is raised for the group,
    // not for each soldier.
    EXPECT_EQ(disabled, 1);
    EXPECT_FALSE(tactical->gameObject().activeSelf());
    // A second call (a bomb defused after, say) changes nothing.
    flow->DisableAllEnemies();
    EXPECT_EQ(disabled, 1);
    // The cleared event follows the win by kTargetClearDelay; the extra half second is margin.
    Engine::RunForGameSeconds(_LevelManager::kTargetClearDelay + 0.5);
    EXPECT_EQ(cleared, 1);
    EXPECT_EQ(SquadController::currentController()->targetCount(), 0);
}

// A member for the `extra` argument of Level(). Its 30 seconds outlast the longest hold in these
// tests, about 6 seconds, so the countdown cannot interfere.
constexpr std::string_view kBomb = R"("bombs": [{"position": [3, 0, -10], "countdown": 30}])";

TEST_F(TypedLevelTest, ABombLevelIsNotWonByKillingEveryoneButByHoldingStillOnTheBomb) {
    Play(Level(R"({"nextWave": 2, "soldiers": [)" + Soldiers(2, 10) + "]}", std::string(kBomb)));
    ASSERT_TRUE(flow->isToDefuseBomb);
    Kill(0, 2);
    // Nobody is left, but the outstanding bomb keeps the level open.
    EXPECT_EQ(controller->TotalEnemyLeft, 0);
    EXPECT_FALSE(controller->isMissionComplete);

    BombController& bomb = Only<BombController>();
    // Only the length is checked, because the exact second shown depends on how many frames have
    // run.
    EXPECT_EQ(controller->TimerText->text.size(), 5u);  // "00:29"
    EXPECT_TRUE(controller->TimeObject->activeSelf());
    StandAt(bomb.gameObject(), true);
    Engine::RunForGameSeconds(1.0);
    EXPECT_TRUE(BarShown());
    // The slider shows seconds held and not a fraction: about 1.0 after one second.
    EXPECT_NEAR(controller->ref_InGameUIController->rescueSlider->value(), 1.0f, 0.1f);
    EXPECT_FALSE(bomb.isdefused);
    // 1.0 + 2.2 = 3.2 seconds of unbroken contact, which is enough to defuse.
    Engine::RunForGameSeconds(2.2);
    EXPECT_TRUE(bomb.isdefused);
    EXPECT_TRUE(controller->isMissionComplete);
    EXPECT_FALSE(bomb.gameObject().activeSelf());
    EXPECT_FALSE(BarShown());
    EXPECT_EQ(bomb.GetComponent<MinimapMarker>(), nullptr);
    // Defusing must not set off the charges.
    for (ExplosiveObject* charge : flow->gameObject().GetComponentsInChildren<ExplosiveObject>())
        EXPECT_FALSE(charge->detonated());
}

TEST_F(TypedLevelTest, LeavingTheBombAfterTwoPointNineSecondsStartsTheHoldAgainFromZero) {
    Play(Level(R"({"nextWave": 1, "soldiers": [)" + Soldier(0, 10) + "]}", std::string(kBomb)));
    BombController& bomb = Only<BombController>();
    StandAt(bomb.gameObject(), true);
    Engine::RunForGameSeconds(2.9);
    // The bound is below 2.9 to allow for the frames before contact is noticed.
    EXPECT_GT(bomb.tempStay, 2.7f);
    StandAt(bomb.gameObject(), false);
    Step(3);
    // Leaving resets the hold completely; keeping part of it would let several short visits add
    // up.
    EXPECT_EQ(bomb.tempStay, 0.0f);
    EXPECT_FALSE(BarShown());
    StandAt(bomb.gameObject(), true);
    // Total contact is now 5.8 seconds, yet the bomb holds out because only the latest stretch
    // counts. The next 0.3 completes 3.2 seconds in one go.
    Engine::RunForGameSeconds(2.9);
    EXPECT_FALSE(bomb.isdefused);
    Engine::RunForGameSeconds(0.3);
    EXPECT_TRUE(bomb.isdefused);
}

TEST_F(TypedLevelTest, TheCountdownExplodesTheChargesAndLosesTheLevelUnlessItWasWon) {
    // One run of the countdown: whether the level was won beforehand, whether it should end in a
    // loss, and the timer text expected afterwards.
    struct Case {
        bool wonFirst;
        bool failed;
        std::string timer;
    };
    for (const Case& c : {Case{.wonFirst = false, .failed = true, .timer = "00:00"},
                          Case{.wonFirst = true, .failed = false, .timer = "00+00"}}) {
        Play(Level(R"({"nextWave": 1, "soldiers": [)" + Soldier(0, 10) + "]}",
                   R"("bombs": [{"position": [3, 0, -10], "countdown": 4,
                                 "sites": [[3, 0, -10], [-3, 0, -10]]}])"));
        int disabled = 0;
        Subscriptions watch;
        watch += flow->onEnemiesDisabled.Subscribe([&] { ++disabled; });
        // The win is declared directly while the bomb is still armed, so the countdown itself has
        // to respect a finished level.
        if (c.wonFirst) controller->MissionComplete();
        // One second past the countdown of 4, so the explosion is over by the time of the checks.
        Engine::RunForGameSeconds(5.0);
        BombController& bomb = Only<BombController>();
        EXPECT_EQ(controller->isGameOver, c.failed) << c.timer;
        EXPECT_EQ(controller->TimerText->text, c.timer);
        EXPECT_EQ(bomb.statusOfThisObject, c.failed);
        // Only a real explosion switches the enemies off; after an earlier win the event must not
        // come from the countdown.
        EXPECT_EQ(disabled, c.failed ? 1 : 0);
        EXPECT_EQ(bomb.MainBombObject->activeSelf(), c.failed);
        int detonated = 0;
        for (ExplosiveObject* charge :
             flow->gameObject().GetComponentsInChildren<ExplosiveObject>(true))
            detonated += charge->detonated() ? 1 : 0;
        // Detonated charges go; none is left standing after a loss.
        if (!c.failed)
            EXPECT_EQ(detonated, 0);
        else
            EXPECT_EQ(flow->gameObject().GetComponentsInChildren<ExplosiveObject>().size(), 0u);
        // A bomb that went off cannot be defused afterwards, however long it is held.
        if (c.failed) {
            // The defuse call is made directly 300 times, so the refusal comes from the bomb's own
            // state and not from missing contact.
            for (int frame = 0; frame < 300; ++frame)
                bomb.PlayerEnterToDefuse(true);
            EXPECT_FALSE(bomb.isdefused);
            EXPECT_FALSE(BarShown());
        }
        // The loop needs a fresh fixture for each case. SetUp() has to come last, because
        // GoogleTest calls TearDown() once more after the test body.
        TearDown();
        SetUp();
    }
}

TEST_F(TypedLevelTest, TheCountdownTextRoundsHalvesToEven) {
    struct Case {
        float seconds;
        const char* text;
    };
    // Minutes are cut off before the seconds are rounded and nothing is carried over: 59.6 gives 0
    // minutes and 60 seconds, hence "00:60". The halves 9.5 and 10.5 both go to the even 10, and a
    // negative time shows as zero.
    for (const Case& c :
         {Case{125.3f, "02:05"}, Case{59.6f, "00:60"}, Case{0.0f, "00:00"}, Case{600.0f, "10:00"},
          Case{9.5f, "00:10"}, Case{10.5f, "00:10"}, Case{-3.0f, "00:00"}})
        EXPECT_EQ(BombTimeText(c.seconds), c.text) << c.seconds;
}

TEST_F(TypedLevelTest, AHostageWaitsForTheEnemiesToBeClearedUnlessItCanBeSavedFirst) {
    for (bool canSaveFirst : {false, true}) {
        // The member name "CanSaveFist" must be spelled exactly like this in the level data.
        Play(Level(R"({"nextWave": 3, "soldiers": [)" + Soldiers(3, 10) + "]}",
                   R"("hostages": [{"position": [-3, 0, -12], "CanSaveFist": )" +
                       std::string(canSaveFirst ? "true" : "false") + "}]"));
        HostageController& hostage = Only<HostageController>();
        ASSERT_TRUE(hostage.gameObject().CompareTag("Hostage"));
        Kill(0, 1);  // two are left
        StandAt(hostage.gameObject(), true);
        // Longer than a full hold, so when nothing happens the cause is the two living enemies and
        // not a lack of time.
        Engine::RunForGameSeconds(3.5);
        EXPECT_EQ(hostage.HostageRescue, canSaveFirst);
        EXPECT_EQ(controller->isMissionComplete, canSaveFirst);
        if (!canSaveFirst) {
            EXPECT_FALSE(BarShown());
            Kill(0, 1);  // one left: now it may go
            // The player has not moved. The time spent waiting does not count, so a whole hold is
            // run from here.
            Engine::RunForGameSeconds(3.2);
            EXPECT_TRUE(hostage.HostageRescue);
            // The rescue wins the level with one soldier still alive.
            EXPECT_TRUE(controller->isMissionComplete);
        }
        // The hostage stays for a while after the rescue and is then gone from the level.
        Engine::RunForGameSeconds(HostageController::kRescuedStay + 0.5);
        EXPECT_EQ(flow->gameObject().GetComponentsInChildren<HostageController>().size(), 0u);
        TearDown();
        SetUp();
    }
}

TEST_F(TypedLevelTest, TheLastEnemyWinsOnlyOnceTheExtractionPointIsReached) {
    Play(Level(R"({"nextWave": 2, "soldiers": [)" + Soldiers(2, 10) + "]}",
               R"("extractionPoint": {"position": [0, 0, -8], "radius": 2})"));
    ASSERT_TRUE(flow->currentLevel.GoToExractionPoint);
    // The centre of the extraction area, reached too early: with both soldiers alive the visit
    // must not win.
    Player().transform().SetPosition({0, Player().transform().position().y, -8});
    Step(3);
    EXPECT_FALSE(controller->isMissionComplete);  // enemies are still about
    // Back at the start, 12 from the point, so the kills happen outside the area and the earlier
    // visit must not be remembered.
    Player().transform().SetPosition({0, Player().transform().position().y, -20});
    Kill(0, 2);
    EXPECT_FALSE(controller->isMissionComplete);
    // About 1.1 from the centre (0.5 across, 1 along), inside the radius of 2 without being
    // exactly on the point.
    Player().transform().SetPosition({0.5f, Player().transform().position().y, -9});
    Step(3);
    EXPECT_TRUE(controller->isMissionComplete);
}

TEST_F(TypedLevelTest, AStandingPostHidesTheStickFreezesTheBodyAndHandsTheRequiredGun) {
    Play(Level(R"({"nextWave": 1, "soldiers": [)" + Soldier(0, 10) + "]}",
               R"("ifPlayerStanding": true, "requiredGun": "M4", "showTargetOnStart": false,
                  "levelType": "Sniper")"));
    EXPECT_EQ(flow->currentLevel.levelType, _LevelType::Sniper);
    EXPECT_FALSE(controller->JoyStick->activeSelf());
    // The freeze comes after a delay, so the body is still free just after the start.
    EXPECT_FALSE(Body().frozen);
    Engine::RunForGameSeconds(_LevelManager::kStandingFreezeDelay + 0.2);
    EXPECT_TRUE(Body().frozen);
    const Vector3 before = Player().transform().position();
    // Full forward input for a second, to show that the frozen body really ignores it and that the
    // flag is not just set.
    Input::Scripted().SetAxis("Vertical", 1.0f);
    Engine::RunForGameSeconds(1.0);
    EXPECT_NEAR((Player().transform().position() - before).magnitude(), 0.0f, 1e-3f);
    const WeaponSwitcher& switcher = *controller->ref_PlayerWeapon;
    EXPECT_EQ(switcher.weaponOrder[static_cast<std::size_t>(switcher.IndexOf("M4"))]->activeSelf(),
              true);
}

TEST_F(TypedLevelTest, TheBeginPanelHoldsTheLevelBackUntilItsButton) {
    // Load() and not Play(), because the panel that Play() would tap away is what is tested here.
    Load(Level(R"({"nextWave": 1, "soldiers": [)" + Soldier(0, 10) + R"(]},
                  {"nextWave": 1, "hasRGPIn": true, "soldiers": [)" +
                   Soldier(2, 10) + "]}",
               R"("showTargetOnStart": true, "requiredGun": "M4", "rockets": 2,
                  "isEnemyAlertOnStart": true)"));
    EXPECT_TRUE(controller->BeginGamePanel->activeSelf());
    EXPECT_EQ(controller->MissionText->text, "Clear the enemy outpost on the ridge.");
    EXPECT_FALSE(Player().activeSelf());
    // Player and first wave are both held back, so the fight cannot begin behind the panel.
    EXPECT_FALSE(flow->WaveGroup(0)->activeSelf());
    Transform* weapon = controller->BeginGamePanel->transform().Find("RequiredWeaponText");
    Transform* rockets = controller->BeginGamePanel->transform().Find("RocketText");
    ASSERT_TRUE(weapon && rockets);
    EXPECT_EQ(weapon->gameObject().GetComponent<Text>()->text, "WEAPON: M4");
    // The panel counts waves from 1: the wave marked hasRGPIn has index 1 and is shown as "WAVE
    // 2".
    EXPECT_EQ(rockets->gameObject().GetComponent<Text>()->text, "ROCKETS: 2 IN WAVE 2");
    // Its lines sit between the objective and the button, clear of both, on the screen.
    const Rect canvas{0, 0, UI::CanvasSize().x, UI::CanvasSize().y};
    for (const Transform* line : {weapon, rockets}) {
        const Rect r = UI::RectOf(line->gameObject());
        // Two opposite corners are enough to prove that an upright rectangle lies within the
        // canvas.
        EXPECT_TRUE(canvas.Contains({r.x, r.y}) &&
                    canvas.Contains({r.x + r.width, r.y + r.height}));
        for (std::string_view other : {"MissionText", "BeginGameButton"}) {
            const Rect o =
                UI::RectOf(controller->BeginGamePanel->transform().Find(other)->gameObject());
            // Two rectangles are apart when one ends before the other begins on either axis; edges
            // that just touch count as apart.
            const bool apart = r.x + r.width <= o.x || o.x + o.width <= r.x ||
                               r.y + r.height <= o.y || o.y + o.height <= r.y;
            EXPECT_TRUE(apart) << line->gameObject().name() << " overlaps " << other;
        }
    }
    EXPECT_TRUE(UI::ClickByName("BeginGameButton"));
    Step(1);
    EXPECT_FALSE(controller->BeginGamePanel->activeSelf());
    EXPECT_TRUE(Player().activeSelf());
    EXPECT_TRUE(flow->WaveGroup(0)->activeSelf());
    EXPECT_FALSE(flow->currentLevel.ShowTargetOnStart->activeSelf());
    // The first wave, hidden when the level alerted it, is alerted as it comes out.
    for (Enemy_Controller* soldier :
         flow->WaveGroup(0)->GetComponentsInChildren<Enemy_Controller>())
        EXPECT_TRUE(soldier->isEnemyAert);
    const WeaponSwitcher& switcher = *controller->ref_PlayerWeapon;
    // The level's two rockets are loaded from the start, although the wave that calls for them
    // comes second.
    EXPECT_EQ(switcher.WeaponAt(switcher.IndexOf("RPGLauncher"))->bulletsLeft, 2);
}

TEST_F(TypedLevelTest, AWaveMarkedForItWalksThePlayerOnByItselfAfterItsDelay) {
    Play(Level(R"({"nextWave": 1, "soldiers": [)" + Soldier(0, 10) + R"(]},
                 {"nextWave": 1, "PlayerMove": 1, "soldiers": [)" +
                   Soldier(2, 12) + "]}",
               R"("isPlayerMove": true, "PlayerPos": [{"position": [0, 0, -15]},
                                                      {"position": [0, 0, -12]}])"));
    InputControl& input = *Player().GetComponent<InputControl>();
    // Waiting past the delay shows that isPlayerMove alone moves nobody; the wave has to ask for
    // it as well.
    Engine::RunForGameSeconds(_LevelManager::kWalkDelay + 1.0);
    EXPECT_EQ(flow->playerPosIndex, 0);  // wave 0 stays put
    Kill(0, 1);
    // The two runs stop 0.2 before and 0.2 after the delay, which fixes the moment the walk
    // begins.
    Engine::RunForGameSeconds(_LevelManager::kWalkDelay - 0.2);
    EXPECT_EQ(flow->playerPosIndex, 0);
    Engine::RunForGameSeconds(0.4);
    EXPECT_EQ(flow->playerPosIndex, 1);
    ASSERT_TRUE(input.playerLastPos);
    // The index already points at the next stop, while the player is heading for the first,
    // PlayerPos_0.
    EXPECT_EQ(input.playerLastPos->name(), "PlayerPos_0");
    // The limit is a number of frames, so a player who never moves ends in a failed check and not
    // an endless loop. Passing -16.2 on the way from -20 to -15 is enough; exact arrival is not
    // required.
    Engine::RunUntil([&] { return Player().transform().position().z > -16.2f; }, 60 * 20);
    EXPECT_GT(Player().transform().position().z, -16.2f);
}

TEST_F(TypedLevelTest, ABombAndAHostageWinOnlyWhenBothAreDone) {
    Play(Level(R"({"nextWave": 2, "soldiers": [)" + Soldiers(2, 10) + "]}",
               std::string(kBomb) + R"(, "hostages": [{"position": [-3, 0, -12],
                                                      "CanSaveFist": true}])"));
    // The bomb and the hostage count as one task each.
    ASSERT_EQ(flow->currentLevel.totalSpecialTask, 2);
    int disabled = 0;
    Subscriptions watch;
    watch += flow->onEnemiesDisabled.Subscribe([&] { ++disabled; });
    HostageController& hostage = Only<HostageController>();
    StandAt(hostage.gameObject(), true);
    // Both soldiers are alive, which CanSaveFist permits, so the rescue alone completes the first
    // task.
    Engine::RunForGameSeconds(3.2);
    EXPECT_TRUE(hostage.HostageRescue);
    EXPECT_FALSE(controller->isMissionComplete);
    // The enemies must stay active after the first task, since the level goes on.
    EXPECT_EQ(disabled, 0);
    StandAt(Only<BombController>().gameObject(), true);
    Engine::RunForGameSeconds(3.2);
    EXPECT_TRUE(controller->isMissionComplete);
    // Finishing the second task wins and switches the enemies off once, without a single kill.
    EXPECT_EQ(disabled, 1);
}

}  // namespace
}  // namespace sable::tests
