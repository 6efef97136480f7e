// The fixed step takes in what game code changed on colliders and bodies that stand still: it
// looks only at what can have changed, so every kind of change must still reach the world by the
// next step (debug builds also check, every step, that nothing it skipped had changed).
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace sable {
namespace {

class StepSyncTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
    static void RunSeconds(double s) {
        Engine::RunForGameSeconds(s, static_cast<int>(s * 60) + 10);
    }
    // A floor far below, so a falling body has somewhere to go, and a few bystanders the step
    // walks past.
    static void Scenery() {
        SceneObject& floor = CreateObject("Floor");
        floor.transform().SetPosition({0, -20, 0});
        floor.AddComponent<BoxCollider>().size = {50, 1, 50};
        for (int i = 0; i < 20; ++i) {
            SceneObject& o = CreateObject("Bystander");
            o.transform().SetPosition({30.0f + static_cast<float>(i), 0, 0});
            o.AddComponent<SphereCollider>();
        }
    }
};

struct FieldCase {
    std::string name;
    std::function<Collider&(SceneObject&)> make;
    std::function<void(Collider&)> change;
    Vector3 rayFrom;  // straight down from here
    QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal;
    bool hitBefore = false;
};

TEST_F(StepSyncTest, AColliderFieldChangedWhileItStandsStillIsTakenInByTheNextStep) {
    const FieldCase cases[] = {
        {.name = "box size",
         .make = [](SceneObject& o) -> Collider& { return o.AddComponent<BoxCollider>(); },
         .change = [](Collider& c) { static_cast<BoxCollider&>(c).size = {4, 1, 1}; },
         .rayFrom = {1.8f, 5, 0}},
        {.name = "box centre",
         .make = [](SceneObject& o) -> Collider& { return o.AddComponent<BoxCollider>(); },
         .change = [](Collider& c) { static_cast<BoxCollider&>(c).center = {3, 0, 0}; },
         .rayFrom = {3, 5, 0}},
        {.name = "sphere radius",
         .make = [](SceneObject& o) -> Collider& { return o.AddComponent<SphereCollider>(); },
         .change = [](Collider& c) { static_cast<SphereCollider&>(c).radius = 2; },
         .rayFrom = {1.5f, 5, 0}},
        {.name = "capsule direction",
         .make = [](SceneObject& o) -> Collider& {
             auto& c = o.AddComponent<CapsuleCollider>();
             c.height = 4;
             return c;
         },
         .change = [](Collider& c) { static_cast<CapsuleCollider&>(c).direction = 0; },
         .rayFrom = {1.5f, 5, 0}},
        {.name = "capsule height",
         .make = [](SceneObject& o) -> Collider& {
             auto& c = o.AddComponent<CapsuleCollider>();
             c.direction = 2;
             return c;
         },
         .change = [](Collider& c) { static_cast<CapsuleCollider&>(c).height = 5; },
         .rayFrom = {0, 5, 2}},
        {.name = "trigger flag",
         .make = [](SceneObject& o) -> Collider& { return o.AddComponent<BoxCollider>(); },
         .change = [](Collider& c) { c.isTrigger = true; },
         .rayFrom = {0, 5, 0},
         .triggers = QueryTriggerInteraction::Ignore,
         .hitBefore = true},
    };
    for (const FieldCase& k : cases) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        Scenery();
        SceneObject& o = CreateObject("Changed");
        Collider& c = k.make(o);
        RunSeconds(0.1);
        auto hit = [&] { return Physics::Raycast(k.rayFrom, {0, -1, 0}, 10, ~0, k.triggers); };
        ASSERT_EQ(hit(), k.hitBefore);
        // No query in between: the step is what takes it in (a frame need not run one).
        k.change(c);
        RunSeconds(0.05);
        EXPECT_EQ(hit(), !k.hitBefore);
    }
}

struct SettingCase {
    std::string name;
    std::function<void(Rigidbody&)> start, change;
    bool fallsAfter;
};

TEST_F(StepSyncTest, ABodySettingChangedWhileItRestsIsTakenInByTheNextStep) {
    const SettingCase cases[] = {
        {.name = "kinematic let go",
         .start = [](Rigidbody& b) { b.isKinematic = true; },
         .change = [](Rigidbody& b) { b.isKinematic = false; },
         .fallsAfter = true},
        {.name = "kinematic caught",
         .start = [](Rigidbody&) {},
         .change = [](Rigidbody& b) { b.isKinematic = true; },
         .fallsAfter = false},
        {.name = "gravity on",
         .start = [](Rigidbody& b) { b.useGravity = false; },
         .change = [](Rigidbody& b) { b.useGravity = true; },
         .fallsAfter = true},
        {.name = "gravity off",
         .start = [](Rigidbody&) {},
         .change = [](Rigidbody& b) {
             b.useGravity = false;
             b.SetVelocity(Vector3::zero());
         },
         .fallsAfter = false},
        {.name = "frozen",
         .start = [](Rigidbody&) {},
         .change = [](Rigidbody& b) { b.constraints = RigidbodyConstraints::FreezePosition; },
         .fallsAfter = false},
        {.name = "world gravity gone",
         .start = [](Rigidbody&) {},
         .change = [](Rigidbody& b) {
             Physics::gravity = Vector3::zero();
             b.SetVelocity(Vector3::zero());
         },
         .fallsAfter = false},
    };
    for (const SettingCase& k : cases) {
        SCOPED_TRACE(k.name);
        Engine::Reset();
        Scenery();
        SceneObject& o = CreateObject("Body");
        o.AddComponent<BoxCollider>();
        Rigidbody& body = o.AddComponent<Rigidbody>();
        k.start(body);
        RunSeconds(0.1);
        k.change(body);
        const float y = o.transform().position().y;
        RunSeconds(0.5);
        if (k.fallsAfter)
            EXPECT_LT(o.transform().position().y, y - 0.5f);
        else
            EXPECT_NEAR(o.transform().position().y, y, 1e-3f);
    }
}

// Kinematic moves and the bodies awake after the step are what writes transforms back; a body
// that falls asleep stops writing, and one woken by a blow writes again.
TEST_F(StepSyncTest, OnlyMovedKinematicAndAwakeDynamicBodiesWriteTheirTransforms) {
    Scenery();
    SceneObject& carrier = CreateObject("Carrier");
    carrier.AddComponent<BoxCollider>();
    auto& kinematic = carrier.AddComponent<Rigidbody>();
    kinematic.isKinematic = true;
    SceneObject& crate = CreateObject("Crate");
    crate.transform().SetPosition({5, -19, 0});
    crate.AddComponent<BoxCollider>();
    auto& dynamic = crate.AddComponent<Rigidbody>();
    RunSeconds(4);
    ASSERT_TRUE(dynamic.IsSleeping());
    // Set by hand while asleep: the body is moved there, nothing writes it back elsewhere.
    crate.transform().SetPosition({5, -18.5f, 0});
    RunSeconds(0.05);
    EXPECT_NEAR(crate.transform().position().x, 5, 1e-4f);
    kinematic.MovePosition({2, 0, 0});
    RunSeconds(0.05);
    EXPECT_NEAR(carrier.transform().position().x, 2, 1e-4f);
    dynamic.AddForce({0, 0, 5}, ForceMode::VelocityChange);
    RunSeconds(0.2);
    EXPECT_GT(crate.transform().position().z, 0.3f);
}

}  // namespace
}  // namespace sable
