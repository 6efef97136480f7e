// The player's weapons in a real scene: hit-scan shots that damage what they hit on the mask
// and use ammunition, fire rate, reload, the launcher's projectile hook, melee, the timed weapon
// switch and grenade throwing from the stored stock.
#include <gtest/gtest.h>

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
#include "platform/physics/damage.h"
#include "platform/physics/physics.h"
#include "platform/services/prefs.h"
#include "platform/ui/camera.h"
#include "tests/support/PlayerRig.h"

namespace sable {
namespace {

// Keeps each hit it is given instead of losing health, so tests can check both how many hits
// arrived and what each one carried.
class Target : public Component, public DamageReceiver {
public:
    std::vector<DamageInfo> taken;
    void TakeDamage(const DamageInfo& info) override { taken.push_back(info); }
};

// Builds a player with five weapons. The order of the AddWeapon calls is the index order Hold and
// SelectWeapon use: 0 rifle, 1 pistol, 2 launcher, 3 knife, 4 unarmed. Adding one in between
// shifts the numbers in the tests.
class WeaponTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        // The weapon pointers are filled inside this callback; input, player and switcher are
        // copied from the returned rig, which is itself a local.
        const tests::PlayerRig rig = tests::BuildPlayerRig(200, [this](tests::PlayerRig& r) {
            r.root->SetLayer(11);
            rifle = &r.AddWeapon("rifle");
            pistol = &r.AddWeapon("pistol");
            pistol->automatic = false;
            launcher = &r.AddWeapon("RPGLauncher");
            launcher->weaponType = WeaponType::Launcher;
            launcher->bulletsPerMag = 1;
            launcher->bulletsLeft = 1;
            // One rocket loaded and none in reserve, so after a single shot there is nothing to
            // reload from.
            launcher->ammo = 0;
            knife = &r.AddWeapon("knife");
            knife->weaponType = WeaponType::Melee;
            knife->range = 2.0f;
            knife->damage = 50.0f;
            r.AddWeapon("!Unarmed").weaponType = WeaponType::Unarmed;
        });
        input = rig.input;
        player = rig.player;
        switcher = rig.switcher;
    }
    void TearDown() override { Engine::Reset(); }

    // A 1 m box with a damage receiver, at eye height `distance` ahead of the player.
    Target& MakeTarget(float distance, int layer = 0) {
        SceneObject& o = CreateObject("Target");
        o.SetLayer(layer);
        // The distance is to the centre of the box. Its near face is half a metre closer, so a
        // target at 10 is struck at z 9.5.
        o.transform().SetPosition({0, 1.75f, distance});
        o.AddComponent<BoxCollider>().size = {1, 1, 1};
        return o.AddComponent<Target>();
    }
    // Shows the weapon at `index` and lets the scene settle.
    void Hold(int index) {
        // The switcher shows its start weapon on the first step. Stepping before ShowWeaponNow
        // keeps that choice from replacing the one asked for here.
        Engine::Step();
        switcher->ShowWeaponNow(index);
        Engine::RunForGameSeconds(0.3);
    }
    // Takes two frames, one held and one released. Without the released frame, two calls in a row
    // would look like one long hold, and a semi-automatic weapon would not see a new pull.
    void PullTrigger() {
        input->fireHold = true;
        Engine::Step();
        input->fireHold = false;
        Engine::Step();
    }

    tests::RigInput* input = nullptr;
    FPSPlayer* player = nullptr;
    WeaponSwitcher* switcher = nullptr;
    Weapon *rifle = nullptr, *pistol = nullptr, *launcher = nullptr, *knife = nullptr;
};

