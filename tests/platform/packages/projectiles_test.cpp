// Squad-AI bullets and the global controller, the weapon launcher's rockets, and the blast they
// share, flown through real scenes.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/packages/Blast.h"
#include "platform/packages/Rocket.h"
#include "platform/packages/SquadBullet.h"
#include "platform/packages/SquadController.h"
#include "platform/packages/WeaponLauncher.h"
#include "tests/platform/packages/shot_scene.h"

namespace sable::tests {
namespace {

constexpr Vector3 kForward{0, 0, 1};

// Adds helpers that put a live projectile into the scene. It starts to move with the next step, so
// a test can still change its settings after the helper returns.
class ProjectileTest : public ShotScene {
protected:
    // A projectile flies along its object's forward axis, so the direction is given as a rotation.
    // The default speed of 60 makes one metre a frame, which lets frame counts be read as metres.
    SquadBullet& FireBullet(Vector3 from, Vector3 direction, float speed = 60.0f) {
        SceneObject& o = CreateObject("Bullet");
        o.transform().SetPositionAndRotation(from, Quaternion::LookRotation(direction));
        auto& bullet = o.AddComponent<SquadBullet>();
        bullet.speed = speed;
        return bullet;
    }
    Rocket& FireRocket(Vector3 from, Vector3 direction, float speed = 30.0f) {
        SceneObject& o = CreateObject("Rocket");
        o.transform().SetPositionAndRotation(from, Quaternion::LookRotation(direction));
        auto& rocket = o.AddComponent<Rocket>();
        rocket.speed = speed;
        return rocket;
    }
    // The familiar launcher's rocket template: a Rocket with an explosion effect.
    const Template* RocketTemplate() {
        // Registered before the rocket, because the function that builds the rocket loads this
        // effect by its path.
        Resources::Register("FX/Explosion", "Explosion", nullptr);
        Resources::Register("Weapons/Rocket", "Rocket", [](SceneObject& root) {
            root.AddComponent<Rocket>().explosionEffect = Resources::Load("FX/Explosion");
        });
        return Resources::Load("Weapons/Rocket");
    }
};

// --- squad bullet -------------------------------------------------------------------------------

TEST_F(ProjectileTest, SquadBulletFliesHitsAReceiverOnceThenIsGone) {
    // One metre deep and centred at z = 10, so its near face is at 9.5, where the hit point is
    // expected.
    SceneObject& soldier = Box("Soldier", {0, 0, 10}, {1, 1, 1});
    Resources::Register("FX/Impact", "Impact", nullptr);
    SquadBullet& bullet = FireBullet({0, 0, 0}, kForward);
    bullet.SetDamage(4);
    bullet.impactEffect = Resources::Load("FX/Impact");
    // The bullet destroys its own object, after which the bullet reference must not be used. The
    // Ref turns false instead, so it is what the test asks from here on.
    Ref<SceneObject> shot = &bullet.gameObject();

    Step(5);  // one metre a frame
    ASSERT_TRUE(shot);
    EXPECT_NEAR(shot->transform().position().z, 5.0f, 1e-3f);
    EXPECT_TRUE(Hits(soldier).taken.empty());

    Step(10);
    ASSERT_EQ(Hits(soldier).taken.size(), 1u);
    const DamageInfo& d = Hits(soldier).taken[0];
    EXPECT_EQ(d.amount, 4.0f);
    EXPECT_EQ(d.kind, DamageKind::Bullet);
    EXPECT_NEAR(d.point.z, 9.5f, 1e-3f);
    EXPECT_NEAR(d.direction.z, 1.0f, 1e-5f);
    // Holds the place the shot was fired from, not where the bullet was when it hit.
    EXPECT_EQ(d.attackerPosition, Vector3::zero());
    EXPECT_EQ(d.hitObject.Get(), &soldier);
    EXPECT_FALSE(d.fromPlayer);
    EXPECT_FALSE(shot);
    EXPECT_EQ(CountNamed("Impact"), 1);

    // Half a second more, to show that the hit is not dealt again.
    Step(30);
    EXPECT_EQ(Hits(soldier).taken.size(), 1u);
}

TEST_F(ProjectileTest, SquadBulletCannotPassThroughAThinWallAtAnySpeed) {
    // These speeds move 0.5, 15 and 150 metres a frame against a wall 2 cm thick. The stretch
    // flown in a frame has to be tested, as looking only at where the bullet ends up could miss
    // the wall.
    for (float speed : {30.0f, 900.0f, 9000.0f}) {
        SCOPED_TRACE(speed);
        SceneObject& wall = Box("Wall", {0, 0, 30}, {4, 4, 0.02f});
        SquadBullet& bullet = FireBullet({0, 0, 0}, kForward, speed);
        Ref<SceneObject> shot = &bullet.gameObject();
        // Ends as soon as the bullet is gone. The slowest one needs about 60 frames for the 30
        // metres, so the limit of 200 is reached only on failure.
        Engine::RunUntil([&] { return !shot; }, 200);
        ASSERT_EQ(Hits(wall).taken.size(), 1u);
        EXPECT_NEAR(Hits(wall).taken[0].point.z, 29.99f, 1e-3f);
        // Each case puts its own wall in the same place, so the old one has to be gone before the
        // next shot.
        Destroy(wall);
        Step();
    }
}

TEST_F(ProjectileTest, SquadBulletIgnoresTriggersAndLayersOffItsMask) {
    // This zone is on layer 0, which the mask below still includes, so being a trigger is the only
    // thing that spares it.
    SceneObject& zone = Box("AlertZone", {0, 0, 4}, {3, 3, 1}, true, 0, /*trigger*/ true);
    SceneObject& glass = Box("Glass", {0, 0, 6}, {3, 3, 0.1f}, true, /*layer*/ 9);
    SceneObject& soldier = Box("Soldier", {0, 0, 10}, {1, 1, 1});
    SquadBullet& bullet = FireBullet({0, 0, 0}, kForward);
    // Clears bit 9 and leaves the other bits set, so the glass is skipped while the soldier on
    // another layer is still hit.
    bullet.hitMask = ~(1 << 9);

    Step(20);
    EXPECT_TRUE(Hits(zone).taken.empty());
    EXPECT_TRUE(Hits(glass).taken.empty());
    EXPECT_EQ(Hits(soldier).taken.size(), 1u);
}

TEST_F(ProjectileTest, SquadBulletVanishesAtTheEndOfItsLifeAndReachesNoFurther) {
    // Ten metres a second: half a second of life reaches 5 m, the target's face is at 5.5 m.
    struct Case {
        float lifeTime;
        bool hits;
    };
    // 0.5 s ends at 5 m, short of the face at 5.5 m; 0.6 s would reach 6 m and so hits.
    for (Case c : {Case{0.5f, false}, Case{0.6f, true}}) {
        SCOPED_TRACE(c.lifeTime);
        SceneObject& target = Box("Target", {0, 0, 6}, {1, 1, 1});
        SquadBullet& bullet = FireBullet({0, 0, 0}, kForward, 10.0f);
        bullet.lifeTime = c.lifeTime;
        Ref<SceneObject> shot = &bullet.gameObject();
        float lastZ = 0;
        for (int frame = 0; frame < 60 && shot; ++frame) {
            // Read before each step, since the object may be gone after it. The last reading can
            // therefore lag the end by one step of 10 / 60 or about 0.17 m, which the tolerance of
            // 0.2 covers.
            lastZ = shot->transform().position().z;
            Step();
        }
        EXPECT_FALSE(shot);
        EXPECT_EQ(Hits(target).taken.size(), c.hits ? 1u : 0u);
        if (!c.hits) {
            EXPECT_NEAR(lastZ, 5.0f, 0.2f);
        }
        Destroy(target);
        Step();
    }
}

TEST_F(ProjectileTest, SquadBulletStandsStillWhileGameTimeIsStopped) {
    SquadBullet& bullet = FireBullet({0, 0, 0}, kForward, 10.0f);
    bullet.lifeTime = 0.5f;
    Ref<SceneObject> shot = &bullet.gameObject();
    Step();
    const float z = shot->transform().position().z;
    Time::SetTimeScale(0);
    // Four times the bullet's life in frames. It must survive them, because its life is counted in
    // game time like its movement.
    Step(120);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->transform().position().z, z);
    Time::SetTimeScale(1);
    // 29 of the 30 frames of life were left when time stopped, so 40 are enough to use them up.
    Step(40);
    EXPECT_FALSE(shot);
}

TEST_F(ProjectileTest, HomingBulletTurnsTowardAMovingTargetAndHitsIt) {
    SceneObject& jeep = Box("Jeep", {6, 0, 15}, {1, 1, 1});
    jeep.AddComponent<Mover>().velocity = {4, 0, 0};
    SquadBullet& homing = FireBullet({0, 0, 0}, kForward, 20.0f);
    homing.turnRate = 120;
    homing.SetHomingTarget(&jeep);
    // Flies along x = 0 while the jeep's nearest side starts at x = 5.5 and moves away, so it
    // cannot hit. Any hit must come from the bullet that turns.
    FireBullet({0, 0, 0}, kForward, 20.0f);  // a straight twin
    Ref<SceneObject> homingShot = &homing.gameObject();

    // The angle between the bullet's heading and the line to where the jeep is now. It reads the
    // bullet's object, so it may be called only while that is alive.
    auto offTarget = [&] {
        Transform& t = homingShot->transform();
        return Vector3::Angle(t.forward(), jeep.transform().position() - t.position());
    };
    const float before = offTarget();
    Step(6);
    ASSERT_TRUE(homingShot);
    EXPECT_LT(offTarget(), before);
    // The bullet started on x = 0 heading straight along z, so any sideways travel comes from
    // steering.
    EXPECT_GT(homingShot->transform().position().x, 0.1f);

    Engine::RunUntil([&] { return !homingShot; }, 200);
    ASSERT_EQ(Hits(jeep).taken.size(), 1u);
    Step(200);  // the straight twin flies past and expires
    EXPECT_EQ(Hits(jeep).taken.size(), 1u);
}

TEST_F(ProjectileTest, HomingBulletWhoseTargetIsDestroyedFliesStraightOn) {
    SceneObject& jeep = CreateObject("Jeep");
    jeep.transform().SetPosition({10, 0, 10});
    SquadBullet& bullet = FireBullet({0, 0, 0}, kForward, 20.0f);
    bullet.turnRate = 30;
    bullet.SetHomingTarget(&jeep);
    Ref<SceneObject> shot = &bullet.gameObject();
    Step(3);
    Destroy(jeep);
    // The heading is taken after one step with the jeep already gone. From then on even a slight
    // turn towards its last place would fail the check.
    Step();
    const Vector3 heading = shot->transform().forward();
    Step(10);
    ASSERT_TRUE(shot);
    EXPECT_EQ(bullet.homingTarget(), nullptr);
    EXPECT_LT(Vector3::Angle(shot->transform().forward(), heading), 1e-3f);
}

TEST_F(ProjectileTest, SquadBulletPassesItsShootersCollidersAndFliesOnWhenTheShooterDies) {
    SceneObject& gunner = Box("Gunner", {0, 0, 0}, {1, 2, 1});
    SceneObject& shield = Box("Shield", {0, 0, 2}, {2, 2, 0.2f});
    // As a child of the gunner the shield counts among the shooter's colliders. Its near face is
    // at z = 1.9, in the way of a shot fired from the origin.
    shield.transform().SetParent(&gunner.transform());
    SceneObject& player = Box("Player", {0, 0, 10}, {1, 2, 1});

    // Without a shooter the gunner's own shield stops the shot.
    FireBullet({0, 0, 0}, kForward);
    Step(5);
    EXPECT_EQ(Hits(shield).taken.size(), 1u);
    EXPECT_TRUE(Hits(player).taken.empty());

    SquadBullet& bullet = FireBullet({0, 0, 0}, kForward);
    bullet.SetShooter(&gunner);
    Step(3);  // past the shield
    // Still only the hit from the first bullet, so the second one went through.
    EXPECT_EQ(Hits(shield).taken.size(), 1u);
    Destroy(gunner);
    // 18 metres in all, past the player's face at 9.5. The bullet has to go on without the shooter
    // it was told to ignore.
    Step(15);
    ASSERT_EQ(Hits(player).taken.size(), 1u);
    EXPECT_FALSE(Hits(player).taken[0].attacker);  // the gunner is gone
}

// --- squad controller ---------------------------------------------------------------------------

TEST_F(ProjectileTest, SquadControllerListsOtherTeamsTargetsAndRemoveAllTargetsClearsThem) {
    SceneObject& level = CreateObject("SquadAI");
    auto& controller = level.AddComponent<SquadController>();
    ASSERT_EQ(SquadController::currentController(), &controller);
    int cleared = 0;
    controller.targetsRemoved.Add([&] { ++cleared; });

    SceneObject& player = CreateObject("Player");
    SceneObject& ally = CreateObject("Ally");
    SceneObject& enemy = CreateObject("Enemy");
    const int playerId = controller.AddTarget(1, player);
    controller.AddTarget(1, ally);
    controller.AddTarget(2, enemy);
    // Adding the same object again returns the id it already has and makes no second entry, as the
    // list below shows.
    EXPECT_EQ(controller.AddTarget(1, player), playerId);  // already on the roll

    std::vector<SceneObject*> seen;
    // Gives the targets of teams other than the one asked for, in the order they were added. The
    // vector's old content is replaced: the next call passes it in with two entries and gets back
    // one.
    controller.GetEnemyTargets(2, seen);
    EXPECT_EQ(seen, (std::vector<SceneObject*>{&player, &ally}));
    controller.GetEnemyTargets(1, seen);
    EXPECT_EQ(seen, (std::vector<SceneObject*>{&enemy}));

    // A destroyed target drops off the roll by itself, without RemoveTarget. The player and the
    // enemy remain, hence two.
    Destroy(ally);
    Step();
    EXPECT_EQ(controller.targetCount(), 2);
    EXPECT_TRUE(controller.RemoveTarget(playerId));
    // An id that has already been removed is refused, not treated as an error.
    EXPECT_FALSE(controller.RemoveTarget(playerId));
    controller.GetEnemyTargets(2, seen);
    EXPECT_TRUE(seen.empty());

    controller.RemoveAllTargets();
    EXPECT_EQ(controller.targetCount(), 0);
    // Only RemoveAllTargets raises the event. The single removal and the destroyed ally before it
    // did not.
    EXPECT_EQ(cleared, 1);
    controller.GetEnemyTargets(1, seen);
    EXPECT_TRUE(seen.empty());
}

// --- blast --------------------------------------------------------------------------------------

TEST_F(ProjectileTest, BlastDamageFallsOffToTheRadiusMeasuredToTheNearestSurface) {
    // Small boxes (0.2 m) round the centre; their near faces are 0.1 m closer than their middles.
    struct Case {
        float middle;  // metres from the centre
        float damage;  // of 100, radius 5
    };
    // Damage is 100 * (1 - distance / 5) with the distance taken to the near face: 1.1 gives 1.0 m
    // and 80, 3.1 gives 3.0 m and 40. The box at 5.05 has its middle outside the radius but its
    // face at 4.95, so it still takes 1.
    const Case cases[] = {{.middle = 1.1f, .damage = 80.0f},
                          {.middle = 3.1f, .damage = 40.0f},
                          {.middle = 5.05f, .damage = 1.0f},
                          {.middle = 5.3f, .damage = 0.0f}};
    std::vector<SceneObject*> boxes;
    for (int i = 0; i < 4; ++i) {
        // Quarter turns put the boxes on the four half-axes. Each turns a flat face to the centre,
        // and none stands behind another.
        float a = i * Mathf::PI / 2;
        Vector3 dir{std::cos(a), 0, std::sin(a)};
        boxes.push_back(&Box("Target", dir * cases[i].middle, {0.2f, 0.2f, 0.2f}));
    }
    BlastResult r = Blast::Explode({0, 0, 0}, 5.0f, 100.0f, 0.0f);
    // The box out of reach is not counted.
    EXPECT_EQ(r.receivers, 3);
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(cases[i].middle);
        if (cases[i].damage == 0) {
            EXPECT_TRUE(Hits(*boxes[i]).taken.empty());
            continue;
        }
        ASSERT_EQ(Hits(*boxes[i]).taken.size(), 1u);
        const DamageInfo& d = Hits(*boxes[i]).taken[0];
        EXPECT_NEAR(d.amount, cases[i].damage, 0.05f);
        EXPECT_EQ(d.kind, DamageKind::Explosion);
        EXPECT_EQ(d.attackerPosition, Vector3::zero());
    }
}

