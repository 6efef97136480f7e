// The wave flow of "Mission_1". On the real mission scene: kill counting over waves, who is
// alerted when, the enemy vehicle's wave entries, the walk-on hint and arrow with a real walk on
// the navigation mesh, and the development keys. On small levels laid out by the test: what
// the mission data cannot show (per-wave lists shorter than the waves, a level number the scene
// has no level for, the hint's other branches).
#include "mission_play/Level_Manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "content/EnemyTemplates.h"
#include "content/LevelScene.h"
#include "content/Mission1Data.h"
#include "content/Mission1Scene.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Health.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameTutorial.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "platform/core/diagnostics.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/packages/PathFollower.h"
#include "platform/packages/WaypointPath.h"
#include "platform/services/prefs.h"
#include "platform/ui/ui.h"
#include "player/CameraControl.h"
#include "player/InputControl.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

void StoreHintShown(std::string_view panel) {
    PlayerPrefs::SetString(prefkeys::TutorialPanelKey(panel), prefvalues::True);
}

bool HintStored(std::string_view panel) {
    return PlayerPrefs::HasKey(prefkeys::TutorialPanelKey(panel));
}

// Loads "Mission_1" at a level as the game does (menu scene, catalogue, objective overlay) and
// looks at the flow through the level's own records.
class WaveFlowTest : public GameFixture {
protected:
    void Restart() {
        TearDown();
        SetUp();
    }
    // Selects and loads the level; the scene registered under "Mission_1" is whatever the test
    // left there (the shipped mission unless replaced).
    void Load(int levelNo) {
        LoadScene("MainMenuUI");
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission("Mission_1");
        catalogue->SelectedLevel = levelNo;
        LoadScene(catalogue->GetSceneName(), 2);
        controller = InGameController::Instance();
        ASSERT_NE(controller, nullptr);
        flow = FindObjectOfType<Level_Manager>(true);
        ASSERT_NE(flow, nullptr);
    }

    Level& CurrentData() { return *flow->CurrentLevelData(); }
    SceneObject& Group(int wave) { return *CurrentData().Enemies[static_cast<std::size_t>(wave)]; }
    std::vector<Enemy_Controller*> Soldiers(int wave) {
        return Group(wave).GetComponentsInChildren<Enemy_Controller>(true);
    }
    int Alerted(int wave) {
        int n = 0;
        for (Enemy_Controller* s : Soldiers(wave))
            n += s->isEnemyAert ? 1 : 0;
        return n;
    }
    int SoldierCount(int wave) { return static_cast<int>(Soldiers(wave).size()); }
    // Kills one living soldier of the current wave the way a fatal hit reports it.
    void KillOne() {
        for (Enemy_Health* h : Group(flow->CurrentWave).GetComponentsInChildren<Enemy_Health>()) {
            if (h->IsDead()) continue;
            h->DestoryEnemyForTesting();
            Step();
            return;
        }
        FAIL() << "no soldier left standing in wave " << flow->CurrentWave;
    }
    void KillWave() {
        const int wave = flow->CurrentWave;
        while (flow->CurrentWave == wave && !controller->isMissionComplete && !HasFailure())
            KillOne();
    }
    std::vector<int> ShownWaves() {
        std::vector<int> shown;
        for (std::size_t w = 0; w < CurrentData().Enemies.size(); ++w)
            if (CurrentData().Enemies[w]->activeSelf()) shown.push_back(static_cast<int>(w));
        return shown;
    }
    InputControl& PlayerInput() { return *flow->PlayerInput; }
    bool PanelShown(std::string_view name) {
        InGameTutorial* tutorial = FindObjectOfType<InGameTutorial>(true);
        for (const Ref<SceneObject>& panel : tutorial->TutorialPanels)
            if (panel && panel->name() == name) return panel->activeInHierarchy();
        return false;
    }
    SceneObject* Pos(int i) { return CurrentData().PlayerPos[static_cast<std::size_t>(i)].Get(); }
    float FlatDistanceToPlayer(const SceneObject& marker) {
        const Vector3 d =
            marker.transform().position() - controller->Player->transform().position();
        return std::sqrt(d.x * d.x + d.z * d.z);
    }

    InGameController* controller = nullptr;
    Level_Manager* flow = nullptr;
};

// --- on the mission scene ------------------------------------------------------------------------

