/*
 * Plays one enemy vehicle through its whole life in game time: setting off, arming the player,
 * firing, being hit and dying. SetUp registers small templates, and StartLevel slips BuildVehicle
 * into the scene load, so that the vehicle and the in-game controller share one level. The tests
 * then run the engine to moments just before and just after an expected event and read the public
 * state of the controller, launcher and health bar. Kills travel from the vehicle to the
 * controller and on to CountingWaveFlow, whose count shows that a death is reported exactly once.
 */
#include "enemies/Enemy_VahicleController.h"

#include <gtest/gtest.h>

#include <string>

#include "enemies/DestroyThis.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "platform/physics/damage.h"
#include "platform/core/engine.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/packages/Blast.h"
#include "platform/packages/PathFollower.h"
#include "platform/packages/Rocket.h"
#include "platform/packages/WaypointPath.h"
#include "platform/packages/WeaponLauncher.h"
#include "platform/physics/physics.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

// Counts the deaths the in-game controller hands to the level flow.
class CountingWaveFlow final : public Component, public InGameController::WaveFlow {
public:
    // Lives on Level_Manager and not on the vehicle, so it can still be read after the vehicle is
    // gone.
    int deaths = 0;
    void SetInitialReferences() override {
        // The null check matters in the last test, where this component is built in a scene
        // without a controller. Five is more than the single vehicle built here.
        if (InGameController* c = InGameController::Instance()) c->TotalEnemyLeft = 5;
    }
    void EnemyDead() override { ++deaths; }
};