// Sets off a second blast where it stands when the first reaches it.
class Barrel : public Component, public DamageReceiver {
public:
    int hits = 0;
    void TakeDamage(const DamageInfo&) override {
        // The count goes up before the blast is set off, because the barrel stands inside its own
        // blast and this method is entered again from within the call. The inner call finds 1 and
        // only counts; otherwise the blasts would go on without end.
        if (hits++ == 0) Blast::Explode(transform().position(), 4.0f, 50.0f, 0.0f);
    }
};

TEST_F(ProjectileTest, BlastSetOffByABlastReachesWhatTheFirstCouldNot) {
    SceneObject& barrel = Box("Barrel", {4, 0, 0}, {1, 1, 1}, false);
    barrel.AddComponent<Barrel>();
    SceneObject& near = Box("Near", {-2, 0, 0}, {1, 1, 1});
    // Its near face is at x = 7, so it is 7 m from the first centre, beyond the radius of 5, but 3
    // m from the barrel, within 4.
    SceneObject& beyond = Box("Beyond", {7.5f, 0, 0}, {1, 1, 1});
    BlastResult r = Blast::Explode({0, 0, 0}, 5.0f, 100.0f, 0.0f);
    // Counts the receivers of the first blast only, though the second ran inside the same call.
    EXPECT_EQ(r.receivers, 2);                          // the near target and the barrel
    EXPECT_EQ(barrel.GetComponent<Barrel>()->hits, 2);  // the first blast, then its own
    EXPECT_EQ(Hits(near).taken.size(), 1u);             // out of the barrel's reach
    ASSERT_EQ(Hits(beyond).taken.size(), 1u);
    // The second blast names its own centre, the barrel's position, and not that of the blast that
    // set it off.
    EXPECT_EQ(Hits(beyond).taken[0].attackerPosition, Vector3(4, 0, 0));
}

