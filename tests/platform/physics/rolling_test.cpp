// Round bodies set rolling on flat ground come to rest, near the world's origin or far from it,
// instead of gaining spin from their contacts and staying awake for good.
#include <gtest/gtest.h>

#include <string>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace sable {
namespace {

TEST(RollingTest, ABallOrCapsuleRollingOnFlatGroundSlowsDownAndFallsAsleep) {
    enum class Shape { Ball, Capsule };
    struct Case {
        Shape shape;
        float x;  // where on the ground, metres from the origin
    };
    const Case cases[] = {{.shape = Shape::Ball, .x = 0.0f},
                          {.shape = Shape::Capsule, .x = 0.0f},
                          {.shape = Shape::Capsule, .x = 1800.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(static_cast<int>(c.shape)) + " at " + std::to_string(c.x));
        Engine::Reset();
        {
            ConstructionScope scope;
            SceneObject& ground = CreateObject("Ground");
            ground.transform().SetPosition({c.x, -0.5f, 0});
            ground.AddComponent<BoxCollider>().size = {400, 1, 400};
        }
        Rigidbody* body;
        float radius;
        {
            ConstructionScope scope;
            SceneObject& o = CreateObject("Rolling");
            if (c.shape == Shape::Ball) {
                radius = 0.1f;
                o.AddComponent<SphereCollider>().radius = radius;
            } else {
                // A soldier's arm, lying across the way it rolls.
                radius = 0.07f;
                auto& capsule = o.AddComponent<CapsuleCollider>();
                capsule.radius = radius;
                capsule.height = 0.6f;
                capsule.direction = 2;
            }
            o.transform().SetPosition({c.x, radius, 0});
            body = &o.AddComponent<Rigidbody>();
            body->mass = 3;
            body->angularDrag = 0.05f;
        }
        Engine::RunFrames(2);
        body->SetAngularVelocity({0, 0, -2.0f});
        body->SetVelocity({2.0f * radius, 0, 0});
        float fastest = 0;
        const bool slept = Engine::RunUntil(
            [&] {
                fastest = std::max(fastest, body->angularVelocity().magnitude());
                return body->IsSleeping();
            },
            60 * 6);
        EXPECT_TRUE(slept);
        EXPECT_LE(fastest, 2.0f + 1e-3f);
        EXPECT_NEAR(body->position().y, radius, 0.01f);
    }
    Engine::Reset();
}

}  // namespace
}  // namespace sable
