// The physics contract the game relies on: queries under masks, triggers and contacts reported
// in order to both sides, bodies that fall, rest, sleep and get pushed, the character capsule,
// and colliders that follow their transforms within the frame.
#include "platform/physics/physics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// Builds small scenes, advances the engine by frames or game seconds, and compares queries,
// reports and motion with distances worked out by hand. StepCounter raises gStep on each fixed
// step and Reporter stamps its entries in gReports with that number, so tests can ask for one
// report per physics step and not per frame. Both globals outlive a scene: SetUp clears them, and
// a test that resets the engine midway must clear them and add a new counter itself if it reads
// them. Engine::Reset also destroys the scene's objects, so references taken before it must not be
// used after it.
int gStep = 0;  // fixed steps run since the test began

class StepCounter : public Component {
public:
    // Fixed steps and frames do not run one to one. With a 0.02 s step and 60 frames a second, 30
    // frames hold about 25 steps, so tests compare against this count.
    void FixedUpdate() override { ++gStep; }
};

// `who` is the object that received the report and `other` the one it was told about. The names
// are stored as strings, so a record can still be read after its objects are destroyed.
struct Report {
    std::string who, what, other;
    int step;
};
std::vector<Report> gReports;

// Writes down every physics report it receives, with the fixed step it came in.
class Reporter : public Component {
public:
    // Overwritten by each enter and left alone by stay and exit, so it describes the latest first
    // touch. It points at live colliders and is of use only while they exist.
    Collision lastCollision;
    void OnTriggerEnter(Collider& c) override { Add("TriggerEnter", c.gameObject()); }
    void OnTriggerStay(Collider& c) override { Add("TriggerStay", c.gameObject()); }
    void OnTriggerExit(Collider& c) override { Add("TriggerExit", c.gameObject()); }
    void OnCollisionEnter(const Collision& c) override {
        lastCollision = c;
        // The collider belongs to the other side, and its own object is recorded. For a body built
        // of child colliders that is the child's name, not the body's.
        Add("CollisionEnter", c.collider->gameObject());
    }
    void OnCollisionStay(const Collision& c) override {
        Add("CollisionStay", c.collider->gameObject());
    }
    void OnCollisionExit(const Collision& c) override {
        Add("CollisionExit", c.collider->gameObject());
    }

private:
    void Add(const char* what, SceneObject& other) {
        gReports.push_back({gameObject().name(), what, other.name(), gStep});
    }
};

// The other side is not compared, so reports about different partners add up: a zone touched by
// two others counts 2 enters.
int CountReports(const std::string& who, const std::string& what) {
    int n = 0;
    for (const Report& r : gReports)
        n += r.who == who && r.what == what;
    return n;
}

class PhysicsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        gStep = 0;
        gReports.clear();
        CreateObject("Steps").AddComponent<StepCounter>();
    }
    void TearDown() override { Engine::Reset(); }

    static SceneObject& Box(const std::string& name, Vector3 pos, Vector3 size, int layer = 0,
                            bool trigger = false) {
        // Size and trigger flag are set while the scope is open, before the collider goes live.
        // Without it they would be changes to a live collider, which wait for the next step or
        // sync.
        ConstructionScope scope;
        SceneObject& o = CreateObject(name);
        o.transform().SetPosition(pos);
        o.SetLayer(layer);
        auto& c = o.AddComponent<BoxCollider>();
        c.size = size;
        c.isTrigger = trigger;
        return o;
    }
    // The top surface is at y = -0.5 + 0.5 = 0, and the floor reaches 20 m from the origin along x
    // and z.
    static SceneObject& Floor() { return Box("Floor", {0, -0.5f, 0}, {40, 1, 40}); }

    enum class Shape { Box, Sphere, Capsule };
    // Each shape keeps its default size, with its lowest point half a metre under its centre, so
    // on the floor it rests at y = 0.5.
    static Rigidbody& Body(const std::string& name, Vector3 pos, Shape shape = Shape::Sphere,
                           float mass = 1) {
        ConstructionScope scope;
        SceneObject& o = CreateObject(name);
        o.transform().SetPosition(pos);
        if (shape == Shape::Box) o.AddComponent<BoxCollider>();
        if (shape == Shape::Sphere) o.AddComponent<SphereCollider>();
        if (shape == Shape::Capsule) o.AddComponent<CapsuleCollider>().direction = 0;  // lying
        auto& rb = o.AddComponent<Rigidbody>();
        rb.mass = mass;
        return rb;
    }
    static void RunSeconds(double s) { Engine::RunForGameSeconds(s); }
};

// --- queries ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, RayHitsTheNearestColliderOnItsMaskAndPassesThroughTheRest) {
    // The boxes stand in a row along z, one metre deep, so a ray from the origin meets each at its
    // centre minus 0.5: 1.5, 3.5, 5.5, 6.5 and 7.5.
    Box("Near8", {0, 0, 2}, {1, 1, 1}, 8);
    Box("Trigger0", {0, 0, 4}, {1, 1, 1}, 0, true);
    Box("Mid0", {0, 0, 6}, {1, 1, 1}, 0);
    Box("IgnoreRaycast", {0, 0, 7}, {1, 1, 1}, 2);
    Box("Far9", {0, 0, 8}, {1, 1, 1}, 9);
    struct Case {
        int mask;
        QueryTriggerInteraction triggers;
        bool globalHitsTriggers;
        float maxDistance;
        const char* expected;  // nullptr: no hit
        float distance;
    };
    const int l0 = 1 << 0, l9 = 1 << 9;
    // Ignore and Collide override the global trigger setting; UseGlobal follows it, which is why
    // the same mask finds Trigger0 or Mid0. With a limit of 5.0 the ray stops short of Mid0's face
    // at 5.5 and finds nothing. Layer 2 is hit in the last case because the mask names it.
    const Case cases[] = {
        {.mask = Physics::AllLayers,
         .triggers = QueryTriggerInteraction::Ignore,
         .globalHitsTriggers = true,
         .maxDistance = 100,
         .expected = "Near8",
         .distance = 1.5f},
        {.mask = l0,
         .triggers = QueryTriggerInteraction::Ignore,
         .globalHitsTriggers = true,
         .maxDistance = 100,
         .expected = "Mid0",
         .distance = 5.5f},
        {.mask = l0,
         .triggers = QueryTriggerInteraction::Collide,
         .globalHitsTriggers = false,
         .maxDistance = 100,
         .expected = "Trigger0",
         .distance = 3.5f},
        {.mask = l0,
         .triggers = QueryTriggerInteraction::UseGlobal,
         .globalHitsTriggers = true,
         .maxDistance = 100,
         .expected = "Trigger0",
         .distance = 3.5f},
        {.mask = l0,
         .triggers = QueryTriggerInteraction::UseGlobal,
         .globalHitsTriggers = false,
         .maxDistance = 100,
         .expected = "Mid0",
         .distance = 5.5f},
        {.mask = l9,
         .triggers = QueryTriggerInteraction::Ignore,
         .globalHitsTriggers = true,
         .maxDistance = Physics::Infinity,
         .expected = "Far9",
         .distance = 7.5f},
        {.mask = l0,
         .triggers = QueryTriggerInteraction::Ignore,
         .globalHitsTriggers = true,
         .maxDistance = 5.0f,
         .expected = nullptr,
         .distance = 0},
        {.mask = 1 << 2 | l9,
         .triggers = QueryTriggerInteraction::Ignore,
         .globalHitsTriggers = true,
         .maxDistance = 100,
         .expected = "IgnoreRaycast",
         .distance = 6.5f},
    };
    for (const Case& c : cases) {
        // The setting is global and outlasts a case, so it is written again for each one.
        Physics::queriesHitTriggers = c.globalHitsTriggers;
        RaycastHit hit;
        // The direction has length 2 while the expected distances are in metres, so its length
        // must not scale the result.
        const bool found =
            Physics::Raycast({0, 0, 0}, {0, 0, 2}, hit, c.maxDistance, c.mask, c.triggers);
        SCOPED_TRACE(c.expected ? c.expected : "none");
        ASSERT_EQ(found, c.expected != nullptr);
        if (!found) continue;
        EXPECT_EQ(hit.collider->gameObject().name(), c.expected);
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR(hit.point.z, c.distance, 1e-3f);
        EXPECT_NEAR(hit.normal.z, -1.0f, 1e-3f);
    }
    // The default mask leaves out the "Ignore Raycast" layer.
    Physics::queriesHitTriggers = false;
    RaycastHit hit;
    // The start at z = 6.8 lies past Mid0, which ends at 6.5, so the next face on the default mask
    // is Far9's at 7.5.
    ASSERT_TRUE(Physics::Raycast({0, 0, 6.8f}, {0, 0, 1}, hit));
    EXPECT_EQ(hit.collider->gameObject().name(), "Far9");
    EXPECT_EQ(LayerMask::NameToLayer("Ignore Raycast"), 2);
    // A name that matches no layer adds no bit, so the mask is 1 + 16 = 17.
    EXPECT_EQ(LayerMask::GetMask("Default", "Water", "NoSuchLayer"), (1 << 0) | (1 << 4));
}