// --- rocket -------------------------------------------------------------------------------------

TEST_F(ProjectileTest, RocketExplodesOnImpactHurtingOnlyWithinItsRadiusAndPushingBodies) {
    Box("Wall", {0, 1, 10}, {8, 4, 0.5f}, false);  // near face at z = 9.75
    // The corner nearest to the impact point is (1.5, 1, 9), about 1.68 m away, which makes 150 *
    // (1 - 1.68 / 5) or about 99.7 damage.
    SceneObject& nearby = Box("Nearby", {2, 1, 8.5f}, {1, 1, 1});
    // Its near side is at x = 6.5, outside the 5 m radius.
    SceneObject& far = Box("Far", {7, 1, 9}, {1, 1, 1});
    // A tank: one receiver on the hull object, two armour colliders inside the radius.
    SceneObject& tank = CreateObject("Tank");
    tank.AddComponent<DamageRecorder>();
    Box("Turret", {-2, 1, 9}, {1, 1, 1}, false).transform().SetParent(&tank.transform());
    Box("Track", {-2, 2.2f, 9}, {1, 1, 1}, false).transform().SetParent(&tank.transform());
    // Stands behind the wall, up and to the left of the impact in x and z, so the push must drive
    // it further along z and towards negative x. The wall does not shield it.
    SceneObject& crate = Crate("Crate", {-1, 1, 11});
    SceneObject& farCrate = Crate("FarCrate", {0, 1, 20});

    const Template* tmpl = RocketTemplate();
    // Nothing but the effect was set on the template, so the 150 damage and 5 m radius expected
    // below are the rocket's defaults.
    SceneObject& shot = Instantiate(*tmpl, Vector3{0, 1, 0}, Quaternion::identity());
    Ref<SceneObject> alive = &shot;
    Engine::RunUntil([&] { return !alive; }, 120);
    ASSERT_FALSE(alive);
    EXPECT_EQ(CountNamed("Explosion"), 1);
    Step();

    const Vector3 centre{0, 1, 9.75f};
    ASSERT_EQ(Hits(nearby).taken.size(), 1u);
    const DamageInfo& d = Hits(nearby).taken[0];
    const float distance = Vector3::Distance({1.5f, 1, 9}, centre);
    EXPECT_NEAR(d.amount, 150.0f * (1 - distance / 5.0f), 0.1f);
    EXPECT_EQ(d.kind, DamageKind::Explosion);
    EXPECT_NEAR(Vector3::Distance(d.attackerPosition, centre), 0.0f, 1e-3f);
    EXPECT_TRUE(Hits(far).taken.empty());
    // Two colliders lie within the blast, but damage is dealt once per receiver and not once per
    // collider.
    EXPECT_EQ(Hits(tank).taken.size(), 1u);

    Vector3 v = crate.GetComponent<Rigidbody>()->velocity();
    EXPECT_GT(v.z, 0.1f);  // away from the centre
    EXPECT_LT(v.x, -0.1f);
    EXPECT_EQ(farCrate.GetComponent<Rigidbody>()->velocity(), Vector3::zero());
}

