/*
 * Checks how polled input turns into per-frame readings of buttons, keys and axes. Tests change a
 * ScriptedInput or install their own InputSource, step the engine, and then read Input. A step
 * samples the source into a fresh frame, and the down and up edges come from comparing what is
 * held now with the frame before. Changes made between steps therefore stay unseen until the next
 * one, and the order of change, step and read matters throughout.
 */
#include "platform/input/input.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "tests/support/InputEdge.h"

namespace sable {
namespace {

using tests::Edge;
using tests::kHeld;
using tests::kUntouched;
using tests::kWentDown;
using tests::kWentUp;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};

// Packs the three readings into one value, so a single comparison also catches an edge that shows
// when it shouldn't. It reads the current frame and does not step.
Edge ButtonEdge(const char* name) {
    return {Input::GetButton(name), Input::GetButtonDown(name), Input::GetButtonUp(name)};
}
Edge KeyEdge(KeyCode key) {
    return {Input::GetKey(key), Input::GetKeyDown(key), Input::GetKeyUp(key)};
}

// One scripted action before a frame, and what the frame must read afterwards.
struct FrameCase {
    const char* action;  // "press", "release", "tap", "" (nothing)
    Edge expected;
};

// One continuous run, not separate cases: each row starts from the state the row before left, so a
// row put in the middle changes what later rows must expect. The last two rows go from down
// straight to up with no held frame between.
const std::vector<FrameCase> kFrames = {
    {"", kUntouched},     {"press", kWentDown}, {"", kHeld},
    {"tap", kHeld},  // a tap while held shows nothing new
    {"release", kWentUp}, {"", kUntouched},     {"tap", kWentDown},
    {"", kWentUp},  // a tap lasts exactly one frame
    {"", kUntouched},     {"press", kWentDown}, {"release", kWentUp},
};

TEST_F(InputTest, ButtonEdgesFollowTheHeldSetFrameByFrame) {
    ScriptedInput& script = Input::Scripted();
    for (std::size_t i = 0; i < kFrames.size(); ++i) {
        std::string action = kFrames[i].action;
        if (action == "press") script.Press("Fire");
        if (action == "release") script.Release("Fire");
        if (action == "tap") script.Tap("Fire");
        // Steps on rows with no action too, since that is how an edge gets to end.
        Engine::Step();
        EXPECT_EQ(ButtonEdge("Fire"), kFrames[i].expected) << "frame " << i << " after " << action;
    }
}

TEST_F(InputTest, KeyEdgesFollowTheSameRules) {
    ScriptedInput& script = Input::Scripted();
    for (std::size_t i = 0; i < kFrames.size(); ++i) {
        std::string action = kFrames[i].action;
        if (action == "press") script.PressKey(KeyCode::Escape);
        if (action == "release") script.ReleaseKey(KeyCode::Escape);
        if (action == "tap") script.TapKey(KeyCode::Escape);
        Engine::Step();
        EXPECT_EQ(KeyEdge(KeyCode::Escape), kFrames[i].expected)
            << "frame " << i << " after " << action;
        // A second key that is left alone must not pick up the state of Escape.
        EXPECT_FALSE(Input::GetKey(KeyCode::Space)) << "frame " << i;
    }
}

TEST_F(InputTest, ChangesWaitForTheNextSampledFrame) {
    Input::Scripted().Press("Jump");
    Input::Scripted().SetAxis("Horizontal", 0.5f);
    // Still the old frame: the press and the axis value wait in the script until the step below.
    EXPECT_FALSE(Input::GetButton("Jump"));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.0f);
    Engine::Step();
    EXPECT_TRUE(Input::GetButtonDown("Jump"));
    EXPECT_EQ(Input::GetAxis("Horizontal"), 0.5f);
    EXPECT_EQ(Input::GetAxisRaw("Horizontal"), 0.5f);
}

TEST_F(InputTest, ReleaseBeforeAnySampleMeansThePressIsNeverSeen) {
    Input::Scripted().Press("Fire");
    Input::Scripted().Release("Fire");
    // Two frames, because a press wrongly seen on the first would show up as an up edge on the
    // second. Tap differs from this pair of calls in that it lasts for one frame.
    Engine::RunFrames(2);
    EXPECT_FALSE(Input::GetButton("Fire"));
    EXPECT_FALSE(Input::GetButtonDown("Fire"));
    EXPECT_FALSE(Input::GetButtonUp("Fire"));
}

TEST_F(InputTest, AxesHoldTheirValueUntilChangedOrCleared) {
    ScriptedInput& script = Input::Scripted();
    script.SetAxis("Mouse X", -2.5f);  // mouse deltas are not clamped
    script.SetMousePosition({10, 20, 0});
    Engine::RunFrames(3);
    EXPECT_EQ(Input::GetAxis("Mouse X"), -2.5f);
    EXPECT_EQ(Input::mousePosition(), Vector3(10, 20, 0));
    script.Clear();
    Engine::Step();
    EXPECT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(Input::mousePosition(), Vector3::zero());
}