TEST_F(PhysicsTest, RaycastAllReturnsEachColliderOnceNearestFirst) {
    // The farthest box is created first, so the order of the results cannot come from the order of
    // creation.
    Box("C", {0, 0, 9}, {1, 1, 1});
    Box("A", {0, 0, 3}, {1, 1, 1});
    // A closed mesh (a box of triangles) is crossed twice but reported once.
    {
        ConstructionScope scope;
        SceneObject& m = CreateObject("B");
        m.transform().SetPosition({0, 0, 6});
        auto& mc = m.AddComponent<MeshCollider>();
        // The three low bits of the index choose the signs of x, y and z: corner 5, binary 101, is
        // (0.5, -0.5, 0.5). The index list then makes two triangles for each of the six faces.
        for (int i = 0; i < 8; ++i)
            mc.vertices.push_back(
                {(i & 1) ? 0.5f : -0.5f, (i & 2) ? 0.5f : -0.5f, (i & 4) ? 0.5f : -0.5f});
        mc.indices = {0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4,
                      2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2, 1, 3, 7, 1, 7, 5};
    }
    const auto hits = Physics::RaycastAll({0, 0, 0}, {0, 0, 1}, 100);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0].collider->gameObject().name(), "A");
    EXPECT_EQ(hits[1].collider->gameObject().name(), "B");
    EXPECT_EQ(hits[2].collider->gameObject().name(), "C");
    EXPECT_NEAR(hits[0].distance, 2.5f, 1e-3f);
    EXPECT_NEAR(hits[1].distance, 5.5f, 1e-3f);
    EXPECT_NEAR(hits[2].distance, 8.5f, 1e-3f);
    std::vector<RaycastHit> reused;
    // The return value is the number of hits written to the caller's vector. A limit of 7.0 keeps
    // A at 2.5 and B at 5.5 and drops C at 8.5.
    EXPECT_EQ(Physics::RaycastNonAlloc({0, 0, 0}, {0, 0, 1}, reused, 7.0f), 2);
}

TEST_F(PhysicsTest, SphereCastTouchesWhatTheRayMissesAndLinecastStopsAtTheSegmentEnd) {
    Box("Offset", {0.8f, 0, 5}, {1, 1, 1});  // its near side is 0.3 from the ray's line
    EXPECT_FALSE(Physics::Raycast({0, 0, 0}, {0, 0, 1}, 20));
    RaycastHit hit;
    ASSERT_TRUE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 20));
    EXPECT_EQ(hit.collider->gameObject().name(), "Offset");
    // The ball meets the box's front edge (x 0.3, z 4.5) when its centre is 0.4 short of it.
    EXPECT_NEAR(hit.distance, 4.1f, 0.01f);
    // The distance is how far the ball's centre travels, while the point lies on the box. With
    // radius 0.5 and the edge 0.3 to the side, the centre is sqrt(0.25 - 0.09) = 0.4 short of the
    // edge, so it stops at 4.5 - 0.4 = 4.1. The next cast, limited to 4.0, ends before the touch.
    EXPECT_NEAR(hit.point.z, 4.5f, 0.01f);
    EXPECT_FALSE(Physics::SphereCast({0, 0, 0}, 0.5f, {0, 0, 1}, hit, 4.0f));
    // Started inside the box: not a hit.
    EXPECT_FALSE(Physics::SphereCast({0.8f, 0, 5}, 0.2f, {0, 0, 1}, hit, 20));

    EXPECT_TRUE(Physics::Linecast({0.8f, 0, 0}, {0.8f, 0, 10}, hit));
    EXPECT_NEAR(hit.distance, 4.5f, 1e-3f);
    // The box's face is at z = 4.5, and this segment ends 0.1 short of it.
    EXPECT_FALSE(Physics::Linecast({0.8f, 0, 0}, {0.8f, 0, 4.4f}));
    EXPECT_FALSE(Physics::Linecast({0.8f, 0, 0}, {0.8f, 0, 4.4f}, 1 << 3));
}

TEST_F(PhysicsTest, OverlapSphereFindsWhatTouchesTheBallOnTheMask) {
    Box("Inside", {0, 0, 0}, {0.2f, 0.2f, 0.2f});
    Box("Touching", {1.4f, 0, 0}, {1, 1, 1});  // near face at 0.9
    Box("Outside", {0, 0, 3}, {1, 1, 1});
    Box("OtherLayer", {0, 0.9f, 0}, {1, 1, 1}, 7);
    Box("Trigger", {0, -0.9f, 0}, {1, 1, 1}, 0, true);
    Box("Around", {0, 0, 0}, {50, 50, 50}, 6);  // the ball is deep inside it
    // The names are sorted because the order of overlap results is not part of what is checked.
    auto names = [](const std::vector<Collider*>& cs) {
        std::vector<std::string> out;
        for (Collider* c : cs)
            out.push_back(c->gameObject().name());
        std::sort(out.begin(), out.end());
        return out;
    };
    using V = std::vector<std::string>;
    // Mask 1 is layer 0 alone, which drops OtherLayer on 7 and Around on 6.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1.0f, 1, QueryTriggerInteraction::Ignore)),
              (V{"Inside", "Touching"}));
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1.0f, 1, QueryTriggerInteraction::Collide)),
              (V{"Inside", "Touching", "Trigger"}));
    // With the default arguments the other layers and the trigger count as well. Around is found
    // although the ball touches none of its faces: lying inside a solid box is an overlap.
    EXPECT_EQ(names(Physics::OverlapSphere({0, 0, 0}, 1.0f)),
              (V{"Around", "Inside", "OtherLayer", "Touching", "Trigger"}));
    EXPECT_TRUE(Physics::CheckSphere({0, 0, 3}, 0.1f));
    EXPECT_FALSE(Physics::CheckSphere({0, 0, 3}, 0.1f, 1 << 5));
}

// --- reports ---------------------------------------------------------------------------------