class MissionSceneFlowTest : public WaveFlowTest {
protected:
    void SetUp() override {
        WaveFlowTest::SetUp();
        RegisterGameContent();
    }
    // Loads the level and taps the objective overlay away, as a player starts the level.
    void Play(int levelNo) {
        Load(levelNo);
        ASSERT_TRUE(UI::ClickByName("TapToPlayButton"));
        ASSERT_EQ(Time::timeScale(), 1.0f);
    }
};

// A level of the mission's own kind with waves of the given sizes, soldiers standing in a
// line ahead of the player.
std::string WavesLevelJson(const std::vector<int>& waves) {
    std::string json = R"({"levels": [{"LevelName": "Counting", "groundHalfSize": 30,
        "PlayerStartPos": {"position": [0, 0, -25]}, "waves": [)";
    for (std::size_t w = 0; w < waves.size(); ++w) {
        json += w ? ", " : "";
        json += R"({"soldiers": [)";
        for (int s = 0; s < waves[w]; ++s) {
            const std::string at = "[" + std::to_string(-8 + 4 * s) + ", 0, " +
                                   std::to_string(10 + 4 * static_cast<int>(w)) + "]";
            json += s ? ", " : "";
            json += R"({"kind": "rifle", "spawn": {"position": )" + at +
                    R"(, "yaw": 180}, "attackPositions": [)" + at + R"(], "tactics": [1]})";
        }
        json += "]}";
    }
    return json + "]}]}";
}

TEST_F(MissionSceneFlowTest, SixKillsOverWavesOfTwoThreeOneWinTheLevelAndLaterDeathsAreIgnored) {
    RegisterMission1Scene(ParseMission1Data("counting.json", WavesLevelJson({2, 3, 1})));
    Play(0);
    EXPECT_EQ(controller->TotalEnemyLeft, 6);
    EXPECT_EQ(controller->TotalEnmey, 6);
    EXPECT_EQ(flow->TotalWave, 3);
    EXPECT_EQ(flow->CurrentWaveEnemyLeft, 2);
    EXPECT_EQ(ShownWaves(), std::vector<int>{0});
    EXPECT_EQ(controller->EnemyLeftText->text, "TARGET:6");

    struct AfterKill {
        int wave, waveLeft, totalLeft;
        std::vector<int> shown;  // hidden groups stay hidden; a cleared one keeps its bodies
    };
    const AfterKill expected[] = {
        {.wave = 0, .waveLeft = 1, .totalLeft = 5, .shown = {0}},
        {.wave = 1, .waveLeft = 3, .totalLeft = 4, .shown = {0, 1}},
        {.wave = 1, .waveLeft = 2, .totalLeft = 3, .shown = {0, 1}},
        {.wave = 1, .waveLeft = 1, .totalLeft = 2, .shown = {0, 1}},
        {.wave = 2, .waveLeft = 1, .totalLeft = 1, .shown = {0, 1, 2}},
    };
    for (std::size_t k = 0; k < std::size(expected); ++k) {
        SCOPED_TRACE("kill " + std::to_string(k + 1));
        KillOne();
        EXPECT_EQ(flow->CurrentWave, expected[k].wave);
        EXPECT_EQ(flow->CurrentWaveEnemyLeft, expected[k].waveLeft);
        EXPECT_EQ(controller->TotalEnemyLeft, expected[k].totalLeft);
        EXPECT_EQ(controller->TotalEnemyKilled, static_cast<int>(k) + 1);
        EXPECT_EQ(ShownWaves(), expected[k].shown);
        EXPECT_FALSE(controller->isMissionComplete);
    }
    KillOne();
    EXPECT_TRUE(controller->isMissionComplete);
    EXPECT_FALSE(controller->isGameOver);
    EXPECT_EQ(controller->TotalEnemyLeft, 0);
    EXPECT_EQ(controller->TotalEnemyKilled, 6);

    // A late report after the win (a wreck, a second hit) changes nothing.
    controller->EnemyDead(false);
    controller->EnemyDead(false);
    EXPECT_EQ(controller->TotalEnemyLeft, 0);
    EXPECT_EQ(controller->TotalEnemyKilled, 6);
    EXPECT_EQ(controller->EnemyLeftText->text, "TARGET:0");
}