TEST_F(ProjectileTest, RocketStrikingAReceiverDealsItsFullDamage) {
    SceneObject& truck = Box("Truck", {0, 0, 10}, {3, 2, 3});
    Rocket& rocket = FireRocket({0, 0, 0}, kForward);
    rocket.blast.damage = 150;
    Ref<SceneObject> alive = &rocket.gameObject();
    Engine::RunUntil([&] { return !alive; }, 120);
    // One entry of full damage: the struck surface is at distance 0 from the blast, and there is
    // no extra hit for the impact itself.
    ASSERT_EQ(Hits(truck).taken.size(), 1u);
    EXPECT_NEAR(Hits(truck).taken[0].amount, 150.0f, 0.01f);
}

TEST_F(ProjectileTest, RocketBlowsUpInTheAirWhenItsLifeIsOver) {
    // Its near side is 1.5 m beside the line of flight, so the rocket does not strike it, but the
    // blast at z = 15 reaches it.
    SceneObject& bystander = Box("Bystander", {2, 0, 15}, {1, 1, 1});
    Rocket& rocket = FireRocket({0, 0, 0}, kForward, 30.0f);
    rocket.lifeTime = 0.5f;  // 15 m
    Ref<SceneObject> alive = &rocket.gameObject();
    // One frame short of the 30 that half a second lasts.
    Step(29);
    EXPECT_TRUE(alive);
    EXPECT_TRUE(Hits(bystander).taken.empty());
    Step(3);
    EXPECT_FALSE(alive);
    ASSERT_EQ(Hits(bystander).taken.size(), 1u);
    // A frame of flight is 0.5 m, so the tolerance of 0.01 demands that the rocket blows up where
    // its life ends, not a step further on.
    EXPECT_NEAR(Hits(bystander).taken[0].attackerPosition.z, 15.0f, 0.01f);
}

