// The first-person player in a real scene: the body walks, sprints, crouches and jumps on a
// floor, the look controller turns with sensitivity, the player takes damage, heals, dies once,
// runs bullet time and reports what its body touches.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/InputRecord.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/packages/KitPlayerController.h"
#include "platform/physics/damage.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"

namespace sable {
namespace {

// The game's input controller in miniature: a component carrying the record.
class TestInput : public Component, public InputRecord {};

// Counts deliveries and ignores the amounts, as the tests ask only whether shots arrive.
class Target : public Component, public DamageReceiver {
public:
    int hits = 0;
    void TakeDamage(const DamageInfo&) override { ++hits; }
};

class FPSPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        SceneObject& floor = CreateObject("Floor");
        // The slab is 1 m thick and centred at -0.5, which puts its upper face at exactly y = 0;
        // the heights expected below rely on that.
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {200, 1, 200};
    }
    void TearDown() override { Engine::Reset(); }

    // Player root (record, player, body) > camera holder (look) > main camera > weapons.
    void MakePlayer(Vector3 feet = {0, 0, 0}, float yaw = 0.0f) {
        // The whole tree is put together before its components are enabled, so each finds the
        // others in place and the weapon has its spread set.
        ConstructionScope scope;
        SceneObject& root = CreateObject("Player");
        root.SetLayer(11);
        // The root sits at the centre of the capsule. Standing height is 2 m, so the centre is 1 m
        // above the feet.
        root.transform().SetPosition(feet + Vector3{0, 1.0f, 0});
        root.transform().SetRotation(Quaternion::Euler(0, yaw, 0));
        input = &root.AddComponent<TestInput>();
        player = &root.AddComponent<FPSPlayer>();
        kit = &root.AddComponent<KitPlayerController>();
        body = &root.AddComponent<FPSBodyController>();
        SceneObject& holder = CreateObject("CameraHolder", &root.transform());
        look = &holder.AddComponent<FPSLook>();
        SceneObject& camera = CreateObject("MainCamera", &holder.transform());
        camera.SetTag("MainCamera");
        camera.AddComponent<Camera>();
        SceneObject& weapons = CreateObject("Weapons", &camera.transform());
        switcher = &weapons.AddComponent<WeaponSwitcher>();
        SceneObject& gun = CreateObject("rifle", &weapons.transform());
        weapon = &gun.AddComponent<Weapon>();
        // Without spread the shots go exactly where the camera looks, and hits are repeatable.
        weapon->spread = 0.0f;
    }
    // Gives a landing or a change of stance time to finish, so that measurements start from rest.
    void Settle() { Engine::RunForGameSeconds(0.5); }
    Vector3 Position() const { return player->transform().position(); }

    TestInput* input = nullptr;
    FPSPlayer* player = nullptr;
    FPSBodyController* body = nullptr;
    KitPlayerController* kit = nullptr;
    FPSLook* look = nullptr;
    WeaponSwitcher* switcher = nullptr;
    Weapon* weapon = nullptr;
};

TEST_F(FPSPlayerTest, BodyFallsOntoTheFloorAndStandsOnIt) {
    // The feet start 1.5 m up and the centre at 2.5 m. That fall takes a little over half a
    // second, well within the time run below.
    MakePlayer({0, 1.5f, 0});
    // Taken before the first step, so that only the landing can move the stamp past it.
    const float spawnTime = body->dropTime;
    Engine::RunForGameSeconds(1.5);
    EXPECT_TRUE(body->grounded);
    EXPECT_NEAR(Position().y, 1.0f, 0.05f) << "capsule centre half its height above the floor";
    EXPECT_GT(body->dropTime, spawnTime) << "the landing is time-stamped";
}

// One row of the gait table: the controls held and the speed they must give.
struct GaitCase {
    const char* name;
    bool sprint;
    bool crouch;
    float speed;  // expected, world units per second
};

