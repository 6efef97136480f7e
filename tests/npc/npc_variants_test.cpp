// The two soldier variants: the main one animates through its enemy hub (the scripted enemies'
// animation component), the package-flavoured AI through its own "AnimState".
#include <gtest/gtest.h>

#include "npc/AI.h"
#include "platform/animation/animation.h"
#include "platform/fps/CharacterDamage.h"
#include "platform/packages/WaypointPath.h"
#include "tests/npc/NpcFixture.h"

namespace sable {
namespace {

class NpcVariantsTest : public tests::NpcFixture {};

TEST_F(NpcVariantsTest, TheMainSoldierIsAnimatedThroughItsHub) {
    SceneObject* s = nullptr;
    WaypointPath* path = nullptr;
    LoadLevel([&] {
        path = &CreateObject("Route").AddComponent<WaypointPath>();
        for (float x : {0.0f, 8.0f})
            path->AddWaypoint({x, 0, 70});
        s = &Place(kNpcRiflePath, {-6, 0, 70}, 90, {.faction = 3, .patrol = path});
    });
    auto* animator = s->GetComponentInChildren<Animator>();
    ASSERT_NE(animator, nullptr);
    const bool walked =
        Engine::RunUntil([&] { return animator->GetFloat("Forwards") > 0.1f; }, 5 * 60);
    EXPECT_TRUE(walked);
    // A foe in sight: it takes up its firing posture.
    Place(kNpcRiflePath, {0, 0, 82}, 180, {.faction = 2, .standWatch = true});
    const bool engaged = Engine::RunUntil([&] { return animator->GetBool("Fire"); }, 10 * 60);
    EXPECT_TRUE(engaged);
    EXPECT_TRUE(animator->GetBool("Engaging"));
}

TEST_F(NpcVariantsTest, ThePackageSoldierRegistersOnceAndDrivesAnimState) {
    SceneObject *a = nullptr, *b = nullptr;
    LoadLevel([&] {
        a = &Place(kNpcPackagePath, {-6, 0, 70}, 90, {.faction = 2, .standWatch = true});
        b = &Place(kNpcPackagePath, {6, 0, 70}, -90, {.faction = 3, .standWatch = true});
    });
    auto& ai = *a->GetComponent<AI>();
    EXPECT_TRUE(controller->NPCMgr->IsRegistered(ai, NPCList::Npcs));
    EXPECT_FALSE(controller->NPCMgr->IsRegistered(ai, NPCList::EnemyNPCs));
    auto* animator = a->GetComponentInChildren<Animator>();
    ASSERT_NE(animator, nullptr);
    EXPECT_EQ(animator->GetInteger("AnimState"), 0);
    const bool shooting =
        Engine::RunUntil([&] { return animator->GetInteger("AnimState") == 3; }, 10 * 60);
    EXPECT_TRUE(shooting);
    EXPECT_GE(animator->TriggerCount("Attack") + animator->GetTrigger("Attack"), 1);
    // Every routine runs at most once per soldier.
    EXPECT_TRUE(ai.IsRoutineRunning("StandWatch"));
    // The two fight to a death, reported once, through the package's character damage.
    Ref<CharacterDamage> da(a->GetComponent<CharacterDamage>()), db(b->GetComponent<CharacterDamage>());
    const bool died = Engine::RunUntil(
        [&] { return !da || !db || da->IsDead() || db->IsDead(); }, 90 * 60);
    EXPECT_TRUE(died);
    Step(5);
    EXPECT_EQ(flow->deaths, 1);
}

TEST_F(NpcVariantsTest, APackageSoldierBeyondItsSpawnChanceIsRemoved) {
    Ref<SceneObject> soldier;
    LoadLevel([&] {
        SceneObject& s = Place(kNpcPackagePath, {0, 0, 70}, 0, {.faction = 2, .standWatch = true});
        s.GetComponent<AI>()->randomSpawnChance = -1.0f;  // below any draw
        soldier = &s;
    });
    Step(2);
    EXPECT_FALSE(soldier);
}

}  // namespace
}  // namespace sable