// Reading an unknown name is no error, so a misspelt one looks just like a control nobody touches.
TEST_F(InputTest, UnknownNamesReadZeroAndFalse) {
    Engine::Step();
    EXPECT_EQ(Input::GetAxis("No Such Axis"), 0.0f);
    EXPECT_EQ(Input::GetAxisRaw("No Such Axis"), 0.0f);
    EXPECT_FALSE(Input::GetButton("No Such Button"));
    EXPECT_FALSE(Input::GetButtonDown("No Such Button"));
    EXPECT_FALSE(Input::GetButtonUp("No Such Button"));
    EXPECT_FALSE(Input::GetKey(KeyCode::None));
    EXPECT_FALSE(Input::GetMouseButton(7));
}

TEST_F(InputTest, MouseButtonsAreTheMouseKeys) {
    // Mouse buttons are numbered as in the key names: Mouse1 is button 1, and button 0 must stay
    // up.
    Input::Scripted().PressKey(KeyCode::Mouse1);
    Engine::Step();
    EXPECT_TRUE(Input::GetMouseButtonDown(1));
    EXPECT_TRUE(Input::GetMouseButton(1));
    EXPECT_FALSE(Input::GetMouseButton(0));
    Input::Scripted().ReleaseKey(KeyCode::Mouse1);
    Engine::Step();
    EXPECT_TRUE(Input::GetMouseButtonUp(1));
}

// Holds "Fire" on every second sampled frame and reports the frame count on an axis.
class AlternatingSource : public InputSource {
public:
    int samples = 0;
    // The frame comes in cleared, so a source sets what is held now and leaves the rest. It
    // reports no edges and no releases.
    void Sample(InputFrame& frame) override {
        ++samples;
        EXPECT_FALSE(frame.Button("Fire")) << "the frame must arrive cleared";
        if (samples % 2 == 0) frame.SetButton("Fire");
        frame.SetAxis("Samples", static_cast<float>(samples));
        frame.SetKey(KeyCode::W);
    }
};

TEST_F(InputTest, AnInstalledSourceFeedsTheFrameAndEdgesAreDerivedForIt) {
    // A local object that Input points to, so it must be uninstalled before the test returns;
    // SetSource(nullptr) below does that.
    AlternatingSource source;
    Input::Scripted().Press("Fire");  // not installed: must not leak into the frames
    Input::SetSource(&source);
    EXPECT_EQ(Input::source(), &source);

    std::vector<Edge> seen;
    for (int i = 0; i < 4; ++i) {
        Engine::Step();
        seen.push_back(ButtonEdge("Fire"));
    }
    EXPECT_EQ(source.samples, 4);
    // Samples 2 and 4 hold the button. The up edge in the third frame comes simply from the source
    // not setting it again.
    EXPECT_EQ(seen, (std::vector<Edge>{kUntouched, kWentDown, kWentUp, kWentDown}));
    EXPECT_EQ(Input::GetAxis("Samples"), 4.0f);
    EXPECT_TRUE(Input::GetKey(KeyCode::W));

    // Null brings back the scripted source, whose press from the start of the test is still
    // waiting. The replaced source is sampled no more, so its count stays at 4.
    Input::SetSource(nullptr);
    EXPECT_EQ(Input::source(), &Input::Scripted());
    Engine::Step();
    EXPECT_EQ(source.samples, 4);
    EXPECT_TRUE(Input::GetButton("Fire"));  // now the scripted press
    EXPECT_FALSE(Input::GetKey(KeyCode::W));
}

TEST_F(InputTest, ResetReinstallsAClearedScriptedSource) {
    AlternatingSource source;
    Input::SetSource(&source);
    Input::Scripted().Press("Fire");
    Input::Scripted().SetAxis("Vertical", 1.0f);
    // Two samples, because this source holds the button on even ones; it must be down when the
    // reset comes.
    Engine::RunFrames(2);
    ASSERT_TRUE(Input::GetButton("Fire"));

    Engine::Reset();
    EXPECT_EQ(Input::source(), &Input::Scripted());
    EXPECT_FALSE(Input::GetButton("Fire"));
    // The reset drops the held state without an up edge, both at once and on the first step after
    // it.
    EXPECT_FALSE(Input::GetButtonUp("Fire"));
    Engine::Step();
    EXPECT_FALSE(Input::GetButton("Fire"));
    EXPECT_FALSE(Input::GetButtonUp("Fire"));
    // The script was filled while another source was installed, and the reset must empty it all
    // the same.
    EXPECT_EQ(Input::GetAxis("Vertical"), 0.0f);
    EXPECT_EQ(source.samples, 2);
}

// Records in Update what the game would read there.
class FireWatcher : public Component {
public:
    std::vector<bool> downs;
    void Update() override { downs.push_back(Input::GetButtonDown("Fire")); }
};

TEST_F(InputTest, UpdateSeesTheEdgesOfItsOwnFrame) {
    auto& watcher = CreateObject("Watcher").AddComponent<FireWatcher>();
    Engine::Step();
    Input::Scripted().Tap("Fire");
    Engine::RunFrames(2);
    // One frame before the tap, the tapped frame and one after. The edge reaches Update in the
    // frame that sampled it, so sampling has to come before the updates; the other order would
    // give false, false, true.
    EXPECT_EQ(watcher.downs, (std::vector<bool>{false, true, false}));
}

}  // namespace
}  // namespace sable
