// What a big crowd of soldiers saves on every frame gives the same answers: the closest-target
// choice over a large, scattered roll, and the muzzle flash left alone between shots.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "npc/EnemyAIAttack.h"
#include "npc/EnemyAIDamage.h"
#include "tests/npc/NpcFixture.h"

namespace sable {
namespace {

class NpcTargetChoiceTest : public tests::NpcFixture {
protected:
    // The answer of a look over the whole roll: the closest live hostile under `range`, the
    // first registered among equally close ones.
    NpcSoldier* Expected(const NpcSoldier& asker, float range) const {
        NpcSoldier* best = nullptr;
        float nearest = range;
        const Vector3 at = asker.transform().position();
        for (const Ref<Component>& entry : controller->NPCMgr->EnemyNPCs) {
            auto* other = dynamic_cast<NpcSoldier*>(entry.Get());
            if (!other || other == &asker || !other->isActiveAndEnabled() ||
                other->factionNum == asker.factionNum)
                continue;
            const float d = Vector3::Distance(other->transform().position(), at);
            if (d < nearest) {
                nearest = d;
                best = other;
            }
        }
        return best;
    }
    NpcSoldier* Chosen(NpcSoldier& asker, float range) {
        asker.target.Reset();
        asker.TargetAIComponent.Reset();
        controller->NPCMgr->FindClosestTarget(asker.gameObject(), asker,
                                              asker.transform().position(), range,
                                              asker.factionNum);
        return asker.TargetAIComponent.Get();
    }
};

TEST_F(NpcTargetChoiceTest, AScatteredCrowdGetsThePlainLooksAnswerAtEveryRange) {
    std::vector<EnemyAIController*> soldiers;
    LoadLevel([&] {
        // Scattered over a wide field of three factions, beyond the player's notice.
        std::uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
        };
        auto add = [&](Vector3 p, int faction) {
            soldiers.push_back(Place(kNpcRiflePath, p, 0,
                                     {.faction = faction, .standWatch = true, .attackRange = 1.0f})
                                   .GetComponent<EnemyAIController>());
        };
        for (int i = 0; i < 60; ++i)
            add({-60.0f + 120.0f * next(), 0, 100.0f + 120.0f * next()}, 1 + i % 3);
        // Two of faction 2 exactly as far from the one of faction 1 between them.
        add({16.1f, 0, 250}, 1);
        add({10.0f, 0, 260}, 2);
        add({10.0f, 0, 240}, 2);
        add({15.9f, 0, 250}, 1);
    });
    Step(1);
    int found = 0;
    for (float range : {5.0f, 20.0f, 45.0f, 120.0f, 400.0f}) {
        for (EnemyAIController* asker : soldiers) {
            SCOPED_TRACE("range " + std::to_string(range) + ", " + asker->name() + " at x " +
                         std::to_string(asker->transform().position().x));
            NpcSoldier* expected = Expected(*asker, range);
            EXPECT_EQ(Chosen(*asker, range), expected);
            if (expected) ++found;
        }
    }
    EXPECT_GT(found, 100);  // the crowd does find targets, not just nothing everywhere
    // Across a cell border from its friend, the one of faction 1 has two of faction 2 equally
    // far: the first placed wins.
    EXPECT_EQ(Chosen(*soldiers[60], 30.0f), soldiers[61]);
}

}  // namespace
}  // namespace sable

namespace sable {
namespace {

class NpcMuzzleFlashTest : public tests::NpcFixture {};

// The flash shows for a moment at each shot and is off between shots, also when the gun is given
// another flash, and once the soldier is dead.
TEST_F(NpcMuzzleFlashTest, TheFlashShowsAtEachShotAndIsOffBetweenThem) {
    EnemyAIController* soldier = nullptr;
    SceneObject* spare = nullptr;
    LoadLevel([&] {
        soldier = Place(kNpcRiflePath, {0, 0, 60}, 0, {.faction = 2, .standWatch = true})
                      .GetComponent<EnemyAIController>();
        spare = &CreateObject("Spare flash");
    });
    auto& gun = *soldier->GetComponent<EnemyAIAttack>();
    SceneObject& flash = *gun.muzzleFlash.Get();
    Engine::RunForGameSeconds(1.5);
    soldier->StopAllRoutines();  // the test pulls the trigger
    soldier->AimAtPlayer();
    soldier->lastVisibleTargetPosition = soldier->transform().position() + Vector3{0, 1, 30};
    gun.burstShots = 1;
    gun.randomShots = 0;
    Step(2);
    EXPECT_FALSE(flash.activeSelf());
    for (int shot = 0; shot < 3; ++shot) {
        gun.Fire();
        Step(1);
        EXPECT_TRUE(flash.activeSelf()) << "shot " << shot;
        Engine::RunForGameSeconds(0.5);
        EXPECT_FALSE(flash.activeSelf()) << "shot " << shot;
    }
    // Another flash, left on by whoever made it, is switched off like the first.
    gun.muzzleFlash = spare;
    Step(1);
    EXPECT_FALSE(spare->activeSelf());
    gun.Fire();
    Step(1);
    EXPECT_TRUE(spare->activeSelf());
    auto& damage = *soldier->GetComponent<EnemyAIDamage>();
    damage.ApplyDamage(1.0e6f, {}, {}, nullptr, false, false, nullptr, 0.0f);
    Step(1);
    EXPECT_FALSE(spare->activeSelf());
}

}  // namespace
}  // namespace sable