TEST_F(PhysicsTest, TriggerReportsEnterEveryStepStayThenExitToBothObjects) {
    // Three movers cross the same trigger: a falling body, a kinematic body and a character.
    enum class Mover { Falling, Kinematic, Character };
    for (Mover kind : {Mover::Falling, Mover::Kinematic, Mover::Character}) {
        // This repeats SetUp for each kind of mover. The reset takes the step counter with it, and
        // without a new one every report would carry the same step number.
        Engine::Reset();
        gReports.clear();
        gStep = 0;
        CreateObject("Steps").AddComponent<StepCounter>();
        SceneObject& zone = Box("Zone", {0, 0, 0}, {2, 2, 2}, 0, true);
        zone.AddComponent<Reporter>();
        SceneObject* mover = nullptr;
        if (kind == Mover::Falling) {
            // There is no floor in this scene. The ball, radius 0.5, touches the zone when its
            // centre is at y = 1.5 and leaves below -1.5, so the exit is certain to come.
            Rigidbody& rb = Body("Mover", {0, 3, 0});
            mover = &rb.gameObject();
        } else {
            ConstructionScope scope;
            mover = &CreateObject("Mover");
            // At 0.1 m a frame, 150 frames carry the mover from x = -3 to about 12, in one side of
            // the zone at x = -1 and out of the other at x = 1.
            mover->transform().SetPosition({-3, 0, 0});
            if (kind == Mover::Kinematic) {
                mover->AddComponent<SphereCollider>();
                mover->AddComponent<Rigidbody>().isKinematic = true;
            } else {
                // The character has no rigid body, yet it must cause and receive the same reports.
                auto& cc = mover->AddComponent<CharacterController>();
                cc.height = 1.0f;
                cc.radius = 0.3f;
            }
        }
        mover->AddComponent<Reporter>();
        for (int frame = 0; frame < 150; ++frame) {
            if (kind == Mover::Kinematic) mover->transform().Translate({0.1f, 0, 0});
            if (kind == Mover::Character)
                mover->GetComponent<CharacterController>()->Move({0.1f, 0, 0});
            Engine::Step();
        }
        SCOPED_TRACE(static_cast<int>(kind));
        for (const char* who : {"Zone", "Mover"}) {
            SCOPED_TRACE(who);
            std::vector<Report> mine;
            for (const Report& r : gReports)
                if (r.who == who) mine.push_back(r);
            // An enter, at least one stay and an exit. The size has to be checked before the code
            // below reads the front, the back and the entry before the last.
            ASSERT_GE(mine.size(), 3u);
            EXPECT_EQ(mine.front().what, "TriggerEnter");
            EXPECT_EQ(mine.back().what, "TriggerExit");
            EXPECT_EQ(mine.front().other, std::string(who) == "Zone" ? "Mover" : "Zone");
            // One stay on every fixed step between the enter and the exit.
            for (std::size_t i = 1; i + 1 < mine.size(); ++i) {
                EXPECT_EQ(mine[i].what, "TriggerStay");
                EXPECT_EQ(mine[i].step, mine[i - 1].step + 1);
            }
            // The exit takes the step right after the last stay, so a step never holds both for
            // the same pair.
            EXPECT_EQ(mine.back().step, mine[mine.size() - 2].step + 1);
            EXPECT_EQ(CountReports(who, "CollisionEnter"), 0);
        }
    }
}

TEST_F(PhysicsTest, CollisionReportsReachBothObjectsAndTheBodyOfAChildCollider) {
    Floor().AddComponent<Reporter>();
    Rigidbody* rb;
    {
        ConstructionScope scope;
        SceneObject& root = CreateObject("Crate");
        root.transform().SetPosition({0, 2, 0});
        rb = &root.AddComponent<Rigidbody>();
        root.AddComponent<Reporter>();
        // The collider sits on a child, with the body on its parent. The box is centred 0.25 below
        // the root and is 0.5 tall, so its bottom is 0.5 below the root, which gives the resting
        // height checked at the end.
        SceneObject& part = CreateObject("CrateBottom", &root.transform());
        part.transform().SetLocalPosition({0, -0.25f, 0});
        part.AddComponent<BoxCollider>().size = {1, 0.5f, 1};
        part.AddComponent<Reporter>();
    }
    RunSeconds(1.0);
    EXPECT_EQ(CountReports("Floor", "CollisionEnter"), 1);
    EXPECT_EQ(CountReports("CrateBottom", "CollisionEnter"), 1);
    EXPECT_EQ(CountReports("Crate", "CollisionEnter"), 1);
    EXPECT_GT(CountReports("Crate", "CollisionStay"), 10);
    const Collision& seenByFloor =
        SceneObject::Find("Floor")->GetComponent<Reporter>()->lastCollision;
    // Seen from the floor, `rigidbody` and `gameObject` name the body and its object, while
    // `collider` names the child that touched.
    EXPECT_EQ(seenByFloor.rigidbody, rb);
    EXPECT_EQ(seenByFloor.gameObject, &rb->gameObject());
    EXPECT_EQ(seenByFloor.collider->gameObject().name(), "CrateBottom");
    ASSERT_GT(seenByFloor.contactCount(), 0);
    EXPECT_NEAR(seenByFloor.GetContact(0).normal.y, -1.0f, 1e-3f);  // from the crate into the floor
    EXPECT_LT(seenByFloor.relativeVelocity.y, -2.0f);  // the crate came down onto the floor
    const Collision& seenByCrate = rb->gameObject().GetComponent<Reporter>()->lastCollision;
    // A static partner has no body, so `rigidbody` is null and `gameObject` is the object that
    // carries the collider.
    EXPECT_EQ(seenByCrate.rigidbody, nullptr);
    EXPECT_EQ(seenByCrate.gameObject->name(), "Floor");
    // Each side gets its own view of the touch. The normal points towards the receiver, down for
    // the floor and up for the crate, and the relative velocity is the other side's minus the
    // receiver's, so its sign flips as well.
    EXPECT_NEAR(seenByCrate.GetContact(0).normal.y, 1.0f, 1e-3f);
    EXPECT_GT(seenByCrate.relativeVelocity.y, 2.0f);
    EXPECT_EQ(seenByCrate.GetContact(0).thisCollider->gameObject().name(), "CrateBottom");
    // The crate sits with its bottom on the floor.
    EXPECT_NEAR(rb->transform().position().y, 0.5f, 0.01f);
}

TEST_F(PhysicsTest, ABodyOfSeveralCollidersNamesTheChildThatWasHitOrTouched) {
    Floor();
    Rigidbody* rb;
    Collider *left, *right, *ghost;
    {
        ConstructionScope scope;
        SceneObject& root = CreateObject("Cart");
        root.transform().SetPosition({0, 1.5f, 0});
        rb = &root.AddComponent<Rigidbody>();
        rb->constraints = RigidbodyConstraints::FreezeRotation;  // stands on its left foot
        SceneObject& l = CreateObject("Left", &root.transform());
        l.transform().SetLocalPosition({-1, 0, 0});
        left = &l.AddComponent<BoxCollider>();
        l.AddComponent<Reporter>();
        SceneObject& r = CreateObject("Right", &root.transform());
        r.transform().SetLocalPosition({1, 0.5f, 0});  // higher: never touches the floor
        right = &r.AddComponent<SphereCollider>();
        r.AddComponent<Reporter>();
        SceneObject& g = CreateObject("Ghost", &root.transform());
        g.SetLayer(8);
        g.transform().SetLocalPosition({0, -1.2f, 3});
        ghost = &g.AddComponent<BoxCollider>();
    }
    // Set before any time runs, or the ghost box, the lowest part of the cart, would land first
    // and hold the cart up.
    Physics::IgnoreLayerCollision(8, 0);
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({1, 10, 0}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.collider, right);
    ASSERT_TRUE(Physics::Raycast({-1, 10, 0}, {0, -1, 0}, hit, 20));
    EXPECT_EQ(hit.collider, left);
    EXPECT_EQ(hit.rigidbody(), rb);
    ASSERT_TRUE(Physics::Raycast({0, 10, 3}, {0, -1, 0}, hit, 20, 1 << 8));
    EXPECT_EQ(hit.collider, ghost);
    EXPECT_FALSE(Physics::Raycast({0, 10, 3}, {0, -1, 0}, hit, 1.5f, 1 << 0))
        << "the child's own layer counts, not the body's";
    // The root settles at y = 0.5 on the left box. The right ball, half a metre higher, then has
    // its lowest point at 0.5 and stays clear of the floor. The ghost's bottom ends at 0.5 - 1.2 -
    // 0.5 = -1.2, below the floor's surface.
    RunSeconds(1.5);
    // The ghost (layer 8, ignoring the floor's layer) hangs below: only the left box stands.
    EXPECT_NEAR(ghost->bounds().min().y, -1.2f, 0.02f);
    EXPECT_EQ(CountReports("Left", "CollisionEnter"), 1);
    EXPECT_EQ(CountReports("Right", "CollisionEnter"), 0);
    EXPECT_EQ(left->gameObject().GetComponent<Reporter>()->lastCollision.contacts[0].thisCollider,
              left);
}

