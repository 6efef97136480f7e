// What a big crowd of soldiers saves on every frame gives the same answers: the closest-target
// choice over a large, scattered roll, and the muzzle flash left alone between shots.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "npc/EnemyAIAttack.h"
#include "npc/EnemyAIDamage.h"
#include "npc/EnemyHealthBar.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"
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

class NpcHealthBarPlaceTest : public tests::NpcFixture {};

// The bar keeps to its soldier on the screen, frame after frame, whatever moves: the soldier, the
// player's view, the view angle or the screen, and a bar standing still stays where it is.
TEST_F(NpcHealthBarPlaceTest, TheBarFollowsItsSoldierOnTheScreenWhateverMoves) {
    EnemyAIController* soldier = nullptr;
    LoadLevel([&] {
        soldier = Place(kNpcRiflePath, {2, 0, 12}, 180, {.faction = 2, .standWatch = true})
                      .GetComponent<EnemyAIController>();
    });
    Engine::RunForGameSeconds(0.5);
    soldier->StopAllRoutines();
    auto& bar = *soldier->GetComponent<EnemyHealthBar>();
    auto& damage = *soldier->GetComponent<EnemyAIDamage>();
    damage.initialHitPoints = damage.hitPoints = 1.0e6f;  // hit after hit, never turning
    bar.SetTotalHealth(damage.hitPoints);
    Camera& camera = *Camera::main();
    SceneObject& panel = *bar.HealthBarPanel;
    // Where the bar belongs: the soldier's point as the camera sees it, on the bar's rectangle.
    auto expected = [&] {
        const Vector3 v =
            camera.WorldToViewportPoint(soldier->transform().TransformPoint(bar.localOffset));
        const Rect own = UI::RectOf(panel);
        return Vector2{(v.x - 0.5f) * own.width + bar.screenOffset.x,
                       (v.y - 0.5f) * own.height + bar.screenOffset.y};
    };
    auto check = [&](const char* what) -> Vector2 {
        damage.ApplyDamage(1, {}, {}, nullptr, false, false, nullptr, 0);
        Step(1);
        EXPECT_TRUE(panel.activeSelf()) << what;
        const Vector2 want = expected();
        EXPECT_FLOAT_EQ(panel.transform().localPosition().x, want.x) << what;
        EXPECT_FLOAT_EQ(panel.transform().localPosition().y, want.y) << what;
        return Vector2{panel.transform().localPosition().x, panel.transform().localPosition().y};
    };
    const Vector2 first = check("shown");
    const Vector2 still = check("nothing moved");
    EXPECT_EQ(still.x, first.x);
    EXPECT_EQ(still.y, first.y);
    soldier->transform().SetPosition(soldier->transform().position() + Vector3{3, 0, 0});
    const Vector2 moved = check("the soldier moved");
    EXPECT_NE(moved.x, still.x);
    controller->Player->transform().Rotate({0, 10, 0});
    const Vector2 turned = check("the player turned");
    EXPECT_NE(turned.x, moved.x);
    camera.fieldOfView *= 0.5f;
    const Vector2 zoomed = check("the view narrowed");
    EXPECT_NE(zoomed.x, turned.x);
    const float width = Screen::width;
    Screen::width = 2.0f * width;
    check("the screen widened");
    Screen::width = width;
    bar.localOffset.y += 1.0f;
    const Vector2 raised = check("the bar's point rose");
    EXPECT_NE(raised.y, zoomed.y);
}

class NpcTurnTest : public tests::NpcFixture {};

// A turn keeps to its point while it runs, frame after frame: when the point moves, and when
// something else turns the soldier away meanwhile.
TEST_F(NpcTurnTest, ATurnComesRoundAgainWhenThePointMovesOrTheSoldierIsTurnedAway) {
    EnemyAIController* soldier = nullptr;
    LoadLevel([&] {
        soldier = Place(kNpcRiflePath, {0, 0, 40}, 0, {.faction = 1, .standWatch = true})
                      .GetComponent<EnemyAIController>();
    });
    Engine::RunForGameSeconds(1.5);
    soldier->StopAllRoutines();
    auto yawTowards = [&](Vector3 point) {
        const Vector3 v = point - soldier->transform().position();
        return std::atan2(v.x, v.z) * Mathf::Rad2Deg;
    };
    auto yawOff = [&](Vector3 point) {
        const float d = soldier->transform().eulerAngles().y - yawTowards(point);
        return std::fabs(std::remainder(d, 360.0f));
    };
    const Vector3 east = soldier->transform().position() + Vector3{10, 0, 0};
    soldier->StartRoutine("RotateTowards", soldier->RotateTowards(east, 20.0f, 30.0f, false));
    Engine::RunForGameSeconds(1.0);
    EXPECT_LT(yawOff(east), 0.5f);
    soldier->transform().SetRotation(Quaternion::Euler(0, 200, 0));  // turned away by hand
    Engine::RunForGameSeconds(1.0);
    EXPECT_LT(yawOff(east), 0.5f) << "came round again";
    soldier->StopAllRoutines();
    const Vector3 west = soldier->transform().position() - Vector3{10, 0, 0};
    soldier->StartRoutine("RotateTowards", soldier->RotateTowards(west, 20.0f, 30.0f, false));
    Engine::RunForGameSeconds(1.0);
    EXPECT_LT(yawOff(west), 0.5f);
}

}  // namespace
}  // namespace sable
