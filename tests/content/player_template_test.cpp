// The player as the level builds it: every part wired to the others as the level editor would
// leave it, and the throw and launcher paths working end to end from the controls.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/PlayerTemplate.h"
#include "mission_play/Player_Health.h"
#include "mission_play/Player_Master.h"
#include "platform/ui/camera.h"
#include "platform/physics/damage.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/Grenade.h"
#include "platform/packages/GrenadeThrower.h"
#include "platform/packages/RaycastFirer.h"
#include "platform/packages/Rocket.h"
#include "platform/services/prefs.h"
#include "player/CameraControl.h"
#include "player/FPSWeaponShellHandle.h"
#include "player/knife.h"
#include "tests/player/PlayerTestScene.h"

namespace sable {
namespace {

// Loads a player scene through the base fixture, which also supplies controller and input, and
// caches the player object and its weapon switcher. Both are plain pointers into the loaded scene,
// so they are good only while that scene lives.
class PlayerTemplateTest : public tests::PlayerSceneFixture {
protected:
    void SetUp() override {
        PlayerSceneFixture::SetUp();
        LoadPlayerScene(0);
        player = controller->Player.Get();
        switcher = controller->ref_PlayerWeapon.Get();
        // A fatal failure in SetUp makes gtest skip the test body, so the tests can use the
        // switcher without checking it again.
        ASSERT_NE(switcher, nullptr);
    }
    // Gives null for a name the switcher does not list. The sign is tested before the cast because
    // a negative index turned into size_t would become a huge one.
    SceneObject* WeaponObject(std::string_view name) const {
        const int i = switcher->IndexOf(name);
        return i < 0 ? nullptr : switcher->weaponOrder[static_cast<std::size_t>(i)].Get();
    }
    SceneObject* player = nullptr;
    WeaponSwitcher* switcher = nullptr;
};

TEST_F(PlayerTemplateTest, ThePartsFindEachOther) {
    EXPECT_EQ(player->tag(), "Player");
    EXPECT_EQ(player->layer(), kPlayerLayer);
    // Each lookup is reduced to a bool so that one loop can check five unrelated component types.
    for (bool present : {player->GetComponent<InputControl>() != nullptr,
                         player->GetComponent<FPSPlayer>() != nullptr,
                         player->GetComponent<FPSBodyController>() != nullptr,
                         player->GetComponent<Player_Master>() != nullptr,
                         player->GetComponent<Player_Health>() != nullptr})
        EXPECT_TRUE(present);
    // These compare identity, not mere presence: the input must drive the very components that sit
    // on this player, and a second copy elsewhere would fail.
    EXPECT_EQ(input->player.Get(), player->GetComponent<FPSPlayer>());
    EXPECT_EQ(input->lookController.Get(), player->GetComponentInChildren<FPSLook>());
    EXPECT_EQ(input->ref_InGameUIController.Get(), controller->ref_InGameUIController.Get());
    NavMeshAgent* agent = player->GetComponent<NavMeshAgent>();
    ASSERT_NE(agent, nullptr);
    EXPECT_EQ(input->agent.Get(), agent);
    EXPECT_FALSE(agent->isActiveAndEnabled()) << "idle until a walk";
    EXPECT_FALSE(agent->updatePosition) << "the body moves the player, never the agent";

    Camera* main = Camera::main();
    ASSERT_NE(main, nullptr);
    EXPECT_TRUE(main->transform().IsChildOf(player->transform()));
    CameraControl* rig = main->GetComponent<CameraControl>();
    ASSERT_NE(rig, nullptr);
    EXPECT_EQ(rig->playerObj.Get(), player);
    // The camera rig and the FPSPlayer must both point at the object carrying the switcher the
    // controller knows, or the parts would act on different weapon sets.
    EXPECT_EQ(rig->weaponObj.Get(), &switcher->gameObject());
    EXPECT_EQ(player->GetComponent<FPSPlayer>()->weaponObj.Get(), &switcher->gameObject());

    std::vector<std::string> names;
    // An entry whose object is missing becomes "<gone>", so the comparison fails with a readable
    // list instead of dereferencing null.
    for (const Ref<SceneObject>& w : switcher->weaponOrder)
        names.push_back(w ? w->name() : "<gone>");
    // Order and length must match exactly, not just the set of names.
    EXPECT_EQ(names,
              std::vector<std::string>(std::begin(kLevelWeaponNames), std::end(kLevelWeaponNames)));

    // The ammunition the models show.
    auto* belt = WeaponObject("smg-1")->GetComponent<FPSWeaponShellHandle>();
    ASSERT_NE(belt, nullptr);
    EXPECT_TRUE(belt->isBeltShell);
    EXPECT_EQ(belt->BeltShells.size(), 8u);
    auto* round = WeaponObject("Pistol")->GetComponent<FPSWeaponShellHandle>();
    ASSERT_NE(round, nullptr);
    EXPECT_TRUE(round->isSingleShell && round->Shell);
    auto* rocket = WeaponObject("RPGLauncher")->GetComponent<FPSWeaponShellHandle>();
    ASSERT_NE(rocket, nullptr);
    EXPECT_TRUE(rocket->isRocket && rocket->Shell);

    // The kit's knife, laid out as it expects.
    knife* k = WeaponObject("Knife")->GetComponent<knife>();
    ASSERT_NE(k, nullptr);
    EXPECT_EQ(k->player.Get(), player);
    ASSERT_TRUE(k->rayfirer);
    RaycastFirer* firer = k->rayfirer->GetComponent<RaycastFirer>();
    ASSERT_NE(firer, nullptr);
    EXPECT_EQ(firer->owner.Get(), player);
    ASSERT_TRUE(k->grenadethrower);
    // The thrower's object starts switched off, and the next check shows that its component can
    // still be found while it is inactive.
    EXPECT_FALSE(k->grenadethrower->activeSelf());
    EXPECT_NE(k->grenadethrower->GetComponent<GrenadeThrower>(), nullptr);
}

TEST_F(PlayerTemplateTest, TheGrenadeButtonThrowsOneGrenadeFromTheStock) {
    // The stock lives in the saved preferences, not on a component, so it is set before the button
    // goes down.
    PlayerPrefs::SetInt(prefkeys::totalGrenades, 2);
    input->GrenadeThrow(true);
    // A step runs with the button held and another after its release, so the controls see a whole
    // press. Two in stock then leaves one in the air and one in the preferences.
    Step();
    input->GrenadeThrow(false);
    Step();
    EXPECT_EQ(FindObjectsOfType<Grenade>().size(), 1u);
    EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::totalGrenades), 1);
}

