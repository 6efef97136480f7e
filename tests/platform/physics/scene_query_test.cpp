// What scene queries hand back when the world holds many colliders: equal distances go to the
// older collider, every layer on the mask is searched and no other, and the answers stay exact
// while colliders move, change layer, switch off and come back between queries.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace sable {
namespace {

class SceneQueryTest : public ::testing::Test {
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

TEST_F(SceneQueryTest, EqualDistancesGoToTheOlderColliderWhateverTheWorldsOrder) {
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


// Each query looks only where its mask points, and sees every change made since the last step:
// a collider moved, put on another layer (on its own or as the part of a body), switched off and
// on, or made a trigger.
TEST_F(SceneQueryTest, QueriesSeeLayerChangesMovesAndSwitchesAtOnce) {
    for (int i = 0; i < 40; ++i)  // a crowd on another layer, in the way of every query
        Box("Crowd" + std::to_string(i), {0.4f * static_cast<float>(i % 4) - 0.6f, 0, 2.0f + i / 4},
            {0.5f, 0.5f, 0.5f}, 12);
    SceneObject& box = Box("Box", {0, 0, 6}, {1, 1, 1}, 3);
    SceneObject* part;
    {
        ConstructionScope scope;
        SceneObject& body = CreateObject("Body");
        body.transform().SetPosition({0, 0, 9});
        body.AddComponent<Rigidbody>().isKinematic = true;
        part = &CreateObject("Part", &body.transform());
        part->SetLayer(5);
        part->AddComponent<SphereCollider>().radius = 0.5f;
    }
    Engine::RunFrames(2);
    auto ray = [](int layer) {
        RaycastHit hit;
        if (!Physics::Raycast({0, 0, 0}, Vector3::forward(), hit, 20.0f, 1 << layer))
            return std::string();
        return hit.collider->gameObject().name();
    };
    auto overlap = [](Vector3 at, int layer) {
        std::string names;
        for (Collider* c : Physics::OverlapSphere(at, 0.2f, 1 << layer))
            names += c->gameObject().name();
        return names;
    };
    EXPECT_EQ(ray(3), "Box");
    EXPECT_EQ(ray(5), "Part");
    EXPECT_EQ(ray(12), "Crowd1");
    EXPECT_EQ(overlap({0, 0, 6}, 3), "Box");

    box.SetLayer(4);
    part->SetLayer(6);
    EXPECT_EQ(ray(3), "");
    EXPECT_EQ(ray(4), "Box");
    EXPECT_EQ(ray(5), "");
    EXPECT_EQ(ray(6), "Part");
    EXPECT_EQ(overlap({0, 0, 9}, 6), "Part");

    box.transform().SetPosition({0, 0, 15});
    EXPECT_EQ(overlap({0, 0, 6}, 4), "");
    EXPECT_EQ(overlap({0, 0, 15}, 4), "Box");
    part->transform().parent()->SetPosition({0, 0, 12});
    EXPECT_EQ(overlap({0, 0, 9}, 6), "");
    EXPECT_EQ(overlap({0, 0, 12}, 6), "Part");

    box.GetComponent<BoxCollider>()->isTrigger = true;
    Physics::SyncTransforms();
    EXPECT_EQ(overlap({0, 0, 15}, 4), "Box");
    EXPECT_EQ(Physics::OverlapSphere({0, 0, 15}, 0.2f, 1 << 4, QueryTriggerInteraction::Ignore)
                  .size(),
              0u);
    box.SetActive(false);
    EXPECT_EQ(overlap({0, 0, 15}, 4), "");
    box.SetActive(true);
    EXPECT_EQ(overlap({0, 0, 15}, 4), "Box");
}

// Where a ball stops touching a collider, for every kind of collider on its own, on a moving
// body and riding one as a trigger: a gap of up to 0.1 mm still counts as touching (box edges
// and corners are rounded by the box's 1 cm margin), anything further does not. Two balls touch
// only when they meet, and the parts of a body are first sorted out by their boxes, so a ball
// beside a part's flat side that does not reach its box does not touch it.
TEST_F(SceneQueryTest, AnOverlapFindsWhatTheBallTouchesToATenthOfAMillimetre) {
    enum class Kind { Box, BoxCorner, TurnedBox, Sphere, CapsuleSide, CapsuleCap, TurnedCapsule,
                      Mesh };
    enum class Holder { None, Body, TriggerOnBody, TwoPartBody };
    struct Case {
        const char* name;
        Kind kind;
        float gap;  // metres from the ball's surface to the collider's
        bool touching;
        int onBody = -1;  // when part of a body, if not the same
    };
    const Case cases[] = {
        {.name = "box face, inside", .kind = Kind::Box, .gap = -0.05f, .touching = true},
        {.name = "box face, just touching", .kind = Kind::Box, .gap = 0.5e-4f, .touching = true,
         .onBody = false},
        {.name = "box face, just apart", .kind = Kind::Box, .gap = 2e-4f, .touching = false},
        {.name = "rounded box corner, touching", .kind = Kind::BoxCorner, .gap = 0.5e-4f,
         .touching = true},
        // Where a sharp corner would still be touched.
        {.name = "rounded box corner, apart", .kind = Kind::BoxCorner, .gap = 2e-4f,
         .touching = false},
        {.name = "turned box, touching", .kind = Kind::TurnedBox, .gap = 0.5e-4f,
         .touching = true},
        {.name = "turned box, apart", .kind = Kind::TurnedBox, .gap = 2e-4f, .touching = false},
        {.name = "sphere, inside", .kind = Kind::Sphere, .gap = -0.05f, .touching = true},
        {.name = "sphere, just apart", .kind = Kind::Sphere, .gap = 0.5e-4f,
         .touching = false},
        {.name = "sphere, apart", .kind = Kind::Sphere, .gap = 2e-4f, .touching = false},
        {.name = "capsule side, touching", .kind = Kind::CapsuleSide, .gap = 0.5e-4f,
         .touching = true, .onBody = false},
        {.name = "capsule side, apart", .kind = Kind::CapsuleSide, .gap = 2e-4f,
         .touching = false},
        {.name = "capsule cap, touching", .kind = Kind::CapsuleCap, .gap = 0.5e-4f,
         .touching = true},
        {.name = "capsule cap, apart", .kind = Kind::CapsuleCap, .gap = 2e-4f,
         .touching = false},
        {.name = "turned capsule, touching", .kind = Kind::TurnedCapsule, .gap = 0.5e-4f,
         .touching = true},
        {.name = "turned capsule, apart", .kind = Kind::TurnedCapsule, .gap = 2e-4f,
         .touching = false},
        {.name = "mesh, touching", .kind = Kind::Mesh, .gap = 0.5e-4f, .touching = true},
        {.name = "mesh, apart", .kind = Kind::Mesh, .gap = 2e-4f, .touching = false},
    };
    const Vector3 base{3.0f, 2.0f, 5.0f};
    const float r = 0.3f;
    for (Holder holder : {Holder::None, Holder::Body, Holder::TriggerOnBody, Holder::TwoPartBody})
        for (const Case& c : cases) {
            if (c.kind == Kind::Mesh && holder != Holder::None) continue;  // level geometry only
            SCOPED_TRACE(std::string(c.name) + ", holder " +
                         std::to_string(static_cast<int>(holder)));
            Engine::Reset();
            SceneObject* parent = nullptr;
            if (holder != Holder::None) {
                ConstructionScope scope;
                parent = &CreateObject("Holder");
                parent->transform().SetPosition(base + Vector3{0.4f, -0.3f, 0.2f});
                parent->transform().SetRotation(Quaternion::Euler(0, 20, 0));
                parent->AddComponent<Rigidbody>().isKinematic = true;
                if (holder == Holder::TwoPartBody)
                    parent->AddComponent<SphereCollider>().center = {0, -3, 0};
            }
            Vector3 centre;
            {
                ConstructionScope scope;
                SceneObject& o = CreateObject("Target", parent ? &parent->transform() : nullptr);
                o.transform().SetPosition(base);
                o.transform().SetRotation(Quaternion::identity());  // in the world, held or not
                Collider* collider = nullptr;
                const float g = r + c.gap;
                switch (c.kind) {
                    case Kind::Box:
                    case Kind::BoxCorner:
                    case Kind::TurnedBox: {
                        auto& b = o.AddComponent<BoxCollider>();
                        b.size = {1, 2, 1};  // a margin of 1 cm
                        collider = &b;
                        if (c.kind == Kind::TurnedBox) {
                            o.transform().SetRotation(Quaternion::Euler(0, 30, 0));
                            centre = base + o.transform().rotation() * Vector3{0.5f + g, 0.3f, 0};
                        } else if (c.kind == Kind::Box) {
                            centre = base + Vector3{0.5f + g, 0.3f, 0.1f};
                        } else {
                            const Vector3 core{0.49f, 0.99f, 0.49f};
                            centre = base + core + Vector3{1, 1, 1}.normalized() * (0.01f + g);
                        }
                        break;
                    }
                    case Kind::Sphere: {
                        auto& sp = o.AddComponent<SphereCollider>();
                        sp.radius = 0.5f;
                        collider = &sp;
                        centre = base + Vector3{0.3f, 0.4f, -0.5f}.normalized() * (0.5f + g);
                        break;
                    }
                    case Kind::CapsuleSide:
                    case Kind::CapsuleCap:
                    case Kind::TurnedCapsule: {
                        auto& cap = o.AddComponent<CapsuleCollider>();
                        cap.radius = 0.4f;
                        cap.height = 2.0f;
                        collider = &cap;
                        if (c.kind == Kind::TurnedCapsule) {
                            cap.direction = 2;
                            o.transform().SetRotation(Quaternion::Euler(10, 40, 0));
                            centre = base + o.transform().rotation() *
                                                (Vector3{0.6f, 0.8f, 0}.normalized() *
                                                     (0.4f + g) +
                                                 Vector3{0, 0, 0.3f});
                        } else if (c.kind == Kind::CapsuleSide) {
                            centre = base + Vector3{0.4f + g, 0.2f, 0};
                        } else {
                            centre = base + Vector3{0, 0.6f, 0} +
                                     Vector3{0.2f, 1, 0.1f}.normalized() * (0.4f + g);
                        }
                        break;
                    }
                    case Kind::Mesh: {
                        auto& m = o.AddComponent<MeshCollider>();
                        m.vertices = {{-2, 0, -2}, {2, 0, -2}, {2, 0.5f, 2}, {-2, 0.5f, 2}};
                        m.indices = {0, 2, 1, 0, 3, 2};
                        collider = &m;
                        const Vector3 n = Vector3{0, 4, -0.5f}.normalized();
                        centre = base + Vector3{0.3f, 0.25f, 0} + n * g;
                        break;
                    }
                }
                collider->isTrigger = holder == Holder::TriggerOnBody;
            }
            Engine::RunFrames(2);
            const bool part = holder == Holder::Body || holder == Holder::TwoPartBody;
            const bool touching = part && c.onBody >= 0 ? c.onBody != 0 : c.touching;
            bool found = false;
            for (Collider* hit : Physics::OverlapSphere(centre, r, Physics::AllLayers,
                                                        QueryTriggerInteraction::Collide))
                found = found || hit->gameObject().name() == "Target";
            EXPECT_EQ(found, touching);
            EXPECT_EQ(Physics::CheckSphere(centre, r, Physics::AllLayers,
                                           QueryTriggerInteraction::Collide),
                      touching);
        }
}

}  // namespace
}  // namespace sable
