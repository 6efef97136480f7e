/*
 * Checks how an enemy's sensing, attack, navigation pause and wandering work together through one
 * hub, and how a patrolling guard walks its route. Detection looks at intervals and raises a seen
 * or lost event on the hub; the other parts react to hub events and share its myTarget, isOnRoute
 * and isNavPaused. Tests drive them either by placing the player and letting game time pass, or by
 * raising an event directly and reading those fields. SetUp leaves out the navigation mesh, so
 * tests that navigate call BuildMesh first.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "enemies/Enemy_Attack.h"
#include "enemies/Enemy_Detection.h"
#include "enemies/Enemy_Master.h"
#include "enemies/Enemy_NavPause.h"
#include "enemies/Enemy_NavWander.h"
#include "enemies/Patrol.h"
#include "mission_play/GameManager_References.h"
#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

constexpr int kPlayerLayer = 11;
constexpr int kWallLayer = 12;

// A flat 200 m floor with its navigation mesh, the shared references publishing the player tag,
// a player and one enemy at the origin carrying the hub, an agent and the sensing components.
class EnemySensingTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The sight test calls SetUp again on the same fixture object, so the counters and
        // lastSeen have to be reset here; their initialisers run just once per fixture.
        lost = seen = walking = 0;
        lastSeen = nullptr;
        ConstructionScope scope;
        SceneObject& floor = CreateObject("Floor");
        // A box 1 m high centred at y = -0.5 has its top face at y = 0. Its 200 m side reaches z =
        // 100, so the player placed at 90 m in the sight test still has floor below.
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {200, 1, 200};
        CreateObject("GameManager").AddComponent<GameManager_References>();
        SceneObject& p = CreateObject("Player");
        p.SetTag("Player");
        p.SetLayer(kPlayerLayer);
        p.transform().SetPosition({0, 1, 50});
        p.AddComponent<CapsuleCollider>();
        player = &p;

        SceneObject& e = CreateObject("Enemy");
        hub = &e.AddComponent<Enemy_Master>();
        agent = &e.AddComponent<NavMeshAgent>();
        SceneObject& eyes = CreateObject("Head", &e.transform());
        eyes.transform().SetLocalPosition({0, 1.6f, 0});
        detection = &e.AddComponent<Enemy_Detection>();
        detection->head = &eyes;
        detection->playerLayer = 1 << kPlayerLayer;
        // Bits 11, 12 and 0, that is 2048 + 4096 + 1 = 6145. The wall's layer has to be in this
        // mask for a wall to stop the ray, while playerLayer holds the player's bit alone.
        detection->sightLayer = (1 << kPlayerLayer) | (1 << kWallLayer) | 1;
        attack = &e.AddComponent<Enemy_Attack>();
        pause = &e.AddComponent<Enemy_NavPause>();
        enemy = &e;

        hub->EventEnemyLostTarget.Add([this] { ++lost; });
        hub->EventEnemySetNavTarget.Add([this](SceneObject* t) {
            ++seen;
            lastSeen = t;
        });
        hub->EventEnemyWalking.Add([this] { ++walking; });
    }
    void BuildMesh() {
        NavMeshBuildResult r = NavMesh::BuildNow();
        ASSERT_TRUE(r.ok) << r.message;
        Step();
    }
    void AddWallBetween() {
        SceneObject& wall = CreateObject("Wall");
        wall.SetLayer(kWallLayer);
        // The wall stands from y = 0 to y = 3 at z = 25. The line from the head at y = 1.6 to the
        // player at (0, 1, 50) passes there at y = 1.3, so it is blocked.
        wall.transform().SetPosition({0, 1.5f, 25});
        wall.AddComponent<BoxCollider>().size = {10, 3, 0.5f};
    }

    Ref<SceneObject> player, enemy;
    Ref<Enemy_Master> hub;
    Ref<NavMeshAgent> agent;
    Ref<Enemy_Detection> detection;
    Ref<Enemy_Attack> attack;
    Ref<Enemy_NavPause> pause;
    int lost = 0, seen = 0, walking = 0;
    SceneObject* lastSeen = nullptr;
};

// --- detection -------------------------------------------------------------------------------

struct SightCase {
    const char* name;
    float distance;
    bool wall;
    bool expectSeen;
};

TEST_F(EnemySensingTest, SightIsARayCastFromTheHeadThatOnlyThePlayerItselfEnds) {
    const SightCase cases[] = {
        {.name = "plain view at 50 m", .distance = 50, .wall = false, .expectSeen = true},
        {.name = "behind a wall at 50 m", .distance = 50, .wall = true, .expectSeen = false},
        {.name = "out of the 80 m radius", .distance = 90, .wall = false, .expectSeen = false},
    };
    for (const SightCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh world. GoogleTest has already called SetUp and will call
        // TearDown after the body, so this order keeps the calls paired.
        TearDown();
        SetUp();
        player->transform().SetPosition({0, 1, c.distance});
        if (c.wall) AddWallBetween();
        BuildMesh();
        Engine::RunForGameSeconds(5.0);
        // A look every 0.8 to 1.2 s: four to seven of them in five seconds.
        if (c.expectSeen) {
            // Five seconds hold 4 whole intervals at the slowest rate of 1.2 s and 6 at the
            // fastest of 0.8 s; a look at the very start makes 7.
            EXPECT_GE(seen, 4);
            EXPECT_LE(seen, 7);
            EXPECT_EQ(lost, 0);
            EXPECT_EQ(lastSeen, player.Get());
            EXPECT_EQ(hub->myTarget.Get(), player.Get());
            EXPECT_EQ(attack->attackTarget.Get(), player.Get());
        } else {
            EXPECT_EQ(seen, 0);
            // The lost event is raised again at each fruitless look, even though no target was
            // seen before.
            EXPECT_GE(lost, 4);
            EXPECT_LE(lost, 7);
            EXPECT_FALSE(hub->myTarget);
            EXPECT_FALSE(attack->attackTarget);
        }
    }
}

TEST_F(EnemySensingTest, LooksOncePerCheckRateDrawnWhenEnabled) {
    BuildMesh();
    EXPECT_GE(detection->checkRate, 0.8f);
    EXPECT_LE(detection->checkRate, 1.2f);
    const float rate = detection->checkRate;
    Engine::RunForGameSeconds(10.0);
    // At a rate of 1.2 s about 8.3 looks are expected, so 7, 8 or 9 pass. The slack covers the
    // timing of the first look and the unfinished last interval.
    EXPECT_NEAR(seen, 10.0f / rate, 1.5f);
    // Re-enabling draws again.
    detection->SetEnabled(false);
    detection->SetEnabled(true);
    EXPECT_GE(detection->checkRate, 0.8f);
    EXPECT_LE(detection->checkRate, 1.2f);
}

TEST_F(EnemySensingTest, CandidatesWithoutThePlayerTagAreSkippedSilently) {
    player->SetTag("Untagged");
    BuildMesh();
    Engine::RunForGameSeconds(3.0);
    // An untagged candidate within range raises neither event, unlike an empty radius, which the
    // sight test expects to report as lost.
    EXPECT_EQ(seen, 0);
    EXPECT_EQ(lost, 0);
}

TEST_F(EnemySensingTest, LostSightClearsTheHubTargetButTheAttackKeepsIt) {
    BuildMesh();
    // This is longer than the longest interval of 1.2 s, so at least one look falls in this span,
    // and again in the one after the wall goes up.
    Engine::RunForGameSeconds(1.5);
    ASSERT_EQ(hub->myTarget.Get(), player.Get());
    AddWallBetween();
    Engine::RunForGameSeconds(1.5);
    EXPECT_GE(lost, 1);
    EXPECT_FALSE(hub->myTarget);
    EXPECT_EQ(attack->attackTarget.Get(), player.Get());
}

TEST_F(EnemySensingTest, DeathDisablesSensingAndAttack) {
    BuildMesh();
    hub->CallEventEnemyDie();
    // Cleared because a look may already have happened during BuildMesh, before the death.
    seen = lost = 0;
    EXPECT_FALSE(detection->enabled());
    EXPECT_FALSE(attack->enabled());
    Engine::RunForGameSeconds(3.0);
    EXPECT_EQ(seen + lost, 0);
}

// --- navigation pause ------------------------------------------------------------------------

TEST_F(EnemySensingTest, DeductionClearsThePathAndBlocksWanderingForPauseTime) {
    BuildMesh();
    detection->SetEnabled(false);
    ASSERT_TRUE(agent->SetDestination({30, 0, 0}));
    ASSERT_TRUE(agent->hasPath());
    hub->CallEventEnemyDeductHealth(30.0f);
    EXPECT_FALSE(agent->hasPath());
    EXPECT_TRUE(hub->isNavPaused);
    // The two reads bracket the length of the pause: still on after 0.9 s, over by 1.1 s.
    Engine::RunForGameSeconds(0.9);
    EXPECT_TRUE(hub->isNavPaused);
    Engine::RunForGameSeconds(0.2);
    EXPECT_FALSE(hub->isNavPaused);
}

TEST_F(EnemySensingTest, ASecondStrikeClearsThePathAgainButTheFirstPauseToEndFreesTheEnemy) {
    BuildMesh();
    detection->SetEnabled(false);
    hub->CallEventEnemyDeductHealth(10.0f);
    Engine::RunForGameSeconds(0.6);
    ASSERT_TRUE(agent->SetDestination({30, 0, 0}));
    hub->CallEventEnemyDeductHealth(10.0f);
    EXPECT_FALSE(agent->hasPath());
    Engine::RunForGameSeconds(0.5);  // 1.1 s after the first strike, 0.5 s after the second
    EXPECT_FALSE(hub->isNavPaused);
    // The strikes fall at 0 and 0.6 s, so their pauses end near 1.0 and 1.6 s. Setting the flag by
    // hand at 1.1 s makes the second ending visible: by 1.7 s it must be false again.
    hub->isNavPaused = true;  // the second pause still runs and clears it again
    Engine::RunForGameSeconds(0.6);
    EXPECT_FALSE(hub->isNavPaused);
}

TEST_F(EnemySensingTest, PauseNeedsAnEnabledAgentAndDeathEndsItsRoutines) {
    BuildMesh();
    detection->SetEnabled(false);
    agent->SetEnabled(false);
    hub->CallEventEnemyDeductHealth(10.0f);
    EXPECT_FALSE(hub->isNavPaused);

    agent->SetEnabled(true);
    hub->CallEventEnemyDeductHealth(10.0f);
    ASSERT_TRUE(hub->isNavPaused);
    hub->CallEventEnemyDie();
    Engine::RunForGameSeconds(1.5);
    EXPECT_TRUE(hub->isNavPaused);  // nothing is left to free a dead enemy
}

// --- wander ----------------------------------------------------------------------------------

TEST_F(EnemySensingTest, IdleEnemyWandersToOneReachablePointAndPicksTheNextOnlyAfterAnAttack) {
    // With the player switched off, detection has nobody to find, so no target holds the enemy
    // back from wandering.
    player->SetActive(false);
    auto& wander = enemy->AddComponent<Enemy_NavWander>();
    EXPECT_GE(wander.checkRate, 0.3f);
    EXPECT_LE(wander.checkRate, 0.4f);
    BuildMesh();
    // Most points of the ball lie far above or below the floor: it may take a few tries.
    Engine::RunUntil([&] { return walking > 0; }, 60 * 60);
    ASSERT_EQ(walking, 1);
    EXPECT_TRUE(hub->isOnRoute);
    const Vector3 first = wander.wanderTarget;
    // The extra metre allows for a point of the ball being moved onto the mesh, which may lie up
    // to 1 m away.
    EXPECT_LE(Vector3::Distance(first, Vector3::zero()), wander.wanderRange + 1.0f);
    NavMeshHit onMesh;
    EXPECT_TRUE(NavMesh::SamplePosition(first, onMesh, 0.05f));
    EXPECT_NEAR(Vector3::Distance(agent->destination(), first), 0.0f, 0.05f);

    // Arriving does not start another wander: the count stays at 1 until the attack below clears
    // isOnRoute.
    Engine::RunForGameSeconds(10.0);  // long arrived
    EXPECT_EQ(walking, 1);
    EXPECT_EQ(wander.wanderTarget, first);

    // An attack ends the wander; with no target left the enemy sets off again.
    player->SetActive(true);
    hub->CallEventEnemySetNavTarget(player.Get());
    // Makes the next attack due at once, so the single Step below is enough for it to happen.
    attack->nextAttack = 0.0f;
    Step();
    EXPECT_FALSE(hub->isOnRoute);
    hub->CallEventEnemyLostTarget();
    player->SetActive(false);
    Engine::RunUntil([&] { return walking > 1; }, 60 * 60);
    EXPECT_EQ(walking, 2);
    EXPECT_NE(wander.wanderTarget, first);
}

TEST_F(EnemySensingTest, NoWanderingWithATargetOrWhilePaused) {
    auto& wander = enemy->AddComponent<Enemy_NavWander>();
    BuildMesh();
    // Without detection the target set by hand stays, and no look sets a new one after the loss.
    // That leaves first myTarget and then isNavPaused as the one thing that blocks wandering.
    detection->SetEnabled(false);
    hub->CallEventEnemySetNavTarget(player.Get());
    Engine::RunForGameSeconds(1.0);
    EXPECT_EQ(walking, 0);
    hub->CallEventEnemyLostTarget();
    hub->isNavPaused = true;
    Engine::RunForGameSeconds(1.0);
    EXPECT_EQ(walking, 0);
    hub->CallEventEnemyDie();
    EXPECT_FALSE(wander.enabled());
}

TEST_F(EnemySensingTest, WanderPointsFarFromTheMeshAreDropped) {
    BuildMesh();
    // A marker value: a failed call must leave the output argument untouched, so it is still (7,
    // 7, 7) after twenty misses.
    Vector3 result{7, 7, 7};
    // A ball of 2 m radius 30 m above the floor never comes within 1 m of the mesh.
    for (int i = 0; i < 20; ++i)
        EXPECT_FALSE(Enemy_NavWander::RandomWanderTarget({0, 30, 0}, 2.0f, result));
    EXPECT_EQ(result, Vector3(7, 7, 7));
    // Points within 0.5 m of the floor's surface lie inside the 1 m reach to the mesh, so this
    // call succeeds whichever point is drawn.
    EXPECT_TRUE(Enemy_NavWander::RandomWanderTarget({0, 0, 0}, 0.5f, result));
}

// --- patrol ----------------------------------------------------------------------------------

TEST_F(EnemySensingTest, PatrolWithoutPositionsRemovesItsObjectOnCreation) {
    // Declared outside the inner block so that it can be read after the scope has closed and a
    // frame has passed; it turns false once the guard is gone.
    Ref<SceneObject> guard;
    {
        ConstructionScope scope;
        SceneObject& g = CreateObject("Guard");
        g.AddComponent<NavMeshAgent>();
        g.AddComponent<Patrol>();
        guard = &g;
    }
    Step();
    EXPECT_FALSE(guard);
}

TEST_F(EnemySensingTest, PatrolWalksItsPositionsInTurnHoldingAtEach) {
    player->SetActive(false);
    Ref<Patrol> patrol;
    Ref<NavMeshAgent> guardAgent;
    {
        ConstructionScope scope;
        SceneObject& g = CreateObject("Guard");
        g.transform().SetPosition({-20, 0, -20});
        guardAgent = &g.AddComponent<NavMeshAgent>();
        Patrol& p = g.AddComponent<Patrol>();
        p.PatrolPositions = {{-20, 0, -20}, {-14, 0, -20}, {-14, 0, -14}};
        p.PatrolHoldTime = 0.5f;
        p.patrolOnStart = true;
        patrol = &p;
    }
    BuildMesh();
    EXPECT_FLOAT_EQ(guardAgent->speed, 5.0f);
    EXPECT_FLOAT_EQ(guardAgent->acceleration, 10.0f);
    // Standing on the first position: it holds there, then sets off to the second.
    EXPECT_FALSE(patrol->isMoving);
    // Outlasts the hold of 0.5 s, so currentPosition has gone from the first index to 1, the
    // position now being walked to.
    Engine::RunForGameSeconds(0.6);
    EXPECT_EQ(patrol->currentPosition, 1);
    EXPECT_TRUE(patrol->isMoving);
    std::vector<int> order;
    Engine::RunUntil(
        [&] {
            // Notes the index just when it changes. The list starts with 1 because the guard is
            // already on its way there, then goes to 2, wraps past the last index to 0 and reaches
            // 1 again; that fourth entry ends the wait.
            if (order.empty() || order.back() != patrol->currentPosition)
                order.push_back(patrol->currentPosition);
            return order.size() >= 4;
        },
        60 * 30);
    EXPECT_EQ(order, (std::vector<int>{1, 2, 0, 1}));
}

}  // namespace
}  // namespace sable::tests
