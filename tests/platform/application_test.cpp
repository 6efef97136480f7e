/*
 * Checks how the main camera is looked up and which application state a reset restores. Both
 * fixtures reset the engine before and after a test, because cameras, opened addresses, the quit
 * flag, the identifier and the reachability are global state that would otherwise reach the next
 * test. The camera tests create objects in a chosen order, then toggle, retag or destroy them and
 * ask for the main camera again after each change.
 */
#include "platform/application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/camera.h"
#include "platform/engine.h"
#include "platform/scene.h"

namespace sable {
namespace {

class CameraTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }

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
    // Made before First and parented to Rig, so it comes earlier in scene order. Hiding Rig is
    // what rules it out, although its own object is not switched off.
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
    // The object keeps its tag but loses its camera, so the tag alone must not satisfy the lookup.
    Destroy(second);  // the component only
    Engine::Step();
    EXPECT_EQ(Camera::main(), nullptr);
}

class ApplicationTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};

TEST_F(ApplicationTest, OpenedAddressesAreRecordedInOrderAndClearedByReset) {
    Application::OpenURL("https://example.com/privacy");
    Application::OpenURL("market://details?id=com.sableops.game; rm -rf /");
    // An empty address leaves no record: three calls give two entries, and the one above is stored
    // verbatim, spaces and semicolon included.
    Application::OpenURL("");
    EXPECT_EQ(Application::OpenedURLs(),
              (std::vector<std::string>{"https://example.com/privacy",
                                        "market://details?id=com.sableops.game; rm -rf /"}));
    Application::Quit();
    EXPECT_TRUE(Application::IsQuitRequested());
    // Moves the identifier off its default, as the next line does for reachability, so the checks
    // after the reset show that both were restored and not merely left alone.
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
