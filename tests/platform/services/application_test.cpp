/*
 * Checks which camera counts as the main one, how world points map to the view, and how the
 * application state records requests and returns to its defaults. The state under test is global,
 * so both fixtures reset the engine before and after each test. The camera tests build small
 * scenes with MakeCamera and ask Camera::main() again after each change, since the answer must
 * follow tags, enabled flags, active parents and destruction. The application test changes several
 * settings, resets the engine and compares them with the defaults.
 */
#include "platform/services/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/camera.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }

    // Scene order follows the order of these calls for objects at the root, and Camera::main()
    // picks by that order, so tests must create cameras in the order they want them ranked.
    static Camera& MakeCamera(const char* name, bool tagged, Transform* parent = nullptr) {
        SceneObject& o = CreateObject(name, parent);
        if (tagged) o.SetTag("MainCamera");
        return o.AddComponent<Camera>();
    }
};

TEST_F(CameraTest, DefaultsAreTheFamiliarLens) {
    Camera& c = MakeCamera("Cam", true);
    EXPECT_EQ(c.fieldOfView, 60.0f);
    EXPECT_EQ(c.nearClipPlane, 0.3f);
    EXPECT_EQ(c.farClipPlane, 1000.0f);
    EXPECT_EQ(c.depth, 0.0f);
}

TEST_F(CameraTest, MainIsTheFirstEnabledTaggedCameraOnAnActiveObject) {
    EXPECT_EQ(Camera::main(), nullptr);
    MakeCamera("Untagged", false);
    EXPECT_EQ(Camera::main(), nullptr);

    SceneObject& rig = CreateObject("Rig");
    // This camera sits under the first object in the scene, so it outranks the others and only the
    // inactive rig keeps it out. Once the rig is active again, at the end, it wins.
    Camera& underHiddenRig = MakeCamera("Hidden", true, &rig.transform());
    Camera& first = MakeCamera("First", true);
    Camera& second = MakeCamera("Second", true);
    rig.SetActive(false);
    EXPECT_EQ(Camera::main(), &first);

    first.SetEnabled(false);  // cached, then disabled: never returned
    EXPECT_EQ(Camera::main(), &second);
    first.SetEnabled(true);  // earlier in scene order again
    EXPECT_EQ(Camera::main(), &first);

    first.gameObject().SetTag("Untagged");
    EXPECT_EQ(Camera::main(), &second);
    rig.SetActive(true);
    EXPECT_EQ(Camera::main(), &underHiddenRig);
}

TEST_F(CameraTest, ADestroyedMainCameraIsNeverReturned) {
    Camera& first = MakeCamera("First", true);
    Camera& second = MakeCamera("Second", true);
    ASSERT_EQ(Camera::main(), &first);
    Destroy(first.gameObject());
    EXPECT_EQ(Camera::main(), &second);  // pending destruction already counts as gone
    Engine::Step();
    EXPECT_EQ(Camera::main(), &second);
    // The object and its tag stay behind without a camera, so the tag alone must not be enough for
    // a result.
    Destroy(second);  // the component only
    Engine::Step();
    EXPECT_EQ(Camera::main(), nullptr);
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};

TEST_F(CameraTest, PointsAheadProjectToTheMiddleAndTheEdgeOfTheViewToItsBorder) {
    SceneObject& o = CreateObject("Eye");
    o.transform().SetPosition({0, 1, 0});
    Camera& camera = o.AddComponent<Camera>();
    camera.fieldOfView = 90.0f;  // tan(45°) = 1: the top edge at 10 m ahead is 10 m up
    const Vector3 ahead = camera.WorldToViewportPoint({0, 1, 10});
    EXPECT_NEAR(ahead.x, 0.5f, 1e-5f);
    EXPECT_NEAR(ahead.y, 0.5f, 1e-5f);
    EXPECT_NEAR(ahead.z, 10.0f, 1e-4f);
    // The eye is at y = 1, so a point at y = 11 is 10 m up at 10 m ahead: exactly the top edge,
    // which is 1 in viewport units.
    EXPECT_NEAR(camera.WorldToViewportPoint({0, 11, 10}).y, 1.0f, 1e-4f);
    const Vector3 screen = camera.WorldToScreenPoint({0, 1, 10});
    // The middle of the view is 0.5 in viewport units, which in pixels is half the screen's width
    // and height.
    EXPECT_NEAR(screen.x, Screen::width / 2, 1e-2f);
    EXPECT_NEAR(screen.y, Screen::height / 2, 1e-2f);
}

TEST_F(ApplicationTest, OpenedAddressesAreRecordedInOrderAndClearedByReset) {
    Application::OpenURL("https://example.com/privacy");
    // The text after the semicolon has to come back unchanged: the address is recorded as plain
    // data.
    Application::OpenURL("market://details?id=com.sableops.game; rm -rf /");
    // An empty address is ignored, so the list below has two entries after three calls.
    Application::OpenURL("");
    EXPECT_EQ(Application::OpenedURLs(),
              (std::vector<std::string>{"https://example.com/privacy",
                                        "market://details?id=com.sableops.game; rm -rf /"}));
    Application::Quit();
    EXPECT_TRUE(Application::IsQuitRequested());
    // Both values differ from the defaults, so the checks after the reset would notice a setting
    // that was left alone.
    Application::SetIdentifier("com.other.game");
    Application::SetInternetReachability(NetworkReachability::NotReachable);

    Engine::Reset();
    EXPECT_TRUE(Application::OpenedURLs().empty());
    EXPECT_FALSE(Application::IsQuitRequested());
    EXPECT_EQ(Application::identifier(), "com.sableops.game");
    EXPECT_EQ(Application::internetReachability(),
              NetworkReachability::ReachableViaLocalAreaNetwork);
    EXPECT_EQ(Application::platform(), "Headless");
}

}  // namespace
}  // namespace sable
