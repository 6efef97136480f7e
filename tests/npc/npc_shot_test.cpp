// A soldier's shot: what it hits gets a push and damage by the layer it lies on.
#include <gtest/gtest.h>

#include "npc/AI.h"
#include "npc/EnemyAIAttack.h"
#include "npc/EnemyAIDamage.h"
#include "platform/fps/BreakableObject.h"
#include "platform/fps/FallingObject.h"
#include "platform/fps/LeanColliderDamage.h"
#include "platform/fps/NPCAttack.h"
#include "platform/fps/WeaponEffects.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "tests/npc/NpcFixture.h"

namespace sable {
namespace {

// Fires shots in a bare level and checks what they do to the thing struck and which visual effects
// they leave. The first test calls NPCShot::FireRay with points and damage of its own choosing and
// compares hit points before and after. The other two aim a placed soldier's gun through its
// lastVisibleTargetPosition, fire one shot and read the effects back through Showing. The effect
// list is shared by the whole program, so it is cleared before each test and again between two
// shots of one test; otherwise the counts of one tracer or one impact would add up.
class NpcShotTest : public tests::NpcFixture {
protected:
    void SetUp() override {
        NpcFixture::SetUp();
        VisualEffects::Clear();
    }
    // Returns copies, so a list taken before VisualEffects::Clear can still be read after it.
    // Effects are looked up by real time, not game time.
    static std::vector<VisualEffect> Showing(VisualEffect::Kind kind) {
        std::vector<VisualEffect> out;
        for (const VisualEffect& e : VisualEffects::Live(Time::realtimeAsDouble()))
            if (e.kind == kind) out.push_back(e);
        return out;
    }
};

// The hits follow one another on the same player, so the expected hit points build up: 12 off for
// the capsule, then 9 more for the head. FireRay is given its start and end points, so it does not
// matter that the shooter faces away from the player.
TEST_F(NpcShotTest, AHitIsDamagedAndPushedByItsLayer) {
    SceneObject *shooter = nullptr, *soldier = nullptr;
    LoadLevel([&] {
        shooter = &Place(kNpcRiflePath, {0, 0, 40}, 0, {.faction = 2, .standWatch = true});
        soldier = &Place(kNpcRiflePath, {0, 0, 50}, 180, {.faction = 3, .standWatch = true});
    });
    std::vector<RaycastHit> hits;
    const Vector3 eye = shooter->transform().position() + Vector3{0, 1.1f, 0};

    struct Case {
        const char* name;
        int layer;
        bool damaged;
    };
    // A hit of 15 leaves 85 of 100 on layer 0, while on layer 10 the 100 stay whole. The push is
    // expected in both cases.
    for (const Case c : {Case{"scenery", 0, true}, Case{"an unlisted layer", 10, false}}) {
        SCOPED_TRACE(c.name);
        SceneObject& crate = CreateObject("Crate");
        crate.SetLayer(c.layer);
        crate.transform().SetPosition(eye + Vector3{3, 0, 0});
        crate.AddComponent<BoxCollider>().size = {1, 1, 1};
        auto& body = crate.AddComponent<Rigidbody>();
        body.useGravity = false;
        // Both kinds of damageable component sit on the one crate, so a single ray has to reach
        // the two of them, and each loses the full 15.
        auto& breakable = crate.AddComponent<BreakableObject>();
        breakable.hitPoints = 100;
        auto& loose = crate.AddComponent<FallingObject>();
        loose.hitPoints = 100;
        const NPCShot::Result r = NPCShot::FireRay(*shooter, eye, eye + Vector3{6, 0, 0},
                                                   NPCLayers::kSearchMask, 20, 15, false, hits);
        EXPECT_TRUE(r.hitObject);
        EXPECT_EQ(breakable.hitPoints, c.damaged ? 85 : 100);
        EXPECT_EQ(loose.hitPoints, c.damaged ? 85 : 100);
        EXPECT_GT(body.velocity().x, 0.0f);  // the push comes whatever the layer
        Destroy(crate);
        // A frame passes before the next case puts its crate in the same place, so the two do not
        // stand in the ray together.
        Step(1);
    }

    // The player's capsule, on layer 11.
    const float hp = player->hitPoints;
    const Vector3 playerPoint = controller->Player->transform().position();
    NPCShot::FireRay(*shooter, eye, playerPoint, NPCLayers::kSearchMask, 20, 12, false, hits);
    EXPECT_FLOAT_EQ(player->hitPoints, hp - 12);

    // A head peeking out beside the capsule, on layer 20: the player is hurt once.
    SceneObject& head = CreateObject("LeaningHead", &controller->Player->transform());
    head.SetLayer(NPCLayers::kPlayerLean);
    // With a radius of 0.2 the head spans 1.0 to 1.4 m to the side, so a ray aimed at its centre
    // meets the head and not the capsule.
    head.transform().SetLocalPosition({1.2f, 0.75f, 0});
    head.AddComponent<SphereCollider>().radius = 0.2f;
    head.AddComponent<LeanColliderDamage>();
    NPCShot::FireRay(*shooter, eye, head.transform().position(), NPCLayers::kSearchMask, 20, 9,
                     false, hits);
    // 12 from the capsule shot and 9 from this one make 21. Were the head's hit also counted on
    // the body, it would be 30.
    EXPECT_FLOAT_EQ(player->hitPoints, hp - 21);

    // Another soldier's hit zone, on layer 13; the shooter's own zones are passed over.
    auto& damage = *soldier->GetComponent<EnemyAIDamage>();
    NPCShot::FireRay(*shooter, eye, soldier->transform().position() + Vector3{0, 1.1f, 0},
                     NPCLayers::kSearchMask, 20, 7, false, hits);
    EXPECT_FLOAT_EQ(damage.hitPoints, 93);
}

// The direction of a tracer, from its start to its end.
Vector3 Along(const VisualEffect& tracer) {
    // The result has unit length, so its dot product with another unit vector is the cosine of the
    // angle between them: above 0.99 means within about 8 degrees.
    return (tracer.to - tracer.from).normalized();
}

TEST_F(NpcShotTest, ARifleShotShowsATracerFromTheMuzzleAndAnImpactUnlessItStrikesThePlayer) {
    SceneObject* shooter = nullptr;
    LoadLevel([&] { shooter = &Place(kNpcRiflePath, {0, 0, 40}, 0, {.faction = 2, .standWatch = true}); });
    SceneObject& wall = CreateObject("Wall");
    wall.transform().SetPosition({0, 1.5f, 45});
    // The wall is 0.5 deep around z 45, so the face towards the shooter lies at 45 - 0.25 = 44.75,
    // where the tracer must end and the impact must sit.
    wall.AddComponent<BoxCollider>().size = {4, 4, 0.5f};
    Step(2);
    auto& gun = *shooter->GetComponent<EnemyAIAttack>();
    auto& soldier = *shooter->GetComponent<EnemyAIController>();
    ASSERT_TRUE(gun.WeaponEffectsComponent) << "the player's weapons carry the effects";
    ASSERT_TRUE(gun.muzzleFlashTransform);
    // Without scatter or an added eye height the shot goes at the set position itself, which the
    // narrow tolerances below rely on.
    gun.inaccuracy = 0;
    soldier.targetEyeHeight = 0;

    // At the wall: the tracer leaves the muzzle along the shot and ends where the bullet struck.
    soldier.lastVisibleTargetPosition = {0, 1.55f, 50};
    gun.FireOneShot();
    const Vector3 muzzle = gun.muzzleFlashTransform->transform().position();
    auto tracers = Showing(VisualEffect::Kind::Tracer);
    ASSERT_EQ(tracers.size(), 1u);
    EXPECT_LT(Vector3::Distance(tracers[0].from, muzzle), 1e-3f);
    EXPECT_GT(Vector3::Dot(Along(tracers[0]), gun.targetDir), 0.99f);
    EXPECT_NEAR(tracers[0].to.z, 44.75f, 1e-2f);
    const auto impacts = Showing(VisualEffect::Kind::Impact);
    ASSERT_EQ(impacts.size(), 1u);
    EXPECT_NEAR(impacts[0].from.z, 44.75f, 1e-2f);
    EXPECT_LT(impacts[0].normal.z, -0.99f) << "the puff faces the shooter";
    EXPECT_EQ(Showing(VisualEffect::Kind::Mark).size(), 1u);

    // At the player: a tracer towards the player, no puff on the player's body, and the damage.
    VisualEffects::Clear();
    const float hp = player->hitPoints;
    // The player is at the origin and the shooter at z 40, so this shot goes towards -z, opposite
    // to the first one.
    soldier.lastVisibleTargetPosition = controller->Player->transform().position();
    gun.FireOneShot();
    tracers = Showing(VisualEffect::Kind::Tracer);
    ASSERT_EQ(tracers.size(), 1u);
    EXPECT_GT(Vector3::Dot(Along(tracers[0]), gun.targetDir), 0.99f);
    EXPECT_LT(gun.targetDir.z, -0.99f);
    EXPECT_TRUE(Showing(VisualEffect::Kind::Impact).empty());
    EXPECT_TRUE(Showing(VisualEffect::Kind::Mark).empty());
    EXPECT_FLOAT_EQ(player->hitPoints, hp - gun.damageAmt);
}

// This soldier carries NPCAttack and AI where the rifle soldier has EnemyAIAttack and
// EnemyAIController, so the gun and the aim point are reached through other components. Its muzzle
// flash is counted here as a visual effect of its own kind.
TEST_F(NpcShotTest, ThePackageSoldiersGunShowsItsShotsFromItsMuzzleToo) {
    SceneObject* shooter = nullptr;
    LoadLevel([&] { shooter = &Place(kNpcPackagePath, {0, 0, 40}, 0, {.faction = 2, .standWatch = true}); });
    SceneObject& wall = CreateObject("Wall");
    wall.transform().SetPosition({0, 1.5f, 45});
    wall.AddComponent<BoxCollider>().size = {4, 4, 0.5f};
    Step(2);
    auto& gun = *shooter->GetComponent<NPCAttack>();
    ASSERT_TRUE(gun.muzzle);
    gun.inaccuracy = 0;
    shooter->GetComponent<AI>()->lastVisibleTargetPosition = {0, 1.55f, 50};
    gun.FireOneShot();
    const auto tracers = Showing(VisualEffect::Kind::Tracer);
    ASSERT_EQ(tracers.size(), 1u);
    EXPECT_LT(Vector3::Distance(tracers[0].from, gun.muzzle->transform().position()), 1e-3f);
    EXPECT_GT(Along(tracers[0]).z, 0.99f);
    EXPECT_EQ(Showing(VisualEffect::Kind::Impact).size(), 1u);
    EXPECT_EQ(Showing(VisualEffect::Kind::MuzzleFlash).size(), 1u);
}

}  // namespace
}  // namespace sable