// --- weapon launcher ----------------------------------------------------------------------------

TEST_F(ProjectileTest, LauncherFiresFromItsMuzzleThroughItsOwnVehicleAndTheRocketOutlivesIt) {
    // A vehicle whose hull and armour plate stand in front of the turret's muzzle.
    SceneObject& vehicle = Box("Vehicle", {0, 1, 0}, {3, 2, 5}, true);
    SceneObject& plate = Box("Plate", {0, 1, 3}, {3, 2, 0.2f}, true);
    plate.transform().SetParent(&vehicle.transform());
    SceneObject& turret = CreateObject("Turret", &vehicle.transform());
    SceneObject& muzzle = CreateObject("Muzzle", &turret.transform());
    // The turret sits at the vehicle's own position, which puts the muzzle at z = 1, inside the
    // hull that reaches to z = 2.5.
    muzzle.transform().SetLocalPosition({0, 0, 1});
    auto& launcher = turret.AddComponent<WeaponLauncher>();
    launcher.rocket = RocketTemplate();
    launcher.muzzle = &muzzle;
    // The rocket ignores the colliders of this object and its children. Without it the plate would
    // be in the way of the shot.
    launcher.owner = &vehicle;
    // Passed on to the rocket as its speed: 60 makes one metre a frame, and the position checked
    // after the first step depends on it.
    launcher.initialSpeed = 60;
    SceneObject& player = Box("Player", {0, 1, 20}, {1, 2, 1});

    SceneObject* shot = launcher.Shoot();
    ASSERT_NE(shot, nullptr);
    EXPECT_EQ(launcher.shotsFired(), 1);
    Ref<SceneObject> alive = shot;
    Step();
    EXPECT_NEAR(alive->transform().position().z, 2.0f, 1e-3f);  // muzzle + 1 m
    Step(2);                                                    // through the plate
    ASSERT_TRUE(alive);
    EXPECT_TRUE(Hits(plate).taken.empty());
    // Takes the turret and its launcher along, being their parent. The rocket must not depend on
    // either while still in flight.
    Destroy(vehicle);
    Engine::RunUntil([&] { return !alive; }, 120);
    ASSERT_EQ(Hits(player).taken.size(), 1u);
    EXPECT_NEAR(Hits(player).taken[0].amount, 150.0f, 0.01f);
    EXPECT_FALSE(Hits(player).taken[0].attacker);
}

