// End-to-end runs of the level scene: the menu scene first (catalogue and wallet), then the
// selected level, played frame by frame until its result screen.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "enemies/Enemy_Controller.h"
#include "mission_play/BaseUI.h"
#include "mission_play/GameManager_Master.h"
#include "mission_play/GameManager_References.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameTutorial.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/Player_Health.h"
#include "mission_play/StoreManager.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/NPCRegistry.h"
#include "platform/services/prefs.h"
#include "platform/ui/camera.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

// Stand-in wave flow: a level of `enemies` enemies that is won by the last kill.
class OneWaveFlow final : public Component, public InGameController::WaveFlow {
public:
    int enemies = 3;
    void SetInitialReferences() override {
        InGameController* c = InGameController::Instance();
        c->TotalEnmey = c->TotalEnemyLeft = enemies;
    }
    void EnemyDead() override {
        InGameController* c = InGameController::Instance();
        --c->TotalEnemyLeft;
        ++c->TotalEnemyKilled;
        if (c->TotalEnemyLeft <= 0) c->MissionComplete();
    }
};

class LevelScenarioTest : public GameFixture {
protected:
    void StartLevel(int level) {
        RegisterContentWithSkeletonLevel();
        LoadScene("MainMenuUI");
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission("Mission_1");
        catalogue->SelectedLevel = level;
        const std::size_t hook = SceneManager::sceneBuilt().Add(
            [](const std::string&) { CreateObject("Level_Manager").AddComponent<OneWaveFlow>(); });
        LoadScene(catalogue->GetSceneName(), 2);
        SceneManager::sceneBuilt().Remove(hook);
        controller = InGameController::Instance();
        hud = controller->ref_InGameUIController.Get();
        ASSERT_NE(hud, nullptr);
    }
    void KillAll() {
        while (controller->TotalEnemyLeft > 0)
            controller->EnemyDead(false);
    }
    void KillPlayer() { controller->Player->GetComponent<FPSPlayer>()->ApplyDamage(500.0f); }
    // Runs until a result screen is up; the game seconds that took, or -1 after `limit` s.
    double SecondsUntilResultScreen(double limit = 5.0) {
        const double start = Time::timeAsDouble();
        const bool shown =
            Engine::RunUntil([] { return ResultScreens() > 0; }, static_cast<int>(limit * 60) + 1);
        return shown ? Time::timeAsDouble() - start : -1.0;
    }
    static int ResultScreens() { return static_cast<int>(FindObjectsOfType<BaseUI>(true).size()); }
    std::string ScreenName() const { return hud->currentPanel ? hud->currentPanel->name() : ""; }

    InGameController* controller = nullptr;
    InGameUIController* hud = nullptr;
};

TEST_F(LevelScenarioTest, EveryCatalogueLevelLoadsAPlayableSceneWithItsPiecesWired) {
    RegisterGameContent();
    for (std::string_view scene : {"Mission_1", "Mission_2", "Survival", "Bonus"}) {
        SCOPED_TRACE(scene);
        EXPECT_TRUE(SceneManager::HasScene(scene));
    }
    StartLevel(0);
    Engine::RunForGameSeconds(1.0);
    // Time runs: the start-up menu toggle hid the in-level menu.
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(SceneObject::Find("InLevelMenu"));
    SceneObject* gameManager = SceneObject::Find("GameManager");
    ASSERT_NE(gameManager, nullptr);
    EXPECT_NE(gameManager->GetComponent<GameManager_Master>(), nullptr);

    // The player stands on the ground, is the published player, and looks through the main
    // camera.
    SceneObject* player = SceneObject::FindWithTag("Player");
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(controller->Player.Get(), player);
    EXPECT_EQ(GameManager_References::_player.Get(), player);
    EXPECT_NEAR(player->transform().position().y, 1.0f, 0.1f);
    ASSERT_NE(Camera::main(), nullptr);
    EXPECT_TRUE(Camera::main()->transform().IsChildOf(player->transform()));
    EXPECT_NE(player->GetComponent<Player_Health>(), nullptr);

    // The HUD and the tutorial registered themselves; every hint panel starts hidden.
    EXPECT_EQ(controller->ref_InGameUIController.Get(), hud);
    ASSERT_TRUE(controller->GameTutorail);
    EXPECT_FALSE(controller->GameTutorail->PanelRoot->activeSelf());
    ASSERT_EQ(controller->GameTutorail->TutorialPanels.size(), 4u);
    for (const Ref<SceneObject>& panel : controller->GameTutorail->TutorialPanels)
        EXPECT_FALSE(panel->activeSelf()) << panel->name();
    EXPECT_EQ(controller->NPCMgr.Get(), NPCRegistry::Instance());
    EXPECT_EQ(controller->EnemyLeftText->text, "TARGET:3");
}