TEST_F(FPSPlayerTest, BodyWalksAlongItsFacingAtTheGaitsSpeed) {
    const GaitCase cases[] = {
        {.name = "walk", .sprint = false, .crouch = false, .speed = 4.0f},
        {.name = "sprint", .sprint = true, .crouch = false, .speed = 6.5f},
        {.name = "crouched", .sprint = false, .crouch = true, .speed = 2.0f},
    };
    for (const GaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework calls SetUp once per test, not once per row, so the world is cleared
        // and the floor rebuilt by hand here. MakePlayer then points the fixture at the new
        // player.
        Engine::Reset();
        SetUp();
        // Turned by 90 degrees, the body must move along x and not along z; a walk that ignored
        // the facing would be caught.
        MakePlayer({0, 0, 0}, 90.0f);  // facing +x
        Settle();
        if (c.crouch) {
            input->crouchHold = true;
            Engine::Step();
            input->crouchHold = false;
            // The centre drops from 1.0 to 0.6 m while crouching. Waiting here keeps that drop out
            // of the vertical movement measured below.
            Settle();
        }
        const Vector3 start = Position();
        input->moveY = 1.0f;
        input->sprintHold = c.sprint;
        // Over one second the metres covered equal the speed in metres per second.
        Engine::RunForGameSeconds(1.0);
        const Vector3 moved = Position() - start;
        EXPECT_NEAR(moved.x, c.speed, 0.15f);
        EXPECT_NEAR(moved.z, 0.0f, 0.01f);
        EXPECT_NEAR(moved.y, 0.0f, 0.02f) << "stays on the floor";
        EXPECT_EQ(body->sprintActive, c.sprint);
        EXPECT_EQ(kit->running, c.sprint) << "the weapon kit sees the gait";
    }
}

TEST_F(FPSPlayerTest, StrafeAndDiagonalMovesNeverExceedTheGaitSpeed) {
    MakePlayer();
    Settle();
    const Vector3 start = Position();
    input->moveX = 1.0f;
    // Adding two full axes would give 4 * 1.41 = 5.7 m/s. Held to the walking speed of 4, each
    // axis gets about 2.8, hence the lower bounds of 2.5.
    input->moveY = 1.0f;
    Engine::RunForGameSeconds(1.0);
    const Vector3 moved = Position() - start;
    EXPECT_GT(moved.x, 2.5f);
    EXPECT_GT(moved.z, 2.5f);
    EXPECT_NEAR(std::hypot(moved.x, moved.z), 4.0f, 0.15f);
}

TEST_F(FPSPlayerTest, CrouchAndProneToggleOnEachPushAndChangeTheCapsule) {
    MakePlayer();
    Settle();
    // Takes a pointer to a member of the record, so one helper serves every stance control. The
    // control is released after one step, because the next push counts only if it follows a
    // release.
    auto push = [&](bool InputRecord::*control) {
        input->*control = true;
        Engine::Step();
        input->*control = false;
        Settle();
    };
    push(&InputRecord::crouchHold);
    EXPECT_TRUE(body->crouched);
    EXPECT_FLOAT_EQ(body->capsuleHeight, 1.2f);
    EXPECT_FLOAT_EQ(body->controller()->height, 1.2f);
    // The centre is always at half the capsule's height: 1.2 gives 0.6 here, and 0.6 gives 0.3
    // when prone. If the height changed without moving the centre, the feet would hang in the air.
    EXPECT_NEAR(Position().y, 0.6f, 0.05f) << "the feet stay on the floor";

    // Prone takes over directly from the crouch, and the two flags are never set together.
    push(&InputRecord::proneHold);
    EXPECT_TRUE(body->prone);
    EXPECT_FALSE(body->crouched);
    EXPECT_FLOAT_EQ(body->capsuleHeight, 0.6f);
    EXPECT_NEAR(Position().y, 0.3f, 0.05f);

    // From prone, a crouch push rises only as far as the crouch; it takes the second push below to
    // stand.
    push(&InputRecord::crouchHold);
    EXPECT_TRUE(body->crouched);
    EXPECT_FALSE(body->prone);

    push(&InputRecord::crouchHold);
    EXPECT_FALSE(body->crouched);
    EXPECT_FLOAT_EQ(body->capsuleHeight, 2.0f);
    EXPECT_NEAR(Position().y, 1.0f, 0.05f);
}

