// The packages together on one piece of ground: enemy fire hurts the first-person player, and the
// player's shots reach a soldier through its trigger hit zones.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/fps/CharacterDamage.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/InputRecord.h"
#include "platform/fps/LocationDamage.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/packages/Rocket.h"
#include "platform/packages/SquadBullet.h"
#include "platform/packages/WeaponLauncher.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"
#include "tests/support/PlayerRig.h"

namespace sable {
namespace {

class GroundTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The scene is global and the tests look objects up by name, so each test starts from an
        // empty world; TearDown clears it again for whoever runs next.
        Engine::Reset();
        // The callback runs while the rig is being built, which is how the tag and the rifle get
        // in before the player starts. The rig itself is a local, so the pointers the tests need
        // are copied into the fixture.
        const tests::PlayerRig rig = tests::BuildPlayerRig(100, [this](tests::PlayerRig& r) {
            r.root->SetTag("Player");
            rifle = &r.AddWeapon("AK47");
        });
        controls = rig.input;
        player = rig.player;
        switcher = rig.switcher;
    }
    void TearDown() override { Engine::Reset(); }

    // An enemy gun 20 m in front of the player, aimed at its chest.
    SceneObject& Shooter() {
        SceneObject& gun = CreateObject("EnemyGun");
        gun.transform().SetPosition({0, 1.2f, 20});
        // The aim is taken once, at the spot where the player stands now. Call this after the
        // player has had its first frames, or the shot flies at an old position.
        gun.transform().LookAt(player->transform().position());
        return gun;
    }

    tests::RigInput* controls = nullptr;
    FPSPlayer* player = nullptr;
    WeaponSwitcher* switcher = nullptr;
    Weapon* rifle = nullptr;
};

TEST_F(GroundTest, ASquadBulletThatReachesThePlayerTakesItsDamageOnce) {
    Engine::RunFrames(3);
    SceneObject& gun = Shooter();
    // The lambda is the recipe for the template, so the damage is already set on the bullet that
    // Instantiate makes from it.
    Resources::Register("Test/Bullet", "Bullet",
                        [](SceneObject& root) { root.AddComponent<SquadBullet>().damage = 12; });
    SceneObject& bullet = Instantiate(*Resources::Load("Test/Bullet"), gun.transform().position(),
                                      gun.transform().rotation());
    bullet.GetComponent<SquadBullet>()->SetShooter(&gun);
    // One second must be enough for the 20 m of flight. 100 - 12 leaves 88; a bullet that counted
    // twice would leave 76.
    Engine::RunForGameSeconds(1);
    EXPECT_FLOAT_EQ(player->hitPoints, 88);
    EXPECT_EQ(SceneObject::Find("Bullet"), nullptr) << "spent on the hit";
}

TEST_F(GroundTest, ABulletThatSomethingMovedOntoInFlightStopsThereInsteadOfPassingThrough) {
    Engine::RunFrames(3);
    SceneObject& gun = Shooter();
    Resources::Register("Test/Bullet", "Bullet",
                        [](SceneObject& root) { root.AddComponent<SquadBullet>().damage = 12; });
    SceneObject& bullet = Instantiate(*Resources::Load("Test/Bullet"), gun.transform().position(),
                                      gun.transform().rotation());
    bullet.GetComponent<SquadBullet>()->SetShooter(&gun);
    // Two frames put the bullet in the air while it is still short of the player, so the hull can
    // be set down around it.
    Engine::RunFrames(2);
    // A vehicle drives onto the bullet between two frames: the next step starts inside it.
    SceneObject& hull = CreateObject("Hull");
    hull.transform().SetPosition(bullet.transform().position());
    // A 2 m cube centred on the bullet leaves 1 m of hull on every side, so the next step has no
    // outer face to cross on its way in.
    hull.AddComponent<BoxCollider>().size = {2, 2, 2};
    Engine::RunForGameSeconds(1);
    EXPECT_FLOAT_EQ(player->hitPoints, 100) << "the hull took the bullet";
    EXPECT_EQ(SceneObject::Find("Bullet"), nullptr);
}

TEST_F(GroundTest, ARocketExplodesOnThePlayerAndHurtsItWithinTheBlast) {
    Engine::RunFrames(3);
    SceneObject& gun = Shooter();
    Resources::Register("Test/Rocket", "Rocket", [](SceneObject& root) {
        auto& rocket = root.AddComponent<Rocket>();
        rocket.blast.radius = 4;
        rocket.blast.damage = 40;
    });
    auto& launcher = gun.AddComponent<WeaponLauncher>();
    launcher.rocket = Resources::Load("Test/Rocket");
    launcher.owner = &gun;
    ASSERT_NE(launcher.Shoot(), nullptr);
    Engine::RunForGameSeconds(2);
    EXPECT_LT(player->hitPoints, 100);
    // Full damage would leave 100 - 40 = 60. The loss depends on where the rocket bursts, so the
    // test checks a range and not an exact figure.
    EXPECT_GE(player->hitPoints, 60) << "a blast never does more than its damage at the centre";
}

