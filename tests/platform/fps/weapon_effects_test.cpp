// The package's weapon effects (tracers and impacts through the renderer's effects feed), and the
// small receivers of soldiers' shots: falling objects, arrows, the player's leaning head.
#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/fps/ArrowObject.h"
#include "platform/fps/CharacterDamage.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/FallingObject.h"
#include "platform/fps/LeanColliderDamage.h"
#include "platform/fps/LocationDamage.h"
#include "platform/fps/WeaponEffects.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"

namespace sable {
namespace {

// Gives each test a reset engine, an empty effects feed and one WeaponEffects component. The feed
// is cleared next to the engine reset at both ends, so effects counted in one test can't come from
// another.
class WeaponEffectsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        VisualEffects::Clear();
        // Swallows log messages for the length of the test; TearDown takes the sink out again.
        Log::SetSink([](LogLevel, std::string_view) {});
        effects = &CreateObject("Weapons").AddComponent<WeaponEffects>();
    }
    void TearDown() override {
        VisualEffects::Clear();
        Engine::Reset();
        Log::SetSink(nullptr);
    }
    // Filters the feed by kind at the current real time, so effects that have run out by then are
    // left out. The result is a copy in feed order; tests that read back() rely on the newest
    // effect coming last.
    static std::vector<VisualEffect> Showing(VisualEffect::Kind kind) {
        std::vector<VisualEffect> out;
        for (const VisualEffect& e : VisualEffects::Live(Time::realtimeAsDouble()))
            if (e.kind == kind) out.push_back(e);
        return out;
    }
    static void ExpectNear(Vector3 a, Vector3 b) {
        EXPECT_NEAR(a.x, b.x, 1e-3f);
        EXPECT_NEAR(a.y, b.y, 1e-3f);
        EXPECT_NEAR(a.z, b.z, 1e-3f);
    }
    WeaponEffects* effects = nullptr;
};