TEST_F(WeaponTest, ShotDamagesTheReceiverItHitsAndUsesOneRound) {
    Target& target = MakeTarget(10);
    Hold(0);
    int shots = 0, firsts = 0, leftSeen = -1;
    rifle->onShot.Add([&](Weapon& w) {
        ++shots;
        // Reads the magazine inside the hook, to show that the round is taken before onShot is
        // raised.
        leftSeen = w.bulletsLeft;
    });
    rifle->onFirstShot.Add([&](Weapon&) { ++firsts; });
    PullTrigger();
    ASSERT_EQ(target.taken.size(), 1u);
    const DamageInfo& hit = target.taken[0];
    EXPECT_FLOAT_EQ(hit.amount, 20.0f);
    EXPECT_TRUE(hit.fromPlayer);
    EXPECT_TRUE(hit.isGun);
    EXPECT_EQ(hit.kind, DamageKind::Bullet);
    EXPECT_EQ(hit.attacker.Get(), &player->gameObject());
    EXPECT_NEAR(hit.point.z, 9.5f, 1e-3f) << "on the near face";
    EXPECT_EQ(rifle->bulletsLeft, 29);
    // The round comes out of the magazine, 30 to 29; the reserve is touched by reloads, not by
    // shots.
    EXPECT_EQ(rifle->ammo, 90);
    EXPECT_EQ(shots, 1);
    EXPECT_EQ(leftSeen, 29) << "the hook sees the magazine after the shot";
    PullTrigger();
    EXPECT_EQ(firsts, 1);
    EXPECT_TRUE(rifle->isEnemyAlert);
    EXPECT_GT(rifle->lastShotTime, 0.0f);
    EXPECT_LE(rifle->lastShotTime, Time::time());
}

