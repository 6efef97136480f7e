// The main camera rig in a small scene: it sits at the body's eyes through every stance, rolls
// with strafing, leaning, looking and bullet time, dips on hard landings, stands still while the
// game is paused, follows a forced move without lag, settles fast in the level's first second,
// and in third person is pulled in front of walls but not by "Usable" or "NoHitMark" objects.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/FPSScope.h"
#include "platform/fps/FPSSights.h"
#include "platform/fps/FPSWeaponSway.h"
#include "platform/fps/InputRecord.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"
#include "player/CameraControl.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

// The input record as a component, so it can sit on the player root. Tests write its fields as if
// they were keys; a field keeps its value until the test changes it, so a one-frame press has to
// be cleared by hand.
class TestInput : public Component, public InputRecord {};

// Turns an angle reported as 0 to 360 into a signed one, so a slight roll to the negative side
// reads as -1 rather than 359. Angles between -180 and 0 pass through unchanged, since fmod keeps
// the sign.
float SignedAngle(float degrees) {
    const float a = std::fmod(degrees, 360.0f);
    return a > 180.0f ? a - 360.0f : a;
}

// Table tests here call TearDown, SetUp and MakeRig for each case. The pointers below belong to
// the latest rig, so they must not be used between TearDown and the next MakeRig.
class CameraControlTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        SceneObject& floor = CreateObject("Floor");
        // Puts the floor's top at y = 0, which makes the height given to MakeRig the drop to the
        // floor.
        floor.transform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>().size = {200, 1, 200};
    }

    // Player root (record, player, body, sights) > camera holder (look) > main camera
    // (CameraControl) > weapons, as the player template mounts them.
    void MakeRig(float feetHeight = 0.0f) {
        ConstructionScope scope;
        SceneObject& root = CreateObject("Player");
        root.SetLayer(11);
        // The root marks the capsule's centre, not the feet, so it sits 1 above them: half of a
        // capsule 2 high.
        root.transform().SetPosition({0, feetHeight + 1.0f, 0});
        input = &root.AddComponent<TestInput>();
        player = &root.AddComponent<FPSPlayer>();
        body = &root.AddComponent<FPSBodyController>();
        sights = &root.AddComponent<FPSSights>();
        // The body places only its own head; the rig is the camera's to place.
        SceneObject& head = CreateObject("LeanPoint", &root.transform());
        body->leanPoint = &head;
        body->cameraHolder = &head;
        SceneObject& holder = CreateObject("CameraHolder", &root.transform());
        look = &holder.AddComponent<FPSLook>();
        SceneObject& camera = CreateObject("MainCamera", &holder.transform());
        camera.SetTag("MainCamera");
        camera.AddComponent<Camera>();
        cam = &camera.AddComponent<CameraControl>();
        cam->playerObj = &root;
        SceneObject& weapons = CreateObject("Weapons", &camera.transform());
        weapons.AddComponent<WeaponSwitcher>();
        sway = &weapons.AddComponent<FPSWeaponSway>();
        // Kept as an object rather than a weapon so that a test can still add a scope to it.
        rifle = &CreateObject("rifle", &weapons.transform());
        rifle->AddComponent<Weapon>();
    }
    // Counts game time, which slows with the time scale and stands still at scale 0. Tests of a
    // paused game must advance by frames with Step instead.
    void Run(double seconds) { Engine::RunForGameSeconds(seconds); }
    // Presses the camera toggle, holds it for `frames` frames, releases it.
    void ToggleCamera(int frames) {
        // The down flag lasts a single frame while the hold flag lasts `frames`. With 3, that is
        // one frame of press, two of holding and one more in which the release is seen.
        input->toggleCameraDown = input->toggleCameraHold = true;
        Step();
        input->toggleCameraDown = false;
        Step(frames - 1);
        input->toggleCameraHold = false;
        Step();
    }
    // The orbit's centre: above the eyes and off to the shoulder.
    float FromPivot() const {
        // The sideways offset is turned by the orbit's rotation, so the centre stays at the same
        // shoulder as the camera circles. The result is the zoom distance unless something pulls
        // the camera in.
        const Vector3 pivot = cam->camPos + Vector3::up() * (1.25f * cam->offsetAmt.y) +
                              cam->camRotation * Vector3::right() * cam->offsetAmt.x;
        return Vector3::Distance(CameraPos(), pivot);
    }
    float BodyYaw() const { return SignedAngle(body->transform().eulerAngles().y); }
    // Distance from the camera to the eyes it sits at in first person.
    float FromEyes() const {
        // The eye height is measured from the capsule's centre, which is where the body's position
        // lies.
        return Vector3::Distance(CameraPos(),
                                 body->transform().position() + Vector3{0, body->eyeHeight, 0});
    }
    Vector3 CameraPos() const { return cam->transform().position(); }
    // Taken relative to the holder, so the holder's own rotation does not enter. Strafing or
    // leaning right gives a negative roll.
    float Roll() const { return SignedAngle(cam->transform().localEulerAngles().z); }
    // Uses the current capsule height, so it stays correct when crouching or lying down shortens
    // the capsule.
    float FeetY() const { return body->transform().position().y - body->capsuleHeight * 0.5f; }

    TestInput* input = nullptr;
    FPSPlayer* player = nullptr;
    FPSBodyController* body = nullptr;
    FPSSights* sights = nullptr;
    FPSLook* look = nullptr;
    CameraControl* cam = nullptr;
    FPSWeaponSway* sway = nullptr;
    SceneObject* rifle = nullptr;
};

