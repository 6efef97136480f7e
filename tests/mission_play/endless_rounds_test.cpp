// The endless mode: after the typed campaign is beaten, its start from the highest level goes on
// through the levels in rounds of rising strength, with the round on the HUD and the best kept.
#include <gtest/gtest.h>

#include <string>

#include "content/Mission2Data.h"
#include "content/Mission2Scene.h"
#include "mission_play/BombController.h"
#include "mission_play/EndlessRounds.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/_LevelManager.h"
#include "platform/services/prefs.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

class EndlessRoundsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        RegisterGameContent();
        LoadScene("MainMenuUI");
        catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission("Mission_2");
        last = catalogue->GetTotalLevel("Mission_2") - 1;
    }
    // The catalogue as the main menu leaves it for the mode: the highest level unlocked and
    // selected.
    void Unlock(int level) {
        PlayerPrefs::SetInt("Mission_2", level);
        catalogue->SelectedLevel = level;
    }
    MissionManager* catalogue = nullptr;
    int last = 0;
};

TEST_F(EndlessRoundsTest, BeatingTheCampaignStartsRoundsThatGoOnThroughItsLevels) {
    Unlock(last);
    EXPECT_EQ(EndlessRounds::BeginLevel(*catalogue), 0);  // not beaten yet: plays as written
    EXPECT_EQ(catalogue->SelectedLevel, last);
    EndlessRounds::LevelWon(last, last + 1, 0);
    EXPECT_EQ(EndlessRounds::Round(), 1);
    EXPECT_EQ(EndlessRounds::NextLevel(), 0);
    EXPECT_EQ(EndlessRounds::BestRound(), 1);

    // The mode's start continues the round at its next level.
    EXPECT_EQ(EndlessRounds::BeginLevel(*catalogue), 1);
    EXPECT_EQ(catalogue->SelectedLevel, 0);
    EXPECT_EQ(EndlessRounds::PlayingRound(), 1);
    EndlessRounds::LevelWon(0, last + 1, 1);
    EXPECT_EQ(EndlessRounds::NextLevel(), 1);
    // The result screen's next button selects the round's next level: still the round.
    catalogue->SelectedLevel = 1;
    EXPECT_EQ(EndlessRounds::BeginLevel(*catalogue), 1);
    // A level picked from the list plays as written and moves nothing.
    catalogue->SelectedLevel = 3;
    EXPECT_EQ(EndlessRounds::BeginLevel(*catalogue), 0);
    EXPECT_EQ(catalogue->SelectedLevel, 3);
    EndlessRounds::LevelWon(3, last + 1, 0);
    EXPECT_EQ(EndlessRounds::NextLevel(), 1);

    // The round's last level starts the next round; the best round follows.
    EndlessRounds::LevelWon(last, last + 1, 1);
    EXPECT_EQ(EndlessRounds::Round(), 2);
    EXPECT_EQ(EndlessRounds::NextLevel(), 0);
    EXPECT_EQ(EndlessRounds::BestRound(), 2);
    EXPECT_EQ(PlayerPrefs::GetInt(EndlessRounds::kBestRoundKey), 2);

    // Other missions know nothing of rounds.
    catalogue->SetSelectedMission("Mission_1");
    EXPECT_EQ(EndlessRounds::BeginLevel(*catalogue), 0);
}

TEST_F(EndlessRoundsTest, ARoundPlaysStrongerShowsItsNumberAndMovesOnWhenWon) {
    const Mission2Data shipped =
        LoadMission2Data(DefaultMission2DataFile(), DefaultContentDataDir() / "endless.json");
    const Mission2Level& level0 = shipped.levels[0];
    int written = 0;
    for (const Mission2Wave& wave : level0.waves)
        written += static_cast<int>(wave.soldiers.size() + wave.targets.size() +
                                    wave.tactical.size() + (wave.vehicle ? 1 : 0));

    PlayerPrefs::SetInt(EndlessRounds::kRoundKey, 2);
    PlayerPrefs::SetInt(EndlessRounds::kLevelKey, 0);
    Unlock(last);
    LoadScene("Mission_2", 2);
    InGameController* controller = InGameController::Instance();
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->levelNo, 0);
    const int extra = shipped.Round(2).extraSoldiersPerWave;
    ASSERT_GT(extra, 0);
    int wavesWithSoldiers = 0;
    for (const Mission2Wave& wave : level0.waves)
        wavesWithSoldiers += wave.soldiers.empty() ? 0 : 1;
    EXPECT_EQ(controller->TotalEnmey, written + extra * wavesWithSoldiers);
    SceneObject* round = SceneObject::Find("RoundText");
    ASSERT_NE(round, nullptr);
    EXPECT_EQ(round->GetComponent<Text>()->text, "ROUND 2");

    controller->MissionComplete();
    Step(2);
    EXPECT_EQ(EndlessRounds::Round(), 2);
    EXPECT_EQ(EndlessRounds::NextLevel(), 1);
}

TEST_F(EndlessRoundsTest, ARoundShortensTheBombCountdown) {
    const Mission2Data shipped =
        LoadMission2Data(DefaultMission2DataFile(), DefaultContentDataDir() / "endless.json");
    int bombLevel = -1;
    for (std::size_t n = 0; n < shipped.levels.size() && bombLevel < 0; ++n)
        if (!shipped.levels[n].bombs.empty()) bombLevel = static_cast<int>(n);
    ASSERT_GE(bombLevel, 0);
    const float written = shipped.levels[static_cast<std::size_t>(bombLevel)].bombs[0].countdown;
    PlayerPrefs::SetInt(EndlessRounds::kRoundKey, 1);
    PlayerPrefs::SetInt(EndlessRounds::kLevelKey, bombLevel);
    Unlock(last);
    LoadScene("Mission_2", 1);
    auto* flow = dynamic_cast<_LevelManager*>(InGameController::Instance()->TypedLevelFlow());
    ASSERT_NE(flow, nullptr);
    BombController* bomb = flow->gameObject().GetComponentInChildren<BombController>();
    ASSERT_NE(bomb, nullptr);
    EXPECT_NEAR(bomb->totalTimeToDefuse, written * shipped.Round(1).bombTimeScale, 0.5f);
}

}  // namespace
}  // namespace sable::tests
