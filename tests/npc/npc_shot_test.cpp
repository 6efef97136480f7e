// A soldier's shot: what it hits gets a push and damage by the layer it lies on.
#include <gtest/gtest.h>

#include "npc/EnemyAIDamage.h"
#include "platform/fps/BreakableObject.h"
#include "platform/fps/NPCAttack.h"
#include "platform/physics/physics.h"
#include "tests/npc/NpcFixture.h"

namespace sable {
namespace {

class NpcShotTest : public tests::NpcFixture {};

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
    for (const Case c : {Case{"scenery", 0, true}, Case{"an unlisted layer", 10, false}}) {
        SCOPED_TRACE(c.name);
        SceneObject& crate = CreateObject("Crate");
        crate.SetLayer(c.layer);
        crate.transform().SetPosition(eye + Vector3{3, 0, 0});
        crate.AddComponent<BoxCollider>().size = {1, 1, 1};
        auto& body = crate.AddComponent<Rigidbody>();
        body.useGravity = false;
        auto& breakable = crate.AddComponent<BreakableObject>();
        breakable.hitPoints = 100;
        const NPCShot::Result r = NPCShot::FireRay(*shooter, eye, eye + Vector3{6, 0, 0},
                                                   NPCLayers::kSearchMask, 20, 15, false, hits);
        EXPECT_TRUE(r.hitObject);
        EXPECT_EQ(breakable.hitPoints, c.damaged ? 85 : 100);
        EXPECT_GT(body.velocity().x, 0.0f);  // the push comes whatever the layer
        Destroy(crate);
        Step(1);
    }

    // The player's capsule, on layer 11.
    const float hp = player->hitPoints;
    const Vector3 playerPoint = controller->Player->transform().position();
    NPCShot::FireRay(*shooter, eye, playerPoint, NPCLayers::kSearchMask, 20, 12, false, hits);
    EXPECT_FLOAT_EQ(player->hitPoints, hp - 12);

    // Another soldier's hit zone, on layer 13; the shooter's own zones are passed over.
    auto& damage = *soldier->GetComponent<EnemyAIDamage>();
    NPCShot::FireRay(*shooter, eye, soldier->transform().position() + Vector3{0, 1.1f, 0},
                     NPCLayers::kSearchMask, 20, 7, false, hits);
    EXPECT_FLOAT_EQ(damage.hitPoints, 93);
}

}  // namespace
}  // namespace sable