TEST_F(PhysicsTest, PairsGoOnStayingWhileTheBodyIsAsleep) {
    Floor().AddComponent<Reporter>();
    // The zone spans y from 0 to 2, so the resting crate is inside it while it also touches the
    // floor. One sleeping body thus keeps a trigger pair and a contact pair going.
    Box("Zone", {0, 1, 0}, {4, 2, 4}, 0, true).AddComponent<Reporter>();
    Rigidbody& crate = Body("Crate", {0, 0.5f, 0}, Shape::Box);
    // RunUntil returns whether the condition came true within the given number of frames, here six
    // seconds' worth.
    ASSERT_TRUE(Engine::RunUntil([&] { return crate.IsSleeping(); }, 60 * 6));
    gReports.clear();
    // The log is cleared and the step number taken with the crate already asleep, so what is
    // counted below comes from steps in which it did not move.
    const int from = gStep;
    Engine::RunFrames(30);
    const int steps = gStep - from;
    EXPECT_EQ(CountReports("Floor", "CollisionStay"), steps);
    EXPECT_EQ(CountReports("Zone", "TriggerStay"), steps);
    EXPECT_EQ(CountReports("Crate", "TriggerExit") + CountReports("Crate", "CollisionExit"), 0);
    EXPECT_TRUE(crate.IsSleeping());
}

// A handler that takes the other side away while the reports are being delivered.
class DestroyOnEnter : public Component {
public:
    void OnTriggerEnter(Collider& other) override {
        // The collider is switched off at once, but Destroy waits for the end of the frame, so the
        // object still exists for handlers later in the same delivery.
        other.SetEnabled(false);
        Destroy(other.gameObject());
        ++calls;
    }
    int calls = 0;
};

TEST_F(PhysicsTest, DisablingAColliderEndsItsPairsAndADestroyedOneIsNeverPassedOn) {
    SceneObject& zone = Box("Zone", {0, 0, 0}, {4, 4, 4}, 0, true);
    zone.AddComponent<Reporter>();
    Rigidbody& a = Body("A", {0, 0, 0});
    a.useGravity = false;
    a.gameObject().AddComponent<Reporter>();
    Engine::RunFrames(5);
    ASSERT_EQ(CountReports("Zone", "TriggerEnter"), 1);
    // Disabled: the zone hears the exit, the body's object (still active) too.
    zone.GetComponent<BoxCollider>()->SetEnabled(false);
    // The exits arrive as the engine runs on after the change, so frames are needed before
    // counting them.
    Engine::RunFrames(5);
    EXPECT_EQ(CountReports("Zone", "TriggerExit"), 1);
    EXPECT_EQ(CountReports("A", "TriggerExit"), 1);
    // The mask takes in all layers and triggers are asked for, so neither can be the reason the
    // zone is missing from the hits.
    for (const RaycastHit& h :
         Physics::RaycastAll({0, 5, 0}, {0, -1, 0}, 10, ~0, QueryTriggerInteraction::Collide))
        EXPECT_NE(h.collider->gameObject().name(), "Zone");
    // Inactive objects take no part either: the body does not land on a deactivated floor.
    SceneObject& floor = Floor();
    floor.SetActive(false);
    a.useGravity = true;
    RunSeconds(0.5);
    EXPECT_LT(a.transform().position().y, -0.5f);
    // From y = 5 the ray reaches down to y = -0.2, far enough for the floor's top at 0. The same
    // ray finds it again as soon as the floor is active.
    EXPECT_FALSE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 5.2f));
    floor.SetActive(true);
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 5.2f));
}

TEST_F(PhysicsTest, AHandlerMayDestroyTheOtherSideWhileReportsAreDelivered) {
    SceneObject& zone = Box("Zone", {0, 0, 0}, {4, 4, 4}, 0, true);
    // The killer is added before the reporter, so the reporter is told about a collider that has
    // just been disabled and whose object is marked for destruction.
    auto& killer = zone.AddComponent<DestroyOnEnter>();
    zone.AddComponent<Reporter>();  // after the killer, in the same delivery
    for (const char* name : {"A", "B"}) {
        Rigidbody& rb = Body(name, {name[0] == 'A' ? -0.5f : 0.5f, 0, 0});
        rb.useGravity = false;
        rb.gameObject().AddComponent<Reporter>();
    }
    Engine::RunFrames(10);
    // One call for each of the two bodies and no more: the pairs are gone after the first
    // delivery.
    EXPECT_EQ(killer.calls, 2);
    EXPECT_EQ(SceneObject::Find("A"), nullptr);
    EXPECT_EQ(SceneObject::Find("B"), nullptr);
    // The rest of that delivery still happens (nothing is destroyed before the frame ends);
    // after it, the destroyed side is never handed to anyone again.
    EXPECT_EQ(CountReports("Zone", "TriggerEnter"), 2);
    EXPECT_EQ(CountReports("A", "TriggerEnter"), 1);
    // Unlike the disabled collider in the test above, a destroyed partner brings no exit. Code
    // that keeps a count of what is inside a zone cannot rely on an exit for objects that were
    // destroyed there.
    EXPECT_EQ(CountReports("Zone", "TriggerStay"), 0);
    EXPECT_EQ(CountReports("Zone", "TriggerExit"), 0);
}

// --- bodies ----------------------------------------------------------------------------------

