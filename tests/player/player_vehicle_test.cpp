/*
 * Hits a hand-built jeep with and without a rocket and checks what becomes of its parts, its
 * flames and the players around it. SetUp gives the jeep one bare part and one that already has
 * physics, so both ways of loosening a part are covered, and AddRider puts a victim on board where
 * a test wants one. The tests run a frame before the hit so that new components have started.
 * Further frames are run only where falling, pushing, destruction or a late effect has to show.
 */
#include "player/PlayerVahicleGetAttacked.h"

#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/physics/physics.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

// Marks the explosion effect the wreck leaves.
class ExplosionMark final : public Component {};

// A jeep standing on nothing at (30, 2, 40): a wheel with neither collider nor body, a panel
// with a plain mesh collider on a frozen kinematic body, two hidden flames, and a player standing
// beside it (not riding).
class PlayerVehicleTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // Must come before the Load below, which asks for the same path. The marker on the root
        // lets a test find the spawned explosion by type.
        Resources::Register("Test/JeepExplosion", "JeepExplosion",
                            [](SceneObject& root) { root.AddComponent<ExplosionMark>(); });
        ConstructionScope scope;
        jeep = &CreateObject("Jeep");
        // The push on a rider is expected along this position vector, so it must not be zero. The
        // 45 degree turn makes an explosion left at identity rotation fail its check.
        jeep->transform().SetPosition({30, 2, 40});
        jeep->transform().SetRotation(Quaternion::Euler(0, 45, 0));
        vehicle = &jeep->AddComponent<PlayerVahicleGetAttacked>();
        vehicle->Explosion = Resources::Load("Test/JeepExplosion");

        wheel = &CreateObject("Wheel", &jeep->transform());
        wheel->transform().SetLocalPosition({1, -0.5f, 1});
        panel = &CreateObject("Panel", &jeep->transform());
        panel->transform().SetLocalPosition({0, 1, 0});
        auto& mesh = panel->AddComponent<MeshCollider>();
        // A closed tetrahedron: four corners and four triangles, so there is a volume to turn
        // convex.
        mesh.SetMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
                     {0, 1, 2, 0, 2, 3, 0, 3, 1, 1, 3, 2});
        mesh.material.friction = 0.05f;
        auto& body = panel->AddComponent<Rigidbody>();
        // These three settings are the opposite of what a rocket must leave behind, so the later
        // checks cannot pass on an untouched body.
        body.isKinematic = true;
        body.useGravity = false;
        body.constraints = RigidbodyConstraints::FreezeAll;
        vehicle->unParentObjects = {wheel, panel};
        for (const char* name : {"FlameL", "FlameR"}) {
            SceneObject& flame = CreateObject(name, &jeep->transform());
            flame.SetActive(false);
            vehicle->flames.push_back(&flame);
        }
        // Created at the root, outside the jeep's hierarchy. Its hit points stay at the default,
        // which the rocket test expects to be 100 still.
        bystander = &CreateObject("Bystander").AddComponent<FPSPlayer>();
    }

    // A rider of 500 hit points `depth` levels below the jeep (0: on the jeep itself).
    FPSPlayer& AddRider(int depth, bool withBody) {
        Transform* at = &jeep->transform();
        // Nests each seat in the one before: depth 3 gives jeep, Seat, Seat, Seat with the player
        // on the last, while depth 0 stays on the jeep.
        for (int i = 0; i < depth; ++i)
            at = &CreateObject("Seat", at).transform();
        FPSPlayer* rider = depth == 0 ? &jeep->AddComponent<FPSPlayer>()
                                      : &at->gameObject().AddComponent<FPSPlayer>();
        // Enough to survive a hit: 500 less 200 leaves 300, so the damage can be read off exactly.
        rider->maxHitPoints = 500.0f;
        rider->hitPoints = 500.0f;
        // Without gravity, the velocity after a frame comes from the push alone.
        if (withBody) at->gameObject().AddComponent<Rigidbody>().useGravity = false;
        return *rider;
    }

    SceneObject* jeep = nullptr;
    PlayerVahicleGetAttacked* vehicle = nullptr;
    SceneObject* wheel = nullptr;
    SceneObject* panel = nullptr;
    FPSPlayer* bystander = nullptr;
};

TEST_F(PlayerVehicleTest, AHitThatIsNotARocketChangesNothing) {
    FPSPlayer& rider = AddRider(1, true);
    Step();
    vehicle->GetAttackedByEnemies(false);
    // Half a minute of frames is not needed; thirty frames are enough for an effect that starts
    // late to show up as well.
    Step(30);
    EXPECT_EQ(wheel->transform().parent(), &jeep->transform());
    EXPECT_EQ(wheel->GetComponent<Collider>(), nullptr);
    EXPECT_EQ(wheel->GetComponent<Rigidbody>(), nullptr);
    EXPECT_TRUE(panel->GetComponent<Rigidbody>()->isKinematic);
    EXPECT_FALSE(panel->GetComponent<MeshCollider>()->convex);
    for (const Ref<SceneObject>& flame : vehicle->flames)
        EXPECT_FALSE(flame->activeSelf());
    EXPECT_EQ(FindObjectOfType<ExplosionMark>(), nullptr);
    EXPECT_FLOAT_EQ(rider.hitPoints, 500.0f);
}