TEST_F(WeaponEffectsTest, ATracerFliesFromItsStartAlongItsDirectionUntilTheImpactOfTheSameFrame) {
    const Vector3 muzzle{1, 1.5f, 0};
    struct Case {
        const char* name;
        // A negative distance means none was given, and the set range of 120 is used instead.
        float distance;
        bool playerShot, silenced;
        Vector3 from, to;  // expected; from == to: nothing shown
    };
    const Case cases[] = {
        {.name = "no distance: the set range", .distance = -3.0f, .playerShot = false,
         .silenced = false, .from = muzzle, .to = muzzle + Vector3{0, 0, 120}},
        {.name = "its own distance", .distance = 30.0f, .playerShot = false, .silenced = false,
         .from = muzzle, .to = muzzle + Vector3{0, 0, 30}},
        {.name = "the player's: a gap at the gun", .distance = 30.0f, .playerShot = true,
         .silenced = false, .from = muzzle + Vector3{0, 0, 1.5f}, .to = muzzle + Vector3{0, 0, 30}},
        {.name = "silenced: none", .distance = 30.0f, .playerShot = false, .silenced = true,
         .from = muzzle, .to = muzzle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the tracer of the row before would still be live and break the count of
        // one.
        VisualEffects::Clear();
        // The direction has length 4, but a distance of 30 must still end 30 along z, so the
        // length of the vector must not stretch the tracer.
        effects->BulletTracers({0, 0, 4}, muzzle, c.distance, c.playerShot, c.silenced);
        const auto tracers = Showing(VisualEffect::Kind::Tracer);
        if (c.from == c.to) {
            EXPECT_TRUE(tracers.empty());
            continue;
        }
        // An ASSERT rather than an EXPECT, since the next lines index the vector and would read
        // past its end if it were empty.
        ASSERT_EQ(tracers.size(), 1u);
        ExpectNear(tracers[0].from, c.from);
        ExpectNear(tracers[0].to, c.to);
    }

    // The bullet stopped at a wall 10 m on: its tracer ends there, its puff and hole are left.
    VisualEffects::Clear();
    effects->BulletTracers({0, 0, 1}, muzzle, -3.0f, false, false);
    // The hit lies 0.2 to the side of the tracer's line. That still counts as on the line, and the
    // tracer must end at the hit point itself, not at the nearest point on its own path.
    const Vector3 wall = muzzle + Vector3{0.2f, 0, 10};
    // No Engine::Step comes between shot and impact, so both belong to one frame, which is what
    // lets the impact shorten the tracer. The collider is null, and a puff and a hole are still
    // expected.
    effects->ImpactEffects(nullptr, wall, true, false, {0, 0, -1});
    ASSERT_EQ(Showing(VisualEffect::Kind::Tracer).size(), 1u);
    ExpectNear(Showing(VisualEffect::Kind::Tracer)[0].to, wall);
    ASSERT_EQ(Showing(VisualEffect::Kind::Impact).size(), 1u);
    ExpectNear(Showing(VisualEffect::Kind::Impact)[0].normal, {0, 0, -1});
    EXPECT_EQ(Showing(VisualEffect::Kind::Mark).size(), 1u);

    // An impact in a later frame, or off the tracer's line, leaves the tracer alone.
    VisualEffects::Clear();
    effects->BulletTracers({0, 0, 1}, muzzle, 50.0f, false, false);
    // Same frame, but 5 to the side of the line, so the tracer keeps its end at z 50.
    effects->ImpactEffects(nullptr, muzzle + Vector3{5, 0, 10}, true, false, {-1, 0, 0});
    ExpectNear(Showing(VisualEffect::Kind::Tracer)[0].to, muzzle + Vector3{0, 0, 50});
    effects->BulletTracers({0, 0, 1}, muzzle, 50.0f, false, false);
    // This impact is exactly on the line; the frame that passes here is the one reason it must not
    // shorten the tracer.
    Engine::Step();
    effects->ImpactEffects(nullptr, muzzle + Vector3{0, 0, 10}, true, false, {0, 0, -1});
    // The feed wasn't cleared since the shot before, so an older tracer may still be showing;
    // back() picks the one just fired.
    ExpectNear(Showing(VisualEffect::Kind::Tracer).back().to, muzzle + Vector3{0, 0, 50});
}

// The struck collider decides the surface. The head carries LocationDamage under a root with
// CharacterDamage and gives Flesh; the crate has neither and gives Hard, as does a null collider.
TEST_F(WeaponEffectsTest, ImpactsShowBloodOnBodyPartsAndLeaveHolesOnlyFromBulletsInHardThings) {
    SceneObject& soldier = CreateObject("Soldier");
    soldier.AddComponent<CharacterDamage>();
    SceneObject& head = CreateObject("Head", &soldier.transform());
    auto& headShape = head.AddComponent<SphereCollider>();
    head.AddComponent<LocationDamage>();
    SceneObject& crate = CreateObject("Crate");
    auto& crateShape = crate.AddComponent<BoxCollider>();

    struct Case {
        const char* name;
        Collider* collider;
        // A hole needs bulletMark set, melee clear and a hard surface. Each row that expects none
        // breaks one of these three conditions.
        bool bulletMark, melee;
        VisualEffect::Surface surface;
        bool hole;
    };
    const Case cases[] = {
        {"a bullet in a crate", &crateShape, true, false, VisualEffect::Surface::Hard, true},
        {"a blade on a crate", &crateShape, true, true, VisualEffect::Surface::Hard, false},
        {"no mark asked for", &crateShape, false, false, VisualEffect::Surface::Hard, false},
        {"a bullet in a head", &headShape, true, false, VisualEffect::Surface::Flesh, false},
        {"nothing known struck", nullptr, true, false, VisualEffect::Surface::Hard, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        VisualEffects::Clear();
        // The normal is passed with length 2 and must come back as {0, 1, 0}, so the effect stores
        // it at unit length.
        effects->ImpactEffects(c.collider, {0, 1, 5}, c.bulletMark, c.melee, {0, 2, 0});
        const auto puffs = Showing(VisualEffect::Kind::Impact);
        ASSERT_EQ(puffs.size(), 1u);
        EXPECT_EQ(puffs[0].surface, c.surface);
        ExpectNear(puffs[0].normal, {0, 1, 0});
        EXPECT_EQ(Showing(VisualEffect::Kind::Mark).size(), c.hole ? 1u : 0u);
    }

    // Puffs fade fast, holes stay for seconds.
    VisualEffects::Clear();
    effects->ImpactEffects(&crateShape, {0, 1, 5}, true, false, {0, 0, -1});
    // Runs real seconds because Showing asks the feed for what is live by the real-time clock.
    Engine::RunForRealSeconds(1.0);
    EXPECT_TRUE(Showing(VisualEffect::Kind::Impact).empty());
    EXPECT_EQ(Showing(VisualEffect::Kind::Mark).size(), 1u);
    // One second has already gone by, so the hole is now a second past kMarkSeconds and must have
    // left the feed.
    Engine::RunForRealSeconds(VisualEffects::kMarkSeconds);
    EXPECT_TRUE(Showing(VisualEffect::Kind::Mark).empty());
}

TEST_F(WeaponEffectsTest, APoolIsReusedSoALongBurstShowsNoMoreThanThePoolHolds) {
    // All the shots are fired without a step, so none has time to fade; reuse of pool entries is
    // what keeps the count down.
    const std::size_t shots = 3 * WeaponEffects::kTracerPool;
    for (std::size_t i = 0; i < shots; ++i) {
        // The x of each start is the shot's number, which lets the check below tell the last
        // tracer from the older ones.
        effects->BulletTracers({0, 0, 1}, {static_cast<float>(i), 0, 0}, 20.0f, false, false);
        effects->ImpactEffects(nullptr, {static_cast<float>(i), 0, 10}, true, false, {0, 0, -1});
    }
    const auto tracers = Showing(VisualEffect::Kind::Tracer);
    EXPECT_EQ(tracers.size(), WeaponEffects::kTracerPool);
    EXPECT_EQ(effects->ShowingTracers(), WeaponEffects::kTracerPool);
    // The newest stay: the last tracer fired is among them.
    EXPECT_FLOAT_EQ(tracers.back().from.x, static_cast<float>(shots - 1));
    // Each hit here makes two entries, a puff and a hole. Both draw on the one impact pool, so the
    // limit holds for their sum and not for either kind alone.
    const std::size_t impacts =
        Showing(VisualEffect::Kind::Impact).size() + Showing(VisualEffect::Kind::Mark).size();
    EXPECT_EQ(impacts, WeaponEffects::kImpactPool);
    EXPECT_EQ(effects->ShowingImpacts(), WeaponEffects::kImpactPool);
}

class LooseThingsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::SetSink([](LogLevel, std::string_view) {});
        SceneObject& floor = CreateObject("Ground");
        // The box is 1 high with its centre at -0.5, so its top, where things come to rest, is at
        // y 0.
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {50, 1, 50};
        holder = &CreateObject("Post");
        holder->transform().SetPosition({0, 3, 0});
    }
    void TearDown() override {
        Engine::Reset();
        Log::SetSink(nullptr);
    }
    // A kinematic thing with a trigger box hung under the post.
    SceneObject& Hang(const char* name) {
        SceneObject& thing = CreateObject(name, &holder->transform());
        // Half a unit under the post at y 3 gives a world height of 2.5, which
        // ExpectLooseAndFalling checks for.
        thing.transform().SetLocalPosition({0, -0.5f, 0});
        auto& box = thing.AddComponent<BoxCollider>();
        box.size = {0.3f, 0.3f, 0.3f};
        box.isTrigger = true;
        auto& body = thing.AddComponent<Rigidbody>();
        body.isKinematic = true;
        // With gravity off, clearing isKinematic alone would not make the thing drop.
        body.useGravity = false;
        return thing;
    }
    // Call this straight after the release, with the thing at y 2.5 and no frame run since. It
    // checks the changed flags first, then runs two seconds of game time for the drop.
    static void ExpectLooseAndFalling(SceneObject& thing) {
        EXPECT_EQ(thing.transform().parent(), nullptr);
        EXPECT_FALSE(thing.GetComponent<Rigidbody>()->isKinematic);
        EXPECT_FALSE(thing.GetComponent<BoxCollider>()->isTrigger);
        // This is the world position, so leaving the parent must not move the thing.
        const float before = thing.transform().position().y;
        EXPECT_NEAR(before, 2.5f, 1e-3f) << "it comes loose where it was";
        Engine::RunForGameSeconds(2.0);
        // A 0.3 box at rest has its centre near 0.15 and a flat arrow near 0.025. Both fit between
        // 0 and 0.5, while a thing that sank through the floor would be below 0.
        EXPECT_LT(thing.transform().position().y, 0.5f) << "it dropped to the ground";
        EXPECT_GT(thing.transform().position().y, 0.0f) << "and lies on it";
    }
    SceneObject* holder = nullptr;
};

