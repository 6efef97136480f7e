// The survival levels: soldiers keep coming, the HUD counts the time left down, staying alive
// wins and falling loses; their data file is checked.
#include <gtest/gtest.h>

#include <string>

#include "content/SurvivalScene.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "npc/EnemyAIDamage.h"
#include "npc/NpcSoldier.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/services/data_file.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Every test enters a survival level through Start, then drives game time and reads the outcome
// from the controller, the HUD text and the mission flow.
class SurvivalSceneTest : public tests::GameFixture {
protected:
    // Reaches the level by way of the main menu. The order matters: the catalogue is fetched once
    // the menu scene is loaded, the mission and level are chosen next, and only then is the scene
    // it names loaded. The cached pointers are taken last because they belong to the new scene.
    void Start(int level) {
        RegisterGameContent();
        LoadScene("MainMenuUI");
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission("Survival Mission");
        catalogue->SelectedLevel = level;
        ASSERT_EQ(catalogue->GetSceneName(), "Survival");
        LoadScene(catalogue->GetSceneName(), 2);
        controller = InGameController::Instance();
        ASSERT_NE(controller, nullptr);
        player = controller->Player->GetComponent<FPSPlayer>();
        flow = FindObjectOfType<SurvivalMission>();
        ASSERT_NE(flow, nullptr);
        // The objective overlay holds time until the player taps.
        SceneObject* tap = SceneObject::Find("TapToPlayButton");
        ASSERT_NE(tap, nullptr);
        tap->GetComponent<Button>()->onClick.Invoke();
        Step(1);
    }
    // Reads the label afresh at each call, so it shows what the HUD says at that moment.
    std::string Timer() const { return controller->TimerText->text; }

    InGameController* controller = nullptr;
    FPSPlayer* player = nullptr;
    SurvivalMission* flow = nullptr;
};

TEST_F(SurvivalSceneTest, StayingAliveForTheCatalogueTimeWinsAndTheTimeLeftIsShown) {
    Start(0);
    // Ten million hit points keep the soldiers' fire from ending the run before the clock does.
    // The maximum is raised along with the current value.
    player->maxHitPoints = player->hitPoints = 1.0e7f;
    EXPECT_FLOAT_EQ(flow->surviveTime, 120.0f);  // the catalogue's first survival level
    EXPECT_TRUE(controller->TimeObject->activeInHierarchy());
    EXPECT_EQ(Timer(), "TIME LEFT 2:00");
    // The extra half second stays clear of a whole-second edge: 120 - 30.5 leaves 89.5 s, which
    // must read 1:30 and not 1:29.
    Engine::RunForGameSeconds(30.5);
    EXPECT_EQ(Timer(), "TIME LEFT 1:30");
    EXPECT_GT(flow->spawnedTotal, 0);
    EXPECT_FALSE(controller->isMissionComplete);
    // Brings the total to 120.5 s, just past the survival time.
    Engine::RunForGameSeconds(90.0);
    EXPECT_TRUE(controller->isMissionComplete);
    EXPECT_FALSE(controller->isGameOver);
    EXPECT_EQ(Timer(), "TIME LEFT 0:00");
}

TEST_F(SurvivalSceneTest, FallingLosesAndTheClockCannotTurnItIntoAWin) {
    Start(0);
    Engine::RunForGameSeconds(5.0);
    // One point more than the player has left, so a single blow is meant to be enough whatever the
    // soldiers have already done.
    player->ApplyDamage(player->hitPoints + 1.0f);
    EXPECT_TRUE(controller->isGameOver);
    // Together with the first 5 s this makes 125 s, beyond the level's 120, so the clock would
    // have run out had the loss not ended the mission.
    Engine::RunForGameSeconds(120.0);
    EXPECT_FALSE(controller->isMissionComplete);
}

