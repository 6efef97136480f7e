// A trigger turned solid while the game runs starts colliding at the next step.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace sable {
namespace {

TEST(TriggerTurnTest, ATriggerTurnedSolidLandsOnTheGround) {
    for (bool onChild : {false, true}) {
        SCOPED_TRACE(onChild ? "collider on a child of the body" : "collider beside the body");
        Engine::Reset();
        SceneObject& ground = CreateObject("Ground");
        ground.transform().SetPosition({0, -0.5f, 0});
        ground.AddComponent<BoxCollider>().size = {40, 1, 40};
        SceneObject& o = CreateObject("Limb");
        o.transform().SetPosition({0, 1, 0});
        SceneObject& holder = onChild ? CreateObject("Part", &o.transform()) : o;
        auto& box = holder.AddComponent<BoxCollider>();
        box.size = {0.3f, 0.3f, 0.3f};
        box.isTrigger = true;
        auto& body = o.AddComponent<Rigidbody>();
        body.isKinematic = true;
        // Ten frames as a kinematic trigger let the simulation run with that setup first, so the
        // two flips below change a body already in play, not its starting state.
        Engine::RunFrames(10);
        body.isKinematic = false;
        box.isTrigger = false;
        Engine::RunFrames(120);
        // The ground box is 1 high and centred at y = -0.5, so its top lies at 0. The limb box is
        // 0.3 high, so at rest its centre is 0.15 above that.
        EXPECT_NEAR(o.transform().position().y, 0.15f, 0.05f);
    }
}

}  // namespace
}  // namespace sable