TEST_F(LooseThingsTest, AFallingObjectComesLooseWhenItsHitPointsAreGoneAndThenTakesNoMore) {
    SceneObject& sign = Hang("Sign");
    auto& loose = sign.AddComponent<FallingObject>();
    loose.hitPoints = 20.0f;
    int falls = 0;
    loose.onFall.Add([&] { ++falls; });

    // None of these may change the hit points. Had -5 counted, the next hit would leave 13 instead
    // of 8; had NaN counted, the total would be NaN and match nothing.
    for (float bad : {0.0f, -5.0f, std::numeric_limits<float>::quiet_NaN()}) loose.ApplyDamage(bad);
    loose.ApplyDamage(12.0f);
    EXPECT_FLOAT_EQ(loose.hitPoints, 8.0f);
    EXPECT_FALSE(loose.falling);
    EXPECT_EQ(sign.transform().parent(), &holder->transform());

    loose.ApplyDamage(8.0f);  // exactly what is left
    // 8 - 8 leaves 0, and zero already counts as gone.
    EXPECT_TRUE(loose.falling);
    EXPECT_EQ(falls, 1);
    loose.ApplyDamage(50.0f);
    // Neither more damage nor a direct call may raise onFall a second time.
    loose.Fall();
    EXPECT_EQ(falls, 1);
    ExpectLooseAndFalling(sign);
}