TEST_F(SurvivalSceneTest, EveryDeathIsCountedAndTheWavesRise) {
    Start(1);
    player->maxHitPoints = player->hitPoints = 1.0e7f;
    Engine::RunForGameSeconds(3.0);
    std::vector<NpcSoldier*> first = FindObjectsOfType<NpcSoldier>();
    ASSERT_FALSE(first.empty());
    EXPECT_TRUE(first.front()->huntPlayer);
    // The player is named as the source of the damage, and the hits come from the player's
    // position.
    SceneObject& killer = *controller->Player;
    for (NpcSoldier* s : first)
        if (auto* d = s->GetComponent<EnemyAIDamage>())
            d->ApplyDamage(1000, {0, 0, 1}, killer.transform().position(), &killer, true, false,
                           nullptr, 0);
    Step(2);
    // Equality catches both a missed death and one counted twice.
    EXPECT_EQ(controller->TotalEnemyKilled, static_cast<int>(first.size()));
    Engine::RunForGameSeconds(60.0);
    // More soldiers than the first group must have appeared by now, which shows that later waves
    // arrive.
    EXPECT_GT(flow->spawnedTotal, static_cast<int>(first.size()));
    // The controller and the mission flow each hold a count of living soldiers, and the two must
    // still agree after kills and new arrivals.
    EXPECT_EQ(controller->TotalEnemyLeft, flow->alive);
}

TEST_F(SurvivalSceneTest, EveryShippedLevelLoads) {
    const SurvivalData data = LoadSurvivalData(DefaultContentDataDir() / "survival.json");
    EXPECT_GE(data.levels.size(), 3u);
    // Starts levels 0 to 3, one more than the check above requires the data to hold.
    for (int level = 0; level < 4; ++level) {
        SCOPED_TRACE(level);
        // Gives each level a fresh engine. Start registers the content again, so nothing needs to
        // carry over from the level before.
        Engine::Reset();
        Start(level);
        EXPECT_EQ(CountLogged(LogLevel::Error, ""), 0);
        // A navigation mesh complaint fails the level even when it is only a warning.
        EXPECT_EQ(CountLogged(LogLevel::Warning, "Navmesh"), 0);
    }
}

TEST(SurvivalDataTest, BadDataIsRefusedWithItsPlace) {
    struct Case {
        const char* text;
        const char* place;
    };
    // Each text breaks one rule: no levels, no spawn points, an unknown kind, or waves out of time
    // order. The place is the path to the offending value with indices from 0, so in the last case
    // the wave at 2 following the wave at 5 is reported as /levels/0/waves/1/at.
    const Case cases[] = {
        {.text = R"({"levels": []})", .place = "/levels"},
        {.text = R"({"levels": [{"PlayerStartPos": {"position": [0,0,0]}, "spawnPoints": [],
                     "waves": [{"at": 0, "count": 1}]}]})",
         .place = "/levels/0/spawnPoints"},
        {.text = R"({"levels": [{"PlayerStartPos": {"position": [0,0,0]},
                     "spawnPoints": [{"position": [1,0,1]}],
                     "waves": [{"at": 0, "count": 1, "kind": "tank"}]}]})",
         .place = "/levels/0/waves/0/kind"},
        {.text = R"({"levels": [{"PlayerStartPos": {"position": [0,0,0]},
                     "spawnPoints": [{"position": [1,0,1]}],
                     "waves": [{"at": 5, "count": 1}, {"at": 2, "count": 1}]}]})",
         .place = "/levels/0/waves/1/at"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.place);
        try {
            ParseSurvivalData("survival.json", c.text);
            // Reached only when parsing returned normally, which means the bad data got through.
            // An exception of another type is not caught here and fails the test too.
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            const std::string what = e.what();
            // The message must carry both the file name and the path inside it, so that whoever
            // edits the data can find the mistake.
            EXPECT_NE(what.find("survival.json"), std::string::npos) << what;
            EXPECT_NE(what.find(c.place), std::string::npos) << what;
        }
    }
}

}  // namespace
}  // namespace sable
