// The weapon kit: the melee ray of the ray-cast firer, the grenade thrower and its grenades, and
// the weapon selector, in real scenes.
#include <gtest/gtest.h>

#include <vector>

#include "platform/animation/animation.h"
#include "platform/packages/Grenade.h"
#include "platform/packages/GrenadeThrower.h"
#include "platform/packages/RaycastFirer.h"
#include "platform/packages/WeaponSelector.h"
#include "tests/platform/packages/shot_scene.h"

namespace sable::tests {
namespace {

// Runs the melee ray, the grenade thrower and the weapon selector on one small player rig. The
// selector sits on the player and the firing components on the child hand, so the tests also cover
// how those components reach up the hierarchy: hits name the player as attacker, and a throw
// lowers the selector's grenade count. Knife and Thrower add their component when called, so a
// test has just the ones it asks for. Grenades come from a template registered under a resource
// path, and their fuses run as the engine is advanced in game time.
class WeaponKitTest : public ShotScene {
protected:
    // The player's rig: a standing capsule, the kit's selector, and a hand at eye height
    // (inside the capsule) looking along +z.
    void SetUp() override {
        ShotScene::SetUp();
        // The base SetUp has to reset the engine before this, or the rig would be wiped. The scope
        // keeps the objects from waking until their fields are set.
        ConstructionScope scope;
        player = &CreateObject("Player");
        auto& capsule = player->AddComponent<CapsuleCollider>();
        capsule.center = {0, 0.9f, 0};
        capsule.height = 1.8f;
        capsule.radius = 0.4f;
        selector = &player->AddComponent<WeaponSelector>();
        hand = &CreateObject("Hand", &player->transform());
        hand->transform().SetLocalPosition({0, 1.5f, 0.2f});
    }

    RaycastFirer& Knife() {
        auto& firer = hand->AddComponent<RaycastFirer>();
        // With no spread the ray runs straight along the hand's forward axis, so the distances in
        // the tests are exact.
        firer.inaccuracy = 0;
        return firer;
    }

    // A small box-shaped grenade (a box slides to rest where a ball would roll on).
    const Template* GrenadeTemplate(float fuse) {
        // The effect is registered with no builder, which is enough for the tests to count it by
        // name. It comes first because the grenade's builder loads it by path.
        Resources::Register("FX/GrenadeBlast", "GrenadeBlast", nullptr);
        // `fuse` is captured by value because the builder stays registered after this function has
        // returned.
        Resources::Register("Weapons/Grenade", "Grenade", [fuse](SceneObject& root) {
            root.AddComponent<BoxCollider>().size = {0.12f, 0.12f, 0.12f};
            root.AddComponent<Rigidbody>().mass = 1;
            auto& g = root.AddComponent<Grenade>();
            g.fuseTime = fuse;
            g.blast.radius = 5;
            g.blast.damage = 100;
            g.explosionEffect = Resources::Load("FX/GrenadeBlast");
        });
        return Resources::Load("Weapons/Grenade");
    }
    GrenadeThrower& Thrower(float fuse = 2.0f) {
        auto& thrower = hand->AddComponent<GrenadeThrower>();
        thrower.grenade = GrenadeTemplate(fuse);
        thrower.throwForce = 8;
        return thrower;
    }