TEST_F(LooseThingsTest, AReleasedArrowFallsLooseAndCanBePickedUp) {
    SceneObject& shaft = CreateObject("Arrow");
    // The same height as things made by Hang, as ExpectLooseAndFalling needs.
    shaft.transform().SetPosition({0, 2.5f, 0});
    auto& box = shaft.AddComponent<BoxCollider>();
    box.size = {0.05f, 0.05f, 0.7f};
    shaft.AddComponent<Rigidbody>();
    auto& arrow = shaft.AddComponent<ArrowObject>();
    arrow.StickInto(holder->transform());
    EXPECT_TRUE(arrow.stuck);
    EXPECT_TRUE(box.isTrigger);
    EXPECT_TRUE(shaft.GetComponent<Rigidbody>()->isKinematic);
    Engine::RunFrames(3);
    holder->transform().SetPosition({0, 3.2f, 0});
    // Read with no frame run since the post moved up by 0.2, so the 2.7 comes through the parent
    // transform and not from physics.
    EXPECT_NEAR(shaft.transform().position().y, 2.7f, 1e-3f) << "a stuck arrow rides along";
    // Puts the arrow back at 2.5 before the release; from 2.7 the height check in the helper would
    // fail.
    holder->transform().SetPosition({0, 3, 0});

    arrow.Release();
    EXPECT_TRUE(arrow.falling);
    EXPECT_FALSE(arrow.stuck);
    EXPECT_EQ(shaft.tag(), "Usable");
    ExpectLooseAndFalling(shaft);
}

TEST_F(LooseThingsTest, AHitOnTheLeaningHeadHurtsThePlayerOnce) {
    SceneObject& root = CreateObject("Player");
    root.transform().SetPosition({0, 1, 0});
    auto& player = root.AddComponent<FPSPlayer>();
    auto& body = root.AddComponent<FPSBodyController>();
    // No frame has run yet, so the lean collider must exist as soon as the component is added.
    ASSERT_TRUE(body.leanCollider);
    auto* head = body.leanCollider->GetComponent<LeanColliderDamage>();
    ASSERT_TRUE(head) << "the body gives its lean collider the damage hook";
    EXPECT_EQ(head->Player(), &player);
    head->ApplyDamage(15.0f, holder, false);
    // One hit of 15 takes 100 to 85. If the hit were passed on twice, 70 would be left.
    EXPECT_FLOAT_EQ(player.hitPoints, 85.0f);
}

}  // namespace
}  // namespace sable