TEST_F(FPSPlayerTest, HoldingCrouchTogglesOnlyOnce) {
    MakePlayer();
    Settle();
    input->crouchHold = true;
    // The control stays down for many frames. If each of them toggled the stance, the result would
    // hang on whether their number is odd or even.
    Engine::RunForGameSeconds(1.0);
    EXPECT_TRUE(body->crouched);
}

TEST_F(FPSPlayerTest, CrouchedBodyUnderALowCeilingCannotStandUp) {
    MakePlayer();
    Settle();
    input->crouchHold = true;
    Engine::Step();
    input->crouchHold = false;
    Settle();
    SceneObject& ceiling = CreateObject("Ceiling");
    // The slab is 0.2 m thick, so its underside is at 1.7 m: above the crouched 1.2 m and below
    // the standing 2.0 m. It is created after crouching so that it does not cut into a standing
    // body.
    ceiling.transform().SetPosition({0, 1.8f, 0});
    ceiling.AddComponent<BoxCollider>().size = {4, 0.2f, 4};
    input->jumpPress = true;  // stands up from a low stance
    Engine::Step();
    input->jumpPress = false;
    Settle();
    EXPECT_TRUE(body->crouched);
    // A body that grew until it met the ceiling would report some height between 1.2 and 1.7.
    EXPECT_FLOAT_EQ(body->capsuleHeight, 1.2f) << "not wedged half way up";
}

TEST_F(FPSPlayerTest, JumpLeavesTheFloorAndLandsAgain) {
    MakePlayer();
    Settle();
    const float before = body->dropTime;
    input->jumpPress = true;
    Engine::Step();
    input->jumpPress = false;
    float highest = Position().y;
    // The peak comes about half a second after take-off, so the height is sampled on every frame
    // of the rise. From 1.0 m the centre should reach about 2.27 m; the bound of 1.9 leaves slack.
    for (int i = 0; i < 30; ++i) {
        Engine::Step();
        highest = std::max(highest, Position().y);
    }
    EXPECT_GT(highest, 1.9f) << "5 m/s up reaches about 1.27 m";
    Engine::RunForGameSeconds(1.5);
    EXPECT_TRUE(body->grounded);
    EXPECT_FALSE(body->jumping);
    EXPECT_NEAR(Position().y, 1.0f, 0.05f);
    // Coming down from a jump sets a new landing time, just as the first fall did.
    EXPECT_GT(body->dropTime, before);
}

TEST_F(FPSPlayerTest, LookTurnsInProportionToSensitivityAndClampsPitch) {
    MakePlayer({0, 0, 0}, 30.0f);
    Settle();
    EXPECT_NEAR(look->yaw, 30.0f, 1e-3f) << "starts from the body's facing";
    const float sensitivities[] = {1.0f, 1.5f, 3.0f};
    for (float s : sensitivities) {
        SCOPED_TRACE(s);
        look->sensitivity = s;
        // The angles add up over the loop, so each round measures from where the last one ended:
        // the yaw goes 30, 34, 40, 52.
        const float yawBefore = look->yaw;
        const float pitchBefore = look->pitch;
        input->lookX = 4.0f;
        input->lookY = 2.0f;
        Engine::Step();
        input->lookX = input->lookY = 0.0f;
        // A second step without input shows that the turn was taken in full and nothing is left
        // over to follow.
        Engine::Step();
        EXPECT_NEAR(look->yaw - yawBefore, 4.0f * s, 1e-3f);
        EXPECT_NEAR(look->pitch - pitchBefore, 2.0f * s, 1e-3f);
    }
    // The body faces the yaw; the holder also tilts by the pitch (up for positive pitch).
    EXPECT_NEAR(body->transform().eulerAngles().y, look->yaw, 1e-2f);
    EXPECT_GT(look->transform().forward().y, 0.0f);

    // The level turns the player (a start marker): looking goes on from there.
    player->transform().SetRotation(Quaternion::Euler(0, 120.0f, 0));
    look->sensitivity = 1.0f;
    // The new yaw must be 120 + 5 = 125. A controller that went by its own stored 52 would turn
    // the player back to 57.
    input->lookX = 5.0f;
    Engine::Step();
    input->lookX = 0.0f;
    EXPECT_NEAR(look->yaw, 125.0f, 1e-2f);

    // Far more than the range allows, in both directions: the pitch stops at 85 and -85 degrees,
    // short of straight up or down.
    input->lookY = 1000.0f;
    Engine::Step();
    EXPECT_FLOAT_EQ(look->pitch, 85.0f);
    input->lookY = -5000.0f;
    Engine::Step();
    EXPECT_FLOAT_EQ(look->pitch, -85.0f);
}

