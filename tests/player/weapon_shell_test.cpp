// The ammunition shown on the player's weapon models follows the weapon: belt cartridges over
// the last eight shots, the single shell during a reload, and the launcher's rocket, whose last
// shot hands the player back another weapon.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/services/prefs.h"
#include "player/FPSWeaponShellHandle.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

// The gun is not built in SetUp: each test calls MakeGun with the shells it needs, and both
// pointers are null until then.
class WeaponShellTest : public GameFixture {
protected:
    // A gun (no player around it) with its shell handle; `belt` cartridges as children.
    void MakeGun(int belt, bool singleShell) {
        SceneObject& gun = CreateObject("MG");
        weapon = &gun.AddComponent<Weapon>();
        weapon->fireRate = 0.0f;
        weapon->range = 1.0f;
        handle = &gun.AddComponent<FPSWeaponShellHandle>();
        handle->isBeltShell = belt > 0;
        handle->isSingleShell = singleShell;
        // Cartridges are stored in creation order, so a cartridge's index is its place on the
        // belt, and VisibleCartridges reports those indices.
        for (int i = 0; i < belt; ++i)
            handle->BeltShells.emplace_back(
                &CreateObject("Cartridge" + std::to_string(i), &gun.transform()));
        if (singleShell) handle->Shell = &CreateObject("Shell", &gun.transform());
        // The frame runs last, so the handle finds its flags and shells filled in when it starts.
        Step();
    }
    // Returns the indices of the active cartridges in ascending order, so a comparison shows which
    // ones are visible and not just how many.
    std::vector<int> VisibleCartridges() const {
        std::vector<int> shown;
        for (std::size_t i = 0; i < handle->BeltShells.size(); ++i)
            if (handle->BeltShells[i]->activeSelf()) shown.push_back(static_cast<int>(i));
        return shown;
    }
    // The first n indices: Range(3) is {0, 1, 2}, and Range(10) is the whole belt used here.
    static std::vector<int> Range(int n) {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(i);
        return v;
    }

    Weapon* weapon = nullptr;
    FPSWeaponShellHandle* handle = nullptr;
};

TEST_F(WeaponShellTest, BeltShowsOneCartridgePerShotLeftOverTheLastEight) {
    struct Case {
        int leftAfterShot;
        std::vector<int> visible;
    };
    // With nine shots left the belt of ten is still whole. At eight, cartridges 8 and 9 vanish
    // together, and from there cartridge i is visible while i is below the shots left.
    const Case cases[] = {
        {.leftAfterShot = 9, .visible = Range(10)}, {.leftAfterShot = 8, .visible = Range(8)},
        {.leftAfterShot = 5, .visible = Range(5)},  {.leftAfterShot = 1, .visible = {0}},
        {.leftAfterShot = 0, .visible = {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.leftAfterShot);
        // Each case needs a fresh belt, since cartridges hidden by the case before would otherwise
        // stay hidden.
        TearDown();
        SetUp();
        MakeGun(10, false);
        // Fire uses up one round, so the gun is loaded with one more: for the case 9 it holds 10
        // before the shot.
        weapon->bulletsLeft = c.leftAfterShot + 1;
        ASSERT_TRUE(weapon->Fire());
        // Read with no frame in between, so the belt has to be updated within Fire.
        EXPECT_EQ(VisibleCartridges(), c.visible);
    }
}

TEST_F(WeaponShellTest, ReloadShowsTheWholeBeltAgainAfterOneAndAHalfSeconds) {
    MakeGun(10, false);
    // Three rounds less the shot leave two, which puts cartridges 0 and 1 on show before the
    // reload.
    weapon->bulletsLeft = 3;
    ASSERT_TRUE(weapon->Fire());
    ASSERT_EQ(VisibleCartridges(), Range(2));
    ASSERT_TRUE(weapon->StartReload());
    // The two waits bracket the 1.5 second mark: 1.4 seconds is just before it, and 1.6 in total
    // just after.
    Engine::RunForGameSeconds(1.4);
    EXPECT_EQ(VisibleCartridges(), Range(2)) << "still reloading";
    Engine::RunForGameSeconds(0.2);
    EXPECT_EQ(VisibleCartridges(), Range(10));
}

TEST_F(WeaponShellTest, SingleShellIsHiddenForOneAndAHalfSecondsOfTheReload) {
    MakeGun(0, true);
    weapon->bulletsLeft = 1;
    ASSERT_TRUE(weapon->StartReload());
    // Checked straight after StartReload, so the shell must be hidden at once and not a frame
    // later.
    EXPECT_FALSE(handle->Shell->activeSelf());
    EXPECT_EQ(CountLogged(LogLevel::Info, "deactivateShell_CR"), 1);
    Engine::RunForGameSeconds(1.4);
    EXPECT_FALSE(handle->Shell->activeSelf());
    Engine::RunForGameSeconds(0.2);
    EXPECT_TRUE(handle->Shell->activeSelf());
}

TEST_F(WeaponShellTest, ShellPutAwayMidReloadIsShownWhenTheWeaponComesBack) {
    MakeGun(0, true);
    weapon->bulletsLeft = 1;
    ASSERT_TRUE(weapon->StartReload());
    Engine::RunForGameSeconds(0.5);
    weapon->gameObject().SetActive(false);  // the routine that would show it ends here
    // Now 2.5 seconds since the reload began, well past the moment the shell would have been shown
    // had the gun stayed active.
    Engine::RunForGameSeconds(2.0);
    weapon->gameObject().SetActive(true);
    // No frame runs after the gun is switched on again, so activation itself must bring the shell
    // back.
    EXPECT_TRUE(handle->Shell->activeSelf());
}

// The launcher in a real level scene, where the in-game controller hands it out and back.
class RocketLauncherShellTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        RegisterContentWithSkeletonLevel();
        LoadScene("MainMenuUI");
        // Written before the level loads, so the player starts with the Pistol; it is the weapon
        // the last rocket must hand back.
        PlayerPrefs::SetString(prefkeys::Equiped, "Pistol");
        MissionManager* catalogue = MissionManager::Instance();
        ASSERT_NE(catalogue, nullptr);
        // A mission without a level flow: nothing but the test hands out rockets.
        catalogue->SetSelectedMission("Survival Mission");
        catalogue->SelectedLevel = 0;
        LoadScene(catalogue->GetSceneName(), 2);
        controller = InGameController::Instance();
        ASSERT_NE(controller, nullptr);
        switcher = controller->ref_PlayerWeapon.Get();
        ASSERT_NE(switcher, nullptr);
        launcher = switcher->WeaponAt(switcher->IndexOf("RPGLauncher"));
        ASSERT_NE(launcher, nullptr);
        launcher->fireRate = 0.0f;
        handle = launcher->GetComponent<FPSWeaponShellHandle>();
        if (!handle) {
            // The template has no shell on it yet: mount one as the weapon models do.
            handle = &launcher->gameObject().AddComponent<FPSWeaponShellHandle>();
            handle->isRocket = true;
        }
        // A handle that came with the launcher may still lack its shell, so this check stands
        // apart from the one above.
        if (!handle->Shell) handle->Shell = &CreateObject("Rocket", &launcher->transform());
        // Two rockets, so that one shot leaves one and a second empties the launcher. The wave's
        // total is set before the request, an order repeated when rockets are handed out again.
        controller->SetTotalRPGForCurrentWave(2, 2);
        controller->PlayerRPGRequest(2, 2);
        FinishSwitch();
        ASSERT_EQ(Held(), "RPGLauncher");
    }
    // The extra 0.1 seconds carries the clock safely past the end of the switch.
    void FinishSwitch() { Engine::RunForGameSeconds(switcher->switchTime + 0.1); }
    // Returns an empty string during a switch or with no weapon, so comparing with a weapon's name
    // also proves that the switch is over.
    std::string Held() const {
        const Weapon* w = switcher->CurrentWeapon();
        return w && !switcher->switching ? w->name() : "";
    }
    bool RocketShown() const { return handle->Shell->activeSelf(); }

    InGameController* controller = nullptr;
    WeaponSwitcher* switcher = nullptr;
    Weapon* launcher = nullptr;
    FPSWeaponShellHandle* handle = nullptr;
};

