// The query trees behind rays and overlaps: they must meet exactly the leaves Bullet's own
// bounding-box tree would meet for the same boxes, however the objects come, move and go, and a
// collider's kept copy must follow every change of its shape and place at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"
#include "platform/physics/query_trees.h"

namespace sable {
namespace {

using physics_detail::QueryTree;

struct Collect : btDbvt::ICollide {
    using btDbvt::ICollide::Process;
    std::vector<int>* out;
    explicit Collect(std::vector<int>& o) : out(&o) {}
    void Process(const btDbvtNode* leaf) override { out->push_back(leaf->dataAsInt); }
};

// The same churn of boxes in a QueryTree and in a btDbvt, with the leaves' padding rule of the
// broadphase: after every round, rays (some along an axis) and boxes meet the same leaves.
TEST(QueryTreeTest, MeetsTheLeavesBulletsTreeMeetsThroughInsertsMovesAndRemovals) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> place(-50.0f, 50.0f), size(0.05f, 3.0f),
        step(-0.3f, 0.3f);
    QueryTree mine;
    btDbvt theirs;
    struct Item {
        btVector3 lo, hi;
        int mineLeaf;
        btDbvtNode* theirLeaf;
    };
    std::map<int, Item> items;
    int next = 0;
    auto add = [&] {
        const btVector3 c(place(rng), place(rng) * 0.1f, place(rng));
        const btVector3 h(size(rng), size(rng), size(rng));
        Item it{c - h, c + h, 0, nullptr};
        const btDbvtVolume box = btDbvtVolume::FromMM(it.lo, it.hi);
        it.mineLeaf = mine.Insert(box, next);
        it.theirLeaf = theirs.insert(box, reinterpret_cast<void*>(static_cast<std::intptr_t>(next)));
        items[next++] = it;
    };
    for (int i = 0; i < 600; ++i)
        add();
    for (int round = 0; round < 30; ++round) {
        for (auto& [id, it] : items) {
            if (rng() % 3) continue;
            // Mostly small steps (kept by the padding), now and then a jump.
            const btVector3 d = rng() % 10 ? btVector3(step(rng), step(rng), step(rng))
                                           : btVector3(place(rng), 0, place(rng)) * 0.2f;
            it.lo += d;
            it.hi += d;
            mine.Update(it.mineLeaf, btDbvtVolume::FromMM(it.lo, it.hi), 0.05f);
            btDbvtVolume box = btDbvtVolume::FromMM(it.lo, it.hi);
            theirs.update(it.theirLeaf, box, 0.05f);
        }
        for (int k = 0; k < 20 && !items.empty(); ++k) {
            auto at = items.begin();
            std::advance(at, static_cast<long>(rng() % items.size()));
            mine.Remove(at->second.mineLeaf);
            theirs.remove(at->second.theirLeaf);
            items.erase(at);
        }
        for (int k = 0; k < 20; ++k)
            add();
        theirs.optimizeIncremental(1);

        for (int q = 0; q < 40; ++q) {
            const btVector3 from(place(rng), place(rng) * 0.1f, place(rng));
            btVector3 dir(place(rng), place(rng) * 0.1f, place(rng));
            if (q % 4 == 0) dir = btVector3(q % 8 ? 1.0f : 0.0f, 0, q % 8 ? 0.0f : -1.0f);
            dir.normalize();
            const btVector3 to = from + dir * 40.0f;
            btVector3 inv;
            unsigned int signs[3];
            for (int i = 0; i < 3; ++i) {
                inv[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
                signs[i] = inv[i] < 0.0f;
            }
            const btScalar lambdaMax = dir.dot(to - from);
            std::vector<int> a, b;  // each leaf met once
            mine.RayWalk(from, inv, signs, lambdaMax, [&](int data) {
                a.push_back(data);
                return false;
            });
            Collect collect(b);
            btAlignedObjectArray<const btDbvtNode*> stack;
            const btVector3 none(0, 0, 0);
            theirs.rayTestInternal(theirs.m_root, from, to, inv, signs, lambdaMax, none, none,
                                   stack, collect);
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(a, b) << "ray " << q << " of round " << round;

            const btVector3 h(size(rng) * 3, size(rng), size(rng) * 3);
            const btDbvtVolume box = btDbvtVolume::FromMM(from - h, from + h);
            a.clear();
            b.clear();
            mine.BoxWalk(box, [&](int data) {
                a.push_back(data);
                return false;
            });
            theirs.collideTV(theirs.m_root, box, collect);
            std::sort(a.begin(), a.end());
            std::sort(b.begin(), b.end());
            ASSERT_EQ(a, b) << "box " << q << " of round " << round;
        }
    }
}

class QueryLeafTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};

// Standalone colliders of every primitive kind, changed between queries in every way a game
// changes them (moved, resized, scaled through a parent, re-layered, made a trigger): the very
// next ray and overlap see them as they now are.
TEST_F(QueryLeafTest, RaysAndOverlapsSeeAColliderAsItIsNowAfterEveryKindOfChange) {
    SceneObject* holder;
    BoxCollider* box;
    SphereCollider* ball;
    CapsuleCollider* capsule;
    {
        ConstructionScope scope;
        holder = &CreateObject("Holder");
        SceneObject& b = CreateObject("Box", &holder->transform());
        b.transform().SetLocalPosition({0, 0, 5});
        box = &b.AddComponent<BoxCollider>();
        SceneObject& s = CreateObject("Ball");
        s.transform().SetPosition({3, 0, 5});
        ball = &s.AddComponent<SphereCollider>();
        ball->radius = 0.5f;
        SceneObject& c = CreateObject("Capsule");
        c.transform().SetPosition({-3, 0, 5});
        capsule = &c.AddComponent<CapsuleCollider>();
        capsule->radius = 0.5f;
        capsule->height = 2.0f;
    }
    Engine::RunFrames(2);
    auto distance = [](float x, int mask = 1) {
        RaycastHit hit;
        return Physics::Raycast({x, 0, 0}, Vector3::forward(), hit, 20.0f, mask) ? hit.distance
                                                                                : -1.0f;
    };
    auto touches = [](Vector3 at, const Collider* c, float radius = 0.05f) {
        const std::vector<Collider*> found = Physics::OverlapSphere(at, radius);
        return std::find(found.begin(), found.end(), c) != found.end();
    };
    EXPECT_NEAR(distance(0), 4.5f, 1e-4f);
    EXPECT_NEAR(distance(3), 4.5f, 1e-4f);
    EXPECT_NEAR(distance(-3), 4.5f, 1e-4f);

    box->size = {1, 1, 3};
    ball->radius = 1.0f;
    capsule->direction = 2;  // along the ray
    Physics::SyncTransforms();  // a collider's own fields are taken at a sync (or the next step)
    EXPECT_NEAR(distance(0), 3.5f, 1e-4f);
    EXPECT_NEAR(distance(3), 4.0f, 1e-4f);
    EXPECT_NEAR(distance(-3), 4.0f, 1e-4f);
    EXPECT_TRUE(touches({3, 0, 4.05f}, ball));
    EXPECT_TRUE(touches({-3, 0, 3.97f}, capsule));

    holder->transform().SetLocalScale({1, 1, 2});  // the box is now 6 m deep, centred at z = 10
    EXPECT_NEAR(distance(0), 7.0f, 1e-4f);
    EXPECT_TRUE(touches({0, 0, 12.9f}, box));
    holder->transform().SetPosition({0, 0, -4});
    EXPECT_NEAR(distance(0), 3.0f, 1e-4f);
    EXPECT_FALSE(touches({0, 0, 12.9f}, box));

    ball->gameObject().SetLayer(9);
    EXPECT_EQ(distance(3), -1.0f);
    EXPECT_NEAR(distance(3, 1 << 9), 4.0f, 1e-4f);
    EXPECT_TRUE(Physics::OverlapSphere({3, 0, 4.05f}, 0.05f, 1).empty());
    EXPECT_TRUE(touches({3, 0, 4.05f}, ball));

    capsule->isTrigger = true;
    Physics::SyncTransforms();
    EXPECT_NEAR(distance(-3), 4.0f, 1e-4f);
    RaycastHit hit;
    EXPECT_FALSE(Physics::Raycast({-3, 0, 0}, Vector3::forward(), hit, 20.0f,
                                  Physics::AllLayers, QueryTriggerInteraction::Ignore));
    capsule->gameObject().transform().SetPosition({-3, 0, 9});
    EXPECT_NEAR(distance(-3), 8.0f, 1e-4f);
}

}  // namespace
}  // namespace sable