TEST_F(PhysicsTest, ADroppedBodyComesToRestOnTheGroundAtTheRightHeightAndFallsAsleep) {
    struct Case {
        Shape shape;
        bool meshFloor;
        bool rolls;  // a lying capsule may roll off a little after landing
    };
    const Case cases[] = {{.shape = Shape::Box, .meshFloor = false, .rolls = false},
                          {.shape = Shape::Sphere, .meshFloor = false, .rolls = false},
                          {.shape = Shape::Capsule, .meshFloor = false, .rolls = true},
                          {.shape = Shape::Box, .meshFloor = true, .rolls = false},
                          {.shape = Shape::Sphere, .meshFloor = true, .rolls = false},
                          {.shape = Shape::Capsule, .meshFloor = true, .rolls = true}};
    // The same height serves all three: half the unit box, the ball's radius and the radius of the
    // capsule lying on its side.
    const float restY = 0.5f;
    for (const Case& c : cases) {
        Engine::Reset();
        // The number shows both choices: the shape, plus 10 on the mesh floor, so 12 is the
        // capsule on the mesh.
        SCOPED_TRACE(static_cast<int>(c.shape) + (c.meshFloor ? 10 : 0));
        if (c.meshFloor) {
            ConstructionScope scope;
            auto& m = CreateObject("Ground").AddComponent<MeshCollider>();
            m.vertices = {{-20, 0, -20}, {20, 0, -20}, {20, 0, 20}, {-20, 0, 20}};
            // The winding makes both triangles face up. For 0, 2, 1 the edges from the first
            // corner are (40, 0, 40) and (40, 0, 0), whose cross product is (0, 1600, 0).
            m.indices = {0, 2, 1, 0, 3, 2};
        } else {
            Floor();
        }
        Rigidbody& rb = Body("Dropped", {0.3f, 3, -0.2f}, c.shape);
        RunSeconds(1.5);
        EXPECT_NEAR(rb.transform().position().y, restY, 0.01f);
        if (c.rolls) {
            // A capsule that is still rolling would fail the speed check below, so it is stopped
            // by hand after its height has been checked.
            rb.SetAngularVelocity({});
            rb.SetVelocity({});
        }
        EXPECT_NEAR(rb.transform().position().x, 0.3f, c.rolls ? 0.5f : 0.01f);
        EXPECT_LT(rb.velocity().magnitude(), 0.05f);
        const bool slept = Engine::RunUntil([&] { return rb.IsSleeping(); }, 60 * 5);
        EXPECT_TRUE(slept);
        // Asleep, it stays put, and a push wakes it.
        const Vector3 at = rb.transform().position();
        Engine::RunFrames(30);
        // Exact equality is meant here: a sleeping body must not drift at all.
        EXPECT_EQ(rb.transform().position(), at);
        rb.AddForce({0, 0, 3}, ForceMode::VelocityChange);
        // Checked before another step runs, so the push itself has to wake the body.
        EXPECT_FALSE(rb.IsSleeping());
        Engine::RunFrames(10);
        EXPECT_GT(rb.transform().position().z, at.z + 0.1f);
        // The ray finds it where the transform says.
        RaycastHit hit;
        const Vector3 p = rb.transform().position();
        ASSERT_TRUE(Physics::Raycast(p + Vector3{0, 5, 0}, {0, -1, 0}, hit, 10));
        EXPECT_EQ(hit.rigidbody(), &rb);
        // The top of the body is twice the resting height above the floor, at y = 1.0.
        EXPECT_NEAR(hit.point.y, restY * 2, 0.02f);
    }
}

TEST_F(PhysicsTest, ForceModesAndTimeScaleZero) {
    Rigidbody& rb = Body("B", {0, 10, 0}, Shape::Sphere, 2.0f);
    rb.useGravity = false;
    Engine::Step();
    rb.AddForce({4, 0, 0}, ForceMode::Impulse);         // 2 m/s on 2 kg
    rb.AddForce({0, 0, 1}, ForceMode::VelocityChange);  // 1 m/s whatever the mass
    // No step has run since the two calls, so impulses and velocity changes must show in
    // velocity() at once. The forces below act only when a step integrates them.
    EXPECT_NEAR(rb.velocity().x, 2.0f, 1e-4f);
    EXPECT_NEAR(rb.velocity().z, 1.0f, 1e-4f);
    // A force of 100 N over one 0.02 s step on 2 kg: 1 m/s; an acceleration of 50 m/s²: 1 m/s.
    rb.SetVelocity({});
    rb.AddForce({0, 100, 0});
    rb.AddForce({0, 50, 0}, ForceMode::Acceleration);
    const int before = gStep;
    // A frame is shorter than the 0.02 s step, so one frame may hold no step at all. Waiting on
    // gStep applies the forces for one step, and the force and the acceleration add up to 1 + 1 =
    // 2 m/s.
    Engine::RunUntil([&] { return gStep > before; }, 5);
    EXPECT_NEAR(rb.velocity().y, 2.0f, 1e-3f);
    // At time scale 0 no step runs: the body stands still.
    Time::SetTimeScale(0);
    const Vector3 at = rb.transform().position();
    Engine::RunFrames(30);
    // The body is moving at this point, so an unchanged position shows that time has stopped and
    // not that the body is at rest.
    EXPECT_EQ(rb.transform().position(), at);
    Time::SetTimeScale(1);
    Engine::RunFrames(30);
    EXPECT_GT(rb.transform().position().y, at.y + 0.5f);
}

TEST_F(PhysicsTest, AnExplosionPushesBodiesWithinItsRadiusOutwardAndLeavesOthers) {
    Floor();
    const Vector3 centre{0, 0, 0};
    struct Placed {
        Rigidbody* rb;
        Vector3 start;
    };
    std::vector<Placed> near;
    int i = 0;
    for (Vector3 p : {Vector3{2, 0.5f, 0}, Vector3{-2, 0.5f, 0}, Vector3{0, 0.5f, 2},
                      Vector3{0, 0.5f, -3.5f}}) {
        Rigidbody& rb = Body("Near" + std::to_string(i++), p, Shape::Box);
        near.push_back({&rb, p});
    }
    // The centre is about 7.1 m from the blast, and the nearest corner, at x and z = -4.5, is
    // still 6.4 m away.
    Rigidbody& far = Body("Far", {-5, 0.5f, -5}, Shape::Box);  // out of everyone's way
    RunSeconds(0.5);                                           // settle
    for (Rigidbody* rb : {near[0].rb, near[1].rb, near[2].rb, near[3].rb, &far})
        rb->AddExplosionForce(10, centre, 5, 1.0f, ForceMode::Impulse);
    EXPECT_LT(far.velocity().magnitude(), 1e-3f) << "6.4 m away, beyond the 5 m radius";
    for (const Placed& p : near) {
        const Vector3 v = p.rb->velocity();
        // The outward direction is taken in the horizontal plane, so the lift from the upwards
        // modifier does not count towards the sideways push.
        const Vector3 out = Vector3{p.start.x, 0, p.start.z}.normalized();
        EXPECT_GT(Vector3::Dot(v, out), 1.0f) << p.rb->gameObject().name();
        EXPECT_GT(v.y, 0.5f) << "the upwards modifier lifts";
    }
    // Falloff: the one 3.5 m away gets less than those 2 m away.
    EXPECT_LT(near[3].rb->velocity().magnitude(), near[0].rb->velocity().magnitude());
    RunSeconds(1.0);
    EXPECT_GT(near[0].rb->transform().position().x, 2.5f);
    EXPECT_LT(near[1].rb->transform().position().x, -2.5f);
    EXPECT_NEAR(far.transform().position().x, -5, 1e-3f);
}

TEST_F(PhysicsTest, FrozenAxesHoldAndKinematicBodiesPushDynamicOnes) {
    Floor();
    Rigidbody& frozen = Body("Frozen", {0, 3, 0}, Shape::Box);
    frozen.constraints = RigidbodyConstraints::FreezePositionX |
                         RigidbodyConstraints::FreezePositionZ |
                         RigidbodyConstraints::FreezeRotation;
    Engine::Step();
    frozen.AddForce({5, 0, 5}, ForceMode::VelocityChange);
    frozen.AddTorque({3, 3, 3}, ForceMode::VelocityChange);
    RunSeconds(1.5);
    // A frozen axis must hold exactly, despite the 5 m/s just given along x and z; a small
    // tolerance would hide a slow drift.
    EXPECT_EQ(frozen.transform().position().x, 0.0f);
    EXPECT_EQ(frozen.transform().position().z, 0.0f);
    EXPECT_NEAR(frozen.transform().position().y, 0.5f, 0.01f) << "still falls and lands";
    EXPECT_LT(Quaternion::Angle(frozen.transform().rotation(), Quaternion::identity()), 0.01f);

    // A kinematic paddle moved by MovePosition each fixed step shoves a crate along x.
    Rigidbody& crate = Body("Crate", {3, 0.5f, 0}, Shape::Box);
    // The paddle's face at x = 2.0 starts half a metre short of the crate's at 2.5, and at y = 0.6
    // it clears the floor by 0.1. The loop moves it by at most 60 * 0.04 = 2.4 m. Two touching
    // unit boxes have centres 1 m apart, which the 0.9 below allows for with some slack.
    Rigidbody& paddle = Body("Paddle", {1.5f, 0.6f, 0}, Shape::Box);
    paddle.isKinematic = true;
    RunSeconds(0.5);
    EXPECT_NEAR(crate.transform().position().x, 3.0f, 0.01f);
    for (int k = 0; k < 60; ++k) {
        paddle.MovePosition(paddle.position() + Vector3{0.04f, 0, 0});
        Engine::Step();
    }
    EXPECT_GT(paddle.transform().position().x, 3.0f);
    EXPECT_GT(crate.transform().position().x, paddle.transform().position().x + 0.9f)
        << "pushed ahead of the paddle, not passed through";
    EXPECT_GT(paddle.velocity().x, 1.0f) << "a moving kinematic body has a velocity";
}

