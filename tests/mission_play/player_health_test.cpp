// The player's event hub and its integer health: subscriptions, bounds, display and game over.
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "mission_play/GameManager_Master.h"
#include "mission_play/Player_Health.h"
#include "mission_play/Player_Master.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Tests call LoadLevel first: it builds and loads the scene, then fills the pointers below. A
// health change goes in through the player's hub and is checked in playerHealth, in the text and
// in gameOvers.
class PlayerHealthTest : public tests::GameFixture {
protected:
    // A level scene: "GameManager" with its hub (unless left out) and the player with its hub,
    // its health starting at `startHealth` and a health display.
    void LoadLevel(int startHealth, bool withGameManager = true) {
        SceneManager::RegisterScene("TestLevel", [startHealth, withGameManager] {
            if (withGameManager) CreateObject("GameManager").AddComponent<GameManager_Master>();
            SceneObject& player = CreateObject("Player");
            player.AddComponent<Player_Master>();
            auto& health = player.AddComponent<Player_Health>();
            // The start value and the text are set after AddComponent, yet the first test expects
            // the start value on the display. The tests thus rely on the component being enabled
            // after these assignments.
            health.playerHealth = startHealth;
            health.healthText =
                &CreateObject("HealthText", &player.transform()).AddComponent<Text>();
        });
        LoadScene("TestLevel");
        SceneObject* player = SceneObject::Find("Player");
        // ASSERT_ macros return from the enclosing function and need it to be void, so the helper
        // hands its results over in members.
        ASSERT_NE(player, nullptr);
        master = player->GetComponent<Player_Master>();
        health = player->GetComponent<Player_Health>();
        // Without the manager, hub stays null and gameOvers stays 0, so such a test must not touch
        // hub.
        if (SceneObject* gm = SceneObject::Find("GameManager")) {
            hub = gm->GetComponent<GameManager_Master>();
            hub->GameOverEvent.Add([this] { ++gameOvers; });
        }
    }
    std::string Display() const { return health->healthText->text; }

    Player_Master* master = nullptr;
    Player_Health* health = nullptr;
    GameManager_Master* hub = nullptr;
    int gameOvers = 0;
};

TEST_F(PlayerHealthTest, EnablingWritesTheDisplayAndFindsBothHubs) {
    LoadLevel(80);
    EXPECT_EQ(Display(), "80");
    EXPECT_EQ(health->gameManagerMaster.Get(), hub);
    EXPECT_EQ(health->playerMaster.Get(), master);
    EXPECT_EQ(master->EventPlayerHealthDeduction.HandlerCount(), 1u);
    EXPECT_EQ(master->EventPlayerHealthIncerase.HandlerCount(), 1u);
}

struct HealthCase {
    const char* name;
    int start;
    std::vector<int> changes;  // negative entries are deductions of that amount, others increases
    int health;
    int gameOvers;
    std::string display;
};
// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stay in the namespace of
// HealthCase.
void PrintTo(const HealthCase& c, std::ostream* os) {
    *os << c.name;
}

class PlayerHealthChanges : public PlayerHealthTest,
                            public ::testing::WithParamInterface<HealthCase> {};

TEST_P(PlayerHealthChanges, FollowTheBoundsAndRaiseGameOverPerFatalDeduction) {
    const HealthCase& c = GetParam();
    LoadLevel(c.start);
    // The sign picks the event: -30 raises a deduction of 30, while 20 raises an increase, as 0
    // would.
    for (int change : c.changes) {
        if (change < 0)
            master->CallEventPlayerHealthDeduction(-change);
        else
            master->CallEventPlayerHealthIncrease(change);
    }
    EXPECT_EQ(health->playerHealth, c.health);
    EXPECT_EQ(gameOvers, c.gameOvers);
    // isGameOver is a flag that stays set, while gameOvers counts events: {-10, -5} from 10 gives
    // a count of 2, and {-30, 25} from 30 leaves the flag true at health 25.
    EXPECT_EQ(hub->isGameOver, c.gameOvers > 0);
    EXPECT_EQ(Display(), c.display);
}