TEST_F(CameraControlTest, CameraSitsAtTheBodysEyesInEveryStance) {
    struct Case {
        const char* name;
        bool crouch, prone;
        float eyeAboveFeet;
    };
    const Case cases[] = {
        {.name = "standing", .crouch = false, .prone = false, .eyeAboveFeet = 1.75f},
        {.name = "crouched", .crouch = true, .prone = false, .eyeAboveFeet = 0.95f},
        {.name = "prone", .crouch = false, .prone = true, .eyeAboveFeet = 0.35f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The test framework has already run SetUp once, and that scene goes first. A new scene
        // per case keeps stance, timers and camera lag from leaking into the next one.
        TearDown();
        SetUp();
        MakeRig();
        // Lets the body settle on the floor while standing, so that the stance change starts from
        // rest.
        Run(0.5);
        input->crouchHold = c.crouch;
        input->proneHold = c.prone;
        // Long enough for the change of stance and the camera's lag to die out before positions
        // are compared.
        Run(1.5);
        const Vector3 at = CameraPos();
        EXPECT_NEAR(at.y - FeetY(), c.eyeAboveFeet, 0.02f);
        EXPECT_NEAR(at.x, body->transform().position().x, 1e-3f);
        EXPECT_NEAR(at.z, body->transform().position().z, 1e-3f);
        EXPECT_NEAR(Vector3::Distance(cam->transform().parent()->position(), at), 0.0f, 1e-4f)
            << "the holder goes with the camera";
    }
}

TEST_F(CameraControlTest, CameraRollsWithStrafingLeaningLookingAndBulletTime) {
    struct Case {
        const char* name;
        float moveX, lookX;
        bool sprint, leanRight;
        float timeScale;
        float roll;  // degrees, once settled
    };
    // Settled roll = -(3 x lean + strafe x strafe roll + side look x look roll factor), with the
    // sights' defaults: walk 1, sprint 2, look roll factor -2 (-1.75 at time scale 0.3).
    const Case cases[] = {
        {.name = "standing still",
         .moveX = 0,
         .lookX = 0,
         .sprint = false,
         .leanRight = false,
         .timeScale = 1.0f,
         .roll = 0.0f},
        {.name = "walking strafe right",
         .moveX = 1,
         .lookX = 0,
         .sprint = false,
         .leanRight = false,
         .timeScale = 1.0f,
         .roll = -1.0f},
        {.name = "sprinting strafe right",
         .moveX = 1,
         .lookX = 0,
         .sprint = true,
         .leanRight = false,
         .timeScale = 1.0f,
         .roll = -2.0f},
        {.name = "sprinting strafe left",
         .moveX = -1,
         .lookX = 0,
         .sprint = true,
         .leanRight = false,
         .timeScale = 1.0f,
         .roll = 2.0f},
        {.name = "leaning right",
         .moveX = 0,
         .lookX = 0,
         .sprint = false,
         .leanRight = true,
         .timeScale = 1.0f,
         .roll = -3.0f},
        {.name = "looking right",
         .moveX = 0,
         .lookX = 0.5f,
         .sprint = false,
         .leanRight = false,
         .timeScale = 1.0f,
         .roll = 1.0f},
        {.name = "looking right in bullet time",
         .moveX = 0,
         .lookX = 0.5f,
         .sprint = false,
         .leanRight = false,
         .timeScale = 0.3f,
         .roll = 0.875f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeRig();
        // Goes past the level's first second, in which angles return at a much faster rate than
        // later.
        Run(1.2);
        input->moveX = c.moveX;
        input->lookX = c.lookX;
        input->sprintHold = c.sprint;
        input->leanRightHold = c.leanRight;
        Time::SetTimeScale(c.timeScale);
        // Run counts game seconds, so the span shrinks with the time scale: at 0.3 it is 0.9 game
        // seconds, the same number of frames as 3 seconds at full speed.
        Run(3.0 * c.timeScale);
        EXPECT_NEAR(Roll(), c.roll, 0.1f);
        // Guards the table itself: a sprint that never started would leave the walking roll, and
        // the failure would look like a camera fault.
        EXPECT_EQ(body->sprintActive, c.sprint);
    }
}

TEST_F(CameraControlTest, AngleOffsetsSnapBackInTheLevelsFirstSecondOnly) {
    struct Case {
        const char* name;
        double kickAt;
        float returnSpeed;
        float rollLeftAfterSixFrames;  // of a 20 degree kick, at most
        float rollAtLeast;
    };
    // The later case needs both bounds. Between 12 and 14 of the 20 degrees must be left, so
    // neither a snap back nor a camera that hardly returns can pass.
    const Case cases[] = {
        {.name = "first second",
         .kickAt = 0.3,
         .returnSpeed = 32.0f,
         .rollLeftAfterSixFrames = 0.5f,
         .rollAtLeast = 0.0f},
        {.name = "later",
         .kickAt = 2.0,
         .returnSpeed = 4.0f,
         .rollLeftAfterSixFrames = 14.0f,
         .rollAtLeast = 12.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        MakeRig();
        // Time counts from the new scene's start: 0.3 plus six frames stays inside the first
        // second, 2.0 is well beyond it.
        Run(c.kickAt);
        cam->transform().SetLocalEulerAngles({0, 0, 20.0f});
        Step(6);
        EXPECT_EQ(cam->returnSpeedAmt, c.returnSpeed);
        EXPECT_LE(Roll(), c.rollLeftAfterSixFrames);
        EXPECT_GE(Roll(), c.rollAtLeast);
    }
}

TEST_F(CameraControlTest, HardLandingsDipTheGunAndShortDropsDoNot) {
    struct Case {
        const char* name;
        float feetHeight;
        bool jump;
        bool dips;
    };
    const Case cases[] = {
        {.name = "fall of 2 m", .feetHeight = 2.0f, .jump = false, .dips = true},
        {.name = "drop of 0.9 m", .feetHeight = 0.9f, .jump = false, .dips = false},
        {.name = "jump", .feetHeight = 0.0f, .jump = true, .dips = true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The falling cases start with the feet in the air, so they drop without any input.
        MakeRig(c.feetHeight);
        if (c.jump) {
            // A jump needs ground under the feet, so the body first comes to rest. The press is
            // then held for one frame.
            Run(1.0);
            input->jumpPress = true;
            Step();
            input->jumpPress = false;
        }
        // Leaving the ground is awaited first; otherwise a body still counted as grounded would
        // end the wait for the landing at once.
        ASSERT_TRUE(Engine::RunUntil([&] { return !body->grounded; }, 60));
        ASSERT_TRUE(Engine::RunUntil([&] { return body->grounded; }, 240));
        // Over the landing window: the deepest value, and the gun's share of it.
        float deepest = 0.0f;
        // Thirty frames are half a second at 60 a second, enough to cover the whole 0.35 s window
        // and see the dip end.
        for (int frame = 0; frame < 30; ++frame) {
            Step();
            // Only a new low enters here, so the gun's share is checked on the way down. At a dip
            // of -0.1 the gun goes down by 0.03, and the sights receive the same amount.
            if (cam->landValue < deepest) {
                deepest = cam->landValue;
                EXPECT_FLOAT_EQ(cam->gunDown, cam->landValue * 0.3f);
                EXPECT_FLOAT_EQ(sights->jumpAmount, cam->gunDown);
            }
        }
        if (c.dips) {
            // landAmt 1 per second over the first half of 0.35 s.
            EXPECT_NEAR(deepest, -0.175f, 0.02f);
        } else {
            // An exact zero: `deepest` moves only on a negative value, so not one frame of the
            // window dipped.
            EXPECT_EQ(deepest, 0.0f);
        }
        EXPECT_EQ(cam->landValue, 0.0f) << "over after landTime";
        EXPECT_EQ(cam->gunDown, 0.0f);
    }
}

TEST_F(CameraControlTest, PausedGameLeavesTheCameraExactlyWhereItIs) {
    MakeRig();
    Run(1.5);
    // Walking sideways: the lagging camera trails the body and is rolled.
    input->moveX = 1.0f;
    input->lookX = 0.5f;
    Run(0.3);
    const Vector3 at = CameraPos();
    // Without a visible lag at this point there would be nothing for the pause to freeze, and the
    // checks below would pass without proving anything.
    ASSERT_GT(Vector3::Distance(cam->targetPos, cam->tempLerpPos), 0.05f);
    const Quaternion turned = cam->transform().rotation();
    Time::SetTimeScale(0.0f);
    // A forced move announced during the pause would drop the lag at once.
    cam->movingTime = Time::time();
    // Frames go by although game time does not, so camera code that ignored the pause would show
    // up here.
    Step(30);
    // Compared for equality without a tolerance, here and for the rotation, because even a tiny
    // drift per frame would be visible in a long pause.
    EXPECT_EQ(CameraPos().x, at.x);
    EXPECT_EQ(CameraPos().y, at.y);
    EXPECT_EQ(CameraPos().z, at.z);
    const Quaternion now = cam->transform().rotation();
    EXPECT_EQ(now.x, turned.x);
    EXPECT_EQ(now.y, turned.y);
    EXPECT_EQ(now.z, turned.z);
    EXPECT_EQ(now.w, turned.w);
    Time::SetTimeScale(1.0f);
    Step();
    // The smoothed position has caught up with its target in a single frame, so the announcement
    // made during the pause was kept and not lost.
    EXPECT_NEAR(Vector3::Distance(cam->targetPos, cam->tempLerpPos), 0.0f, 1e-4f)
        << "the announced move takes effect once time runs";
}

TEST_F(CameraControlTest, ForcedMoveIsFollowedWithoutLagForThreeQuartersOfASecond) {
    for (bool forced : {true, false}) {
        SCOPED_TRACE(forced ? "forced move" : "unannounced jump");
        TearDown();
        SetUp();
        MakeRig();
        Run(1.5);
        // Both cases move the body by the same 5 m; only the stamp in movingTime tells the camera
        // that the move was intended.
        body->transform().SetPosition(body->transform().position() + Vector3{5, 0, 0});
        if (forced) cam->movingTime = Time::time();
        Step();
        // Read after the step, since the body may move a little in that frame too.
        const float bodyX = body->transform().position().x;
        if (forced) {
            EXPECT_NEAR(CameraPos().x, bodyX, 1e-4f);
            // 0.6 s is still inside the three quarters of a second and 0.6 + 0.3 = 0.9 s is past
            // it, so the two checks stand on either side of the limit.
            Run(0.6);
            EXPECT_EQ(cam->lerpSpeedAmt, 0.0f);
            Run(0.3);
            EXPECT_GT(cam->lerpSpeedAmt, 0.0f) << "the lag comes back afterwards";
        } else {
            // After one frame the camera must still be more than 1 m behind; a second later it has
            // closed the gap.
            EXPECT_LT(CameraPos().x, bodyX - 1.0f) << "the lag sweeps after the body";
            Run(1.0);
            EXPECT_NEAR(CameraPos().x, bodyX, 1e-3f);
        }
    }
}

TEST_F(CameraControlTest, LagShrinksWhileThePlayerRidesSomething) {
    for (bool riding : {false, true}) {
        SCOPED_TRACE(riding ? "riding" : "on foot");
        TearDown();
        SetUp();
        MakeRig();
        // Having a parent is the only difference between the two cases, so that alone must count
        // as riding.
        if (riding) body->transform().SetParent(&CreateObject("Carrier").transform());
        Run(1.0);
        // On a carrier the lag falls to 0.01, whatever the smoothing speed is set to.
        EXPECT_FLOAT_EQ(cam->lerpSpeedAmt, riding ? 0.01f : cam->camSmoothSpeed);
    }
}

TEST_F(CameraControlTest, OnlyUntaggedObstaclesPullTheThirdPersonCameraIn) {
    struct Case {
        const char* tag;
        bool pulls;
    };
    const Case cases[] = {{.tag = "Untagged", .pulls = true},
                          {.tag = "Usable", .pulls = false},
                          {.tag = "NoHitMark", .pulls = false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        TearDown();
        SetUp();
        MakeRig();
        // A wall 3 m behind the player's back.
        SceneObject& wall = CreateObject("Wall");
        wall.SetTag(c.tag);
        // The centre at -3.1 and half the thickness, 0.1, put the near face at z = -3. The wall
        // spans heights -1 to 5, so the straight probe at height 3 meets it.
        wall.transform().SetPosition({0, 2, -3.1f});
        wall.AddComponent<BoxCollider>().size = {20, 6, 0.2f};
        // Set directly, without the key press, since only the obstacle test matters here.
        cam->thirdPersonActive = true;
        Step();
        // Entering third person starts the orbit at the nearest zoom, so the wider distance is set
        // one frame afterwards.
        cam->zoomDistance = 6.0f;
        Run(2.0);
        // Straight along the orbit, the obstacle test alone.
        const float pulled = cam->AdjustLineOfSight({0, 3, 0}, Vector3::back());
        const float distance = FromPivot();
        if (c.pulls) {
            // The ball (radius 0.3) meets the wall's face at 3 m after 2.7 m: 2.7 - 6 - 0.5.
            EXPECT_NEAR(pulled, -3.8f, 0.02f);
            // The offset applied to the zoom: 6 - 3.8 = 2.2, short of the wall's face at 3.
            EXPECT_NEAR(distance, 2.2f, 0.05f) << "in front of the wall";
        } else {
            EXPECT_EQ(pulled, 0.0f);
            EXPECT_NEAR(distance, 6.0f, 0.05f);
        }
    }
}

TEST_F(CameraControlTest, ThirdPersonEntersOnAPressOrbitsAnIdleBodyAndLeavesOnATap) {
    MakeRig();
    Run(1.5);
    // Three frames of holding would be short enough to pass for a tap, so this also checks that
    // the release of the entering press is not taken as one.
    ToggleCamera(3);
    ASSERT_TRUE(cam->thirdPersonActive) << "the press that enters is no tap to leave";
    Run(1.0);
    EXPECT_NEAR(FromPivot(), cam->minZoom, 0.02f) << "the orbit starts at the nearest zoom";
    EXPECT_GT(FromEyes(), 1.5f);
    EXPECT_FALSE(sway->enabled());

    // Idle: looking turns the orbit around a body that keeps its facing.
    input->lookX = 1.0f;
    // Ten frames at full look turn the orbit by about 50 degrees. The body shows nothing of it
    // yet, and takes on that yaw in the first frame of walking.
    Step(10);
    input->lookX = 0.0f;
    Step();
    EXPECT_NEAR(BodyYaw(), 0.0f, 1e-3f);
    // Walking off turns the body to where the orbit looks.
    input->moveY = 1.0f;
    Step();
    EXPECT_NEAR(BodyYaw(), 50.0f, 1.0f);
    input->moveY = 0.0f;

    // A long hold rotates, and the scroll wheel zooms meanwhile; only a short tap leaves.
    input->toggleCameraDown = input->toggleCameraHold = true;
    Step();
    input->toggleCameraDown = false;
    // Holds the key far longer than the taps used elsewhere in this test, so the release further
    // down must not count as one.
    Step(20);
    // The wheel works against the distance: -0.2 moves the camera out by 1.
    input->mouseWheel = -0.2f;
    Step();
    input->mouseWheel = 0.0f;
    EXPECT_NEAR(cam->zoomDistance, cam->minZoom + 1.0f, 1e-4f);
    input->toggleCameraHold = false;
    Step();
    EXPECT_TRUE(cam->thirdPersonActive);
    EXPECT_FALSE(cam->switchingToFirstPerson());
    ToggleCamera(2);
    // Leaving is a movement, not a cut: third person stays active while the camera travels back to
    // the eyes, hence the wait that follows.
    EXPECT_TRUE(cam->switchingToFirstPerson());
    ASSERT_TRUE(Engine::RunUntil([&] { return !cam->thirdPersonActive; }, 120));
    Step(2);
    EXPECT_NEAR(FromEyes(), 0.0f, 0.05f) << "back at the eyes";
    EXPECT_TRUE(sway->enabled());
}

TEST_F(CameraControlTest, AimingAScopedWeaponLeavesThirdPersonUntilAimingEnds) {
    for (bool scoped : {true, false}) {
        SCOPED_TRACE(scoped ? "scoped" : "open sights");
        TearDown();
        SetUp();
        MakeRig();
        // The scope component is the only difference between the two cases; the rifle and the
        // input are the same.
        if (scoped) rifle->AddComponent<FPSScope>();
        Run(1.5);
        ToggleCamera(2);
        ASSERT_TRUE(cam->thirdPersonActive);
        input->zoomHold = true;
        Run(0.5);
        EXPECT_EQ(cam->thirdPersonActive, !scoped);
        if (scoped) {
            EXPECT_NEAR(FromEyes(), 0.0f, 0.05f);
        } else {
            // With open sights the camera stays behind the player and moves to the nearest zoom
            // instead.
            EXPECT_EQ(cam->zoomDistance, cam->minZoom) << "aiming zooms in";
        }
        input->zoomHold = false;
        Step();
        // Tested for both weapons: the scoped one goes back to third person one frame after aiming
        // ends, with no new press of the toggle.
        EXPECT_TRUE(cam->thirdPersonActive);
    }
}

// Needs no scene or fixture, since ClampAngle is called as a static function.
TEST(CameraControlClampAngle, TakesTheAngleModulo360KeepingItsSignThenClamps) {
    struct Case {
        float angle, min, max, expected;
    };
    // The turn is taken off before clamping: 445 becomes 85 and fits 0 to 90, while clamping first
    // would give 90. The sign survives, so -370 becomes -10 and -350 stays as it is instead of
    // turning into 10.
    const Case cases[] = {
        {.angle = 10, .min = -25, .max = 85, .expected = 10},
        {.angle = 100, .min = -25, .max = 85, .expected = 85},
        {.angle = -30, .min = -25, .max = 85, .expected = -25},
        {.angle = 370, .min = -25, .max = 85, .expected = 10},
        {.angle = -370, .min = -25, .max = 85, .expected = -10},
        {.angle = -350, .min = -360, .max = 360, .expected = -350},
        {.angle = 725, .min = -360, .max = 360, .expected = 5},
        {.angle = -720, .min = -25, .max = 85, .expected = 0},
        {.angle = 445, .min = 0, .max = 90, .expected = 85},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        EXPECT_FLOAT_EQ(CameraControl::ClampAngle(c.angle, c.min, c.max), c.expected);
    }
}

}  // namespace
}  // namespace sable::tests