TEST_F(RocketLauncherShellTest, RocketComesBackHalfASecondAfterAShotWhileRocketsAreLeft) {
    ASSERT_TRUE(RocketShown());
    ASSERT_TRUE(launcher->Fire());
    EXPECT_FALSE(RocketShown()) << "the rocket left with the shot";
    // The rocket is due after 0.5 seconds: it must still be hidden at 0.4 and be back at 0.55.
    Engine::RunForGameSeconds(0.4);
    EXPECT_FALSE(RocketShown());
    Engine::RunForGameSeconds(0.15);
    EXPECT_TRUE(RocketShown());
    EXPECT_EQ(Held(), "RPGLauncher") << "a rocket is left";
    EXPECT_EQ(CountLogged(LogLevel::Info, "CallEventRGPLauncher_InSide"), 0);
}

TEST_F(RocketLauncherShellTest, LastRocketLeavesTheTubeEmptyAndHandsBackTheWeaponHeldBefore) {
    ASSERT_TRUE(launcher->Fire());
    // One second is longer than the half second the rocket takes to return, so the second shot
    // starts with a rocket in the tube.
    Engine::RunForGameSeconds(1.0);
    ASSERT_TRUE(launcher->Fire());
    ASSERT_EQ(launcher->bulletsLeft, 0);
    // The hand-back is logged once, by the second shot and before any further frame; the first
    // shot must not trigger it.
    EXPECT_EQ(CountLogged(LogLevel::Info, "CallEventRGPLauncher_InSide"), 1);
    FinishSwitch();
    EXPECT_EQ(Held(), "Pistol");
    // The shell stays hidden after the switch, since no rocket is left to refill the tube.
    EXPECT_FALSE(RocketShown());
    EXPECT_FALSE(controller->isRPGLoaded);

    // Handed out again with new rockets, the launcher shows one in its tube.
    controller->SetTotalRPGForCurrentWave(1, 1);
    controller->PlayerRPGRequest(1, 1);
    FinishSwitch();
    ASSERT_EQ(Held(), "RPGLauncher");
    EXPECT_TRUE(RocketShown());
}

}  // namespace
}  // namespace sable::tests