TEST_F(FPSPlayerTest, NothingTurnsWhileTheGameIsPaused) {
    MakePlayer();
    Settle();
    Time::SetTimeScale(0.0f);
    input->lookX = 10.0f;
    // Counted in frames because game time stands still at a scale of 0, while frames and their
    // input go on.
    Engine::RunFrames(5);
    EXPECT_FLOAT_EQ(look->yaw, 0.0f);
    Time::SetTimeScale(1.0f);
}

struct DamageCase {
    const char* name;
    float start;
    // Applied in this order, each through its own ApplyDamage call.
    std::vector<float> hits;
    float left;
    // Calls of onDamaged only. The blow that kills is not among them; it raises the death event
    // instead.
    int damagedEvents;
    int deaths;
};

TEST_F(FPSPlayerTest, DamageTakesHitPointsAndBelowOneKillsOnce) {
    // Less than one point left counts as dead and reads as 0: 100 - 99.5 = 0.5 kills, while 100 -
    // 99 = 1 lives.
    const DamageCase cases[] = {
        {.name = "one hit",
         .start = 100,
         .hits = {30},
         .left = 70,
         .damagedEvents = 1,
         .deaths = 0},
        {.name = "exactly all",
         .start = 100,
         .hits = {100},
         .left = 0,
         .damagedEvents = 0,
         .deaths = 1},
        {.name = "just below one",
         .start = 100,
         .hits = {99.5f},
         .left = 0,
         .damagedEvents = 0,
         .deaths = 1},
        {.name = "one left lives",
         .start = 100,
         .hits = {99},
         .left = 1,
         .damagedEvents = 1,
         .deaths = 0},
        {.name = "hits after death change nothing",
         .start = 50,
         .hits = {60, 10, 10},
         .left = 0,
         .damagedEvents = 0,
         .deaths = 1},
        {.name = "nothing and NaN are ignored",
         .start = 100,
         .hits = {0, -5, std::nanf("")},
         .left = 100,
         .damagedEvents = 0,
         .deaths = 0},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        Engine::Reset();
        // Brings back the floor after the reset, so that every row starts with a fresh player who
        // is not yet dead.
        SetUp();
        MakePlayer();
        player->hitPoints = c.start;
        int damaged = 0, deaths = 0;
        // A value no hit can leave behind; it is compared only if the event came.
        float lastLeft = -1;
        player->onDamaged.Add([&](float left) {
            ++damaged;
            lastLeft = left;
        });
        player->onHitPointsBelowOne.Add([&] {
            ++deaths;
            EXPECT_TRUE(player->restarting) << "set before the game hears of it";
        });
        for (float h : c.hits)
            player->ApplyDamage(h);
        EXPECT_FLOAT_EQ(player->hitPoints, c.left);
        EXPECT_EQ(damaged, c.damagedEvents);
        EXPECT_EQ(deaths, c.deaths);
        // The flag must agree with the death count in every row, so a hit that was survived may
        // not set it.
        EXPECT_EQ(player->restarting, c.deaths > 0);
        if (damaged) {
            EXPECT_FLOAT_EQ(lastLeft, c.left);
        }
    }
}