// A real level with one enemy vehicle 40 m in front of the player: it drives a three-waypoint
// path whose middle waypoint is its firing point, with a rocket launcher on its turret, a
// health bar on the HUD canvas, and a wreck with two wheels.
class EnemyVehicleTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // A lifeTime of 0.5 is half the fireDelay of 1 that BuildVehicle sets.
        Resources::Register("Test/VehicleRocket", "VehicleRocket",
                            [](SceneObject& root) { root.AddComponent<Rocket>().lifeTime = 0.5f; });
        Resources::Register("Test/Explosion", "Explosion", [](SceneObject&) {});
        // Child order counts: Frame is child 0 and Fill is child 1, and the health bar test
        // expects the controller to drive the Image of child 1.
        Resources::Register("Test/HealthBar", "HealthBar", [](SceneObject& root) {
            CreateObject("Frame", &root.transform()).AddComponent<Image>();
            CreateObject("Fill", &root.transform()).AddComponent<Image>();
        });
        Resources::Register("Test/Wreck", "Wreck", [](SceneObject& root) {
            auto& clean = root.AddComponent<DestroyThis>();
            for (const char* name : {"WheelL", "WheelR"}) {
                SceneObject& wheel = CreateObject(name, &root.transform());
                // Index 5 is the letter after "Wheel", so WheelL sits at x = -1 and WheelR at x =
                // 1. The destruction test looks for WheelL at exactly that offset.
                wheel.transform().SetLocalPosition({name[5] == 'L' ? -1.0f : 1.0f, 0, 0});
                clean.Wheels.push_back(&wheel);
            }
        });
    }

    // Must run before a test touches controller, vehicle or launcher, since all of them are set in
    // here. The alert delay is passed through to the vehicle, which lets each test choose its own
    // timeline.
    void StartLevel(float alertDelay = 2.0f) {
        RegisterContentWithSkeletonLevel();
        LoadScene("MainMenuUI");
        MissionManager* catalogue = MissionManager::Instance();
        // The mission and level are chosen before GetSceneName is asked for the scene to load.
        catalogue->SetSelectedMission("Mission_1");
        catalogue->SelectedLevel = 0;
        // The handler ignores the scene name and would build another vehicle for each scene built
        // while it is registered. It is therefore added just before the level loads and removed
        // right after, which also ends its hold on this fixture.
        std::size_t hook = SceneManager::sceneBuilt().Add(
            [this, alertDelay](const std::string&) { BuildVehicle(alertDelay); });
        LoadScene(catalogue->GetSceneName(), 1);
        SceneManager::sceneBuilt().Remove(hook);
        controller = InGameController::Instance();
        ASSERT_NE(controller, nullptr);
    }

    // Builds the parts in order of need: the path and canvas exist before the vehicle that points
    // to them. The last test calls this directly, without a level.
    void BuildVehicle(float alertDelay) {
        waveFlow = &CreateObject("Level_Manager").AddComponent<CountingWaveFlow>();
        SceneObject& canvasObject = CreateObject("MainCanvas");
        canvas = &canvasObject;
        SceneObject& pathObject = CreateObject("VehiclePath");
        auto& path = pathObject.AddComponent<WaypointPath>();
        path.AddWaypoint({-10, 0, 40});
        path.AddWaypoint({0, 0, 40});
        path.AddWaypoint({10, 0, 40});

        SceneObject& root = CreateObject("EnemyTank");
        root.transform().SetPosition({-20, 0, 40});
        root.AddComponent<BoxCollider>().size = {3, 2, 5};
        auto& follower = root.AddComponent<PathFollower>();
        follower.pathContainer = &path;
        follower.pathType = PathType::CatmullRom;
        // The vehicle starts at x = -20 and the first waypoint is at x = -10, so it has 10 m to
        // drive before it is on the path.
        follower.moveToPath = true;
        follower.speed = 5.0f;
        SceneObject& turretObject = CreateObject("Turret", &root.transform());
        turretObject.transform().SetLocalPosition({0, 1.5f, 0});
        // The launcher sits on the turret object, so turning the turret aims the rockets too.
        auto& launcherComponent = turretObject.AddComponent<WeaponLauncher>();
        launcherComponent.rocket = Resources::Load("Test/VehicleRocket");
        auto& v = root.AddComponent<Enemy_VahicleController>();
        v.AlertDelay = alertDelay;
        v.fireDelay = 1.0f;
        v.Turret = &turretObject;
        v.WeaponLauncher = &launcherComponent;
        v.MainCanvas = &canvasObject;
        v.EnemyHealthObj = Resources::Load("Test/HealthBar");
        v.DeadVahicle = Resources::Load("Test/Wreck");
        v.Explosion = Resources::Load("Test/Explosion");
        // The level editor's wiring: the middle waypoint is the firing point.
        follower.events.resize(3);
        // The list was first sized to the three waypoints, so index 1 exists. It belongs to the
        // waypoint at x = 0, between those at -10 and 10.
        follower.events[1].Add(&v, &Enemy_VahicleController::VahicleReachedToPointOfFire);
        vehicle = &v;
        launcher = &launcherComponent;
    }

    // Returns -1 when the player has no such weapon, which keeps that case apart from a launcher
    // with 0 rockets.
    int PlayerRockets() const {
        const WeaponSwitcher* switcher = controller->ref_PlayerWeapon.Get();
        const Weapon* rpg = switcher->WeaponAt(switcher->IndexOf("RPGLauncher"));
        return rpg ? rpg->bulletsLeft : -1;
    }
    // A hit of the player's rocket on the vehicle's hull.
    int HitWithRocket(float amount) {
        // Delivers the damage straight to the vehicle's object, with no blast, and returns how
        // many receivers took it. The vehicle must still exist, so after a fatal hit this may only
        // be called before the next Step.
        DamageInfo info;
        info.amount = amount;
        info.kind = DamageKind::Explosion;
        info.fromPlayer = true;
        return Damage::Deliver(vehicle->gameObject(), info);
    }

    InGameController* controller = nullptr;
    CountingWaveFlow* waveFlow = nullptr;
    // A Ref tests false once its object is destroyed. The tests rely on this to see that the
    // vehicle is gone, where a plain pointer would dangle.
    Ref<Enemy_VahicleController> vehicle;
    Ref<WeaponLauncher> launcher;
    Ref<SceneObject> canvas;
};