TEST_F(ProjectileTest, LauncherWithATargetFiresHomingRockets) {
    // No muzzle or owner is set here, so the launcher has to fire without them.
    SceneObject& soldier = CreateObject("RocketSoldier");
    auto& launcher = soldier.AddComponent<WeaponLauncher>();
    launcher.rocket = RocketTemplate();
    launcher.initialSpeed = 20;
    SceneObject& player = Box("Player", {3, 0, 18}, {1, 2, 1});
    player.AddComponent<Mover>().velocity = {0, 0, 3};
    // Read when Shoot is called, which hands it to the new rocket as its homing target.
    launcher.target = &player;

    Ref<SceneObject> alive = launcher.Shoot();
    ASSERT_EQ(alive->GetComponent<Rocket>()->homingTarget(), &player);
    Engine::RunUntil([&] { return !alive; }, 300);
    ASSERT_EQ(Hits(player).taken.size(), 1u);
    // A rocket flying straight on would pass the player's side at 2.5 m, where the blast gives at
    // most 75. More than 100 needs a distance below about 1.67 m.
    EXPECT_GT(Hits(player).taken[0].amount, 100.0f);  // struck, not near-missed
}

TEST_F(ProjectileTest, LauncherWithoutARocketTemplateOrWithABrokenOneSaysSo) {
    auto& launcher = CreateObject("Launcher").AddComponent<WeaponLauncher>();
    EXPECT_EQ(launcher.Shoot(), nullptr);
    // Built without a function to fill it, so the object made from it has no Rocket component.
    Resources::Register("Weapons/Dud", "Dud", nullptr);
    launcher.rocket = Resources::Load("Weapons/Dud");
    // The object is still created and returned. Only the error tells that it cannot fly as a
    // rocket.
    SceneObject* dud = launcher.Shoot();
    ASSERT_NE(dud, nullptr);
    EXPECT_EQ(dud->name(), "Dud");
    // The single error names the dud, so the earlier call without a template added none and showed
    // its failure by returning null.
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("Dud"), std::string::npos);
}

}  // namespace
}  // namespace sable::tests
