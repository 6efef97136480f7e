// The tactical soldier's routines, perception and target choice in a real level.
#include <gtest/gtest.h>

#include <vector>

#include "npc/EnemyAIAttack.h"
#include "npc/EnemyAIDamage.h"
#include "npc/EnemyHealthBar.h"
#include "platform/fps/ArrowObject.h"
#include "platform/ui/ui.h"
#include "platform/core/log.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/packages/WaypointPath.h"
#include "platform/physics/physics.h"
#include "tests/npc/NpcFixture.h"

namespace sable {
namespace {

// Puts tactical soldiers into a bare level and checks their routines, senses, choice of target,
// shooting and death. Most tests get their soldier from One, let some game time pass so that it
// settles, then set the fields they need and either wait for a routine or call the method under
// test directly. Tests with several cases call Engine::Reset before loading again, so the
// references and pointers of one case must not be carried into the next. Where an object is
// expected to vanish, a Ref is taken beforehand, because it can still be asked afterwards whether
// the object exists.
class NpcSoldierTest : public tests::NpcFixture {
protected:
    // One rifle soldier at `position` facing along `yaw`, left alone by the player.
    EnemyAIController& One(Vector3 position, float yaw, const NpcSoldierSetup& setup = {},
                           std::function<void()> extra = {}) {
        // Filled in by the callback, which LoadLevel runs before it returns; the lambda captures
        // by reference, so the pointer is set by the time it is used below.
        SceneObject* s = nullptr;
        LoadLevel([&] {
            s = &Place(kNpcRiflePath, position, yaw, setup);
            // An empty std::function throws when called, and `extra` is empty by default. It runs
            // after the soldier is placed but still during the scene's construction, so walls it
            // makes count for the navigation mesh.
            if (extra) extra();
        });
        return *s->GetComponent<EnemyAIController>();
    }
    Weapon& HeldWeapon() {
        auto* switcher = controller->Player->GetComponentInChildren<WeaponSwitcher>(true);
        return *switcher->CurrentWeapon();
    }
};

TEST_F(NpcSoldierTest, AWatchRethinksEveryThreeTenthsOfASecond) {
    EnemyAIController& soldier = One({0, 0, 60}, 0, {.faction = 2, .standWatch = true});
    Engine::RunForGameSeconds(1.0);
    int asks = 0;
    // The registry's choice is replaced by one that counts and then passes the call on, so the
    // soldier behaves as before while its questions are tallied.
    NPCRegistry::SetClosestTargetChoice(
        [&](NPCRegistry& r, SceneObject& o, Component& c, Vector3 p, float range, int f) {
            ++asks;
            NpcSoldier::ClosestTargetChoice(r, o, c, p, range, f);
        });
    Engine::RunForGameSeconds(3.0);
    // The choice is static and would outlast this test, while the lambda refers to the local
    // `asks`; the usual function has to be put back before the test ends.
    NPCRegistry::SetClosestTargetChoice(&NpcSoldier::ClosestTargetChoice);
    // 3.0 s at one look per 0.3 s gives 10. One more or less depends on where in its interval the
    // soldier was when the counting began.
    EXPECT_NEAR(asks, 10, 1);
    EXPECT_TRUE(soldier.IsRoutineRunning("StandWatch"));
}

TEST_F(NpcSoldierTest, APatrolWalksItsWaypointsBackAndForth) {
    WaypointPath* path = nullptr;
    EnemyAIController& soldier = One({-8, 0, 50}, 0, {}, [&] {
        path = &CreateObject("Route").AddComponent<WaypointPath>();
        for (float x : {0.0f, 6.0f, 12.0f})
            path->AddWaypoint({x, 0, 50});
    });
    soldier.factionNum = 3;
    soldier.waypointGroup = path;
    soldier.walkSpeed = 4.0f;
    soldier.attackRange = 1.0f;  // nothing to see: the walk alone
    std::vector<int> visited;
    // The condition also does the recording: whenever it is evaluated it notes the current
    // waypoint, but only if it differs from the last one noted, so a walk of many frames towards
    // one point gives one entry. Six entries end the run.
    Engine::RunUntil(
        [&] {
            for (int i = 0; i < 3; ++i)
                if (soldier.curWayPoint.Get() == path->GetWaypoint(i) &&
                    (visited.empty() || visited.back() != i))
                    visited.push_back(i);
            return visited.size() >= 6;
        },
        60 * 60);
    // The order turns round at both ends without repeating the end point: after 2 comes 1, and
    // after 0 comes 1 again.
    EXPECT_EQ(visited, (std::vector<int>{0, 1, 2, 1, 0, 1}));
}

TEST_F(NpcSoldierTest, AOncePatrolStandsWatchAtItsLastWaypoint) {
    WaypointPath* path = nullptr;
    EnemyAIController& soldier = One({0, 0, 50}, 0, {}, [&] {
        path = &CreateObject("Route").AddComponent<WaypointPath>();
        for (float x : {0.0f, 5.0f})
            path->AddWaypoint({x, 0, 50});
    });
    soldier.factionNum = 3;
    soldier.waypointGroup = path;
    soldier.patrolOnce = true;
    soldier.walkSpeed = 4.0f;
    soldier.attackRange = 1.0f;
    // The second waypoint is 5 m from the first, a little over a second at 4 m/s, so 8 s leaves
    // ample time to arrive and change routines.
    Engine::RunForGameSeconds(8.0);
    EXPECT_TRUE(soldier.IsRoutineRunning("StandWatch"));
    EXPECT_FALSE(soldier.IsRoutineRunning("Patrol"));
    // The position the soldier counts as its start has moved from where it was placed, x 0, to the
    // last waypoint at x 5.
    EXPECT_NEAR(Vector3::Distance(soldier.startPosition, {5, 0, 50}), 0.0f, 0.01f);
}

TEST_F(NpcSoldierTest, AWallHidesThePlayer) {
    for (bool wall : {false, true}) {
        SCOPED_TRACE(wall ? "behind a wall" : "in the open");
        Engine::Reset();
        // The soldier looks straight at the player from 20 m. The wall stands halfway, 6 m wide
        // and reaching from the ground to 3 m, so it covers the line between them.
        EnemyAIController& soldier = One({0, 0, 20}, 180, {.faction = 2, .standWatch = true}, [&] {
            if (!wall) return;
            SceneObject& w = CreateObject("Wall");
            w.transform().SetPosition({0, 1.5f, 10});
            w.AddComponent<BoxCollider>().size = {6, 3, 0.5f};
        });
        Engine::RunForGameSeconds(1.2);
        // The target is set by hand, so the call after it answers only the question of sight and
        // does not depend on the soldier having noticed the player by itself.
        soldier.AimAtPlayer();
        soldier.CanSeeTarget();
        EXPECT_EQ(soldier.targetVisible, !wall);
        EXPECT_EQ(soldier.sightBlocked, wall);
    }
}

TEST_F(NpcSoldierTest, ASoldierHearsAShotButNotASilentOne) {
    for (bool silent : {false, true}) {
        SCOPED_TRACE(silent ? "silent" : "loud");
        Engine::Reset();
        // Facing away, 20 m off: it cannot see the player, only hear.
        EnemyAIController& soldier = One({0, 0, 20}, 0, {.faction = 2, .standWatch = true});
        Engine::RunForGameSeconds(3.0);
        Weapon& gun = HeldWeapon();
        gun.silentShots = silent;
        // Stamping the weapon with the present time stands for a shot without firing one. No frame
        // passes before CanSeeTarget, so the shot is as fresh as it can be when the soldier
        // listens.
        gun.lastShotTime = Time::time();
        soldier.CanSeeTarget();
        EXPECT_EQ(soldier.heardPlayer, !silent);
        if (!silent) {
            // Hearing the shot sets the time limit to six seconds from now.
            EXPECT_NEAR(soldier.timeout, Time::time() + 6.0f, 1e-3f);
        }
    }
}

TEST_F(NpcSoldierTest, CrouchingAndLyingProneShortenTheRangeThePlayerIsNoticedAt) {
    struct Case {
        const char* name;
        float distance;
        bool crouched = false, prone = false, noticed = false;
    };
    // The search range is 30 throughout, so the differences come from posture alone. The pairs
    // close in on the limits: crouched, it lies between 11 and 20 m; prone, between 8 and 11 m.
    const Case cases[] = {
        {.name = "standing at 20", .distance = 20, .noticed = true},
        {.name = "crouched at 20", .distance = 20, .crouched = true, .noticed = false},
        {.name = "crouched at 11", .distance = 11, .crouched = true, .noticed = true},
        {.name = "prone at 11", .distance = 11, .prone = true, .noticed = false},
        {.name = "prone at 8", .distance = 8, .prone = true, .noticed = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        EnemyAIController& soldier =
            One({0, 0, 60}, 0, {.faction = 2, .standWatch = true, .attackRange = 1.0f});
        Engine::RunForGameSeconds(0.5);
        soldier.target.Reset();
        // The search is made from a point this far in front of the player, not from where the
        // soldier stands. The soldier can so stay 60 m away, with an attack range of 1, and not
        // pick the player by itself.
        const Vector3 asker = body->transform().position() + Vector3{0, 0, c.distance};
        // The posture is written straight into the body just before the search, with no frame
        // between, so the controller has no chance to change it back.
        body->crouched = c.crouched;
        body->prone = c.prone;
        controller->NPCMgr->FindClosestTarget(soldier.gameObject(), soldier, asker, 30.0f, 2);
        EXPECT_EQ(soldier.TargetIsPlayerBody(), c.noticed);
    }
}

TEST_F(NpcSoldierTest, TheClosestHostileAmongThreeFactionsIsChosen) {
    struct Case {
        int asker;
        int expectedFaction;
    };
    // With asker 1 the others stand at 4 m (faction 1), 8 m (3) and 16 m (2), so 3 wins. With
    // asker 2 they are at 4 m (2), 8 m (3) and 12 m (1), and 3 wins again. With asker 3 they are
    // at 4 m (3), 12 m (1) and 16 m (2), so 1 wins. The nearest is a comrade each time and must be
    // passed over.
    for (const Case c : {Case{1, 3}, Case{2, 3}, Case{3, 1}}) {
        SCOPED_TRACE("faction " + std::to_string(c.asker));
        Engine::Reset();
        std::vector<EnemyAIController*> others;
        EnemyAIController& asker = One({0, 0, 80}, 0, {.faction = c.asker, .standWatch = true},
                                       [&] {
                                           // Same side nearest, then a faction-3, then faction 1/2.
                                           for (auto [f, d] : {std::pair{c.asker, 4.0f},
                                                               std::pair{3, 8.0f},
                                                               std::pair{1, 12.0f},
                                                               std::pair{2, 16.0f}}) {
                                               // Leaves out the second soldier of the asker's own
                                               // faction; the comrade at 4 m is enough.
                                               if (f == c.asker && d > 4.0f) continue;
                                               others.push_back(
                                                   Place(kNpcRiflePath, {d, 0, 80}, 0,
                                                         {.faction = f, .standWatch = true})
                                                       .GetComponent<EnemyAIController>());
                                           }
                                       });
        Step(1);
        asker.target.Reset();
        controller->NPCMgr->FindClosestTarget(asker.gameObject(), asker,
                                              asker.transform().position(), 30.0f, c.asker);
        // Stops the test here if nothing was chosen, since the next lines read through the
        // pointer.
        ASSERT_NE(asker.TargetAIComponent.Get(), nullptr);
        EXPECT_EQ(asker.TargetAIComponent->factionNum, c.expectedFaction);
        EXPECT_NE(asker.TargetAIComponent->factionNum, c.asker);
    }
}

TEST_F(NpcSoldierTest, ABurstHasItsShotCountAndAnEmptyMagazineReloads) {
    EnemyAIController& soldier = One({0, 0, 60}, 0, {.faction = 2, .standWatch = true});
    auto& gun = *soldier.GetComponent<EnemyAIAttack>();
    Engine::RunForGameSeconds(1.5);
    soldier.StopAllRoutines();  // the test pulls the trigger
    soldier.AimAtPlayer();
    // The aim point is 30 m further along +z, away from the player at the origin.
    soldier.lastVisibleTargetPosition = soldier.transform().position() + Vector3{0, 1, 30};
    struct Case {
        int burst, random, lo, hi;
    };
    // A random part of 2 adds 0 or 1 shot, so a burst of 3 comes to 3 or 4. A burst of 0 still
    // fires one shot, and 5 with no random part is exactly 5.
    for (const Case c : {Case{3, 2, 3, 4}, Case{0, 0, 1, 1}, Case{5, 0, 5, 5}}) {
        SCOPED_TRACE(c.burst);
        gun.burstShots = c.burst;
        gun.randomShots = c.random;
        // Six bursts of at most 5 use 30 rounds, so a magazine of 50 never runs dry and no reload
        // disturbs the subtraction below.
        gun.bulletsLeft = gun.bulletsPerClip = 50;
        for (int burst = 0; burst < 6; ++burst) {
            const int before = gun.bulletsLeft;
            gun.Fire();
            Engine::RunForGameSeconds(1.0);
            const int shots = before - gun.bulletsLeft;
            EXPECT_GE(shots, c.lo);
            EXPECT_LE(shots, c.hi);
        }
    }
    // A magazine of 5 and a reserve of 7: 5, reload, 5, reload, 2, then nothing more.
    gun.burstShots = 100;
    // A burst of 100 is longer than the magazine, so it is the lack of rounds that stops the
    // firing.
    gun.bulletsLeft = gun.bulletsPerClip = 5;
    gun.ammo = 7;
    int fired = 0, reloads = 0;
    bool wasReloading = false;
    for (int frame = 0; frame < 10 * 60; ++frame) {
        const int before = gun.bulletsLeft;
        if (gun.doneShooting) gun.Fire();
        Step(1);
        // A reload raises the number of bullets left, so only a drop is counted as shots.
        if (gun.bulletsLeft < before) fired += before - gun.bulletsLeft;
        // Reloading lasts over many frames; only the frame in which it begins is counted.
        if (gun.reloading && !wasReloading) ++reloads;
        wasReloading = gun.reloading;
    }
    // 5 in the magazine and 7 in reserve make 12. The first reload takes 5 and leaves 2, the
    // second takes those 2, and with the reserve at 0 there is no third.
    EXPECT_EQ(fired, 12);
    EXPECT_EQ(reloads, 2);
    EXPECT_EQ(gun.ammo, 0);
    EXPECT_EQ(gun.bulletsLeft, 0);
}

TEST_F(NpcSoldierTest, AHardEnoughHitTurnsTheSoldierOnItsAttackerOnce) {
    EnemyAIController& soldier = One({0, 0, 60}, 0, {.faction = 2, .standWatch = true});
    auto& damage = *soldier.GetComponent<EnemyAIDamage>();
    Engine::RunForGameSeconds(1.5);
    SceneObject& player = *controller->Player;
    damage.hitPoints = 70;  // 70/100 is not below 0.65: no turn yet
    damage.ApplyDamage(10, {}, player.transform().position(), &player, true, false, nullptr, 0);
    EXPECT_FALSE(soldier.damaged);
    EXPECT_FALSE(soldier.playerAttacked);
    // The share is judged on the hit points before the hit is taken off. The first hit found 70
    // and left 60; this one finds 60/100, below 0.65, so the soldier turns, and it leaves 50.
    damage.ApplyDamage(10, {}, player.transform().position(), &player, true, false, nullptr, 0);
    EXPECT_TRUE(soldier.damaged);
    EXPECT_TRUE(soldier.playerAttacked);
    EXPECT_TRUE(soldier.TargetIsPlayerBody());
    EXPECT_FLOAT_EQ(damage.hitPoints, 50);
    EXPECT_NEAR(soldier.attackedTime, Time::time(), 1e-4f);
}

TEST_F(NpcSoldierTest, AHitFromAnotherFactionTurnsItOnThatSoldierButAComradesDoesNot) {
    for (int shooterFaction : {2, 3}) {
        SCOPED_TRACE(shooterFaction);
        Engine::Reset();
        SceneObject* shooter = nullptr;
        EnemyAIController& soldier = One({0, 0, 60}, 0, {.faction = 2, .standWatch = true}, [&] {
            shooter = &Place(kNpcRiflePath, {0, 0, 90}, 0,
                             {.faction = shooterFaction, .standWatch = true});
        });
        Step(2);
        auto& damage = *soldier.GetComponent<EnemyAIDamage>();
        // 60/100 is already below the 0.65 at which a soldier turns, so whether it does depends on
        // the shooter's faction alone.
        damage.hitPoints = 60;
        damage.ApplyDamage(5, {}, shooter->transform().position(), shooter, false, false, nullptr,
                           0);
        EXPECT_EQ(soldier.damaged, shooterFaction != 2);
        EXPECT_EQ(soldier.target.Get() == shooter, shooterFaction != 2);
    }
}

TEST_F(NpcSoldierTest, DeathIsReportedOnceWhateverHitsFollow) {
    struct Case {
        const char* name;
        float hitPoints, damage;
        bool fromBehindWithKnife = false;
    };
    // The first case checks that reaching exactly 0 is death. In the second, three hits of 5 would
    // leave 85 of 100, so the soldier can die only by the rule for a knife from behind.
    const Case cases[] = {
        {.name = "exactly the hit points left", .hitPoints = 30, .damage = 30},
        {.name = "a knife in the back", .hitPoints = 100, .damage = 5, .fromBehindWithKnife = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        EnemyAIController& soldier = One({0, 0, 60}, 0, {.faction = 2, .standWatch = true});
        Engine::RunForGameSeconds(1.5);
        auto& damage = *soldier.GetComponent<EnemyAIDamage>();
        damage.hitPoints = c.hitPoints;
        if (c.fromBehindWithKnife) {
            // The player stays where it is; the flag is set by hand, and the knife in hand in the
            // middle of its swing makes up the rest of the case.
            soldier.playerIsBehind = true;
            auto* switcher = controller->Player->GetComponentInChildren<WeaponSwitcher>(true);
            switcher->ShowWeaponNow(switcher->IndexOf("Knife"));
            Step(1);
            ASSERT_NE(switcher->CurrentWeapon(), nullptr);
            switcher->CurrentWeapon()->meleeActive = true;  // in the middle of the swing
        }
        SceneObject& player = *controller->Player;
        // The three hits land without a frame between them, so the later ones strike a soldier
        // that is already dead but still there.
        for (int i = 0; i < 3; ++i)
            damage.ApplyDamage(c.damage, {0, 0, 1}, player.transform().position(), &player, true,
                               false, nullptr, 0);
        Step(2);
        EXPECT_TRUE(damage.IsDead());
        EXPECT_EQ(flow->deaths, 1);
    }
}

TEST_F(NpcSoldierTest, ARifleSoldierFallsAsARagdollAndDropsItsGun) {
    EnemyAIController& soldier = One({0, 0, 60}, 0, {.faction = 2, .standWatch = true});
    Engine::RunForGameSeconds(1.5);
    auto& damage = *soldier.GetComponent<EnemyAIDamage>();
    ASSERT_GT(damage.bodies.size(), 1u);
    SceneObject& player = *controller->Player;
    // The struck body part is passed along with the hit. 500 is far beyond the soldier's hit
    // points, so one hit is enough.
    damage.ApplyDamage(500, {0, 0, 1}, player.transform().position(), &player, true, false,
                       damage.bodies[0].Get(), 0);
    Step(2);
    EXPECT_TRUE(damage.ragdollActive);
    EXPECT_FALSE(soldier.enabled());
    for (const Ref<Rigidbody>& b : damage.bodies)
        EXPECT_FALSE(b->isKinematic);
    // The gun on the ground is an object of its own; the one in the soldier's hands is only
    // hidden.
    ASSERT_TRUE(damage.gunInst);
    EXPECT_FALSE(damage.gunObj->activeSelf());
    EXPECT_FALSE(controller->NPCMgr->IsRegistered(soldier, NPCList::EnemyNPCs));
    // The limbs, triggers while it stood, lie on the ground rather than sinking through it.
    Engine::RunForGameSeconds(3.0);
    for (const Ref<Rigidbody>& b : damage.bodies) {
        const float y = b->transform().position().y;
        EXPECT_GT(y, -0.05f) << b->gameObject().name();
        EXPECT_LT(y, 1.0f) << b->gameObject().name();
    }
    // The Ref turns empty once the object is destroyed, whereas `soldier` and `damage` must not be
    // touched after that.
    Ref<SceneObject> body(&soldier.gameObject());
    Engine::RunForGameSeconds(damage.bodyStayTime + 0.5);
    EXPECT_FALSE(body);
}

TEST_F(NpcSoldierTest, ARocketSoldierIsSwappedForADeadBodyThatGoesAfterFiveSeconds) {
    SceneObject* s = nullptr;
    LoadLevel([&] { s = &Place(kNpcRocketPath, {0, 0, 60}, 0, {.faction = 2, .standWatch = true}); });
    Engine::RunForGameSeconds(1.5);
    auto& damage = *s->GetComponent<EnemyAIDamage>();
    SceneObject& player = *controller->Player;
    Ref<SceneObject> living(s);
    damage.ApplyDamage(500, {0, 0, 1}, player.transform().position(), &player, true, false,
                       nullptr, 0);
    // The dead body has to be fetched at once: the soldier, and `damage` with it, is gone after
    // the next frame.
    Ref<SceneObject> dead = damage.dead;
    Step(1);
    EXPECT_FALSE(living);
    ASSERT_TRUE(dead);
    EXPECT_NEAR(Vector3::Distance(dead->transform().position(), {0, 0, 60}), 0.0f, 0.5f);
    EXPECT_EQ(flow->deaths, 1);
    Engine::RunForGameSeconds(5.5);
    EXPECT_FALSE(dead);
}

TEST_F(NpcSoldierTest, ArrowsStuckInASwappedSoldierFallLooseWhenItDies) {
    SceneObject* s = nullptr;
    LoadLevel([&] { s = &Place(kNpcRocketPath, {0, 0, 60}, 0, {.faction = 2, .standWatch = true}); });
    Engine::RunForGameSeconds(1.5);
    // One in its chest, one in a body part below it.
    std::vector<Ref<ArrowObject>> arrows;
    // One arrow goes into the soldier's root and one into its first child, so that letting go is
    // checked at both depths of the hierarchy.
    for (Transform* into : {&s->transform(), s->transform().GetChild(0)}) {
        SceneObject& shaft = CreateObject("Arrow");
        shaft.transform().SetPosition(into->position() + Vector3{0, 1.2f, -0.2f});
        shaft.AddComponent<BoxCollider>().size = {0.05f, 0.05f, 0.7f};
        shaft.AddComponent<Rigidbody>();
        auto& arrow = shaft.AddComponent<ArrowObject>();
        arrow.StickInto(*into);
        arrows.emplace_back(&arrow);
    }
    Step(2);
    SceneObject& player = *controller->Player;
    s->GetComponent<EnemyAIDamage>()->ApplyDamage(500, {0, 0, 1}, player.transform().position(),
                                                  &player, true, false, nullptr, 0);
    Step(1);
    for (const Ref<ArrowObject>& arrow : arrows) {
        ASSERT_TRUE(arrow) << "it outlives the soldier";
        EXPECT_TRUE(arrow->falling);
        // Without a parent the arrow is not destroyed together with the soldier. A body that is no
        // longer kinematic lets it fall, and a collider that is no longer a trigger lets the
        // ground stop it.
        EXPECT_EQ(arrow->transform().parent(), nullptr);
        EXPECT_EQ(arrow->gameObject().tag(), "Usable");
        EXPECT_FALSE(arrow->GetComponent<Rigidbody>()->isKinematic);
        EXPECT_FALSE(arrow->arrowCollider->isTrigger);
    }
    Engine::RunForGameSeconds(2.0);
    for (const Ref<ArrowObject>& arrow : arrows) {
        const float y = arrow->transform().position().y;
        EXPECT_LT(y, 0.3f) << "it fell";
        EXPECT_GT(y, -0.05f) << "onto the ground";
    }
}

TEST_F(NpcSoldierTest, TheHealthBarShowsForOneAndAHalfSecondsAfterEachHit) {
    EnemyAIController& soldier = One({0, 0, 10}, 180, {.faction = 2, .standWatch = true});
    Engine::RunForGameSeconds(0.5);
    auto& damage = *soldier.GetComponent<EnemyAIDamage>();
    auto& bar = *soldier.GetComponent<EnemyHealthBar>();
    ASSERT_TRUE(bar.HealthBarPanel);
    SceneObject& panel = *bar.HealthBarPanel;
    EXPECT_FALSE(panel.activeSelf());
    damage.ApplyDamage(20, {}, {}, nullptr, false, false, nullptr, 0);
    Step(1);
    EXPECT_TRUE(panel.activeSelf());
    EXPECT_FLOAT_EQ(bar.HealthBar->fillAmount(), 0.8f);
    Engine::RunForGameSeconds(1.2);
    // 1.2 s and 1.3 s make 2.5 s since the first hit, so the bar can still be up only because this
    // hit began the time anew. Another 0.3 s makes 1.6 s since this hit, just past the limit.
    damage.ApplyDamage(20, {}, {}, nullptr, false, false, nullptr, 0);  // restarts the 1.5 s
    Engine::RunForGameSeconds(1.3);
    EXPECT_TRUE(panel.activeSelf());
    Engine::RunForGameSeconds(0.3);
    EXPECT_FALSE(panel.activeSelf());
}

// This soldier is placed far outside the level. The warning is expected once, not repeated as time
// goes on, and neither of the two routines is left running.
TEST_F(NpcSoldierTest, ASoldierOffTheNavigationMeshSaysSoAndStaysPut) {
    EnemyAIController& soldier = One({500, 0, 500}, 0, {.faction = 2});
    Engine::RunForGameSeconds(1.0);
    EXPECT_EQ(CountLogged(LogLevel::Warning, "NPC can't find Navmesh"), 1);
    EXPECT_FALSE(soldier.IsRoutineRunning("StandWatch"));
    EXPECT_FALSE(soldier.IsRoutineRunning("Patrol"));
}

}  // namespace
}  // namespace sable