TEST_F(GroundTest, ThePlayersShotReachesASoldierThroughItsTriggerHitZone) {
    CharacterDamage* health = nullptr;
    {
        // The scope holds back enabling until the soldier, its head and their fields are complete.
        ConstructionScope scope;
        SceneObject& soldier = CreateObject("Soldier");
        soldier.transform().SetPosition({0, 0, 10});
        health = &soldier.AddComponent<CharacterDamage>();
        SceneObject& head = CreateObject("Head", &soldier.transform());
        head.transform().SetLocalPosition({0, 1.75f, 0});
        auto& zone = head.AddComponent<SphereCollider>();
        // Centred 1.75 m up with a 0.3 m radius, the zone spans heights from 1.45 to 2.05 m, and
        // the player's level shot has to pass through that band.
        zone.radius = 0.3f;
        zone.isTrigger = true;  // a living soldier's limbs do not collide, but shots find them
        head.AddComponent<LocationDamage>().damageMultiplier = 3;
    }

    Engine::Step();
    switcher->ShowWeaponNow(0);
    Engine::RunForGameSeconds(0.3);
    // Reading the health first keeps the test independent of the soldier's starting value.
    const float before = health->hitPoints;
    controls->fireHold = true;
    // Fire is held for a single step so that one round leaves the gun. The exact check below would
    // fail on a second hit, or if the multiplier were applied twice: a damage of 10 must cost 30.
    Engine::Step();
    controls->fireHold = false;
    Engine::Step();
    EXPECT_FLOAT_EQ(before - health->hitPoints, rifle->damage * 3);
}

// Keeps a copy of every damage message, so a test can count the deliveries as well as look into
// them.
class Crate : public Component, public DamageReceiver {
public:
    std::vector<DamageInfo> taken;
    void TakeDamage(const DamageInfo& info) override { taken.push_back(info); }
};

TEST_F(GroundTest, TheLaunchersRocketIsThePlayersOwnAndExplodesOnWhatItStrikes) {
    Resources::Register("Test/PlayerRocket", "PlayerRocket", [](SceneObject& root) {
        auto& rocket = root.AddComponent<Rocket>();
        rocket.blast.radius = 3;
        rocket.blast.damage = 80;
    });
    Weapon* launcher = nullptr;
    {
        ConstructionScope scope;
        launcher = &CreateObject("RPGLauncher", &switcher->transform()).AddComponent<Weapon>();
        launcher->weaponType = WeaponType::Launcher;
        // A single round in the magazine means that two entries on the crate could not come from
        // two rockets.
        launcher->bulletsPerMag = 1;
        launcher->bulletsLeft = 1;
        launcher->projectile = Resources::Load("Test/PlayerRocket");
    }
    SceneObject& crate = CreateObject("Crate");
    crate.transform().SetPosition({0, 1.75f, 12});
    // The cube reaches from 0.75 to 2.75 m in height, with its near face at z = 11, across the
    // line of a level shot.
    crate.AddComponent<BoxCollider>().size = {2, 2, 2};
    auto& hits = crate.AddComponent<Crate>();

    Engine::Step();
    // The launcher was added after the rig had been built, so the order is emptied and collected
    // again to take it in.
    switcher->weaponOrder.clear();
    switcher->CollectWeapons();
    ASSERT_GE(switcher->IndexOf("RPGLauncher"), 0);
    switcher->ShowWeaponNow(switcher->IndexOf("RPGLauncher"));
    Engine::RunForGameSeconds(0.3);
    controls->fireHold = true;
    Engine::Step();
    controls->fireHold = false;
    Engine::RunForGameSeconds(2);
    // A strike that did its own damage besides the blast would show up as a second entry. The
    // assert also guards the reads of taken[0] below.
    ASSERT_EQ(hits.taken.size(), 1u);
    EXPECT_EQ(hits.taken[0].kind, DamageKind::Explosion);
    EXPECT_TRUE(hits.taken[0].fromPlayer);
    EXPECT_FLOAT_EQ(player->hitPoints, 100) << "the blast 10 m away leaves the player whole";
}

}  // namespace
}  // namespace sable