TEST_F(LevelScenarioTest, TheLevelEndsOnceWhicheverOfWinAndLossComesFirst) {
    struct Case {
        const char* name;
        bool winFirst;
        const char* screen;
        double delay;
    };
    const Case cases[] = {
        {.name = "last kill, then the player falls",
         .winFirst = true,
         .screen = "MissionCompleted",
         .delay = 2.0},
        {.name = "the player falls, then the last kill",
         .winFirst = false,
         .screen = "MissionFailed",
         .delay = 1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        StartLevel(0);
        if (c.winFirst) {
            KillAll();
            Step(10);
            KillPlayer();
        } else {
            KillPlayer();
            Step(10);
            KillAll();
        }
        const double took = SecondsUntilResultScreen();
        // Measured from the first ending, ten frames before the second.
        EXPECT_NEAR(took + 10.0 / 60.0, c.delay, 1.5 / 60.0);
        EXPECT_EQ(ScreenName(), c.screen);
        EXPECT_EQ(controller->isMissionComplete, c.winFirst);
        EXPECT_EQ(controller->isGameOver, !c.winFirst);
        // Nothing else comes up later.
        Engine::RunForRealSeconds(6.0);
        EXPECT_EQ(ResultScreens(), 1);
        EXPECT_EQ(ScreenName(), c.screen);
    }
}

TEST_F(LevelScenarioTest, AWinShowsTheCompletedScreenTwoSecondsLaterWithTheCatalogueAdvanced) {
    StartLevel(0);
    MissionManager* catalogue = MissionManager::Instance();
    KillAll();
    EXPECT_EQ(catalogue->SelectedLevel, 0);  // not before the result routine's wait
    const double took = SecondsUntilResultScreen();
    EXPECT_NEAR(took, 2.0, 1.5 / 60.0);
    EXPECT_EQ(ScreenName(), "MissionCompleted");
    EXPECT_EQ(catalogue->CurrentMenu, "LevelSelection");
    EXPECT_EQ(catalogue->SelectedLevel, 1);
    EXPECT_EQ(catalogue->GetunLockedLevels("Mission_1"), 1);
    // Paid as the screen comes up: base 500, three kills, no head shots.
    EXPECT_EQ(StoreManager::Instance()->GetTotalCoins(), 500);
    // The package's HUD gives way to the screen.
    EXPECT_FALSE(controller->VexaCanvas->activeSelf());
}

TEST_F(LevelScenarioTest, ALossShowsTheFailedScreenOneAndAHalfSecondsLaterAndKeepsTheLevel) {
    StartLevel(2);
    MissionManager* catalogue = MissionManager::Instance();
    KillPlayer();
    const double took = SecondsUntilResultScreen();
    EXPECT_NEAR(took, 1.5, 1.5 / 60.0);
    EXPECT_EQ(ScreenName(), "MissionFailed");
    EXPECT_EQ(catalogue->SelectedLevel, 2);
    EXPECT_EQ(catalogue->CurrentMenu, "MainMenu");
    EXPECT_EQ(catalogue->GetunLockedLevels("Mission_1"), 0);
    // A fifth of the base 700, with no kills.
    EXPECT_EQ(StoreManager::Instance()->GetTotalCoins(), 140);
}

TEST_F(LevelScenarioTest, TheResultRoutineWaitsOnGameTime) {
    StartLevel(0);
    KillAll();
    Time::SetTimeScale(0.0f);  // frozen (a pause): the screen does not come
    Engine::RunForRealSeconds(3.0);
    EXPECT_EQ(ResultScreens(), 0);
    Time::SetTimeScale(1.0f);
    EXPECT_NEAR(SecondsUntilResultScreen(), 2.0, 1.5 / 60.0);
}

TEST_F(LevelScenarioTest, ALostLevelStandsEveryScriptedSoldierDown) {
    StartLevel(0);
    SceneObject& soldier = CreateObject("Soldier");
    auto& enemy = soldier.AddComponent<Enemy_Controller>();
    enemy.isFiring = true;
    enemy.enemyState = EnemyState::Shooting;
    KillPlayer();
    Step();
    EXPECT_FALSE(enemy.isFiring);
    EXPECT_EQ(enemy.enemyState, EnemyState::Walking);
}

}  // namespace
}  // namespace sable::tests