TEST_F(MissionSceneFlowTest, OnlyTheMissionsVeryFirstWaveStartsUnalerted) {
    Play(0);
    ASSERT_GT(SoldierCount(0), 0);
    EXPECT_EQ(Alerted(0), 0);
    // The scene's alert control wakes them.
    flow->AlertEnemies();
    EXPECT_EQ(Alerted(0), SoldierCount(0));
    KillWave();
    ASSERT_EQ(flow->CurrentWave, 1);
    EXPECT_EQ(Alerted(1), SoldierCount(1));

    Restart();
    Play(1);
    ASSERT_GT(SoldierCount(0), 0);
    EXPECT_EQ(Alerted(0), SoldierCount(0));
}

TEST_F(MissionSceneFlowTest, VehicleEntryOneStartsTheVehicleAndHoldsTheWaveBackEntryTwoDoesNot) {
    struct Case {
        int levelNo;
        int wave;  // the wave whose entry is set
        int entry;
    };
    // The mission's levels 4 and 7 send their vehicle with these waves.
    for (const Case c : {Case{4, 1, 1}, Case{7, 2, 2}}) {
        SCOPED_TRACE("level " + std::to_string(c.levelNo));
        Play(c.levelNo);
        ASSERT_TRUE(CurrentData().isEnemyVahicleDroper);
        ASSERT_EQ(CurrentData().VahicleStartWaveNo[static_cast<std::size_t>(c.wave)], c.entry);
        PathFollower& vehicle = *CurrentData().EnemyVahilce;
        while (flow->CurrentWave < c.wave && !HasFailure()) {
            EXPECT_FALSE(vehicle.IsMoving());
            KillWave();
        }
        ASSERT_EQ(flow->CurrentWave, c.wave);
        // One frame into the wave: well before the vehicle would set off by itself.
        EXPECT_TRUE(vehicle.IsMoving());
        ASSERT_GT(SoldierCount(c.wave), 0);
        EXPECT_EQ(Alerted(c.wave), c.entry == 1 ? 0 : SoldierCount(c.wave));
        Restart();
    }
}

TEST_F(MissionSceneFlowTest, FirstLevelsSecondWaveOpensTheWalkOnHintInsteadOfTheArrow) {
    // The crouching hint on arrival would stop time too; it is not what is looked at here.
    StoreHintShown(prefkeys::TutorialPanelCrouching);
    Play(0);
    ASSERT_TRUE(CurrentData().isPlayerMove);
    Engine::RunForGameSeconds(1.4);
    EXPECT_EQ(flow->playerPosIndex, 0);
    Engine::RunForGameSeconds(0.2);
    EXPECT_EQ(flow->playerPosIndex, 1);
    EXPECT_EQ(PlayerInput().playerLastPos.Get(), Pos(0));

    KillWave();
    ASSERT_EQ(flow->CurrentWave, 1);
    Step();
    EXPECT_TRUE(PanelShown(prefkeys::TutorialPanelMoveForward));
    EXPECT_EQ(Time::timeScale(), 0.0f);
    EXPECT_FALSE(flow->MoveArrowButton->activeSelf());
    EXPECT_TRUE(HintStored(prefkeys::TutorialPanelMoveForward));
}

TEST_F(MissionSceneFlowTest, OnceTheHintWasSeenTheArrowWalksThePlayerToTheNextPosition) {
    StoreHintShown(prefkeys::TutorialPanelCrouching);
    StoreHintShown(prefkeys::TutorialPanelMoveForward);
    Play(0);
    ASSERT_EQ(CurrentData().PlayerPos.size(), 2u);
    Engine::RunForGameSeconds(1.6);
    EXPECT_FALSE(flow->MoveArrowButton->activeSelf());
    KillWave();
    ASSERT_EQ(flow->CurrentWave, 1);
    EXPECT_FALSE(PanelShown(prefkeys::TutorialPanelMoveForward));
    ASSERT_TRUE(flow->MoveArrowButton->activeSelf());

    ASSERT_TRUE(UI::ClickByName("MoveArrowButton"));
    EXPECT_FALSE(flow->MoveArrowButton->activeSelf());
    EXPECT_EQ(flow->playerPosIndex, 2);
    SceneObject& target = *Pos(1);
    EXPECT_TRUE(Engine::RunUntil(
        [&] { return !PlayerInput().isAgentMove && FlatDistanceToPlayer(target) < 1.5f; }, 60 * 20))
        << "still " << FlatDistanceToPlayer(target) << " m from the second position";

    // Every position has been used: a further request walks nowhere.
    flow->SetPlayerDestToGo();
    Step(120);
    EXPECT_EQ(flow->playerPosIndex, 2);
    EXPECT_EQ(PlayerInput().playerLastPos.Get(), &target);
    EXPECT_FALSE(PlayerInput().isAgentMove);
    EXPECT_LT(FlatDistanceToPlayer(target), 1.5f);
}

