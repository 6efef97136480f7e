// The bonus level: scripted and tactical soldiers and a third faction in one compound, won once
// every soldier is dead.
#include <gtest/gtest.h>

#include <set>

#include "content/BonusScene.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Health.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "npc/EnemyAIDamage.h"
#include "npc/NpcSoldier.h"
#include "platform/core/engine.h"
#include "platform/fps/CharacterDamage.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/services/data_file.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Starts each test inside the bonus level by the player's own way: the menu scene supplies the
// mission manager, the manager names the scene to load, and the start button sets the level going.
class BonusSceneTest : public tests::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The scenes must be registered before the menu can be loaded, and the menu must be loaded
        // before the manager is asked for.
        RegisterGameContent();
        LoadScene("MainMenuUI");
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission("Bonus Mission");
        catalogue->SelectedLevel = 0;
        LoadScene(catalogue->GetSceneName(), 2);
        controller = InGameController::Instance();
        // A fatal failure in the set-up keeps the test body from running, so the tests can use the
        // controller without checking it again.
        ASSERT_NE(controller, nullptr);
        SceneObject::Find("TapToPlayButton")->GetComponent<Button>()->onClick.Invoke();
        Step(1);
    }
    InGameController* controller = nullptr;
};

TEST_F(BonusSceneTest, BothFamiliesAndAThirdFactionAreThere) {
    EXPECT_FALSE(FindObjectsOfType<Enemy_Controller>().empty());
    // A set drops repeats, so the comparison asks for both factions and no third number, however
    // many soldiers each has.
    std::set<int> factions;
    for (NpcSoldier* s : FindObjectsOfType<NpcSoldier>())
        factions.insert(s->factionNum);
    EXPECT_EQ(factions, (std::set<int>{2, 3}));
    // The controller has one counter for both families, so it must equal the two sizes added
    // together.
    EXPECT_EQ(controller->TotalEnemyLeft,
              static_cast<int>(FindObjectsOfType<Enemy_Controller>().size() +
                               FindObjectsOfType<NpcSoldier>().size()));
}

TEST_F(BonusSceneTest, ClearingTheCompoundWinsWhoeverKilledWhom) {
    // Raised so far that the player outlasts the fighting below and the level cannot end by the
    // player's death.
    controller->Player->GetComponent<FPSPlayer>()->maxHitPoints = 1.0e7f;
    controller->Player->GetComponent<FPSPlayer>()->hitPoints = 1.0e7f;
    // Let the factions fight a while: their kills count too.
    Engine::RunForGameSeconds(5.0);
    EXPECT_FALSE(controller->isMissionComplete);
    SceneObject& killer = *controller->Player;
    // Soldiers take damage through different components, so three loops are needed to reach them
    // all.
    for (Enemy_Health* h : FindObjectsOfType<Enemy_Health>())
        h->DestoryEnemyForTesting();
    for (EnemyAIDamage* d : FindObjectsOfType<EnemyAIDamage>())
        d->ApplyDamage(1000, {0, 0, 1}, killer.transform().position(), &killer, true, false,
                       nullptr, 0);
    for (CharacterDamage* d : FindObjectsOfType<CharacterDamage>())
        d->ApplyDamage(1000, {0, 0, 1}, killer.transform().position(), &killer, true, false);
    Step(2);
    EXPECT_EQ(controller->TotalEnemyLeft, 0);
    // Deaths from the fight between factions are part of this sum. One left uncounted, or counted
    // twice, would break the equality.
    EXPECT_EQ(controller->TotalEnemyKilled, controller->TotalEnmey);
    EXPECT_TRUE(controller->isMissionComplete);
}

TEST(BonusDataTest, AFactionOtherThanTwoOrThreeIsRefused) {
    try {
        ParseBonusData("bonus.json", R"({"PlayerStartPos": {"position": [0,0,0]},
            "tactical": [{"spawn": {"position": [0,0,9]}, "faction": 1}]})");
        ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
        // The path names the faction field of the first tactical entry, so the error has to point
        // at the value itself and not just at the file.
        EXPECT_NE(std::string(e.what()).find("/tactical/0/faction"), std::string::npos) << e.what();
    }
}

}  // namespace
}  // namespace sable
