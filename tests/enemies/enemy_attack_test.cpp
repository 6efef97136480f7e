/*
 * Exercises an enemy's melee attack, its collision field and its gun against a small world built
 * afresh for each test: a floor, a player and an enemy with a hub. Tests raise hub events or start
 * the firing routine, advance the engine by frames or game seconds, and then compare counts and
 * directions. Bullets report themselves through a global pointer that the fixture sets and clears,
 * which lets a test see the frame and heading of each shot. Gun fields have to be set before the
 * first step, because that is when the gun derives its working values from them.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "enemies/Enemy_Attack.h"
#include "enemies/Enemy_CollisionField.h"
#include "enemies/Enemy_GunScript.h"
#include "enemies/Enemy_Master.h"
#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/packages/SquadBullet.h"
#include "platform/physics/physics.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

// Used both as the wall's layer number and as a bit position: the sight mask is 1 << 12.
constexpr int kWallLayer = 12;

// Remembers the frame and the direction of every bullet the gun makes.
struct ShotLog {
    // The two lists grow together, so equal indices describe the same bullet.
    std::vector<std::uint64_t> frames;
    std::vector<Vector3> directions;
};
// The recorder is added by a resource builder that has no link to the fixture, so it finds the
// current log through this pointer. Null means nobody is recording.
ShotLog* gShots = nullptr;

class ShotRecorder final : public Component {
public:
    // Runs as the bullet wakes, so the stored frame is the one it was made in and the direction is
    // the one it was given at creation.
    void Awake() override {
        if (!gShots) return;
        gShots->frames.push_back(Time::frameCount());
        gShots->directions.push_back(transform().forward());
    }
};

// A floor, a player 20 m ahead of an enemy at the origin, and the enemy's hub.
class EnemyAttackTest : public GameFixture {
protected:
    // Some tests call TearDown and SetUp themselves between cases, so everything a case may change
    // has to be rebuilt here. The floor is 1 m thick and centred at -0.5, which puts its top at
    // height 0.
    void SetUp() override {
        GameFixture::SetUp();
        gShots = &shots;
        Resources::Register("Test/EnemyBullet", "EnemyBullet", [](SceneObject& root) {
            root.AddComponent<ShotRecorder>();
            root.AddComponent<SquadBullet>().damage = 0.0f;
        });
        Resources::Register("Test/Flash", "Flash", [](SceneObject&) {});
        reloadClip = AudioClip::Register("EnemyReload", 1.0f);
        ConstructionScope scope;
        SceneObject& floor = CreateObject("Floor");
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {200, 1, 200};
        SceneObject& p = CreateObject("Player");
        p.SetTag("Player");
        p.transform().SetPosition({0, 1, 20});
        p.AddComponent<CapsuleCollider>();
        player = &p;
        SceneObject& e = CreateObject("Enemy");
        hub = &e.AddComponent<Enemy_Master>();
        enemy = &e;
    }
    void TearDown() override {
        // Cleared before the base fixture shuts down, so a bullet woken during or after that
        // cannot write into this test's log.
        gShots = nullptr;
        GameFixture::TearDown();
    }

    // Returns a gun that is ready to fire and already aimed at the player. The muzzle sits at
    // height 1 and 0.5 m forward, level with the player, so an exact shot flies straight ahead
    // over 19.5 m. Change its fields before the next Step, when Start reads them.
    Enemy_GunScript& AddGun() {
        SceneObject& muzzle = CreateObject("Muzzle", &enemy->transform());
        muzzle.transform().SetLocalPosition({0, 1, 0.5f});
        muzzle.AddComponent<AudioSource>().playOnAwake = false;
        Enemy_GunScript& gun = enemy->AddComponent<Enemy_GunScript>();
        gun.bulletObject = Resources::Load("Test/EnemyBullet");
        gun.bulletSpawn = &muzzle;
        gun.muzzleFlash = Resources::Load("Test/Flash");
        gun.muzzleFlashSpawn = &muzzle;
        gun.reloadSound = reloadClip;
        // The first argument is what the gun aims at and the second is what its line of sight is
        // checked against. Here both are the player.
        gun.AssignTarget(player.Get(), player.Get());
        return gun;
    }
    int CountPlays(std::string_view clip) const {
        int n = 0;
        for (const AudioPlayRecord& r : AudioSource::History())
            n += r.clip == clip ? 1 : 0;
        return n;
    }

    ShotLog shots;
    const AudioClip* reloadClip = nullptr;
    Ref<SceneObject> player, enemy;
    Ref<Enemy_Master> hub;
};

// --- melee attack ----------------------------------------------------------------------------

TEST_F(EnemyAttackTest, AttacksASeenTargetInRangeAtMostOncePerSecondFacingItOnTheLevel) {
    Enemy_Attack& attack = enemy->AddComponent<Enemy_Attack>();
    int attacks = 0;
    hub->EventEnemyAttack.Add([&] { ++attacks; });
    Step();
    EXPECT_EQ(attacks, 0);  // nothing seen yet
    // Chosen for easy numbers: the level offset of 30 and 40 is 50 m, and the height of 5 brings
    // it to about 50.2 m, within the 60 m range. The height also shows whether the enemy tilts up
    // towards its target.
    player->transform().SetPosition({30, 5, 40});
    hub->isOnRoute = true;
    hub->CallEventEnemySetNavTarget(player.Get());
    EXPECT_EQ(attack.attackTarget.Get(), player.Get());
    // At one attack per second, three seconds allow exactly three. Attacking must also clear
    // isOnRoute, which was set above.
    Engine::RunForGameSeconds(3.0);
    EXPECT_EQ(attacks, 3);
    EXPECT_FALSE(hub->isOnRoute);
    const Vector3 facing = enemy->transform().forward();
    EXPECT_NEAR(facing.y, 0.0f, 1e-4f);
    EXPECT_NEAR(Vector3::Angle(facing, Vector3(30, 0, 40)), 0.0f, 0.1f);

    // Sight lost: the attack keeps its last target.
    hub->CallEventEnemyLostTarget();
    Engine::RunForGameSeconds(1.0);
    EXPECT_EQ(attacks, 4);

    // Out of the 60 m range: nothing.
    player->transform().SetPosition({0, 1, 61});
    // Set again so that the check below can tell an attack, which would clear it, from no attack
    // at all.
    hub->isOnRoute = true;
    Engine::RunForGameSeconds(2.0);
    EXPECT_EQ(attacks, 4);
    EXPECT_TRUE(hub->isOnRoute);

    hub->CallEventEnemyDie();
    EXPECT_FALSE(attack.enabled());
}

TEST_F(EnemyAttackTest, MuzzleFlashEventsShowAndHideTheFlash) {
    Enemy_Attack& attack = enemy->AddComponent<Enemy_Attack>();
    SceneObject& flash = CreateObject("Flash", &enemy->transform());
    // Starts hidden, so the first call has a visible effect to test.
    flash.SetActive(false);
    attack.muzzleFlash = &flash;
    attack.MuzzuleFlash();
    EXPECT_TRUE(flash.activeSelf());
    attack.MuzzuleFlashDisable();
    EXPECT_FALSE(flash.activeSelf());
}

// --- collision field -------------------------------------------------------------------------

struct StrikeCase {
    const char* name;
    float mass;
    float speed;
    // Kept apart from the amount, because a heavy but slow body does raise the event, with an
    // amount of 0.
    int expectedRaises;
    float expectedAmount;
};

// The expected amounts follow from a factor of 0.1 and whole-number damage: 100 kg at 3 m/s gives
// 30, while 100 kg at 0.05 m/s gives 0.5, which becomes 0. The 40 kg body would give 12 by the
// same sum, so its silence shows that mass is tested separately.
TEST_F(EnemyAttackTest, CollisionFieldTurnsHeavyStrikesIntoADeductionOfFactorTimesMomentum) {
    const StrikeCase cases[] = {
        {.name = "a light body raises nothing",
         .mass = 40,
         .speed = 3,
         .expectedRaises = 0,
         .expectedAmount = 0},
        {.name = "100 kg at 3 m/s raises 30",
         .mass = 100,
         .speed = 3,
         .expectedRaises = 1,
         .expectedAmount = 30},
        {.name = "100 kg at 0.05 m/s raises 0",
         .mass = 100,
         .speed = 0.05f,
         .expectedRaises = 1,
         .expectedAmount = 0},
    };
    for (const StrikeCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The framework has already run SetUp once, so each case first ends the world before it.
        // The last world is left for the framework's own TearDown.
        TearDown();
        SetUp();
        SceneObject& zone = CreateObject("Field", &enemy->transform());
        zone.transform().SetLocalPosition({0, 1, 0});
        auto& trigger = zone.AddComponent<BoxCollider>();
        trigger.isTrigger = true;
        trigger.size = {2, 2, 2};
        Enemy_CollisionField& field = zone.AddComponent<Enemy_CollisionField>();
        std::vector<float> amounts;
        hub->EventEnemyDeductHealth.Add([&](float a) { amounts.push_back(a); });

        SceneObject& crate = CreateObject("Crate");
        // The crate starts inside the 2 m trigger, which reaches 1 m either side of the enemy. In
        // three frames at 3 m/s it moves about 0.15 m, so it stays inside throughout.
        crate.transform().SetPosition({0, 1, 0.5f});
        crate.AddComponent<SphereCollider>().radius = 0.3f;
        Rigidbody& body = crate.AddComponent<Rigidbody>();
        body.mass = c.mass;
        // Without gravity the crate keeps its height and the exact speed from which the damage is
        // worked out.
        body.useGravity = false;
        body.SetVelocity({0, 0, -c.speed});
        Engine::RunFrames(3);
        // Stops the test on a mismatch, so the first amount is not read from an empty list.
        ASSERT_EQ(static_cast<int>(amounts.size()), c.expectedRaises);
        if (c.expectedRaises > 0) {
            EXPECT_FLOAT_EQ(amounts[0], c.expectedAmount);
            EXPECT_EQ(field.damageToApply, static_cast<int>(c.expectedAmount));
        }
        // Holds for the light body too: the field remembers who struck it even when it raises
        // nothing.
        EXPECT_EQ(field.rigidBodyStrikingMe.Get(), &body);
    }
}

TEST_F(EnemyAttackTest, CollisionFieldIgnoresStaticCollidersAndGoesAwayAtDeath) {
    SceneObject& zone = CreateObject("Field", &enemy->transform());
    zone.transform().SetLocalPosition({0, 1, 0});
    auto& trigger = zone.AddComponent<BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = {2, 2, 2};
    Enemy_CollisionField& field = zone.AddComponent<Enemy_CollisionField>();
    int raised = 0;
    hub->EventEnemyDeductHealth.Add([&](float) { ++raised; });
    SceneObject& post = CreateObject("Post");
    post.transform().SetPosition({0, 1, 0});
    // The post stands in the middle of the field but carries no Rigidbody, so there is no mass or
    // speed to work a strike out from.
    post.AddComponent<BoxCollider>().size = {0.2f, 2, 0.2f};
    Engine::RunFrames(3);
    EXPECT_EQ(raised, 0);
    EXPECT_FALSE(field.rigidBodyStrikingMe);

    hub->CallEventEnemyDie();
    EXPECT_FALSE(zone.activeSelf());
}

// In the shipped levels each soldier stands under a wave group, whose root carries no hub: the
// field must still find the soldier's own, so heavy strikes count and death switches it off.
TEST_F(EnemyAttackTest, CollisionFieldOfASoldierUnderAWaveGroupFindsItsOwnHub) {
    SceneObject& wave = CreateObject("Wave_0");
    enemy->transform().SetParent(&wave.transform(), true);
    SceneObject& zone = CreateObject("Field", &enemy->transform());
    zone.transform().SetLocalPosition({0, 1, 0});
    auto& trigger = zone.AddComponent<BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = {2, 2, 2};
    Enemy_CollisionField& field = zone.AddComponent<Enemy_CollisionField>();
    EXPECT_EQ(field.enemyMaster.Get(), hub);
    std::vector<float> amounts;
    hub->EventEnemyDeductHealth.Add([&](float a) { amounts.push_back(a); });

    SceneObject& crate = CreateObject("Crate");
    crate.transform().SetPosition({0, 1, 0.5f});
    crate.AddComponent<SphereCollider>().radius = 0.3f;
    Rigidbody& body = crate.AddComponent<Rigidbody>();
    body.mass = 100;
    body.useGravity = false;
    body.SetVelocity({0, 0, -3});
    Engine::RunFrames(3);
    // Comparing whole lists checks both things at once: a single raise, with the amount for 100 kg
    // at 3 m/s.
    EXPECT_EQ(amounts, std::vector<float>{30.0f});

    hub->CallEventEnemyDie();
    EXPECT_FALSE(zone.activeSelf());
}

// --- gun script ------------------------------------------------------------------------------

TEST_F(EnemyAttackTest, GunScriptFiresAVolleyOfBurstsThenPausesAndCountsTheShots) {
    Enemy_GunScript& gun = AddGun();
    gun.minRoundsPerVolley = 3;
    gun.maxRoundsPerVolley = 4;  // always 3 bursts
    gun.inaccuracy = 0.0f;
    Step();  // Start
    EXPECT_FLOAT_EQ(gun.maxFiringAngle, 5.0f);
    EXPECT_FLOAT_EQ(gun.timeBetweenBursts, 0.5f);
    // Start stores the square of the 9999 default, so a test that wants another limit sets the
    // plain distance before the first Step.
    EXPECT_FLOAT_EQ(gun.maximumDistToFireGun, 9999.0f * 9999.0f);

    // The routine runs up to its first wait inside this call, which is why a shot is already
    // logged before any frame passes.
    gun.StartRoutine(gun.BulletFiringCycle());
    EXPECT_TRUE(gun.IsFiring());
    EXPECT_EQ(shots.frames.size(), 1u);  // the first burst at once
    // The bursts fall at 0, 0.5 and 1.0 s, so 1.05 s just covers the third and ends early in the
    // pause. Three shots from a magazine of 60 leave 57.
    Engine::RunForGameSeconds(1.05);
    EXPECT_EQ(shots.frames.size(), 3u);
    EXPECT_FALSE(gun.IsFiring());
    EXPECT_TRUE(gun.isWaiting);
    EXPECT_EQ(gun.currentBulletsUntilReload, 57);
    // 0.5 s between bursts is 30 frames.
    EXPECT_NEAR(static_cast<double>(shots.frames[1] - shots.frames[0]), 30.0, 1.0);
    // No spread: straight at the player.
    const Vector3 toPlayer =
        player->transform().position() - gun.bulletSpawn->transform().position();
    for (Vector3 d : shots.directions)
        EXPECT_NEAR(Vector3::Angle(d, toPlayer), 0.0f, 0.05f);
    // The pause lasts between 1 and 3 s.
    Engine::RunForGameSeconds(3.1);
    EXPECT_FALSE(gun.isWaiting);
    // The cycle is a single volley: after the pause the gun does not start another by itself.
    EXPECT_EQ(shots.frames.size(), 3u);
    EXPECT_EQ(CountPlays("EnemyReload"), 0);
}

TEST_F(EnemyAttackTest, GunScriptReloadsOnceItsMagazineIsSpent) {
    Enemy_GunScript& gun = AddGun();
    gun.bulletsUntilReload = 3;
    gun.minRoundsPerVolley = 5;
    gun.maxRoundsPerVolley = 6;  // 5 wanted, 3 left
    Step();
    gun.StartRoutine(gun.BulletFiringCycle());
    // Shots at 0, 0.5 and 1.0 s empty the magazine, which cuts the volley short of its five bursts
    // and starts the reload at about 1.0 s.
    Engine::RunForGameSeconds(1.1);
    EXPECT_EQ(shots.frames.size(), 3u);
    EXPECT_EQ(gun.currentBulletsUntilReload, 0);
    EXPECT_EQ(CountPlays("EnemyReload"), 1);
    Engine::RunForGameSeconds(1.8);  // still within the 2 s reload
    EXPECT_TRUE(gun.isWaiting);
    EXPECT_EQ(gun.currentBulletsUntilReload, 0);
    // The clock now goes from 2.9 s to 3.2 s, past the end of the reload at about 3.0 s, so the
    // magazine is back at 3.
    Engine::RunForGameSeconds(0.3);
    EXPECT_EQ(gun.currentBulletsUntilReload, 3);
    Engine::RunForGameSeconds(1.1);  // at most minPauseTime more
    EXPECT_FALSE(gun.isWaiting);
}

TEST_F(EnemyAttackTest, GunScriptFiresTheLastTwoShotsOfAThreeShotBurstInOneFrame) {
    Enemy_GunScript& gun = AddGun();
    gun.shotsPerBurst = 3;
    gun.minRoundsPerVolley = 3;
    gun.maxRoundsPerVolley = 6;  // bursts in [1, 2): one burst
    Step();
    const std::uint64_t start = Time::frameCount();
    gun.StartRoutine(gun.BulletFiringCycle());
    Engine::RunForGameSeconds(0.5);
    // Counting from the start, the shots fall near frames 5, 10 and 10: a wait comes before the
    // first and the second, and none before the third.
    ASSERT_EQ(shots.frames.size(), 3u);
    EXPECT_EQ(shots.frames[1], shots.frames[2]);
    // Each wait is 1/12 s: five frames.
    EXPECT_NEAR(static_cast<double>(shots.frames[0] - start), 5.0, 1.0);
    EXPECT_NEAR(static_cast<double>(shots.frames[1] - shots.frames[0]), 5.0, 1.0);
    EXPECT_EQ(gun.currentBulletsUntilReload, 57);
}

TEST_F(EnemyAttackTest, GunScriptHoldsFireWithoutSightRangeTargetOrPermission) {
    // Each case changes one condition of a set-up that would otherwise have fired its three bursts
    // within the 1.5 s run.
    struct Case {
        const char* name;
        bool wall;
        float maxDistance;
        bool clearTarget;
        bool allowed;
    };
    const Case cases[] = {
        {.name = "a wall on the sight mask",
         .wall = true,
         .maxDistance = 9999,
         .clearTarget = false,
         .allowed = true},
        {.name = "target beyond the maximum distance",
         .wall = false,
         .maxDistance = 10,
         .clearTarget = false,
         .allowed = true},
        {.name = "no aim target",
         .wall = false,
         .maxDistance = 9999,
         .clearTarget = true,
         .allowed = true},
        {.name = "not allowed to fire",
         .wall = false,
         .maxDistance = 9999,
         .clearTarget = false,
         .allowed = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        Enemy_GunScript& gun = AddGun();
        gun.LOSLayermask = 1 << kWallLayer;
        // The muzzle is 19.5 m from the player, so a limit of 10 puts the target out of reach and
        // 9999 does not.
        gun.maximumDistToFireGun = c.maxDistance;
        gun.minRoundsPerVolley = 3;
        gun.maxRoundsPerVolley = 4;
        if (c.wall) {
            SceneObject& wall = CreateObject("Wall");
            wall.SetLayer(kWallLayer);
            // Halfway along the line of fire and on the masked layer, so the sight check meets the
            // wall before the player.
            wall.transform().SetPosition({0, 1, 10});
            wall.AddComponent<BoxCollider>().size = {4, 4, 0.5f};
        }
        // The sight target stays in place, so it is the missing aim target alone that holds the
        // fire.
        if (c.clearTarget) gun.AssignTarget(nullptr, player.Get());
        gun.SetCanCurrentlyFire(c.allowed);
        Step();
        gun.StartRoutine(gun.BulletFiringCycle());
        Engine::RunForGameSeconds(1.5);
        EXPECT_TRUE(shots.frames.empty());
    }
}

TEST_F(EnemyAttackTest, GunScriptFiresAlongTheMuzzleWhenTheTargetIsOutsideItsCone) {
    Enemy_GunScript& gun = AddGun();
    gun.inaccuracy = 0.0f;
    gun.minRoundsPerVolley = 1;
    gun.maxRoundsPerVolley = 2;
    // The aim target stands off to the side; the line of sight is checked against the player.
    SceneObject& side = CreateObject("Side");
    // Level with the muzzle and straight to its right, which is 90 degrees off and far beyond the
    // 5 degree firing angle.
    side.transform().SetPosition({20, 1, 0.5f});
    gun.AssignTarget(&side, player.Get());
    Step();
    gun.StartRoutine(gun.BulletFiringCycle());
    // No frame has been stepped since the routine started, so this is the burst that fires at
    // once.
    ASSERT_EQ(shots.directions.size(), 1u);
    EXPECT_NEAR(Vector3::Angle(shots.directions[0], gun.bulletSpawn->transform().forward()), 0.0f,
                0.05f);
    // A flash at the muzzle for 0.3 s.
    EXPECT_NE(SceneObject::Find("Flash"), nullptr);
    Engine::RunForGameSeconds(0.35);
    EXPECT_EQ(SceneObject::Find("Flash"), nullptr);
}

TEST_F(EnemyAttackTest, GunScriptWithNoShotsPerBurstStartsSafelyAndFiresNothing) {
    Enemy_GunScript& gun = AddGun();
    // Round limits are turned into burst limits by dividing by the shots per burst. With zero
    // shots that division is impossible, so Start has to settle on usable limits of 1 and 10
    // instead.
    gun.shotsPerBurst = 0;
    Step();
    EXPECT_EQ(gun.minBurstsPerVolley, 1);
    EXPECT_EQ(gun.maxBurstsPerVolley, 10);
    gun.StartRoutine(gun.BulletFiringCycle());
    // At most nine bursts, half a second apart, span 4 s, so this run outlasts the longest volley.
    // No round may be taken from the magazine either.
    Engine::RunForGameSeconds(6.0);
    EXPECT_TRUE(shots.frames.empty());
    EXPECT_EQ(gun.currentBulletsUntilReload, 60);
}

}  // namespace
}  // namespace sable::tests