TEST_F(MissionSceneFlowTest, KeyNKillsTheWholeWaveAndKeyMWalksOn) {
    Play(1);
    Engine::RunForGameSeconds(1.6);
    ASSERT_EQ(flow->playerPosIndex, 1);
    const int firstWave = SoldierCount(0);

    Input::Scripted().TapKey(KeyCode::N);
    Step(2);
    EXPECT_EQ(flow->CurrentWave, 1);
    EXPECT_EQ(controller->TotalEnemyKilled, firstWave);
    EXPECT_EQ(controller->TotalEnemyLeft, controller->TotalEnmey - firstWave);

    Input::Scripted().TapKey(KeyCode::M);
    Step(2);
    EXPECT_EQ(flow->playerPosIndex, 2);
    EXPECT_EQ(PlayerInput().playerLastPos.Get(), Pos(1));

    for (int wave = 1; wave < flow->TotalWave; ++wave) {
        Input::Scripted().TapKey(KeyCode::N);
        Step(2);
    }
    EXPECT_TRUE(controller->isMissionComplete);
    EXPECT_EQ(controller->TotalEnemyKilled, controller->TotalEnmey);
}

TEST_F(MissionSceneFlowTest, OnARideLevelThePlayerRidesEachWavesPathOnTheCarrier) {
    Play(5);  // the mission's ride level
    Level& level = CurrentData();
    ASSERT_TRUE(level.isPlayerOnVahicle);
    ASSERT_GE(level.VahilcePath.size(), 2u);
    EXPECT_EQ(controller->Player->transform().parent(), &level.PlayerStartPos->transform());
    // Placed and seated by force: the camera is told, so it does not lag across the jump.
    CameraControl& camera = *FindObjectOfType<CameraControl>(true);
    const float seatedAt = camera.movingTime;
    EXPECT_GE(seatedAt, 0.0f);
    EXPECT_LE(seatedAt, Time::time());
    PathFollower& ride = *level.VahicleMover;
    EXPECT_EQ(ride.pathContainer.Get(), level.VahilcePath[0].Get());
    EXPECT_TRUE(ride.moveToPath);
    const Vector3 before = level.PlayerStartPos->transform().position();
    Engine::RunForGameSeconds(1.0);
    EXPECT_TRUE(ride.IsMoving());
    EXPECT_GT(Vector3::Distance(level.PlayerStartPos->transform().position(), before), 0.5f);

    KillWave();
    ASSERT_EQ(flow->CurrentWave, 1);
    EXPECT_EQ(ride.pathContainer.Get(), level.VahilcePath[1].Get());
    EXPECT_EQ(controller->Player->transform().parent(), &level.PlayerStartPos->transform());
    EXPECT_GT(camera.movingTime, seatedAt + 0.9f);
}

// --- on small levels laid out by the test
// ----------------------------------------------------------

// What a test level looks like; the per-wave lists are copied as they are, so they may be
// shorter than the waves (the mission's data loader refuses such levels; the flow must not
// trip over them either).
struct LevelShape {
    std::vector<int> soldiers;  // per wave
    bool isEnemyVahicleDroper = false;
    std::vector<int> VahicleStartWaveNo;
    bool isPlayerMove = false;
    std::vector<int> PlayerMove;
    int playerPositions = 0;
    bool isPlayerOnVahicle = false;
    int ridePaths = 0;
};

WaypointPath& MakePath(std::string name, Transform* parent, Vector3 from, Vector3 to) {
    SceneObject& object = CreateObject(std::move(name), parent);
    WaypointPath& path = object.AddComponent<WaypointPath>();
    path.AddWaypoint(from);
    path.AddWaypoint(to);
    return path;
}

