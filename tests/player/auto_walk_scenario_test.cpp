// The player, as the level builds it, is walked by the level flow round a wall to a firing
// position on the level's navigation mesh, arrives crouched, and its gun hits a target beyond.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "platform/ui/camera.h"
#include "platform/physics/damage.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "tests/player/PlayerTestScene.h"

namespace sable {
namespace {

constexpr int kFramesPerSecond = 60;

// A practice target that keeps every hit it takes.
class HitRecorder final : public Component, public DamageReceiver {
public:
    std::vector<DamageInfo> hits;
    void TakeDamage(const DamageInfo& info) override { hits.push_back(info); }
};

// A wall straight ahead of the player's start, the firing position behind it, and the target
// farther on.
void BuildRange() {
    SceneObject& wall = CreateObject("Wall");
    wall.transform().SetPosition({0, 1.5f, 6});
    wall.AddComponent<BoxCollider>().size = {10, 3, 1};

    CreateObject("FiringPos").transform().SetPosition({0, 0, 12});

    SceneObject& target = CreateObject("Target");
    target.transform().SetPosition({0, 1, 24});
    BoxCollider& box = target.AddComponent<BoxCollider>();
    box.size = {1, 2, 1};
    box.navigationStatic = false;
    target.AddComponent<HitRecorder>();
}

class AutoWalkScenarioTest : public tests::PlayerSceneFixture {};

TEST_F(AutoWalkScenarioTest, ThePlayerWalksRoundTheWallArrivesCrouchedAndHitsTheTarget) {
    LoadPlayerScene(0, BuildRange);
    ASSERT_TRUE(NavMesh::IsBuilt()) << NavMesh::lastBuild().message;
    SceneObject* marker = SceneObject::Find("FiringPos");
    HitRecorder* target = FindObjectOfType<HitRecorder>();
    ASSERT_NE(marker, nullptr);
    ASSERT_NE(target, nullptr);
    SceneObject& player = input->gameObject();
    FPSBodyController* body = input->bodyController.Get();

    flow->StartRoutine(input->SetNavMeshAgnetPos(marker));
    ASSERT_TRUE(Engine::RunUntil([&] { return input->isAgentMove; }, 3 * kFramesPerSecond));
    float widest = 0.0f;
    const bool arrived = Engine::RunUntil(
        [&] {
            widest = std::max(widest, std::fabs(player.transform().position().x));
            return !input->isAgentMove;
        },
        30 * kFramesPerSecond);
    ASSERT_TRUE(arrived) << "still walking";
    const Vector3 at = player.transform().position();
    EXPECT_LE(std::hypot(at.x, at.z - 12.0f), 1.25f) << at.x << "," << at.z;
    EXPECT_GT(widest, 4.5f) << "the path leads round the wall's end, not through it";

    // First arrival of the first level: the crouching hint stops play; the player closes it.
    Step(kFramesPerSecond);
    if (Time::timeScale() == 0.0f) tutorial->DisableTutorialPanel();
    Step(kFramesPerSecond);
    EXPECT_TRUE(body->crouched);
    EXPECT_LT(body->capsuleHeight, body->standingHeight);

    WeaponSwitcher* switcher = controller->ref_PlayerWeapon.Get();
    ASSERT_NE(switcher, nullptr);
    Weapon* gun = switcher->CurrentWeapon();
    ASSERT_NE(gun, nullptr);
    ASSERT_EQ(gun->weaponType, WeaponType::Gun) << gun->name();

    // Aim at the target's middle and pull the trigger a few times.
    const Vector3 to = target->transform().position() - Camera::main()->transform().position();
    const float yaw = std::atan2(to.x, to.z) * Mathf::Rad2Deg;
    const float pitch = std::atan2(to.y, std::hypot(to.x, to.z)) * Mathf::Rad2Deg;
    FPSLook* look = input->lookController.Get();
    for (int shot = 0; shot < 5; ++shot) {
        look->SetAngles(yaw, pitch);
        Input::Scripted().Tap("Fire");
        Step(kFramesPerSecond / 4);
    }
    ASSERT_FALSE(target->hits.empty()) << "shots fired: " << gun->shotsFired;
    EXPECT_TRUE(target->hits.front().fromPlayer);
    EXPECT_EQ(target->hits.front().attacker.Get(), &player);
}

}  // namespace
}  // namespace sable
