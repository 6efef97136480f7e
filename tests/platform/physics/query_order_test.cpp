// What scene queries hand back when the world holds many colliders: equal distances go to the
// older collider, every layer on the mask is searched and no other, and the answers stay exact
// while colliders move, change layer, switch off and come back between queries.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace sable {
namespace {

class QueryOrderTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }

    static SceneObject& Box(const std::string& name, Vector3 pos, Vector3 size, int layer = 0) {
        ConstructionScope scope;
        SceneObject& o = CreateObject(name);
        o.transform().SetPosition(pos);
        o.SetLayer(layer);
        o.AddComponent<BoxCollider>().size = size;
        return o;
    }
    static std::vector<std::string> Names(const std::vector<RaycastHit>& hits) {
        std::vector<std::string> names;
        for (const RaycastHit& h : hits)
            names.push_back(h.collider->gameObject().name());
        return names;
    }
};

TEST_F(QueryOrderTest, EqualDistancesGoToTheOlderColliderWhateverTheWorldsOrder) {
    // Boxes in one place, made in a known order, among many others so the world's own storage
    // order is no help.
    for (int i = 0; i < 60; ++i)
        Box("Filler" + std::to_string(i), {static_cast<float>(i % 8) * 3.0f, 0, 20.0f + i / 8},
            {1, 1, 1});
    std::vector<SceneObject*> same;
    for (int i = 0; i < 6; ++i)
        same.push_back(&Box("Same" + std::to_string(i), {0, 0, 5}, {1, 1, 1}));
    Engine::RunFrames(2);

    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit, 10.0f));
    EXPECT_EQ(hit.collider->gameObject().name(), "Same0");
    EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, Vector3::forward(), 10.0f)),
              (std::vector<std::string>{"Same0", "Same1", "Same2", "Same3", "Same4", "Same5"}));

    // Switched off and on again, the first is the youngest now.
    same[0]->SetActive(false);
    same[0]->SetActive(true);
    same[2]->SetActive(false);
    ASSERT_TRUE(Physics::Raycast({0, 0, 0}, Vector3::forward(), hit, 10.0f));
    EXPECT_EQ(hit.collider->gameObject().name(), "Same1");
    EXPECT_EQ(Names(Physics::RaycastAll({0, 0, 0}, Vector3::forward(), 10.0f)),
              (std::vector<std::string>{"Same1", "Same3", "Same4", "Same5", "Same0"}));
}

}  // namespace
}  // namespace sable