// Lays the levels out on the skeleton's ground (only the level played is shown, so they may
// share it), soldiers far ahead of the player, and fills a Level_Manager with them.
void BuildLevels(const std::vector<LevelShape>& shapes) {
    InGameController* controller = FindObjectOfType<InGameController>(true);
    Level_Manager& flow = CreateObject("Level_Manager").AddComponent<Level_Manager>();
    flow.PlayerObject = controller->Player;
    flow.MoveArrowButton = &CreateObject("MoveArrowButton");
    const Template* soldier = Resources::Load(kRifleSoldierPath);
    for (std::size_t n = 0; n < shapes.size(); ++n) {
        const LevelShape& shape = shapes[n];
        Level level;
        level.LevelName = "Level " + std::to_string(n);
        SceneObject& root = CreateObject("Level_" + std::to_string(n));
        level.CurrentLevel = &root;
        for (std::size_t w = 0; w < shape.soldiers.size(); ++w) {
            SceneObject& group = CreateObject("Wave_" + std::to_string(w), &root.transform());
            for (int s = 0; s < shape.soldiers[w]; ++s)
                Instantiate(
                    *soldier,
                    Vector3{4.0f * static_cast<float>(s), 0, 70.0f + 5.0f * static_cast<float>(w)},
                    Quaternion::Euler(0, 180, 0), &group.transform());
            level.Enemies.emplace_back(&group);
        }
        level.isEnemyVahicleDroper = shape.isEnemyVahicleDroper;
        level.VahicleStartWaveNo = shape.VahicleStartWaveNo;
        SceneObject& enemyVehicle = CreateObject("EnemyVehicle", &root.transform());
        PathFollower& enemyMover = enemyVehicle.AddComponent<PathFollower>();
        enemyMover.pathContainer =
            &MakePath("EnemyVehiclePath", &root.transform(), {-50, 0, 80}, {-50, 0, 60});
        level.EnemyVahilce = &enemyMover;

        level.isPlayerMove = shape.isPlayerMove;
        level.PlayerMove = shape.PlayerMove;
        for (int p = 0; p < shape.playerPositions; ++p) {
            SceneObject& marker = CreateObject("PlayerPos_" + std::to_string(p), &root.transform());
            marker.transform().SetPosition({0, 0, 6.0f * static_cast<float>(p + 1)});
            level.PlayerPos.emplace_back(&marker);
        }

        // The carrier rides the player; its start marker is where the player stands on it.
        SceneObject& carrier = CreateObject("PlayerVahicle", &root.transform());
        carrier.transform().SetPosition({0, 0, -2});
        SceneObject& start = CreateObject("PlayerStart", &carrier.transform());
        start.transform().SetLocalPosition({0, 1, 0});
        start.transform().SetLocalEulerAngles({0, 30, 0});
        level.PlayerStartPos = &start;
        level.isPlayerOnVahicle = shape.isPlayerOnVahicle;
        level.VahicleMover = &carrier.AddComponent<PathFollower>();
        for (int r = 0; r < shape.ridePaths; ++r)
            level.VahilcePath.emplace_back(&MakePath("RidePath_" + std::to_string(r),
                                                     &root.transform(),
                                                     {20.0f * static_cast<float>(r), 0, -2},
                                                     {20.0f * static_cast<float>(r + 1), 0, -2}));
        flow.TotalLevels.push_back(std::move(level));
    }
}

class LaidOutFlowTest : public WaveFlowTest {
protected:
    void StartLevel(std::vector<LevelShape> shapes, int levelNo) {
        RegisterGameContent();
        SceneManager::RegisterScene("Mission_1", [shapes] {
            BuildLevelScene();
            BuildLevels(shapes);
        });
        Load(levelNo);
    }
};

LevelShape Waves(std::vector<int> soldiers) {
    LevelShape shape;
    shape.soldiers = std::move(soldiers);
    return shape;
}

