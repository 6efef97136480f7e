// Tactical soldiers in a real level: two factions fight until one falls; a soldier that hears
// the player's shot turns and engages.
#include <gtest/gtest.h>

#include "npc/EnemyAIDamage.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "npc/EnemyAIController.h"
#include "platform/audio/audio.h"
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

namespace sable {
namespace {

TEST_F(NpcScenarioTest, ASoldierThatHearsThePlayersShotTurnsAndEngages) {
    SceneObject* s = nullptr;
    // 18 m in front of the player, looking away from it: it can only hear.
    LoadLevel([&] { s = &Place(kNpcRiflePath, {0, 0, 18}, 0, {.faction = 2, .standWatch = true}); });
    player->maxHitPoints = player->hitPoints = 1.0e6f;
    auto& soldier = *s->GetComponent<EnemyAIController>();
    Engine::RunForGameSeconds(4.0);
    ASSERT_FALSE(soldier.targetVisible);
    ASSERT_LT(soldier.attackTime, 0.0f);

    auto* switcher = controller->Player->GetComponentInChildren<WeaponSwitcher>(true);
    ASSERT_TRUE(switcher->CurrentWeapon()->Fire());
    const bool engaged = Engine::RunUntil([&] {
        return soldier.attackTime > 0.0f; }, 8 * 60);
    EXPECT_TRUE(engaged);
    EXPECT_TRUE(soldier.heardPlayer || soldier.targetVisible);
    const Vector3 toPlayer =
        (controller->Player->transform().position() - s->transform().position()).normalized();
    EXPECT_GT(Vector3::Dot(s->transform().forward(), Vector3{toPlayer.x, 0, toPlayer.z}.normalized()),
              0.95f);
    Engine::RunForGameSeconds(3.0);
    EXPECT_LT(player->hitPoints, player->maxHitPoints);
    // It shouted when the attack began, and its shots were heard.
    int alerts = 0, shots = 0;
    for (const AudioPlayRecord& play : AudioSource::History()) {
        alerts += play.clip.rfind("npc_alert", 0) == 0 ? 1 : 0;
        shots += play.clip == "npc_rifle_shot" ? 1 : 0;
    }
    EXPECT_EQ(alerts, 1);
    EXPECT_GT(shots, 0);
}

}  // namespace
}  // namespace sable