TEST_F(PhysicsTest, LayerMatrixAndIgnoredPairsLetBodiesPassThrough) {
    SceneObject& floor = Floor();
    floor.SetLayer(9);
    Rigidbody& onLayer8 = Body("OnLayer8", {-2, 2, 0});
    onLayer8.gameObject().SetLayer(8);
    Rigidbody& ignored = Body("Ignored", {2, 2, 0});
    // This body has nothing ignored. Its landing shows that the floor is solid and that the other
    // two fall through because of the rules set here.
    Rigidbody& normal = Body("Normal", {0, 2, 2});
    Physics::IgnoreLayerCollision(8, 9);
    // Asked with the layers swapped: the matrix is symmetric.
    EXPECT_TRUE(Physics::GetIgnoreLayerCollision(9, 8));
    Physics::IgnoreCollision(*ignored.GetComponent<Collider>(), *floor.GetComponent<Collider>());
    RunSeconds(1.0);
    EXPECT_LT(onLayer8.transform().position().y, -1.0f);
    EXPECT_LT(ignored.transform().position().y, -1.0f);
    EXPECT_NEAR(normal.transform().position().y, 0.5f, 0.01f);
    // Queries are not affected by the matrix.
    EXPECT_TRUE(Physics::Raycast({0, 5, 5}, {0, -1, 0}, 10, 1 << 9));
}

TEST_F(PhysicsTest, TheSameSceneRunsTheSameWay) {
    // Each call resets the engine, builds the pile and returns copies of the positions, so nothing
    // in the result refers to bodies destroyed by the next reset.
    auto run = [] {
        Engine::Reset();
        Floor();
        std::vector<Rigidbody*> pile;
        // The bodies start 1.1 m apart in height and slightly offset to the side, with balls and
        // boxes alternating, so they strike each other on the way down and small differences would
        // grow.
        for (int i = 0; i < 12; ++i)
            pile.push_back(
                &Body("B" + std::to_string(i),
                      {0.3f * static_cast<float>(i % 3), 1.0f + 1.1f * i, 0.2f * (i % 2)},
                      i % 2 ? Shape::Box : Shape::Sphere));
        RunSeconds(2.0);
        std::vector<Vector3> at;
        for (Rigidbody* rb : pile)
            at.push_back(rb->transform().position());
        return at;
    };
    const std::vector<Vector3> first = run();
    // The comparison is exact to the last bit. Dependence on memory addresses, or state left over
    // from the first run, could make it fail.
    EXPECT_EQ(run(), first);
}

// --- following transforms --------------------------------------------------------------------

// Moves things in its Update and casts a ray at once, as game code does.
class MoveAndLook : public Component {
public:
    Transform* target = nullptr;
    // Both start at the opposite of the expected result, so the test fails if Update never gets to
    // cast its rays.
    bool hitNew = false, hitOld = true;
    void Update() override {
        if (!target) return;
        target->SetPosition(target->position() + Vector3{0, 0, 10});
        hitNew = Physics::Raycast({0, 5, 10}, {0, -1, 0}, 10);
        hitOld = Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10);
        // Clearing the target makes this happen once; otherwise the object would move another 10 m
        // each frame and the flags would be overwritten.
        target = nullptr;
    }
};

TEST_F(PhysicsTest, AColliderMovedByItsTransformIsFoundThereInTheSameFrame) {
    // Moved directly, through its parent, and as a kinematic body.
    for (int variant = 0; variant < 3; ++variant) {
        Engine::Reset();
        SCOPED_TRACE(variant);
        Transform* moved;
        {
            ConstructionScope scope;
            SceneObject& parent = CreateObject("Parent");
            SceneObject& child = CreateObject("Block", &parent.transform());
            child.AddComponent<BoxCollider>();
            if (variant == 2) child.AddComponent<Rigidbody>().isKinematic = true;
            // Variant 0 moves the block itself, 1 its parent, and 2 the block carrying a kinematic
            // body.
            moved = variant == 1 ? &parent.transform() : &child.transform();
        }
        // A few frames run first, so the physics side already holds the block at its old place and
        // has something to correct.
        Engine::RunFrames(3);
        ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10));
        auto& looker = CreateObject("Looker").AddComponent<MoveAndLook>();
        looker.target = moved;
        Engine::Step();
        EXPECT_TRUE(looker.hitNew);
        EXPECT_FALSE(looker.hitOld);
        // Bounds have to follow too: the centre is 10 m along z, and the size is unchanged.
        const Bounds b = SceneObject::Find("Block")->GetComponent<Collider>()->bounds();
        EXPECT_NEAR(b.center.z, 10, 1e-4f);
        EXPECT_NEAR(b.size().x, 1, 1e-4f);
    }
}

TEST_F(PhysicsTest, QueriesBetweenBulletMovesSeeEveryColliderWhereItIsNow) {
    // A bullet (no collider) moves before each of its rays; in between, the block is moved in
    // one of the ways game code moves things.
    enum class Move { Itself, ItsParent, ReparentedUnderAMovedObject, LayerLeftTheMask };
    for (Move move : {Move::Itself, Move::ItsParent, Move::ReparentedUnderAMovedObject,
                      Move::LayerLeftTheMask}) {
        Engine::Reset();
        SCOPED_TRACE(static_cast<int>(move));
        SceneObject* parent;
        SceneObject* block;
        SceneObject* carrier;
        SceneObject* bullet;
        {
            ConstructionScope scope;
            parent = &CreateObject("Parent");
            block = &CreateObject("Block", &parent->transform());
            block->AddComponent<BoxCollider>();
            carrier = &CreateObject("Carrier");
            carrier->transform().SetPosition({0, 0, 10});
            bullet = &CreateObject("Bullet");
        }
        Engine::RunFrames(2);
        const int mask = 1 << 0;
        // No frame runs between the shots below, so each query has to pick up the latest
        // transforms by itself. Placing the bullet first means some transform has changed before
        // every ray, even when the block has not.
        auto shoot = [&](Vector3 at) {
            bullet->transform().SetPosition(at + Vector3{0, 5, 0});
            return Physics::Raycast(bullet->transform().position(), {0, -1, 0}, 10, mask);
        };
        ASSERT_TRUE(shoot({0, 0, 0}));
        EXPECT_FALSE(shoot({0, 0, 10}));
        switch (move) {
            case Move::Itself:
                block->transform().SetPosition({0, 0, 10});
                break;
            case Move::ItsParent:
                parent->transform().SetPosition({0, 0, 10});
                break;
            case Move::ReparentedUnderAMovedObject:
                // False means the world position is not kept: the block takes its zero local
                // position under the carrier and so lands at z = 10.
                block->transform().SetParent(&carrier->transform(), false);
                break;
            case Move::LayerLeftTheMask:
                // The block stays in place but leaves mask bit 0, so it is found neither at the
                // origin nor at z = 10.
                block->SetLayer(3);
                break;
        }
        EXPECT_FALSE(shoot({0, 0, 0})) << "not where it was";
        EXPECT_EQ(shoot({0, 0, 10}), move != Move::LayerLeftTheMask) << "where it is now";
        // The carrier moves on and takes its new child along.
        carrier->transform().SetPosition({0, 0, 20});
        // Only the reparented block goes along to z = 20; in the other cases the carrier has no
        // child.
        EXPECT_EQ(shoot({0, 0, 20}), move == Move::ReparentedUnderAMovedObject);
    }
}