TEST_F(PlayerVehicleTest, WithNoRiderARocketLeavesExplosionLoosePartsAndFlamesOnly) {
    Step();
    // Taken in world space while the wheel still hangs on the jeep. Detaching must keep this
    // place, not the local offset (1, -0.5, 1).
    const Vector3 wheelAt = wheel->transform().position();
    vehicle->GetAttackedByEnemies(true);

    // No frame has run since the hit, so the explosion has to be spawned within the call itself.
    ExplosionMark* explosion = FindObjectOfType<ExplosionMark>();
    ASSERT_NE(explosion, nullptr);
    EXPECT_EQ(explosion->transform().parent(), &jeep->transform());
    EXPECT_NEAR(Vector3::Distance(explosion->transform().position(), jeep->transform().position()),
                0.0f, 1e-4f);
    EXPECT_LT(Quaternion::Angle(explosion->transform().rotation(), jeep->transform().rotation()),
              0.01f);

    // The bare wheel got a box and a body and keeps its place in the world.
    EXPECT_EQ(wheel->transform().parent(), nullptr);
    EXPECT_NEAR(Vector3::Distance(wheel->transform().position(), wheelAt), 0.0f, 1e-4f);
    EXPECT_NE(wheel->GetComponent<BoxCollider>(), nullptr);
    ASSERT_NE(wheel->GetComponent<Rigidbody>(), nullptr);
    // The panel's mesh turned convex without its material, and its body was freed.
    EXPECT_EQ(panel->transform().parent(), nullptr);
    const auto* mesh = panel->GetComponent<MeshCollider>();
    EXPECT_TRUE(mesh->convex);
    EXPECT_FLOAT_EQ(mesh->material.friction, PhysicsMaterial{}.friction);
    // The mesh collider already serves as the panel's collider, so no box may be added beside it.
    EXPECT_EQ(panel->GetComponent<BoxCollider>(), nullptr);
    const auto* body = panel->GetComponent<Rigidbody>();
    EXPECT_FALSE(body->isKinematic);
    EXPECT_TRUE(body->useGravity);
    EXPECT_EQ(body->constraints, RigidbodyConstraints::None);
    for (const Ref<SceneObject>& flame : vehicle->flames)
        EXPECT_TRUE(flame->activeSelf());
    EXPECT_FLOAT_EQ(bystander->hitPoints, 100.0f);

    // Heights are read after the detach but before physics runs; nothing lies below the parts to
    // stop their fall.
    const float wheelY = wheel->transform().position().y;
    const float panelY = panel->transform().position().y;
    Step(30);
    EXPECT_LT(wheel->transform().position().y, wheelY - 0.5f) << "the wheel falls";
    EXPECT_LT(panel->transform().position().y, panelY - 0.5f) << "the panel falls";
}

TEST_F(PlayerVehicleTest, EveryRiderOnBoardTakes200AndOneWithABodyIsPushedOffTheOrigin) {
    struct Case {
        const char* name;
        int depth;
        bool withBody;
    };
    for (const Case c : {Case{"on the vehicle", 0, false}, Case{"in a seat", 1, true},
                         Case{"deep in the rig", 3, true}, Case{"capsule player", 2, false}}) {
        SCOPED_TRACE(c.name);
        // gtest calls SetUp once per test, so the loop rebuilds the scene itself; otherwise riders
        // of earlier cases would still be on board.
        TearDown();
        SetUp();
        FPSPlayer& rider = AddRider(c.depth, c.withBody);
        Step();
        vehicle->GetAttackedByEnemies(true);
        EXPECT_FLOAT_EQ(rider.hitPoints, 300.0f);
        Rigidbody* body = rider.GetComponent<Rigidbody>();
        EXPECT_EQ(body != nullptr, c.withBody) << "no body is added to a capsule player";
        if (!body) continue;
        Step();
        // The direction runs from the world origin to the jeep, not from the jeep to the rider:
        // (30, 2, 40) has length 50.04, so the expected velocity is about (6.0, 0.4, 8.0).
        const Vector3 expected = jeep->transform().position().normalized() * 10.0f;  // 1 kg
        EXPECT_NEAR(Vector3::Distance(body->velocity(), expected), 0.0f, 0.05f);
    }
}

TEST_F(PlayerVehicleTest, DestroyThisObjectRemovesTheLoosePartsAndTheWreck) {
    Step();
    // The hit detaches wheel and panel first, so destroying the jeep alone would no longer take
    // them along.
    vehicle->GetAttackedByEnemies(true);
    Step();
    // A Ref turns false once its object is destroyed, which a raw pointer cannot report, so the
    // refs are made before anything goes.
    Ref<SceneObject> jeepRef = jeep, wheelRef = wheel, panelRef = panel;
    Destroy(panel);  // one part already gone
    Step();
    vehicle->DestroyThisObject();
    Step();
    EXPECT_FALSE(jeepRef);
    EXPECT_FALSE(wheelRef);
    EXPECT_FALSE(panelRef);
    EXPECT_NE(bystander->gameObject().GetComponent<FPSPlayer>(), nullptr);
}

}  // namespace
}  // namespace sable::tests