TEST_F(LaidOutFlowTest, PerWaveListsShorterThanTheWavesReadAsNothing) {
    LevelShape shape = Waves({1, 1, 1});
    shape.isEnemyVahicleDroper = true;
    shape.VahicleStartWaveNo = {0};
    shape.isPlayerMove = true;
    shape.PlayerMove = {};
    shape.playerPositions = 1;
    shape.isPlayerOnVahicle = true;
    shape.ridePaths = 1;
    StartLevel({Waves({1}), shape}, 1);
    EXPECT_EQ(controller->Player->transform().parent(), &CurrentData().PlayerStartPos->transform());
    PathFollower& ride = *CurrentData().VahicleMover;
    Step();
    EXPECT_TRUE(ride.IsMoving());
    EXPECT_FALSE(flow->IsInvoking("MovePlayerFirstTimeWithDelay"));

    for (int wave = 0; wave < 3; ++wave)
        KillWave();
    EXPECT_TRUE(controller->isMissionComplete);
    EXPECT_FALSE(CurrentData().EnemyVahilce->IsMoving());
    EXPECT_EQ(flow->playerPosIndex, 0);
}

TEST_F(LaidOutFlowTest, ALevelNumberBeyondTheSceneStartsNoWaves) {
    StartLevel({Waves({2}), Waves({1})}, 5);
    EXPECT_EQ(flow->CurrentLevelData(), nullptr);
    EXPECT_EQ(flow->TotalWave, 0);
    EXPECT_EQ(controller->TotalEnemyLeft, 0);
    for (const Level& level : flow->TotalLevels)
        EXPECT_FALSE(level.CurrentLevel->activeSelf());
    controller->EnemyDead(false);
    Input::Scripted().TapKey(KeyCode::N);
    Input::Scripted().TapKey(KeyCode::M);
    Step(2);
    EXPECT_EQ(controller->TotalEnemyKilled, 0);
    EXPECT_FALSE(controller->isMissionComplete);
    // The catalogue has a level the scene lacks: a content mistake, said once.
    ASSERT_EQ(SetupDiagnostics::Reported().size(), 1u);
    EXPECT_EQ(SetupDiagnostics::Reported()[0].Text(),
              "\"Level_Manager\" has no level 5 in TotalLevels");
}

TEST_F(LaidOutFlowTest, MissingLevelMarkersAreSaidOnceAndTheRestOfTheLevelPlays) {
    RegisterGameContent();
    SceneManager::RegisterScene("Mission_1", [] {
        BuildLevelScene();
        BuildLevels({Waves({1, 1, 1})});
        Level& level = FindObjectOfType<Level_Manager>(true)->TotalLevels[0];
        level.PlayerStartPos.Reset();
        level.Enemies[1].Reset();
    });
    Load(0);
    std::vector<std::string> texts;
    for (const SetupDiagnostic& d : SetupDiagnostics::Reported())
        texts.push_back(d.Text());
    EXPECT_EQ(texts, (std::vector<std::string>{
                         "\"Level_Manager\" has no PlayerStartPos of level 0",
                         "\"Level_Manager\" has no wave group 1 of level 0",
                     }));
    // The first wave is still fought as usual.
    KillWave();
    EXPECT_EQ(flow->CurrentWave, 1);
}

TEST_F(LaidOutFlowTest, TheWalkOnHintBelongsToTheFirstLevelsSecondWaveOnly) {
    struct Case {
        int levelNo;
        std::vector<int> PlayerMove;
        int wave;  // where the walk-on comes due
    };
    const Case cases[] = {
        {.levelNo = 1, .PlayerMove = {1, 1, 1}, .wave = 1},
        {.levelNo = 0, .PlayerMove = {1, 0, 1}, .wave = 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.levelNo) + " wave " + std::to_string(c.wave));
        StoreHintShown(prefkeys::TutorialPanelCrouching);
        LevelShape shape = Waves({1, 1, 1});
        shape.isPlayerMove = true;
        shape.PlayerMove = c.PlayerMove;
        shape.playerPositions = 2;
        StartLevel({shape, shape}, c.levelNo);
        Engine::RunForGameSeconds(1.6);
        ASSERT_EQ(flow->playerPosIndex, 1);
        for (int w = 0; w < c.wave; ++w)
            KillWave();
        Step();
        // Neither hint nor arrow: without the hint seen, the player walks on only by the key.
        EXPECT_FALSE(PanelShown(prefkeys::TutorialPanelMoveForward));
        EXPECT_FALSE(HintStored(prefkeys::TutorialPanelMoveForward));
        EXPECT_FALSE(flow->MoveArrowButton->activeSelf());
        EXPECT_EQ(Time::timeScale(), 1.0f);
        Restart();
    }
}

}  // namespace
}  // namespace sable::tests