TEST_F(FPSPlayerTest, DamageDeliveredToTheBodyOrTheHeadReachesThePlayer) {
    MakePlayer();
    Settle();
    DamageInfo info;
    info.amount = 10;
    // Deliver returns how many receivers took the damage. Exactly one means that no single hit is
    // counted twice on its way through the player's objects.
    EXPECT_EQ(Damage::Deliver(player->gameObject(), info), 1);
    EXPECT_EQ(Damage::Deliver(*body->leanPoint, info), 1);
    EXPECT_FLOAT_EQ(player->hitPoints, 80.0f);
}

TEST_F(FPSPlayerTest, HealIsCappedAtFullHealthAndDoesNotRaiseTheDead) {
    MakePlayer();
    player->hitPoints = 80;
    player->HealPlayer(50);
    // 80 + 50 would be 130; the cap holds it at 100.
    EXPECT_FLOAT_EQ(player->hitPoints, 100.0f);
    player->ApplyDamage(60);
    // A negative amount must not act as damage: 100 - 60 leaves 40, and it stays 40 instead of
    // falling to 20.
    player->HealPlayer(-20);
    EXPECT_FLOAT_EQ(player->hitPoints, 40.0f);
    player->ApplyDamage(40);
    // The hit above brought the player to 0 and so to its death, after which healing has no
    // effect.
    player->HealPlayer(50);
    EXPECT_FLOAT_EQ(player->hitPoints, 0.0f);
    EXPECT_TRUE(player->restarting);
}

TEST_F(FPSPlayerTest, ADeadPlayerDropsToTheGroundAndNoLongerMovesTurnsOrFires) {
    MakePlayer();
    Settle();
    player->ApplyDamage(500);
    // Taken after the fatal hit. Only x and z are compared with it, since the body is expected to
    // sink.
    const Vector3 at = Position();
    const int bullets = weapon->bulletsLeft;
    input->moveY = 1.0f;
    input->lookX = 5.0f;
    input->fireHold = true;
    // All three controls are held for the whole second, so one that still worked would leave a
    // clear trace in position, yaw or ammunition.
    Engine::RunForGameSeconds(1.0);
    EXPECT_NEAR(Position().x, at.x, 1e-4f);
    EXPECT_NEAR(Position().z, at.z, 1e-4f);
    EXPECT_LT(body->eyeHeight, 0.2f) << "lying on the ground";
    EXPECT_FLOAT_EQ(look->yaw, 0.0f);
    EXPECT_EQ(weapon->bulletsLeft, bullets);
    EXPECT_TRUE(player->restarting);
}

TEST_F(FPSPlayerTest, BulletTimeSlowsTheGameForRealSecondsThenRestoresIt) {
    MakePlayer();
    Engine::Step();
    player->StartBulletTime(1.0f);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.3f);
    EXPECT_TRUE(player->bulletTimeActive);
    // The duration runs in real time. At a scale of 0.3, a timer in game time would take 3.3 real
    // seconds; the checks at 0.9 and 1.1 s enclose the true end.
    Engine::RunForRealSeconds(0.9);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.3f);
    Engine::RunForRealSeconds(0.2);
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(player->bulletTimeActive);
}

TEST_F(FPSPlayerTest, BulletTimeLeavesAPauseAloneAndEndsCleanlyWhenStopped) {
    MakePlayer();
    Engine::Step();
    player->StartBulletTime(0.5f);
    Time::SetTimeScale(0.0f);  // the pause menu opens meanwhile
    // Bullet time runs out after 0.5 s, in the middle of the pause. Putting the scale back to 1 at
    // that moment would start the game behind the menu.
    Engine::RunForRealSeconds(1.0);
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.0f);
    Time::SetTimeScale(1.0f);

    player->StartBulletTime(5.0f);
    // The second start finds the scale already at 0.3. If it took that as the value to return to,
    // the game would stay slow for good; the check for 1.0 below rules this out.
    player->StartBulletTime(5.0f);  // restarting keeps it slow
    EXPECT_FLOAT_EQ(Time::timeScale(), 0.3f);
    // Stopping the routine long before its 5 seconds are up must still run its clean-up, at once
    // and without another step.
    player->StopAllRoutines();
    EXPECT_FLOAT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(player->bulletTimeActive);
}