// Each event is bracketed by 0.1 s on both sides: the start at 2 s by checks at 1.9 and 2.1, the
// hand-over at 4 s by checks at 3.9 and 4.1.
TEST_F(EnemyVehicleTest, SetsOffAfterItsAlertDelayAndHandsThePlayerOneRocketTwoSecondsLater) {
    StartLevel(2.0f);
    PathFollower* follower = vehicle->VahicleMoveScript.Get();
    ASSERT_NE(follower, nullptr);
    ASSERT_FALSE(controller->isRPGLoaded);
    const int before = PlayerRockets();

    Engine::RunForGameSeconds(1.9);
    EXPECT_FALSE(follower->IsMoving());
    Engine::RunForGameSeconds(0.2);  // 2.1 s: under way
    EXPECT_TRUE(follower->IsMoving());
    Engine::RunForGameSeconds(1.8);  // 3.9 s: not yet
    EXPECT_FALSE(controller->isRPGLoaded);
    EXPECT_EQ(PlayerRockets(), before);
    Engine::RunForGameSeconds(0.2);  // 4.1 s: AlertDelay + 2
    EXPECT_TRUE(controller->isRPGLoaded);
    EXPECT_EQ(PlayerRockets(), 1);
}

// With a delay of 0.5 s the hand-over falls at 2.5 s, checked at 2.4 and 2.6. A fixed time of 4 s
// would pass the test above but fail here.
TEST_F(EnemyVehicleTest, HandOverFollowsAnyAlertDelay) {
    StartLevel(0.5f);
    Engine::RunForGameSeconds(2.4);
    EXPECT_FALSE(controller->isRPGLoaded);
    Engine::RunForGameSeconds(0.2);
    EXPECT_TRUE(controller->isRPGLoaded);
}

TEST_F(EnemyVehicleTest, FiresOnlyFromItsFiringPointThenEveryFireDelay) {
    StartLevel(0.1f);
    // The first waypoint is 10 m off, the firing point 20 m: about 4 s at 5 m/s.
    Engine::RunUntil([&] { return vehicle->StartShooting; }, 60 * 10);
    // RunUntil also stops at its limit, so this tells reaching the firing point apart from running
    // out of time.
    ASSERT_TRUE(vehicle->StartShooting);
    // Arriving does not fire at once. With a fireDelay of 1 s the shots fall about 1, 2 and 3 s
    // later, so 3.5 s gives three shots with half a second to spare on either side.
    EXPECT_EQ(launcher->shotsFired(), 0);
    const Quaternion aimBefore = vehicle->Turret->transform().rotation();
    Engine::RunForGameSeconds(3.5);
    EXPECT_EQ(launcher->shotsFired(), 3);
    // The turret has turned toward the player.
    EXPECT_GT(Quaternion::Angle(aimBefore, vehicle->Turret->transform().rotation()), 1.0f);
    // Turning at all is not enough: the turret's forward direction must end within 5 degrees of
    // the line to the player.
    const Transform& turret = vehicle->Turret->transform();
    const Vector3 toPlayer = controller->Player->transform().position() - turret.position();
    EXPECT_LT(Vector3::Angle(turret.forward(), toPlayer), 5.0f);
}

TEST_F(EnemyVehicleTest, HealthBarShowsTheFillWhileHitAndHidesAfterwards) {
    StartLevel();
    ASSERT_TRUE(vehicle->HealthBarPanel);
    EXPECT_EQ(vehicle->HealthBarPanel->transform().parent(), &canvas->transform());
    ASSERT_TRUE(vehicle->HealthBar);
    EXPECT_EQ(&vehicle->HealthBar->gameObject(),
              &vehicle->HealthBarPanel->transform().GetChild(1)->gameObject());

    EXPECT_EQ(HitWithRocket(30.0f), 1);
    Step();
    EXPECT_TRUE(vehicle->HealthBarPanel->activeSelf());
    // 30 damage leaving a fill of 0.7 means that full health is 100.
    EXPECT_FLOAT_EQ(vehicle->HealthBar->fillAmount(), 0.7f);
    Engine::RunForGameSeconds(1.6);
    EXPECT_FALSE(vehicle->HealthBarPanel->activeSelf());
    EXPECT_FALSE(vehicle->displayHealth);
    EXPECT_EQ(waveFlow->deaths, 0);
}