    SceneObject* player = nullptr;
    SceneObject* hand = nullptr;
    WeaponSelector* selector = nullptr;
};

// --- melee ray ----------------------------------------------------------------------------------

TEST_F(WeaponKitTest, MeleeRayDamagesOnlyWhatIsInFrontWithinRange) {
    RaycastFirer& knife = Knife();  // from (0, 1.5, 0.2), 2 m
    struct Case {
        Vector3 at;
        bool struck;
    };
    // The ray starts at z = 0.2 and ends at 2.2. A one-metre box has its near face half a metre
    // before its centre, so a centre at 2.8 puts the face at 2.3, just past the end. The box
    // beside starts at x = 1.0, clear of the ray at x = 0.
    const Case cases[] = {
        {.at = {0, 1.5f, 1.5f}, .struck = true},      // face at 1.0 m
        {.at = {0, 1.5f, 2.8f}, .struck = false},     // face at 2.3 m: out of reach
        {.at = {0, 1.5f, -1.5f}, .struck = false},    // behind
        {.at = {1.5f, 1.5f, 1.0f}, .struck = false},  // beside
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.at.z);
        SceneObject& target = Box("Soldier", c.at, {1, 1, 1});
        EXPECT_EQ(knife.FireMelee(), c.struck ? 1 : 0);
        ASSERT_EQ(Hits(target).taken.size(), c.struck ? 1u : 0u);
        if (c.struck) {
            const DamageInfo& d = Hits(target).taken[0];
            EXPECT_EQ(d.amount, 50.0f);
            EXPECT_EQ(d.kind, DamageKind::Melee);
            EXPECT_EQ(d.attacker.Get(), player);
            EXPECT_TRUE(d.fromPlayer);
            EXPECT_FALSE(d.isGun);
            EXPECT_NEAR(d.point.z, 1.0f, 1e-3f);
        }
        // Destruction takes effect at the end of the frame, so a frame must run or this box would
        // still stand in the next case.
        Destroy(target);
        Step();
    }
}

TEST_F(WeaponKitTest, MeleeRayReachesPastThePlayersOwnCollidersAndPushesLooseBodies) {
    SceneObject& pad = Box("ShoulderPad", {0, 1.5f, 0.6f}, {0.6f, 0.6f, 0.1f});
    pad.transform().SetParent(&player->transform());
    // The soldier spans x 0.35 to 0.85 and the crate x -0.25 to 0.25, so the first blow, straight
    // ahead at x = 0, meets the crate alone once it is past the pad.
    SceneObject& soldier = Box("Soldier", {0.6f, 1.5f, 1.6f}, {0.5f, 1, 0.5f});
    SceneObject& crate = Crate("Crate", {0, 1.5f, 1.5f});
    RaycastFirer& knife = Knife();

    EXPECT_EQ(knife.FireMelee(), 0);  // the crate takes no damage
    Engine::RunForGameSeconds(0.05);  // the push acts at the next physics step
    EXPECT_TRUE(Hits(pad).taken.empty());
    EXPECT_GT(crate.GetComponent<Rigidbody>()->velocity().z, 0.01f);

    // Several rays a blow, each its own hit.
    knife.transform().LookAt(soldier.transform().position());
    knife.projectileCount = 3;
    knife.inaccuracy = 0.02f;
    // The result counts damaging hits, not targets: three rays on one soldier give 3.
    EXPECT_EQ(knife.FireMelee(), 3);
    EXPECT_EQ(Hits(soldier).taken.size(), 3u);
}

// --- grenades -----------------------------------------------------------------------------------

TEST_F(WeaponKitTest, GrenadeFliesForwardAndExplodesAfterItsFuse) {
    Box("Ground", {0, -0.5f, 0}, {60, 1, 60}, false);
    selector->grenadeCount = 2;
    GrenadeThrower& thrower = Thrower(2.0f);
    int thrown = 0;
    thrower.thrown.Add([&] { ++thrown; });

    ASSERT_TRUE(thrower.Throw());
    EXPECT_EQ(selector->grenadeCount, 1);
    EXPECT_EQ(thrown, 1);
    // A Ref tests false once its object is destroyed, which is how the explosion is noticed below.
    Ref<SceneObject> grenade = thrower.lastGrenade();
    ASSERT_TRUE(grenade);

    Engine::RunForGameSeconds(0.3);
    const Vector3 early = grenade->transform().position();
    EXPECT_GT(early.z, 2.0f);  // out of the thrower's capsule and on its way
    EXPECT_LT(early.y, 1.5f);  // falling

    Engine::RunForGameSeconds(1.6);  // 1.9 s: still burning
    ASSERT_TRUE(grenade);
    EXPECT_FALSE(grenade->GetComponent<Grenade>()->exploded());
    const Vector3 landed = grenade->transform().position();
    EXPECT_GT(landed.z, early.z);
    EXPECT_LT(landed.y, 0.2f);  // on the ground
    // One soldier by the grenade, one out of its reach.
    SceneObject& near = Box("Near", landed + Vector3{1.5f, 0.5f, 0}, {1, 1, 1});
    // Both boxes are placed after the landing, so they cannot get in the way of the flight. The
    // far one's near face is 7.5 m from the grenade, outside the blast radius of 5.
    SceneObject& far = Box("Far", landed + Vector3{8, 0.5f, 0}, {1, 1, 1});

    // This brings the flight to 0.3 + 1.6 + 0.15 = 2.05 s, just past the 2 s fuse.
    Engine::RunForGameSeconds(0.15);
    EXPECT_FALSE(grenade);
    EXPECT_EQ(CountNamed("GrenadeBlast"), 1);
    ASSERT_EQ(Hits(near).taken.size(), 1u);
    EXPECT_EQ(Hits(near).taken[0].kind, DamageKind::Explosion);
    EXPECT_EQ(Hits(near).taken[0].attacker.Get(), player);
    EXPECT_TRUE(Hits(near).taken[0].fromPlayer);
    EXPECT_GT(Hits(near).taken[0].amount, 50.0f);
    EXPECT_TRUE(Hits(far).taken.empty());
}

TEST_F(WeaponKitTest, ThrowIsRefusedWithoutGrenadesAndNeedsNoSelectorToThrow) {
    GrenadeThrower& thrower = Thrower();
    selector->grenadeCount = 0;
    EXPECT_FALSE(thrower.Throw());
    EXPECT_EQ(thrower.lastGrenade(), nullptr);
    EXPECT_EQ(selector->grenadeCount, 0);

    // A thrower that keeps no count.
    SceneObject& turretHand = CreateObject("LooseHand");
    auto& loose = turretHand.AddComponent<GrenadeThrower>();
    loose.grenade = thrower.grenade;
    // No selector stands above this hand, so there is no count to run out and a second throw works
    // too.
    EXPECT_TRUE(loose.Throw());
    EXPECT_TRUE(loose.Throw());

    auto& empty = CreateObject("EmptyHand").AddComponent<GrenadeThrower>();
    // With no grenade template set there is nothing to throw, and the call reports failure.
    EXPECT_FALSE(empty.Throw());
}

TEST_F(WeaponKitTest, GrenadeLeavesTheHandPartWayThroughTheThrowAnimation) {
    auto& animation = hand->AddComponent<Animation>();
    // Automatic play is off so that the clip can be running only because Throw started it.
    animation.playAutomatically = false;
    animation.AddClip("throwAnim", 1.0f);
    selector->grenadeCount = 1;
    GrenadeThrower& thrower = Thrower();
    thrower.releaseDelay = 0.5f;

    // Throw succeeds when the animation starts, before a grenade exists. lastGrenade stays null at
    // 0.4 s and is set by 0.55 s.
    ASSERT_TRUE(thrower.Throw());
    EXPECT_TRUE(animation.IsPlaying("throwAnim"));
    Engine::RunForGameSeconds(0.4);
    EXPECT_EQ(thrower.lastGrenade(), nullptr);
    Engine::RunForGameSeconds(0.15);
    EXPECT_NE(thrower.lastGrenade(), nullptr);
}

TEST_F(WeaponKitTest, GrenadeFuseBurnsOnGameTimeOnly) {
    auto& grenade = CreateObject("Grenade").AddComponent<Grenade>();
    grenade.fuseTime = 1.0f;
    // The component destroys itself when the fuse ends, so the last check goes through a Ref and
    // not the plain reference.
    Ref<Grenade> alive = &grenade;
    Time::SetTimeScale(0);
    // About two seconds of frames, twice the fuse, pass with game time stopped.
    Step(120);
    EXPECT_FALSE(grenade.exploded());
    Time::SetTimeScale(1);
    Engine::RunForGameSeconds(0.9);
    ASSERT_TRUE(alive);
    EXPECT_FALSE(grenade.exploded());
    Engine::RunForGameSeconds(0.15);
    EXPECT_FALSE(alive);
}

// --- weapon selector ----------------------------------------------------------------------------

TEST_F(WeaponKitTest, SelectorShowsTheChosenWeaponAndHidesTheOthers) {
    SceneObject& knife = CreateObject("Knife", &player->transform());
    SceneObject& rifle = CreateObject("Rifle", &player->transform());
    selector->weapons = {&knife, &rifle};
    std::vector<int> selected;
    selector->weaponSelected.Add([&](int i) { selected.push_back(i); });

    EXPECT_TRUE(selector->SelectWeapon(1));
    EXPECT_FALSE(knife.activeSelf());
    EXPECT_TRUE(rifle.activeSelf());
    EXPECT_EQ(selector->currentWeaponObject(), &rifle);
    // Index 2 is past the end of the list: the choice is refused, the current weapon stays, and
    // listeners hear nothing, as the final list {1, 0} shows.
    EXPECT_FALSE(selector->SelectWeapon(2));
    EXPECT_EQ(selector->currentWeapon, 1);
    EXPECT_TRUE(selector->SelectWeapon(0));
    EXPECT_TRUE(knife.activeSelf());
    EXPECT_FALSE(rifle.activeSelf());
    EXPECT_EQ(selected, (std::vector<int>{1, 0}));
}

}  // namespace
}  // namespace sable::tests