// A practice target that keeps every hit it takes.
class HitRecorder final : public Component, public DamageReceiver {
public:
    // Hits stay in order of arrival, so front() is the first one taken.
    std::vector<DamageInfo> hits;
    // Stores a copy, so the record remains after the caller's info is gone.
    void TakeDamage(const DamageInfo& info) override { hits.push_back(info); }
};

TEST_F(PlayerTemplateTest, TheLaunchersRocketBlowsUpOnWhatItIsAimedAt) {
    SceneObject& target = CreateObject("Target");
    // The target sits 15 units from the player along +z, which is where the zero look angles set
    // below must point.
    target.transform().SetPosition(player->transform().position() + Vector3{0, 0, 15});
    target.AddComponent<BoxCollider>().size = {2, 2, 2};
    HitRecorder& hits = target.AddComponent<HitRecorder>();

    Weapon* launcher = WeaponObject("RPGLauncher")->GetComponent<Weapon>();
    ASSERT_NE(launcher, nullptr);
    // A single round makes the later count of 0 proof that this one shot was fired.
    launcher->bulletsLeft = 1;
    switcher->ShowWeaponNow(switcher->IndexOf("RPGLauncher"));
    // Lets the weapon change run a step before aiming and firing.
    Step();
    player->GetComponentInChildren<FPSLook>()->SetAngles(0, 0);
    Input::Scripted().Tap("Fire");
    // Sixty steps leave time for the shot, the flight and the blast.
    Step(60);
    EXPECT_EQ(launcher->bulletsLeft, 0);
    // Fatal, because front() on an empty vector is undefined.
    ASSERT_FALSE(hits.hits.empty());
    EXPECT_TRUE(hits.hits.front().fromPlayer);
    EXPECT_EQ(hits.hits.front().kind, DamageKind::Explosion);
    EXPECT_EQ(FindObjectsOfType<Rocket>().size(), 0u);
}

}  // namespace
}  // namespace sable
