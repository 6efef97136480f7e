/*
 * Builds small scenes of explosives, mines, breakables and body zones, sends damage into them, and
 * checks what the receivers recorded. Damage enters through Damage::Deliver or a direct call such
 * as Detonate, and its effects on hit points and recorders can be read at once. Destroyed objects
 * stay pending until a frame runs, so tests hold a Ref and call Engine::Step before expecting it
 * to be empty. The scene, log sink and audio history are global, so the fixtures reset the engine
 * around each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/fps/BreakableObject.h"
#include "platform/fps/CharacterDamage.h"
#include "platform/fps/ExplosiveObject.h"
#include "platform/fps/LocationDamage.h"
#include "platform/fps/MineExplosion.h"
#include "platform/fps/NPCRegistry.h"
#include "platform/fps/NPCSpawner.h"
#include "platform/fps/PlayAudioAtPosition.h"
#include "platform/fps/RemoveBody.h"
#include "platform/physics/damage.h"
#include "platform/physics/physics.h"

namespace sable {
namespace {

// Anything that takes damage and remembers every hit.
class HitRecorder : public Component, public DamageReceiver {
public:
    // One entry for each delivery, in order, so the size shows whether a receiver was hit twice by
    // the same blast.
    std::vector<DamageInfo> hits;
    void TakeDamage(const DamageInfo& info) override { hits.push_back(info); }
};

// A character damage component as the game writes its own: records what the body parts send.
class GameSoldierDamage : public Component, public CharacterDamageReceiver {
public:
    // The fields follow the parameter order of ApplyDamage because the record is filled by
    // position. Swapping attackDir and attackerPos here would still compile and mix up the two
    // vectors.
    struct Call {
        float damage;
        Vector3 attackDir, attackerPos;
        SceneObject* attacker;
        bool isPlayer, isExplosion;
        Rigidbody* hitBody;
        float bodyForce;
    };
    std::vector<Call> calls;
    void ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos, SceneObject* attacker,
                     bool isPlayer, bool isExplosion, Rigidbody* hitBody,
                     float bodyForce) override {
        calls.push_back(
            {damage, attackDir, attackerPos, attacker, isPlayer, isExplosion, hitBody, bodyForce});
    }
    // Reports a living character at all times, so both hits of the test that uses it are recorded.
    bool IsDead() const override { return false; }
};

class DamageObjectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        // Discards log messages while a test runs. The sink is global, so TearDown takes it off
        // again.
        Log::SetSink([](LogLevel, std::string_view) {});
    }
    void TearDown() override {
        Engine::Reset();
        Log::SetSink(nullptr);
    }

    // An object at `position` with a sphere collider (and a recorder unless told otherwise).
    SceneObject& Ball(const std::string& name, Vector3 position, float radius = 0.5f,
                      bool recorder = true) {
        SceneObject& o = CreateObject(name);
        o.transform().SetPosition(position);
        // Distances in the tests are measured to the surface, so the radius shortens them: a
        // centre 2 m away with radius 0.5 is hit at 1.5 m.
        o.AddComponent<SphereCollider>().radius = radius;
        if (recorder) o.AddComponent<HitRecorder>();
        return o;
    }
    // The defaults keep falloff easy to work out: damage is 100 * (1 - distance / 5), so 100 at
    // the centre and nothing at 5 m.
    ExplosiveObject& Barrel(Vector3 position, float radius = 5, float damage = 100) {
        SceneObject& o = CreateObject("Barrel");
        o.transform().SetPosition(position);
        o.AddComponent<BoxCollider>();
        auto& explosive = o.AddComponent<ExplosiveObject>();
        explosive.radius = radius;
        explosive.explosionDamage = damage;
        return explosive;
    }
    static int CountNamed(const std::string& name) {
        int n = 0;
        // Objects waiting for destruction are still in the scene list, so they are left out; the
        // count is then right before the next Engine::Step as well as after it.
        for (const auto& o : AllSceneObjects())
            n += !o->IsDestroyPending() && o->name() == name;
        return n;
    }
};

// --- explosions --------------------------------------------------------------------------------

TEST_F(DamageObjectsTest, AnExplosionDamagesReceiversInsideItsRadiusOnceEachWithFalloff) {
    // The empty builder is enough here: the effect only has to appear in the scene under the name
    // Blast, which is counted below.
    Resources::Register("FX/Blast", "Blast", [](SceneObject&) {});
    ExplosiveObject& barrel = Barrel({0, 0, 0});
    barrel.explosionFx = Resources::Load("FX/Blast");
    // Taken before the blast, because the plain reference to the barrel must not be used once a
    // frame has removed the object.
    Ref<SceneObject> barrelObject = &barrel.gameObject();

    auto& near = *Ball("Near", {2, 0, 0}).GetComponent<HitRecorder>();  // nearest point 1.5 m
    auto& far = *Ball("Far", {8, 0, 0}).GetComponent<HitRecorder>();
    // The centre is 5.4 m away and the radius 0.5, so the nearest point is at 4.9 m. That leaves
    // 100 * (1 - 4.9 / 5) = 2 damage, under the limit of 3 checked below.
    auto& edge = *Ball("Edge", {0, 0, -5.4f}).GetComponent<HitRecorder>();  // just inside
    // A hit zone that is a trigger is reached too.
    SceneObject& zone = Ball("Zone", {0, 3, 0});
    zone.GetComponent<SphereCollider>()->isTrigger = true;
    // A vehicle: one receiver on the root, four colliders below it.
    SceneObject& vehicle = CreateObject("Vehicle");
    vehicle.transform().SetPosition({0, 0, 3});
    auto& vehicleHits = vehicle.AddComponent<HitRecorder>();
    // The wheels sit at x = -1.5, -0.5, 0.5 and 1.5, all within reach, so a blast that counted
    // colliders instead of receivers would record four hits.
    for (int i = 0; i < 4; ++i) {
        SceneObject& part = CreateObject("Wheel", &vehicle.transform());
        part.transform().SetLocalPosition({i - 1.5f, 0, 0});
        part.AddComponent<SphereCollider>().radius = 0.4f;
    }

    barrel.Detonate();
    barrel.Detonate();  // a second call changes nothing

    ASSERT_EQ(near.hits.size(), 1u);
    const DamageInfo& hit = near.hits[0];
    EXPECT_EQ(hit.kind, DamageKind::Explosion);
    // At 1.5 m the falloff leaves 100 * (1 - 0.3) = 70.
    EXPECT_NEAR(hit.amount, 100 * (1 - 1.5f / 5), 0.05f);
    EXPECT_EQ(hit.attackerPosition, Vector3(0, 0, 0));
    EXPECT_NEAR(hit.direction.x, 1, 1e-3);
    EXPECT_EQ(hit.hitObject.Get(), &near.gameObject());
    // Its nearest point is 7.5 m away, beyond the 5 m radius.
    EXPECT_TRUE(far.hits.empty());
    ASSERT_EQ(edge.hits.size(), 1u);
    EXPECT_LT(edge.hits[0].amount, 3.0f);
    EXPECT_EQ(zone.GetComponent<HitRecorder>()->hits.size(), 1u);
    ASSERT_EQ(vehicleHits.hits.size(), 1u);
    // The nearest wheel (1.5 m off centre at z = 3) counts.
    EXPECT_EQ(vehicleHits.hits[0].hitObject->name(), "Wheel");
    // The wheels at x = -0.5 and 0.5 are closest, with surfaces about 3.04 - 0.4 = 2.64 m away,
    // which gives about 47 damage. The bound is the 40 that a distance of 3 m would give.
    EXPECT_GT(vehicleHits.hits[0].amount, 100 * (1 - 3.0f / 5));

    EXPECT_EQ(CountNamed("Blast"), 1);
    Engine::Step();
    EXPECT_FALSE(barrelObject);
}

// Two shots of 30 against 50 hit points: the first leaves 20 and the second sets the barrel off.
// No frame runs in between, so the reference to the barrel stays usable to the end.
TEST_F(DamageObjectsTest, ABarrelGoesOffWhenItsHitPointsRunOutAndCreditsWhoeverShotIt) {
    ExplosiveObject& barrel = Barrel({0, 0, 0});
    barrel.hitPoints = 50;
    auto& bystander = *Ball("Bystander", {1.5f, 0, 0}).GetComponent<HitRecorder>();
    SceneObject& shooter = CreateObject("Player");

    DamageInfo shot;
    shot.amount = 30;
    shot.attacker = &shooter;
    shot.fromPlayer = true;
    // Deliver returns how many receivers took the hit: 1 while the barrel is whole, 0 once it has
    // detonated.
    EXPECT_EQ(Damage::Deliver(barrel.gameObject(), shot), 1);
    EXPECT_FALSE(barrel.detonated());
    EXPECT_TRUE(bystander.hits.empty());

    Damage::Deliver(barrel.gameObject(), shot);
    EXPECT_TRUE(barrel.detonated());
    ASSERT_EQ(bystander.hits.size(), 1u);
    // The blast carries the attacker and the player flag of the shot that caused it, so whatever
    // it hurts is credited to the shooter and not to the barrel.
    EXPECT_EQ(bystander.hits[0].attacker.Get(), &shooter);
    EXPECT_TRUE(bystander.hits[0].fromPlayer);
    EXPECT_EQ(Damage::Deliver(barrel.gameObject(), shot), 0);  // it is going
}

// The second barrel stands 3 m from the first, where the blast still does at least 40 damage, well
// over its 10 hit points. Its own blast reaches back to the first barrel, so each must ignore hits
// once it has gone off or the two would trigger each other without end.
TEST_F(DamageObjectsTest, BarrelsSetEachOtherOffOnceAndLayersOutsideTheMaskAreSpared) {
    ExplosiveObject& first = Barrel({0, 0, 0});
    ExplosiveObject& second = Barrel({3, 0, 0});
    second.hitPoints = 10;
    // Clears bit 9 and keeps all other layers. Both barrels need the mask, because the shielded
    // ball is within reach of either one.
    first.damageLayers = ~(1 << 9);
    second.damageLayers = ~(1 << 9);
    // The surface is 6.5 m from the first barrel and 3.5 m from the second, so exactly one hit
    // proves that the second went off, and only once.
    auto& beyond = *Ball("Beyond", {7, 0, 0}).GetComponent<HitRecorder>();  // second's reach only
    SceneObject& shielded = Ball("Shielded", {1, 0, 0});
    shielded.SetLayer(9);

    first.Detonate();
    EXPECT_TRUE(second.detonated());
    EXPECT_EQ(beyond.hits.size(), 1u);
    EXPECT_TRUE(shielded.GetComponent<HitRecorder>()->hits.empty());
    Engine::Step();
    EXPECT_EQ(CountNamed("Barrel"), 0);
}

TEST_F(DamageObjectsTest, AnExplosionPushesNearbyBodiesOutwardAndLeavesFarOnesAlone) {
    auto body = [&](const std::string& name, Vector3 position) -> Rigidbody& {
        SceneObject& o = Ball(name, position, 0.5f, false);
        auto& rb = o.AddComponent<Rigidbody>();
        // Without gravity the push is the only source of velocity, so the upward check on the east
        // body means something and the far body can be compared with exactly zero.
        rb.useGravity = false;
        return rb;
    };
    Rigidbody& east = body("East", {2, 0, 0});
    // Offset on two axes, so that the push has to follow the line from the blast to the body:
    // towards -x and +z.
    Rigidbody& west = body("West", {-2, 0, 1});
    Rigidbody& away = body("Away", {0, 0, 12});
    Engine::Step();

    ExplosiveObject& barrel = Barrel({0, 0, 0});
    barrel.explosionForce = 10;
    barrel.Detonate();
    Engine::RunFrames(3);

    EXPECT_GT(east.velocity().x, 1.0f);
    EXPECT_LT(west.velocity().x, -1.0f);
    EXPECT_GT(west.velocity().z, 0.0f);
    EXPECT_GT(east.velocity().y, 0.0f);  // the push's origin sits below the centre
    EXPECT_EQ(away.velocity(), Vector3::zero());
    EXPECT_GT(east.transform().position().x, 2.0f);
}

// --- body parts --------------------------------------------------------------------------------

class LocationDamageTest : public DamageObjectsTest {
protected:
    // A soldier: damage on the root, a head zone (x2) and an arm zone (x0.5) with a hand zone
    // (x1) below the arm, each with its own collider and body.
    void SetUp() override {
        // Must come first, because it resets the engine and would wipe out a soldier built before
        // it.
        DamageObjectsTest::SetUp();
        soldier = &CreateObject("Soldier");
        damage = &soldier->AddComponent<CharacterDamage>();
        head = &Zone("Head", soldier, 2.0f);
        arm = &Zone("Arm", soldier, 0.5f);
        // The hand hangs below the arm, not the root, so a hit on it has another zone above it on
        // the way up to the soldier.
        hand = &Zone("Hand", arm, 1.0f);
    }
    SceneObject& Zone(const std::string& name, SceneObject* parent, float multiplier) {
        SceneObject& o = CreateObject(name, &parent->transform());
        o.AddComponent<SphereCollider>();
        // A kinematic body is not moved by gravity or pushes, yet gives the zone a Rigidbody to
        // report as the one that was struck.
        o.AddComponent<Rigidbody>().isKinematic = true;
        o.AddComponent<LocationDamage>().damageMultiplier = multiplier;
        return o;
    }
    // Leaves the kind, attacker and positions at their defaults; tests that depend on those set
    // them afterwards.
    static DamageInfo Shot(float amount, bool fromPlayer) {
        DamageInfo info;
        info.amount = amount;
        info.fromPlayer = fromPlayer;
        return info;
    }

    // These point into the current scene and are filled again by each SetUp. They must not be used
    // after an Engine::Reset, nor after the frame that removes a dead soldier.
    SceneObject* soldier = nullptr;
    CharacterDamage* damage = nullptr;
    SceneObject *head = nullptr, *arm = nullptr, *hand = nullptr;
};

TEST_F(LocationDamageTest, ThePlayersHitsAreMultipliedByTheZoneOthersCountAsTheyCome) {
    struct Case {
        SceneObject* zone;
        bool fromPlayer;
        float expectedLoss;
    };
    const Case cases[] = {
        {.zone = head, .fromPlayer = true, .expectedLoss = 40},
        {.zone = head, .fromPlayer = false, .expectedLoss = 20},
        {.zone = arm, .fromPlayer = true, .expectedLoss = 10},
        {.zone = arm, .fromPlayer = false, .expectedLoss = 20},
        {.zone = hand,
         .fromPlayer = true,
         .expectedLoss = 20},  // the hand's own factor, not the arm's on top
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone->name() + (c.fromPlayer ? " by the player" : " by a soldier"));
        // Refilled for each row, so that losses do not add up and the soldier survives the whole
        // table.
        damage->hitPoints = 100;
        // A result of 1 means that only the struck zone took the hit. For the hand this shows that
        // the arm above it was not asked as well: 20 * 1 = 20, where the arm's factor would have
        // made it 10.
        EXPECT_EQ(Damage::Deliver(*c.zone, Shot(20, c.fromPlayer)), 1);
        EXPECT_FLOAT_EQ(100 - damage->hitPoints, c.expectedLoss);
    }
}

TEST_F(LocationDamageTest, AZoneHandsTheGameItsHitWithTheStruckBody) {
    // The game's own soldier damage in place of the package's.
    damage->SetEnabled(false);
    auto& game = soldier->AddComponent<GameSoldierDamage>();
    SceneObject& shooter = CreateObject("Shooter");
    DamageInfo info;
    info.amount = 15;
    info.kind = DamageKind::Explosion;
    info.direction = {0, 0, 1};
    info.attackerPosition = {0, 0, -4};
    info.attacker = &shooter;
    info.force = 3;
    info.fromPlayer = true;
    Damage::Deliver(*head, info);
    // Calls the zone directly as a hit not made by the player, so the 10 arrives without the
    // head's factor of 2, and without an attacker.
    head->GetComponent<LocationDamage>()->ApplyDamage(10, {1, 0, 0}, {-2, 0, 0}, nullptr, false,
                                                      false);

    ASSERT_EQ(game.calls.size(), 2u);
    // The player's 15 is doubled by the head zone.
    EXPECT_FLOAT_EQ(game.calls[0].damage, 30);
    EXPECT_EQ(game.calls[0].attackDir, Vector3(0, 0, 1));
    EXPECT_EQ(game.calls[0].attackerPos, Vector3(0, 0, -4));
    EXPECT_EQ(game.calls[0].attacker, &shooter);
    EXPECT_TRUE(game.calls[0].isPlayer);
    EXPECT_TRUE(game.calls[0].isExplosion);
    EXPECT_EQ(game.calls[0].hitBody, head->GetComponent<Rigidbody>());
    // Only the damage is multiplied; the force arrives as it was sent.
    EXPECT_FLOAT_EQ(game.calls[0].bodyForce, 3);
    EXPECT_FLOAT_EQ(game.calls[1].damage, 10);
    EXPECT_FALSE(game.calls[1].isPlayer);
    EXPECT_EQ(game.calls[1].attacker, nullptr);
}

TEST_F(LocationDamageTest, AZoneBesideTheCharactersDamageCountsTheHitOnce) {
    SceneObject& single = CreateObject("Dummy");
    single.AddComponent<SphereCollider>();
    auto& hp = single.AddComponent<CharacterDamage>();
    single.AddComponent<LocationDamage>().damageMultiplier = 2;
    // Both components on the object are receivers, so Deliver counts 2, but only the zone's
    // doubled hit is taken off: 100 - 10 * 2 = 80. Counting the direct hit too would leave 70.
    EXPECT_EQ(Damage::Deliver(single, Shot(10, true)), 2);
    EXPECT_FLOAT_EQ(hp.hitPoints, 80);
}

TEST_F(LocationDamageTest, ASoldierDiesOnceLeavesItsDeadBodyAndLeavesTheRolls) {
    auto& registry = CreateObject("NPC Manager").AddComponent<NPCRegistry>();
    registry.Register(*damage, NPCList::Npcs);  // standing in for the soldier's controller
    Resources::Register("NPC/DeadSoldier", "DeadSoldier", [](SceneObject& root) {
        // The body's remover starts disabled, so finding it enabled later proves that the death
        // switched it on and passed on the stay time.
        root.AddComponent<RemoveBody>().SetEnabled(false);
    });
    damage->deadReplacement = Resources::Load("NPC/DeadSoldier");
    damage->removeBody = true;
    damage->bodyStayTime = 4;
    soldier->transform().SetPosition({3, 0, 3});
    int deaths = 0;
    damage->onDie.Add([&] { ++deaths; });

    // A hit by someone other than the player keeps its 150 despite the arm's factor of 0.5, which
    // is enough to kill. The hit points stop at 0 and do not go negative.
    Damage::Deliver(*arm, Shot(150, false));
    Damage::Deliver(*head, Shot(50, true));  // a dead soldier ignores hits

    EXPECT_TRUE(damage->IsDead());
    EXPECT_EQ(damage->hitPoints, 0);
    EXPECT_EQ(deaths, 1);
    // The soldier leaves the registry at the moment of death, before any frame has removed its
    // object.
    EXPECT_EQ(registry.Count(NPCList::Npcs), 0);
    ASSERT_TRUE(damage->dead);
    EXPECT_EQ(damage->dead->transform().position(), Vector3(3, 0, 3));
    RemoveBody* remover = damage->dead->GetComponent<RemoveBody>();
    ASSERT_TRUE(remover->enabled());
    EXPECT_FLOAT_EQ(remover->bodyStayTime, 4);
    // The object is still there right after the death, so a Ref can be taken now and checked after
    // the next frame.
    Ref<SceneObject> living = soldier;
    Engine::Step();
    EXPECT_FALSE(living);
    EXPECT_EQ(CountNamed("DeadSoldier"), 1);
}

TEST_F(LocationDamageTest, AKillingPlayerShotFromCloseByPlaysTheHeadShotSound) {
    const AudioClip* crack = AudioClip::Register("HeadShot", 0.5f);
    head->GetComponent<LocationDamage>()->headShotSound = crack;
    struct Case {
        float attackerDistance;
        DamageKind kind;
        bool fromPlayer;
        bool played;
    };
    // The first row meets every condition, and each of the others changes just one: the distance,
    // the kind of damage or who fired.
    const Case cases[] = {
        {.attackerDistance = 10, .kind = DamageKind::Bullet, .fromPlayer = true, .played = true},
        {.attackerDistance = 20, .kind = DamageKind::Bullet, .fromPlayer = true, .played = false},
        {.attackerDistance = 10,
         .kind = DamageKind::Explosion,
         .fromPlayer = true,
         .played = false},
        {.attackerDistance = 10, .kind = DamageKind::Bullet, .fromPlayer = false, .played = false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.attackerDistance);
        Engine::Reset();
        // Builds a fresh living soldier and replaces the head pointer, so the sound has to be set
        // again on the new zone.
        SetUp();
        head->GetComponent<LocationDamage>()->headShotSound = crack;
        // From the player the head doubles this to 120.
        DamageInfo info = Shot(60, c.fromPlayer);
        info.kind = c.kind;
        info.attackerPosition = {0, 0, -c.attackerDistance};
        Damage::Deliver(*head, Shot(10, false));  // a non-killing hit plays nothing
        Damage::Deliver(*head, info);
        Damage::Deliver(*head, info);  // nor does a hit on the dead
        int plays = 0;
        for (const AudioPlayRecord& r : AudioSource::History())
            plays += r.clip == "HeadShot";
        EXPECT_EQ(plays, c.played ? 1 : 0);
    }
}

// --- mines, breakables -------------------------------------------------------------------------

TEST_F(DamageObjectsTest, AMineGoesOffForABodyOfItsLayersAndLetsOthersPass) {
    SceneObject& mine = CreateObject("Mine");
    auto& trigger = mine.AddComponent<SphereCollider>();
    trigger.isTrigger = true;
    trigger.radius = 1;
    auto& explosive = mine.AddComponent<ExplosiveObject>();
    explosive.radius = 4;
    auto& fuse = mine.AddComponent<MineExplosion>();
    // Only bodies on layer 8 set the mine off, so the body on layer 9 has to cross the trigger
    // without effect.
    fuse.detonationLayers = 1 << 8;
    // The surface is 2 m from the mine: inside the 4 m blast, and clear of the 0.3 m balls rolling
    // along x = 0.
    auto& victim = *Ball("Victim", {2.5f, 0, 0}).GetComponent<HitRecorder>();  // off the path

    auto roller = [&](const std::string& name, int layer) -> Rigidbody& {
        SceneObject& o = Ball(name, {0, 0, -6}, 0.3f, false);
        o.SetLayer(layer);
        auto& rb = o.AddComponent<Rigidbody>();
        rb.useGravity = false;
        // At 8 m/s from z = -6 a ball meets the trigger after about 4.7 / 8 = 0.6 s and would be
        // near z = 6 after 1.5 s, so both waits below are long enough.
        rb.SetVelocity({0, 0, 8});
        return rb;
    };
    Rigidbody& cat = roller("Cat", 9);
    Engine::RunForGameSeconds(1.5);
    EXPECT_GT(cat.transform().position().z, 3.0f);  // went right through
    // The mine destroys itself when it goes off, so its end is checked through this Ref and not
    // through the plain reference.
    Ref<ExplosiveObject> armed = &explosive;
    ASSERT_TRUE(armed);
    EXPECT_FALSE(armed->detonated());
    EXPECT_TRUE(victim.hits.empty());

    roller("Soldier", 8);
    Engine::RunForGameSeconds(1.0);
    EXPECT_FALSE(armed);  // went off and is gone
    EXPECT_EQ(victim.hits.size(), 1u);
}

TEST_F(DamageObjectsTest, AMineCanBeShot) {
    SceneObject& mine = CreateObject("Mine");
    mine.AddComponent<BoxCollider>().isTrigger = true;
    auto& explosive = mine.AddComponent<ExplosiveObject>();
    explosive.hitPoints = 5;
    auto& fuse = mine.AddComponent<MineExplosion>();
    // 2 is short of the explosive's 5 hit points. The delivered shot of 5 is then enough by itself
    // to set it off.
    fuse.ApplyDamage(2);
    EXPECT_FALSE(explosive.detonated());
    DamageInfo shot;
    shot.amount = 5;
    Damage::Deliver(mine, shot);
    EXPECT_TRUE(explosive.detonated());
}

TEST_F(DamageObjectsTest, ABreakableBreaksOnceIntoItsBrokenVersion) {
    Resources::Register("Props/CrateBroken", "CrateBroken", [](SceneObject&) {});
    // Both rounds share one scene, and the broken crate of the first stays in it, which is why the
    // second round expects two.
    for (bool destroyOnBreak : {true, false}) {
        SCOPED_TRACE(destroyOnBreak);
        SceneObject& crate = CreateObject("Crate");
        crate.transform().SetPosition({1, 2, 3});
        crate.AddComponent<BoxCollider>();
        auto& breakable = crate.AddComponent<BreakableObject>();
        breakable.hitPoints = 30;
        breakable.destroyOnBreak = destroyOnBreak;
        breakable.brokenObject = Resources::Load("Props/CrateBroken");
        int breaks = 0;
        breakable.onBreak.Add([&] { ++breaks; });

        DamageInfo hit;
        hit.amount = 20;
        Damage::Deliver(crate, hit);
        EXPECT_FALSE(breakable.broken());
        // The first hit left 30 - 20 = 10 hit points, so this one breaks the crate. The two calls
        // after it must change nothing, or breaks would go past 1.
        Damage::Deliver(crate, hit);
        breakable.ApplyDamage(50);
        breakable.Break();

        EXPECT_TRUE(breakable.broken());
        EXPECT_EQ(breaks, 1);
        EXPECT_EQ(CountNamed("CrateBroken"), destroyOnBreak ? 1 : 2);
        // With destroyOnBreak the crate stays active but is marked for destruction; without it the
        // crate is switched off and kept.
        EXPECT_EQ(crate.activeSelf(), destroyOnBreak);
        EXPECT_EQ(crate.IsDestroyPending(), destroyOnBreak);
        Engine::Step();
    }
}

// --- body remover, audio -----------------------------------------------------------------------

TEST_F(DamageObjectsTest, TheBodyRemoverClearsTheBodyAfterItsStayTimeUnlessDisabledFirst) {
    auto body = [](const std::string& name) -> RemoveBody& {
        auto& remover = CreateObject(name).AddComponent<RemoveBody>();
        // Disabled before any frame runs, so no stay time has begun to count.
        remover.SetEnabled(false);
        return remover;
    };
    RemoveBody& removed = body("Removed");
    RemoveBody& setAfter = body("SetAfterEnabling");
    RemoveBody& cancelled = body("Cancelled");
    RemoveBody& kept = body("Kept");
    Ref<SceneObject> removedObject = &removed.gameObject(), setAfterObject = &setAfter.gameObject(),
                     cancelledObject = &cancelled.gameObject(), keptObject = &kept.gameObject();

    removed.Enable(3);
    setAfter.SetEnabled(true);  // the game's order: enable, then the stay time
    // Setting the stay time after enabling still takes effect, so the remover cannot have fixed
    // its deadline at the moment it was enabled.
    setAfter.bodyStayTime = 2;
    cancelled.Enable(1);
    cancelled.SetEnabled(false);

    // The two waits enclose the 2 s stay time: the body is there at 1.9 s and gone at 2.1 s.
    Engine::RunForGameSeconds(1.9);
    EXPECT_TRUE(setAfterObject);
    Engine::RunForGameSeconds(0.2);
    EXPECT_FALSE(setAfterObject);
    EXPECT_TRUE(removedObject);
    Time::SetTimeScale(0);  // stopped game time holds the body
    // Counts frames because game time stands still at scale 0, and a wait measured in game seconds
    // would make no progress.
    Engine::RunFrames(120);
    EXPECT_TRUE(removedObject);
    Time::SetTimeScale(1);
    // Brings game time to 3.1 s, just past the 3 s stay time, with the 120 stopped frames adding
    // nothing.
    Engine::RunForGameSeconds(1.0);
    EXPECT_FALSE(removedObject);
    Engine::RunForGameSeconds(20);
    EXPECT_TRUE(cancelledObject);
    EXPECT_TRUE(keptObject);
}

TEST_F(DamageObjectsTest, AudioAtAPositionPlaysThereAndCleansUpAfterTheClip) {
    const AudioClip* cry = AudioClip::Register("DeathCry", 1.0f);
    AudioSource* source = PlayAudioAtPosition::PlayClipAt(cry, {4, 1, -2}, 0.8f);
    ASSERT_NE(source, nullptr);
    // The source sits on an object of its own, which is removed when the clip ends, so later
    // checks go through this Ref and leave the source pointer alone.
    Ref<SceneObject> object = &source->gameObject();
    EXPECT_TRUE(source->isPlaying());
    EXPECT_EQ(object->transform().position(), Vector3(4, 1, -2));
    EXPECT_FLOAT_EQ(source->volume, 0.8f);
    EXPECT_FLOAT_EQ(source->spatialBlend, 1.0f);
    EXPECT_FLOAT_EQ(source->maxDistance, 500.0f);
    ASSERT_FALSE(AudioSource::History().empty());
    EXPECT_EQ(AudioSource::History().back().clip, "DeathCry");

    Engine::RunForGameSeconds(0.9);
    EXPECT_TRUE(object);
    // Brings the total to 1.05 s, just past the clip's length of 1 s.
    Engine::RunForGameSeconds(0.15);
    EXPECT_FALSE(object);

    // A null clip must return null without leaving an empty object behind, so the number of scene
    // objects is compared before and after.
    const std::size_t before = AllSceneObjects().size();
    EXPECT_EQ(PlayAudioAtPosition::PlayClipAt(nullptr, {0, 0, 0}), nullptr);
    EXPECT_EQ(AllSceneObjects().size(), before);
}

}  // namespace
}  // namespace sable