TEST_F(PhysicsTest, KinematicPartsOfOneRigReportNothingToEachOtherButMeetOthers) {
    // Two hit zones on kinematic bodies of their own, overlapping: under one soldier they are
    // one rig; a zone of another soldier standing in them is not.
    auto zone = [](const std::string& name, Transform* rig, Vector3 at) -> SceneObject& {
        ConstructionScope scope;
        SceneObject& o = CreateObject(name, rig);
        o.transform().SetPosition(at);
        o.AddComponent<SphereCollider>().isTrigger = true;
        auto& body = o.AddComponent<Rigidbody>();
        body.isKinematic = true;
        body.useGravity = false;
        o.AddComponent<Reporter>();
        return o;
    };
    SceneObject& soldier = CreateObject("Soldier");
    SceneObject& other = CreateObject("OtherSoldier");
    // The balls have radius 0.5, so any two closer than 1 m overlap. Head and Chest are 0.5 apart,
    // and the stranger is about 0.56 from both. Without the rig rule Head and Chest would report
    // each other as well.
    zone("Head", &soldier.transform(), {0, 0, 0});
    zone("Chest", &soldier.transform(), {0, 0.5f, 0});
    zone("Stranger", &other.transform(), {0, 0.25f, 0.5f});
    Engine::RunFrames(6);
    EXPECT_EQ(CountReports("Head", "TriggerEnter"), 1) << "the stranger only";
    EXPECT_EQ(CountReports("Chest", "TriggerEnter"), 1);
    // The stranger meets both parts of the other rig, so it hears two enters.
    EXPECT_EQ(CountReports("Stranger", "TriggerEnter"), 2);
    for (const Report& r : gReports)
        EXPECT_FALSE((r.who == "Head" && r.other == "Chest") ||
                     (r.who == "Chest" && r.other == "Head"))
            << r.who << " " << r.what << " " << r.other;
    EXPECT_GT(CountReports("Head", "TriggerStay"), 0);
}

TEST_F(PhysicsTest, ColliderChangesAndABodyAddedLaterAreTakenIn) {
    SceneObject& o = CreateObject("Thing");
    // No construction scope here, unlike the helpers: the collider goes live at its default size
    // before the new one is set.
    auto& box = o.AddComponent<BoxCollider>();
    box.size = {4, 1, 1};  // after it went live: taken in by the next step or sync
    // A ray at x = 1.8 passes the default half width of 0.5 but would hit the new one of 2, so it
    // tells which size the queries are using.
    EXPECT_FALSE(Physics::Raycast({1.8f, 5, 0}, {0, -1, 0}, 10));
    Physics::SyncTransforms();
    EXPECT_TRUE(Physics::Raycast({1.8f, 5, 0}, {0, -1, 0}, 10));
    o.transform().SetLocalScale({0.5f, 1, 1});
    // The scale makes the width 4 * 0.5 = 2, which ends at x = 1. No sync is called this time:
    // transform changes reach queries by themselves, while the size needed one.
    EXPECT_FALSE(Physics::Raycast({1.8f, 5, 0}, {0, -1, 0}, 10));
    // A rigid body added now takes the collider in and makes it fall.
    o.AddComponent<Rigidbody>();
    RaycastHit hit;
    ASSERT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, hit, 10));
    EXPECT_EQ(hit.rigidbody(), o.GetComponent<Rigidbody>());
    EXPECT_EQ(&hit.transform(), &o.transform());
    RunSeconds(0.5);
    EXPECT_LT(o.transform().position().y, -0.5f);
    // Removed again: the collider stays, static, where the body left it.
    const float y = o.transform().position().y;
    Destroy(o.GetComponent<Rigidbody>());
    RunSeconds(0.5);
    // Half a second without any movement shows that gravity no longer acts on the object.
    EXPECT_EQ(o.transform().position().y, y);
    EXPECT_EQ(box.attachedRigidbody(), nullptr);
    // The object has fallen, so y is negative and 10 - y makes the ray longer, to reach it at its
    // lower place.
    EXPECT_TRUE(Physics::Raycast({0, 5, 0}, {0, -1, 0}, 10 - y));
}

// --- the character capsule ---------------------------------------------------------------------

class PhysicsCharacterTest : public PhysicsTest {
protected:
    // The capsule is centred at 0.9 with height 1.8, so its bottom is at the object's origin. A
    // character standing on the floor therefore has position y = 0.
    CharacterController& Character(Vector3 feet) {
        ConstructionScope scope;
        SceneObject& o = CreateObject("Player");
        o.transform().SetPosition(feet);
        auto& cc = o.AddComponent<CharacterController>();
        cc.radius = 0.4f;
        cc.height = 1.8f;
        cc.center = {0, 0.9f, 0};
        cc.stepOffset = 0.3f;
        return cc;
    }
    // Walks at `speed` m/s for `seconds`, gravity included, as a body controller would.
    static void Walk(CharacterController& cc, Vector3 speed, float seconds) {
        const int frames = static_cast<int>(seconds * 60);
        for (int i = 0; i < frames; ++i) {
            // SimpleMove takes a speed, unlike Move, which takes the distance for one call. It is
            // called once for each frame, at 60 frames a second.
            cc.SimpleMove(speed);
            Engine::Step();
        }
    }
};

TEST_F(PhysicsCharacterTest, WalksOnTheFloorAndLandsAfterAFall) {
    Floor().AddComponent<Reporter>();
    CharacterController& cc = Character({0, 3, 0});
    Walk(cc, {}, 1.5f);
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_NEAR(cc.transform().position().y, 0.0f, 0.015f);
    EXPECT_EQ(CountReports("Floor", "CollisionEnter"), 1) << "the capsule reports its contacts";
    // The fall and landing have already produced stays, so this baseline is taken away and the
    // walk alone is measured, at one stay per fixed step.
    const int stays = CountReports("Floor", "CollisionStay");
    const int from = gStep;
    Walk(cc, {2, 0, 0}, 1.0f);
    EXPECT_EQ(CountReports("Floor", "CollisionStay") - stays, gStep - from);
    EXPECT_EQ(CountReports("Floor", "CollisionExit"), 0);
    EXPECT_NEAR(cc.transform().position().x, 2.0f, 0.05f);
    EXPECT_NEAR(cc.transform().position().y, 0.0f, 0.015f);
    EXPECT_TRUE(cc.isGrounded());
    EXPECT_TRUE(HasFlag(cc.collisionFlags(), CollisionFlags::Below));
    // Off the edge of the floor it falls.
    Walk(cc, {-8, 0, 0}, 4.0f);
    // From x = 2 at 8 m/s the edge at x = -20 is reached after 22 / 8 = 2.75 s, leaving more than
    // a second of the walk to fall in.
    EXPECT_FALSE(cc.isGrounded());
    EXPECT_LT(cc.transform().position().y, -1.0f);
    EXPECT_EQ(CountReports("Floor", "CollisionExit"), 1);
}