TEST_F(FPSPlayerTest, AutomaticFireFollowsTheHookAndFiresOnlyAtTargets) {
    MakePlayer();
    // Plenty of rounds, so that an empty magazine cannot be the reason why firing stops.
    weapon->bulletsLeft = 100;
    SceneObject& enemy = CreateObject("Enemy");
    enemy.transform().SetPosition({0, 1.75f, 10});
    enemy.AddComponent<BoxCollider>().size = {1, 1, 1};
    Target& target = enemy.AddComponent<Target>();
    bool autoFireOn = false;
    // The hook is asked again while the game runs, so changing the local flag is enough to switch
    // automatic fire on.
    player->autoFireSource = [&] { return autoFireOn; };
    // The target is already straight ahead during this half second, so only the hook holds the
    // fire back.
    Settle();
    EXPECT_EQ(target.hits, 0);

    autoFireOn = true;
    Engine::RunForGameSeconds(0.5);
    EXPECT_TRUE(player->autoFire);
    EXPECT_GT(target.hits, 2);

    // Looking away from the target: nothing to fire at.
    const int hits = target.hits;
    const int bullets = weapon->bulletsLeft;
    // A quarter turn puts the target off to the side. The ammunition is compared as well as the
    // hits, since shots into empty air would show only there.
    look->SetAngles(90.0f, 0.0f);
    Engine::RunForGameSeconds(0.5);
    EXPECT_EQ(target.hits, hits);
    EXPECT_EQ(weapon->bulletsLeft, bullets);
}

TEST_F(FPSPlayerTest, BodyReportsWhatItTouchesOnEveryPhysicsStepAndWhenContactEnds) {
    MakePlayer();
    SceneObject& bomb = CreateObject("Bomb");
    bomb.transform().SetPosition({0, 0.5f, 0.82f});  // its face just beyond the capsule
    bomb.AddComponent<BoxCollider>().size = {1, 1, 1};
    // Counts physics steps, so the reports can be matched to them whatever the frame rate is.
    struct Counter : Component {
        void FixedUpdate() override { ++steps; }
        int steps = 0;
    };
    Counter& clock = CreateObject("clock").AddComponent<Counter>();
    int touching = 0, ended = 0;
    body->onBodyContact.Add([&](SceneObject& other, bool contact) {
        // The body may touch other things as well, such as the floor, and those reports must not
        // be counted.
        if (&other != &bomb) return;
        if (contact) {
            ++touching;
            EXPECT_EQ(ended, 0);
        } else {
            ++ended;
        }
    });
    Settle();
    const int stepsBefore = clock.steps;
    // Both starting values are read at the same moment, after the body has settled, so the second
    // that follows compares like with like.
    const int touchingBefore = touching;
    Engine::RunForGameSeconds(1.0);
    EXPECT_GT(touchingBefore, 0);
    EXPECT_EQ(touching - touchingBefore, clock.steps - stepsBefore) << "one report per step";
    EXPECT_EQ(ended, 0);

    // Moves the player well clear of the box in one jump. The end of contact must be reported
    // once, not repeated on each step apart.
    player->transform().SetPosition({0, 1.0f, -5.0f});
    Engine::RunForGameSeconds(0.5);
    EXPECT_EQ(ended, 1);
    const int after = touching;
    Engine::RunForGameSeconds(0.5);
    // Half a second later no further touch has been reported, so the contact was really dropped.
    EXPECT_EQ(touching, after);
    body->onBodyContact.Clear();  // the counters go out of scope before the world is torn down
}

}  // namespace
}  // namespace sable