TEST_F(WeaponTest, RaysStopAtTheNearestColliderOnTheMaskAndPassOtherLayers) {
    struct Case {
        const char* name;
        int wallLayer;
        // Bit n lets the ray see layer n. ~(1 << 9) drops the wall's layer and keeps the target's
        // layer 0, while ~(1 << 0) drops the target and leaves the wall in the way.
        int mask;
        bool targetHit;
    };
    const Case cases[] = {
        {.name = "a wall in the way blocks",
         .wallLayer = 0,
         .mask = Physics::DefaultRaycastLayers,
         .targetHit = false},
        {.name = "a wall off the mask is passed",
         .wallLayer = 9,
         .mask = ~(1 << 9),
         .targetHit = true},
        {.name = "a target off the mask is not hit",
         .wallLayer = 9,
         .mask = ~(1 << 0),
         .targetHit = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilds the scene by hand for each row, since the wall, target and spent round of the
        // last one would spoil the next. SetUp also renews the rifle pointer, so it must run
        // before rayMask is set.
        TearDown();
        SetUp();
        Target& target = MakeTarget(10);
        SceneObject& wall = CreateObject("Wall");
        wall.SetLayer(c.wallLayer);
        wall.transform().SetPosition({0, 1.75f, 5});
        wall.AddComponent<BoxCollider>().size = {3, 3, 0.2f};
        rifle->rayMask = c.mask;
        Hold(0);
        PullTrigger();
        EXPECT_EQ(target.taken.size(), c.targetHit ? 1u : 0u);
        EXPECT_EQ(rifle->bulletsLeft, 29) << "the round is spent either way";
    }
}

TEST_F(WeaponTest, AutomaticFiresAtItsRateWhileHeldSemiOncePerPull) {
    MakeTarget(10);
    Hold(0);
    input->fireHold = true;
    Engine::RunForGameSeconds(1.0);
    input->fireHold = false;
    Engine::Step();
    // 0.1 s apart, on 1/60 s frames: a shot every 6 frames.
    EXPECT_GE(rifle->shotsFired, 9);
    // 60 frames at one shot every 6 make 10 shots; one either way allows for where the first and
    // last frames fall.
    EXPECT_LE(rifle->shotsFired, 11);
    // Holds for any count in that window: each shot costs one round and no reload has started.
    EXPECT_EQ(rifle->bulletsLeft, 30 - rifle->shotsFired);

    Hold(1);
    input->fireHold = true;
    Engine::RunForGameSeconds(1.0);
    input->fireHold = false;
    Engine::Step();
    // A full second of holding gives the pistol one shot. It needs the released frame above before
    // the next pull counts.
    EXPECT_EQ(pistol->shotsFired, 1);
    PullTrigger();
    EXPECT_EQ(pistol->shotsFired, 2);
}

TEST_F(WeaponTest, ReloadFillsTheMagazineFromTheReserveAfterReloadTime) {
    Hold(0);
    rifle->bulletsLeft = 5;
    // The magazine has room for 25 but the reserve holds 10, so the reload must end at 15 and 0
    // and not at a full 30.
    rifle->ammo = 10;
    int reloads = 0;
    rifle->onReload.Add([&](Weapon&) { ++reloads; });
    input->reloadPress = true;
    Engine::Step();
    input->reloadPress = false;
    EXPECT_TRUE(rifle->reloading);
    EXPECT_EQ(reloads, 1);
    PullTrigger();
    EXPECT_EQ(rifle->bulletsLeft, 5) << "no shot during a reload";
    Engine::RunForGameSeconds(1.3);
    // The checks bracket the reload time. About 1.33 s after the start, counting the two frames of
    // the trigger pull, it is still running; 0.2 s later it is done.
    EXPECT_TRUE(rifle->reloading);
    // The rounds move at the end of the reload, not bit by bit or at the start.
    EXPECT_EQ(rifle->bulletsLeft, 5);
    Engine::RunForGameSeconds(0.2);
    EXPECT_FALSE(rifle->reloading);
    EXPECT_EQ(rifle->bulletsLeft, 15);
    EXPECT_EQ(rifle->ammo, 0);
    EXPECT_EQ(reloads, 1);
}

TEST_F(WeaponTest, AnEmptyMagazineReloadsOnThePullAndAFullOneNever) {
    Hold(0);
    EXPECT_FALSE(rifle->StartReload()) << "full magazine";
    rifle->bulletsLeft = 0;
    rifle->ammo = 100;
    // A pull on an empty magazine starts the reload in place of a shot, so shotsFired stays 0.
    PullTrigger();
    EXPECT_TRUE(rifle->reloading);
    EXPECT_EQ(rifle->shotsFired, 0);
    Engine::RunForGameSeconds(1.6);
    EXPECT_EQ(rifle->bulletsLeft, 30);
    // Filling an empty magazine takes 30 of the 100 in reserve.
    EXPECT_EQ(rifle->ammo, 70);

    rifle->bulletsLeft = 0;
    rifle->ammo = 0;
    PullTrigger();
    EXPECT_FALSE(rifle->reloading) << "nothing to reload from";
}

TEST_F(WeaponTest, PuttingAWeaponAwayCancelsItsReload) {
    Hold(0);
    rifle->bulletsLeft = 1;
    ASSERT_TRUE(rifle->StartReload());
    switcher->ShowWeaponNow(1);
    // Longer than a reload takes. One that had carried on would by now have filled the magazine to
    // 30 and cut the reserve to 61.
    Engine::RunForGameSeconds(2.0);
    EXPECT_FALSE(rifle->reloading);
    EXPECT_EQ(rifle->bulletsLeft, 1);
    EXPECT_EQ(rifle->ammo, 90);
}

TEST_F(WeaponTest, SelectWeaponHidesShowsAfterTheSwitchTime) {
    Hold(0);
    ASSERT_EQ(switcher->CurrentWeapon(), rifle);
    switcher->switchTime = 0.5f;
    int selected = -1;
    switcher->onWeaponSelected.Add([&](int i) { selected = i; });
    // Run by a caller, as the game's controller does.
    SceneObject& caller = CreateObject("Controller");
    // An empty component that does nothing but run the routine, so the switch is shown to work
    // when something other than the switcher drives it.
    struct Plain : Component {};
    caller.AddComponent<Plain>().StartRoutine(switcher->SelectWeapon(1));
    // No frame has run yet: StartRoutine carries the routine to its first wait at once, so the old
    // weapon is already hidden and no weapon is current.
    EXPECT_FALSE(rifle->gameObject().activeSelf());
    EXPECT_TRUE(switcher->switching);
    EXPECT_EQ(switcher->CurrentWeapon(), nullptr);
    Engine::RunForGameSeconds(0.45);
    // Checked at 0.45 s and again at 0.55 s, on either side of the 0.5 s switch time.
    EXPECT_FALSE(pistol->gameObject().activeSelf());
    Engine::RunForGameSeconds(0.1);
    EXPECT_TRUE(pistol->gameObject().activeSelf());
    EXPECT_EQ(switcher->currentWeapon, 1);
    EXPECT_EQ(switcher->CurrentWeapon(), pistol);
    EXPECT_EQ(selected, 1);
    int shown = 0;
    for (const auto& w : switcher->weaponOrder)
        shown += w->activeSelf() ? 1 : 0;
    // The new weapon being active isn't enough; the other four must be hidden as well.
    EXPECT_EQ(shown, 1);
}

TEST_F(WeaponTest, ASwitchStoppedHalfWayIsMendedByTheNextAndBadIndicesChangeNothing) {
    Hold(0);
    switcher->StartRoutine(switcher->SelectWeapon(2));
    // Stops the routine after it has hidden the rifle and before it shows the launcher, which
    // leaves the player with no weapon in hand.
    switcher->StopAllRoutines();
    EXPECT_EQ(switcher->CurrentWeapon(), nullptr);
    // The next switch must go ahead although the one before never finished, and the launcher
    // picked by the stopped one must stay hidden.
    switcher->StartRoutine(switcher->SelectWeapon(3));
    Engine::RunForGameSeconds(0.6);
    EXPECT_EQ(switcher->CurrentWeapon(), knife);
    EXPECT_FALSE(launcher->gameObject().activeSelf());

    // Valid indices run from 0 to 4, so these are one below, one past the end and far beyond. Each
    // must be turned down before anything is hidden, which is why the knife stays current.
    for (int bad : {-1, 5, 99}) {
        switcher->StartRoutine(switcher->SelectWeapon(bad));
        EXPECT_FALSE(switcher->switching);
        EXPECT_EQ(switcher->CurrentWeapon(), knife);
    }
    EXPECT_EQ(switcher->IndexOf("RPGLauncher"), 2);
    EXPECT_EQ(switcher->IndexOf("bazooka"), -1);
}

TEST_F(WeaponTest, TheStartWeaponIndexIsShownAtSpawn) {
    // Set before the first step, because that is when the start weapon is shown. Hold would pick a
    // weapon itself and hide the result.
    switcher->firstWeapon = 1;
    Engine::Step();
    EXPECT_EQ(switcher->currentWeapon, 1);
    EXPECT_TRUE(pistol->gameObject().activeSelf());
    EXPECT_FALSE(rifle->gameObject().activeSelf());
    EXPECT_EQ(switcher->weaponOrder.size(), 5u) << "collected from the children, in order";
}

TEST_F(WeaponTest, LauncherFiresThroughTheProjectileHookNotARay) {
    Target& target = MakeTarget(10);
    Hold(2);
    std::vector<Vector3> origins, directions;
    // Stands in for the code that makes the rocket and notes each launch. The target straight
    // ahead must stay unhurt, since no ray is cast when the hook fires.
    launcher->fireProjectile = [&](Weapon& w, Vector3 origin, Vector3 direction) {
        EXPECT_EQ(&w, launcher);
        origins.push_back(origin);
        directions.push_back(direction);
    };
    int leftAfterShot = -1;
    launcher->onShot.Add([&](Weapon& w) { leftAfterShot = w.bulletsLeft; });
    PullTrigger();
    ASSERT_EQ(origins.size(), 1u);
    EXPECT_NEAR(directions[0].z, 1.0f, 1e-4f);
    EXPECT_GT(origins[0].z, 0.5f) << "out in front of the player";
    EXPECT_TRUE(target.taken.empty());
    EXPECT_EQ(leftAfterShot, 0);
    // Waits out the fire interval, so an empty launcher is what stops the next pull and not the
    // rate of fire.
    Engine::RunForGameSeconds(1.0);
    PullTrigger();
    EXPECT_EQ(origins.size(), 1u) << "no rockets left";

    // Three is above bulletsPerMag, and the launcher must still fire from it.
    launcher->bulletsLeft = 3;  // the level hands out rockets
    Engine::RunForGameSeconds(0.2);
    PullTrigger();
    EXPECT_EQ(origins.size(), 2u);
}

TEST_F(WeaponTest, MeleeHitsOnlyWithinReachAndUsesNoAmmunition) {
    // The near face is at 1.1, inside the knife's range of 2. Moved to 3.0 further down, it is at
    // 2.5 and out of reach.
    Target& near = MakeTarget(1.6f);
    Hold(3);
    knife->bulletsLeft = 0;
    // PullTrigger takes two frames, about 0.03 s, so a 0.2 s delay leaves time to see the swing
    // running before the hit lands.
    knife->swingDelay = 0.2f;
    PullTrigger();
    EXPECT_TRUE(knife->meleeActive);
    EXPECT_TRUE(near.taken.empty()) << "the hit comes at the end of the swing";
    Engine::RunForGameSeconds(0.25);
    ASSERT_EQ(near.taken.size(), 1u);
    EXPECT_EQ(near.taken[0].kind, DamageKind::Melee);
    EXPECT_FALSE(near.taken[0].isGun);
    EXPECT_FALSE(knife->meleeActive);

    near.transform().SetPosition({0, 1.75f, 3.0f});
    // Leaves time for another swing to be allowed, so the miss that follows comes from the
    // distance.
    Engine::RunForGameSeconds(0.5);
    PullTrigger();
    Engine::RunForGameSeconds(0.3);
    EXPECT_EQ(near.taken.size(), 1u) << "out of reach";
}

TEST_F(WeaponTest, GrenadesComeFromTheStoredStock) {
    int thrown = 0;
    // The builder runs for each grenade made and so counts the throws. Loading the template must
    // not run it, or the count after the first throw would be 2.
    Resources::Register("Test/Grenade", "Grenade", [&](SceneObject& g) {
        ++thrown;
        g.AddComponent<SphereCollider>().radius = 0.1f;
        g.AddComponent<Rigidbody>();
    });
    switcher->grenadeTemplate = Resources::Load("Test/Grenade");
    PlayerPrefs::SetInt("totalGrenades", 2);
    std::vector<int> counts;
    switcher->onGrenadeCountChanged.Add([&](int n) { counts.push_back(n); });
    Hold(0);
    auto push = [&] {
        input->grenadeHold = true;
        Engine::Step();
        input->grenadeHold = false;
        Engine::Step();
    };
    push();
    EXPECT_EQ(thrown, 1);
    EXPECT_EQ(PlayerPrefs::GetInt("totalGrenades"), 1);
    push();
    // The push is ignored outright: the stock is still 1 for the next throw.
    EXPECT_EQ(thrown, 1) << "within a second of the last throw";
    Engine::RunForGameSeconds(1.0);
    push();
    Engine::RunForGameSeconds(1.0);
    // The wait is over by now, so the empty stock alone stops this one.
    push();
    EXPECT_EQ(thrown, 2) << "the stock is empty";
    EXPECT_EQ(PlayerPrefs::GetInt("totalGrenades"), 0);
    // One report for each throw, with the number left; the refused pushes report nothing.
    EXPECT_EQ(counts, (std::vector<int>{1, 0}));

    PlayerPrefs::SetString("unlockedAll", "true");
    Engine::RunForGameSeconds(1.0);
    push();
    // With everything unlocked a throw needs no stock, and the stored count must stay at 0 instead
    // of going to -1.
    EXPECT_EQ(thrown, 3);
    EXPECT_EQ(PlayerPrefs::GetInt("totalGrenades"), 0) << "never below zero";
}

TEST_F(WeaponTest, AThrownGrenadeFliesAlongTheView) {
    Ref<SceneObject> grenade;
    Resources::Register("Test/Grenade", "Grenade", [&](SceneObject& g) {
        g.AddComponent<SphereCollider>().radius = 0.1f;
        g.AddComponent<Rigidbody>();
        // The builder hands out the new grenade here, as ThrowGrenade returns no object to follow.
        grenade = &g;
    });
    switcher->grenadeTemplate = Resources::Load("Test/Grenade");
    PlayerPrefs::SetInt("totalGrenades", 1);
    Hold(0);
    ASSERT_TRUE(switcher->ThrowGrenade());
    ASSERT_TRUE(grenade);
    Engine::RunForGameSeconds(0.5);
    // More than 5 in half a second, so it is thrown forward at speed and not just dropped.
    EXPECT_GT(grenade->transform().position().z, 5.0f);
}

TEST_F(WeaponTest, NothingFiresWhileTheGameIsPaused) {
    Target& target = MakeTarget(10);
    PlayerPrefs::SetInt("totalGrenades", 3);
    Hold(0);
    Time::SetTimeScale(0.0f);
    input->fireHold = true;
    input->grenadeHold = true;
    // Frames still run at time scale 0 with both buttons held, so the weapon and the switcher have
    // to refuse by themselves.
    Engine::RunFrames(10);
    EXPECT_TRUE(target.taken.empty());
    EXPECT_EQ(rifle->bulletsLeft, 30);
    EXPECT_EQ(PlayerPrefs::GetInt("totalGrenades"), 3);
    Time::SetTimeScale(1.0f);
}

TEST_F(WeaponTest, AnUnarmedPlayerNeverFires) {
    MakeTarget(10);
    Hold(4);
    // Index 4 is the unarmed entry. It is a real current weapon, so callers get a pointer and must
    // ask CanFire.
    EXPECT_FALSE(switcher->CurrentWeapon()->CanFire());
    PullTrigger();
    EXPECT_EQ(switcher->CurrentWeapon()->shotsFired, 0);
}

}  // namespace
}  // namespace sable
