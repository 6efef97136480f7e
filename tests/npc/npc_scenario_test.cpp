// Tactical soldiers in a real level: two factions fight until one falls; a soldier that hears
// the player's shot turns and engages.
#include <gtest/gtest.h>

#include "npc/EnemyAIDamage.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "tests/npc/NpcFixture.h"

namespace sable {
namespace {

class NpcScenarioTest : public tests::NpcFixture {};

TEST_F(NpcScenarioTest, TwoFactionsInSightOfEachOtherFightUntilOneDies) {
    SceneObject *a = nullptr, *b = nullptr;
    LoadLevel([&] {
        // Far from the player (who is left alone by both: the test is about the soldiers).
        a = &Place(kNpcRiflePath, {-6, 0, 60}, 90, {.faction = 2, .standWatch = true});
        b = &Place(kNpcRiflePath, {6, 0, 60}, -90, {.faction = 3, .standWatch = true});
    });
    player->maxHitPoints = player->hitPoints = 1.0e6f;
    Ref<EnemyAIDamage> da(a->GetComponent<EnemyAIDamage>()), db(b->GetComponent<EnemyAIDamage>());
    const bool oneDied = Engine::RunUntil(
        [&] { return (da && da->IsDead()) || (db && db->IsDead()); }, 60 * 60);
    ASSERT_TRUE(oneDied) << "hit points " << da->hitPoints << " / " << db->hitPoints;
    Step(30);
    EXPECT_EQ(flow->deaths, 1);
}

}  // namespace
}  // namespace sable