TEST_F(PhysicsCharacterTest, StopsAtAWallAndSlidesAlongIt) {
    Floor();
    Box("Wall", {3, 1, 0}, {1, 2, 10});  // its face at x = 2.5
    CharacterController& cc = Character({0, 0.01f, 0});
    Walk(cc, {3, 0, 0}, 2.0f);
    const float x = cc.transform().position().x;
    // The capsule's centre cannot come closer to the wall's face than its radius, 2.5 - 0.4 = 2.1.
    // The next line allows a gap of up to 3 cm.
    EXPECT_LE(x, 2.5f - 0.4f);
    EXPECT_GT(x, 2.5f - 0.4f - 0.03f);
    EXPECT_TRUE(HasFlag(cc.collisionFlags(), CollisionFlags::Sides));
    Walk(cc, {3, 0, 3}, 0.5f);
    EXPECT_LE(cc.transform().position().x, 2.5f - 0.4f);
    // Half a second at 3 m/s along z is 1.5 m, so more than 1.3 means that pushing against the
    // wall takes away little of the speed along it.
    EXPECT_GT(cc.transform().position().z, 1.3f) << "slides along the wall";
    EXPECT_NEAR(cc.transform().position().y, 0.0f, 0.015f);
}

TEST_F(PhysicsCharacterTest, ClimbsAStepUpToItsStepOffsetOnly) {
    struct Case {
        float stepHeight;
        bool climbs;
    };
    // The two heights lie on either side of the 0.3 step offset set in Character.
    for (const Case c : {Case{0.2f, true}, Case{0.5f, false}}) {
        Engine::Reset();
        SCOPED_TRACE(c.stepHeight);
        Floor();
        Box("Step", {5, c.stepHeight / 2, 0}, {6, c.stepHeight, 4});  // front at x = 2
        CharacterController& cc = Character({0, 0.01f, 0});
        Walk(cc, {2, 0, 0}, 2.0f);
        const Vector3 p = cc.transform().position();
        if (c.climbs) {
            EXPECT_GT(p.x, 2.5f);
            EXPECT_NEAR(p.y, c.stepHeight, 0.015f);
        } else {
            // The step's front is at x = 2, so a blocked capsule of radius 0.4 stops with its
            // centre near 1.6; the limit of 1.61 leaves a centimetre of slack.
            EXPECT_LT(p.x, 2.0f - 0.39f);
            EXPECT_NEAR(p.y, 0.0f, 0.015f);
        }
        EXPECT_TRUE(cc.isGrounded());
    }
}

TEST_F(PhysicsCharacterTest, WalksUpSlopesWithinItsSlopeLimitOnly) {
    struct Case {
        float degrees;
        bool climbs;
    };
    // Character sets no slope limit, so these cases test the default one, which must lie between
    // the two angles.
    for (const Case c : {Case{30, true}, Case{60, false}}) {
        Engine::Reset();
        SCOPED_TRACE(c.degrees);
        Floor();
        // An 8 m plank whose top surface starts at the floor at x = 2 and rises along +x.
        const float a = c.degrees * Mathf::Deg2Rad;
        // The box's centre is found from the lower end of the top surface, at (2, 0): 4 m up the
        // slope, then 0.1 m, half the thickness, back through the plank. At 30 degrees that gives
        // about (5.51, 1.91).
        SceneObject& ramp =
            Box("Ramp",
                {2 + 4 * std::cos(a) + 0.1f * std::sin(a), 4 * std::sin(a) - 0.1f * std::cos(a), 0},
                {8, 0.2f, 4});
        ramp.transform().SetRotation(Quaternion::Euler(0, 0, c.degrees));
        CharacterController& cc = Character({0, 0.01f, 0});
        Walk(cc, {2, 0, 0}, 3.0f);
        const float y = cc.transform().position().y;
        if (c.climbs) {
            EXPECT_GT(y, 1.0f);
            EXPECT_TRUE(cc.isGrounded());
        } else {
            // A little height is allowed where the rounded bottom meets the slope, far less than a
            // climb would give.
            EXPECT_LT(y, 0.35f);
        }
    }
}

TEST_F(PhysicsCharacterTest, GetsOutOfASmallPenetrationGentlyAndBodiesBumpIntoIt) {
    Floor();
    CharacterController& cc = Character({0, -0.06f, 0});  // 6 cm into the floor
    float last = cc.transform().position().y;
    for (int i = 0; i < 5; ++i) {
        cc.Move({0, 0, 0});
        const float y = cc.transform().position().y;
        // Even a move of zero distance pushes the capsule out, but by 5 cm a call at most, so 6 cm
        // takes at least two calls. One big jump would fail here.
        EXPECT_LE(y - last, 0.0501f);
        last = y;
    }
    EXPECT_NEAR(last, 0.0f, 0.015f);
    // A rolling ball stops at the capsule (it is an obstacle, not pushed).
    Rigidbody& ball = Body("Ball", {-3, 0.5f, 0});
    ball.SetVelocity({4, 0, 0});
    RunSeconds(1.5);
    // The capsule's radius of 0.4 and the ball's 0.5 put the centres 0.9 apart when they touch, so
    // the ball should stop near x = -0.9.
    EXPECT_LT(ball.transform().position().x, -0.85f);
    EXPECT_NEAR(cc.transform().position().x, 0.0f, 1e-5f);
}

// --- level geometry --------------------------------------------------------------------------

TEST_F(PhysicsTest, StaticGeometryHoldsOnlyLevelColliders) {
    SceneObject& floor = Floor();
    Box("Zone", {0, 1, 0}, {1, 1, 1}, 0, true);
    Body("Crate", {0, 3, 0}, Shape::Box);
    Box("Far", {10, 0.5f, 0}, {1, 1, 1}, 12);
    StaticGeometry g;
    Physics::CollectStaticGeometry(g, ~(1 << 12));
    // What is left is the floor alone: six faces of two triangles make 36 indices over 8 shared
    // corners. The zone is a trigger, the crate has a body, and Far is on layer 12, which the mask
    // leaves out.
    ASSERT_EQ(g.indices.size(), 36u);
    ASSERT_EQ(g.vertices.size(), 8u);
    int up = 0;
    for (std::size_t i = 0; i < g.indices.size(); i += 3) {
        const Vector3 a = g.vertices[g.indices[i]], b = g.vertices[g.indices[i + 1]],
                      c = g.vertices[g.indices[i + 2]];
        // The order of a triangle's corners decides which way its normal points. Measured from the
        // box's centre to the triangle's middle, the normal has to lead outward, or walkable
        // surfaces would appear upside down.
        const Vector3 n = Vector3::Cross(b - a, c - a).normalized();
        const Vector3 mid = (a + b + c) / 3.0f - floor.transform().position();
        EXPECT_GT(Vector3::Dot(n, mid), 0) << "faces point out of the box";
        if (n.y > 0.99f) {
            ++up;
            EXPECT_NEAR(a.y, 0.0f, 1e-5f);
        }
    }
    // The top face is two triangles, both on y = 0.
    EXPECT_EQ(up, 2);
}

}  // namespace
}  // namespace sable

namespace sable {
namespace {

// A soldier's limbs are kinematic while it lives and turn physical at its death.
TEST(PhysicsBodySwitchTest, AKinematicBodyMadeDynamicFallsAndMovesItsObject) {
    // This test has no fixture, so it resets the engine itself before and after.
    Engine::Reset();
    SceneObject& ball = CreateObject("Limb");
    ball.transform().SetPosition({0, 5, 0});
    ball.AddComponent<SphereCollider>().radius = 0.2f;
    auto& body = ball.AddComponent<Rigidbody>();
    body.isKinematic = true;
    Engine::RunFrames(10);
    EXPECT_FLOAT_EQ(ball.transform().position().y, 5.0f) << "kinematic: held where it is";
    // The switch is made on a body that has already run as kinematic, and the velocity is given
    // after it. At 2 m/s, half a second should carry the limb about 1 m, twice the distance asked
    // for below.
    body.isKinematic = false;
    body.SetVelocity({2, 0, 0});
    Engine::RunForGameSeconds(0.5);
    EXPECT_LT(ball.transform().position().y, 4.0f) << "gravity takes it once it is dynamic";
    EXPECT_GT(ball.transform().position().x, 0.5f) << "and the velocity given moves it";
    Engine::Reset();
}

}  // namespace
}  // namespace sable