TEST_F(EnemyVehicleTest, OneHeavyRocketDestroysItLeavesWreckAndExplosionAndReportsOnce) {
    StartLevel();
    const Vector3 where = vehicle->transform().position();
    // Taken before the kill, because the panel cannot be reached through the vehicle once that is
    // destroyed.
    Ref<SceneObject> panel = vehicle->HealthBarPanel;
    // The player's rocket goes off against the hull.
    BlastSettings blast;
    // The centre lies 1.5 m toward the player, well inside the 5 m radius, and 150 damage is more
    // than the full health of 100.
    blast.center = where + Vector3(0, 0, -1.5f);
    blast.radius = 5.0f;
    blast.damage = 150.0f;
    blast.fromPlayer = true;
    EXPECT_EQ(Blast::Explode(blast).receivers, 1);
    // No frame has run since the blast, so death, the stopped path follower and the report all
    // happen inside the damage call itself. The vehicle object can still be read until the next
    // Step.
    EXPECT_TRUE(vehicle->isDead);
    EXPECT_FALSE(vehicle->StartShooting);
    EXPECT_FALSE(vehicle->VahicleMoveScript->enabled());
    EXPECT_EQ(waveFlow->deaths, 1);
    // More hits in the same frame change nothing.
    vehicle->ApplyDamage(50.0f);
    HitWithRocket(150.0f);
    Step();
    EXPECT_EQ(waveFlow->deaths, 1);
    EXPECT_FALSE(vehicle);
    // The panel is a child of the canvas, not of the vehicle, so it does not vanish with its owner
    // by itself and needs its own check.
    EXPECT_FALSE(panel);

    SceneObject* wreck = SceneObject::Find("Wreck");
    ASSERT_NE(wreck, nullptr);
    // The vehicle has not set off yet, as its alert delay is 2 s, so the wreck must stand at the
    // starting position.
    EXPECT_NEAR(Vector3::Distance(wreck->transform().position(), where), 0.0f, 1e-3f);
    EXPECT_NE(SceneObject::Find("Explosion"), nullptr);
    // The wheels came loose and stay where they were.
    Ref<SceneObject> wheel = SceneObject::Find("WheelL");
    ASSERT_TRUE(wheel);
    EXPECT_EQ(wheel->transform().parent(), nullptr);
    EXPECT_NEAR(Vector3::Distance(wheel->transform().position(), where + Vector3(-1, 0, 0)), 0.0f,
                1e-3f);

    // Brackets a lifetime of about 5 s with checks at 4.8 and 5.2 s.
    Engine::RunForGameSeconds(4.8);
    EXPECT_NE(SceneObject::Find("Wreck"), nullptr);
    Engine::RunForGameSeconds(0.4);
    EXPECT_EQ(SceneObject::Find("Wreck"), nullptr);
    // The wheel is no longer a child of the wreck, so removing the wreck alone would leave it
    // behind.
    EXPECT_FALSE(wheel);
    EXPECT_EQ(waveFlow->deaths, 1);
}

TEST_F(EnemyVehicleTest, WithoutAnInGameControllerTheKillIsNotReported) {
    // A bare scene: the vehicle still blows up.
    {
        // No scene is loaded, so the sceneBuilt hook is not used and the test builds the vehicle
        // itself. The scope ends before the first frame runs.
        ConstructionScope scope;
        BuildVehicle(2.0f);
    }
    Step();
    ASSERT_EQ(InGameController::Instance(), nullptr);
    EXPECT_EQ(HitWithRocket(150.0f), 1);
    Step();
    EXPECT_FALSE(vehicle);
    EXPECT_NE(SceneObject::Find("Wreck"), nullptr);
}

}  // namespace
}  // namespace sable::tests