// An increase writes the text and a deduction does not: from 100, -60 gives 40 with "100" still
// shown, then 20 gives 60 and "60". The case names become part of the test names, so they must be
// unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, PlayerHealthChanges,
                         ::testing::Values(
                             // The display keeps the old value after a deduction.
                             HealthCase{"DeductionLeavesDisplay", 100, {-30}, 70, 0, "100"},
                             HealthCase{"ExactRemainingIsZeroAndGameOver", 40, {-40}, 0, 1, "40"},
                             HealthCase{"OverkillNeverStaysBelowZero", 40, {-75}, 0, 1, "40"},
                             HealthCase{
                                 "EveryFatalDeductionRaisesAgain", 10, {-10, -5}, 0, 2, "10"},
                             HealthCase{"IncreaseIsCappedAt100", 80, {50}, 100, 0, "100"},
                             HealthCase{"IncreaseRewritesTheDisplay", 100, {-60, 20}, 60, 0, "60"},
                             HealthCase{"RisesAgainAfterZero", 30, {-30, 25}, 25, 1, "25"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlayerHealthTest, ANegativeDeductionCannotLiftHealthPastTheBound) {
    LoadLevel(90);
    // 90 - (-50) would be 140; the upper bound cuts it to 100.
    health->DeductHealth(-50);
    EXPECT_EQ(health->playerHealth, 100);
    EXPECT_EQ(gameOvers, 0);
}

TEST_F(PlayerHealthTest, DisabledHealthIgnoresTheEventsAndReEnablingSubscribesOnce) {
    LoadLevel(100);
    master->CallEventPlayerHealthDeduction(30);
    health->SetEnabled(false);
    master->CallEventPlayerHealthDeduction(30);
    master->CallEventPlayerHealthIncrease(10);
    // Only the first deduction counts, 100 - 30; the two calls made while disabled change nothing.
    EXPECT_EQ(health->playerHealth, 70);
    EXPECT_FALSE(master->EventPlayerHealthDeduction.HasHandlers());

    // Until now the text still reads "100", as the deduction did not write it. A second
    // subscription would take the 20 twice below and leave 30 instead of 50.
    health->SetEnabled(true);
    EXPECT_EQ(Display(), "70") << "re-enabling rewrites the display";
    master->CallEventPlayerHealthDeduction(20);
    EXPECT_EQ(health->playerHealth, 50) << "one subscription, one deduction";
}

TEST_F(PlayerHealthTest, WithoutTheGameManagerRunningOutHasNoGameOverEffect) {
    LoadLevel(20, /*withGameManager=*/false);
    EXPECT_FALSE(health->gameManagerMaster);
    // 20 - 50 stops at 0, where the hub would raise game over; with no hub the call must still
    // finish normally.
    master->CallEventPlayerHealthDeduction(50);
    EXPECT_EQ(health->playerHealth, 0);
}

TEST_F(PlayerHealthTest, TheHubRaisesNothingWithoutHandlersAndPassesPickupArguments) {
    LoadLevel(100);
    master->CallEventInventoryChanged();
    master->CallEventHandsEmpty();
    master->CallEventAmmoChanged();
    master->CallEventPickedUpAmmo("Rifle", 30);  // no handler: nothing happens

    int general = 0;
    std::string ammo;
    int quantity = 0;
    master->EventInventoryChanged.Add([&] { ++general; });
    master->EventHandsEmpty.Add([&] { ++general; });
    master->EventAmmoChanged.Add([&] { ++general; });
    master->EventPickedUpAmmo.Add([&](std::string name, int q) {
        ammo = std::move(name);
        quantity = q;
    });
    master->CallEventInventoryChanged();
    master->CallEventHandsEmpty();
    master->CallEventAmmoChanged();
    master->CallEventPickedUpAmmo("Rifle", 30);
    // The first round of calls ran before the handlers were added, so the total of 3 comes from
    // the second round alone.
    EXPECT_EQ(general, 3);
    EXPECT_EQ(ammo, "Rifle");
    EXPECT_EQ(quantity, 30);
}

}  // namespace
}  // namespace sable
