/*
 * Runs the on-screen control, tween and minimap marker packages inside real engine frames. Touch
 * controls write to the virtual input, which turns presses and axis values into per-frame state
 * and merges it with the engine's own input; the tests change something, step the engine and then
 * read. Tweens likewise advance with the frames, 60 to a second, so durations are checked by
 * counting steps. The engine's state is shared by all of this and is therefore reset around each
 * test.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/packages/MinimapMarker.h"
#include "platform/packages/TouchControls.h"
#include "platform/packages/Tween.h"
#include "platform/packages/VirtualInput.h"
#include "platform/ui/ui.h"
#include "tests/support/InputEdge.h"

namespace sable {
namespace {

using tests::Edge;
using tests::kHeld;
using tests::kUntouched;
using tests::kWentDown;
using tests::kWentUp;

// Each group below gives this fixture another name, which puts its tests in a suite of their own
// while they share the same reset before and after.
class PackageTest : public ::testing::Test {
protected:
    void SetUp() override { Engine::Reset(); }
    void TearDown() override { Engine::Reset(); }
};

// --- virtual input ----------------------------------------------------------------------------

Edge Read(const char* name) {
    // The order is held, went down, went up. Comparing all three at once also catches impossible
    // mixtures, such as a down edge on a button that is not held.
    return {VirtualInput::GetButton(name), VirtualInput::GetButtonDown(name),
            VirtualInput::GetButtonUp(name)};
}

// Reads a button in its Update, the way the game's input controller does.
class ButtonProbe : public Component {
public:
    // One entry for each Update, so the list shows what a component saw frame by frame.
    std::vector<Edge> seen;
    void Update() override { seen.push_back(Read("Fire")); }
};

// Presses "Fire" from inside a frame (a UI click handled in Update).
class FramePresser : public Component {
public:
    int pressAtFrame = 0;
    void Update() override {
        // The press arrives in the middle of a frame, when other components may already have read
        // the button.
        if (Time::frameCount() == static_cast<std::uint64_t>(pressAtFrame))
            VirtualInput::SetButtonDown("Fire");
    }
};

using VirtualInputTest = PackageTest;

void Act(const std::string& action, const char* name) {
    // A tap matches this line and the next, so press and release both happen before a frame runs.
    // A retap needs the opposite order and has its own branch; an empty action matches nothing.
    if (action == "press" || action == "tap") VirtualInput::SetButtonDown(name);
    if (action == "release" || action == "tap") VirtualInput::SetButtonUp(name);
    if (action == "retap") {  // let go and touch again before the next frame
        VirtualInput::SetButtonUp(name);
        VirtualInput::SetButtonDown(name);
    }
}

TEST_F(VirtualInputTest, ButtonEdgesAppearInTheFrameAfterTheTouch) {
    struct Step {
        const char* action;
        Edge expected;
    };
    // The rows form one sequence, each starting from the state the last one left. A retap on a
    // held button shows no edge, because it is down again by the next frame. A tap spreads over
    // two frames: down in the first, up in the second, although the finger has long gone.
    const Step steps[] = {
        {"", kUntouched},   {"press", kWentDown}, {"", kHeld},
        {"retap", kHeld},   {"release", kWentUp}, {"", kUntouched},
        {"tap", kWentDown}, {"", kWentUp},  // a quick tap is not lost
        {"", kUntouched},
    };
    ButtonProbe& probe = CreateObject("Probe").AddComponent<ButtonProbe>();
    for (const Step& s : steps) {
        Act(s.action, "Fire");
        Engine::Step();
        ASSERT_FALSE(probe.seen.empty());
        EXPECT_EQ(probe.seen.back(), s.expected)
            << "after " << s.action << " before frame " << Time::frameCount();
        // Code outside an Update must get the answer the probe got within the frame, so reading
        // must not use an edge up.
        EXPECT_EQ(Read("Fire"), s.expected) << "read between frames";
    }
}

TEST_F(VirtualInputTest, APressDuringAFrameReadsTheSameForEveryReaderOfThatFrame) {
    ButtonProbe& before = CreateObject("Before").AddComponent<ButtonProbe>();
    CreateObject("Presser").AddComponent<FramePresser>().pressAtFrame = 3;
    ButtonProbe& after = CreateObject("After").AddComponent<ButtonProbe>();
    Engine::RunFrames(5);
    // The press is made in frame 3, yet both probes still see the button untouched there; the down
    // edge comes in frame 4 and the hold in frame 5. Without that delay, the two probes could
    // disagree about frame 3.
    const std::vector<Edge> expected = {kUntouched, kUntouched, kUntouched, kWentDown, kHeld};
    EXPECT_EQ(before.seen, expected);
    EXPECT_EQ(after.seen, expected);
}

TEST_F(VirtualInputTest, FramesNobodyReadStillCountTowardTheEdges) {
    struct Case {
        const char* first;   // before the first frame, read after it
        const char* action;  // then this, then `frames` frames unread
        int frames;
        Edge expected;
    };
    // Edges belong to frames and not to reads. After a tap the first frame is down, the second up
    // and the third untouched, so a reader arriving after three frames finds nothing, and one
    // arriving seven frames after a press finds a plain hold.
    const Case cases[] = {
        {.first = "", .action = "press", .frames = 1, .expected = kWentDown},
        {.first = "", .action = "press", .frames = 2, .expected = kHeld},
        {.first = "", .action = "press", .frames = 7, .expected = kHeld},
        {.first = "", .action = "tap", .frames = 1, .expected = kWentDown},
        {.first = "", .action = "tap", .frames = 2, .expected = kWentUp},
        {.first = "", .action = "tap", .frames = 3, .expected = kUntouched},
        {.first = "press", .action = "release", .frames = 1, .expected = kWentUp},
        {.first = "press", .action = "release", .frames = 2, .expected = kUntouched},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.action + " / " + std::to_string(c.frames));
        // The cases are independent, unlike the steps of the sequence test, so each one starts
        // with no button held.
        Engine::Reset();
        Act(c.first, "Fire");
        Engine::Step();
        (void)Read("Fire");
        Act(c.action, "Fire");
        Engine::RunFrames(c.frames);
        EXPECT_EQ(Read("Fire"), c.expected);
    }
}

TEST_F(VirtualInputTest, AxesHoldTheirValueWhileDeltasLastOneFrame) {
    VirtualInput::SetAxis("Horizontal", 0.5f);
    VirtualInput::AddAxisDelta("Mouse X", 1.0f);
    VirtualInput::AddAxisDelta("Mouse X", 0.5f);
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.0f) << "not before the next frame";
    Engine::Step();
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.5f);
    // Deltas given before the same frame add up, 1.0 + 0.5 = 1.5, whereas SetAxis stores a value
    // that remains until it is changed.
    EXPECT_EQ(VirtualInput::GetAxisRaw("Mouse X"), 1.5f);
    Engine::Step();
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.5f);
    EXPECT_EQ(VirtualInput::GetAxis("Mouse X"), 0.0f);
    // The name stays known after its delta has run out; just the value returns to 0.
    EXPECT_TRUE(VirtualInput::HasVirtualAxis("Mouse X"));

    VirtualInput::SetButtonDown("Fire");
    // Letting everything go also cancels a press that no frame has shown yet. A tap, in contrast,
    // would still deliver its down edge.
    VirtualInput::ReleaseAll();
    Engine::Step();
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 0.0f);
    EXPECT_EQ(Read("Fire"), kUntouched);
}

TEST_F(VirtualInputTest, NamesNoVirtualControlHoldsReadTheEngineInput) {
    ScriptedInput& keys = Input::Scripted();
    keys.Press("Prone");
    keys.SetAxis("Mouse Scroll Wheel", 0.25f);
    Engine::Step();
    EXPECT_EQ(Read("Prone"), kWentDown);
    EXPECT_EQ(VirtualInput::GetAxis("Mouse Scroll Wheel"), 0.25f);
    // Reading a name must not create a virtual button for it, or the fallback to the engine's
    // input would be lost.
    EXPECT_FALSE(VirtualInput::HasVirtualButton("Prone"));
    keys.Release("Prone");
    Engine::Step();
    EXPECT_EQ(Read("Prone"), kWentUp);

    // The same name from both sides: one merged button, no double edges.
    VirtualInput::SetButtonDown("Fire");
    Engine::Step();
    EXPECT_EQ(Read("Fire"), kWentDown);
    // The button counts as held while either side holds it. The key's press adds no second down
    // edge, the touch's release gives no up edge, and the up edge comes when the key, the last
    // holder, lets go.
    keys.Press("Fire");
    Engine::Step();
    EXPECT_EQ(Read("Fire"), kHeld);
    VirtualInput::SetButtonUp("Fire");
    Engine::Step();
    EXPECT_EQ(Read("Fire"), kHeld);
    keys.Release("Fire");
    Engine::Step();
    EXPECT_EQ(Read("Fire"), kWentUp);

    // An axis: the stick at rest lets the keyboard through; a pushed stick wins.
    keys.SetAxis("Horizontal", 1.0f);
    VirtualInput::SetAxis("Horizontal", 0.0f);
    Engine::Step();
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), 1.0f);
    // The pushed stick replaces the keyboard's value and is not added to it: a sum would read 1.0
    // - 0.5 = 0.5.
    VirtualInput::SetAxis("Horizontal", -0.5f);
    Engine::Step();
    EXPECT_EQ(VirtualInput::GetAxis("Horizontal"), -0.5f);
}

// --- touch controls ---------------------------------------------------------------------------

using TouchControlsTest = PackageTest;

Vector2 Stick() {
    return {VirtualInput::GetAxis("Horizontal"), VirtualInput::GetAxis("Vertical")};
}

TEST_F(TouchControlsTest, JoystickWritesItsOffsetToTheMovementAxes) {
    SceneObject& controls = CreateObject("GameControls");
    CanvasGroup& group = controls.AddComponent<CanvasGroup>();
    SceneObject& stickObject = CreateObject("JoyStick", &controls.transform());
    TouchJoystick& stick = stickObject.AddComponent<TouchJoystick>();
    // With a range of 100, a drag of 50 reads as 0.5.
    stick.movementRange = 100.0f;

    EXPECT_TRUE(stick.Drag({50, 0}));
    Engine::Step();
    EXPECT_EQ(Stick(), (Vector2{0.5f, 0.0f}));
    // The offset divided by the range is (3, 4), of length 5, and is scaled back to (0.6, 0.8).
    // The drag is measured from the stick's rest position: adding it to the earlier 50 would give
    // another direction.
    stick.Drag({300, 400});  // beyond the range: limited to the unit circle
    // The stick's own value changes at once, while the axes follow with the next frame.
    EXPECT_EQ(stick.value(), (Vector2{0.6f, 0.8f}));
    Engine::Step();
    EXPECT_EQ(Stick(), (Vector2{0.6f, 0.8f}));
    stick.Release();
    Engine::Step();
    EXPECT_EQ(Stick(), (Vector2{0.0f, 0.0f}));

    // The group sits on the parent object, so the stick has to look up the hierarchy before it
    // accepts a touch.
    group.interactable = false;  // the begin panel locks the controls
    EXPECT_FALSE(stick.Press());
    EXPECT_FALSE(stick.Drag({0, 100}));
    group.interactable = true;

    stick.Drag({0, -100});
    Engine::Step();
    EXPECT_EQ(Stick(), (Vector2{0.0f, -1.0f}));
    // No release will reach a hidden stick, so being deactivated has to centre it; otherwise the
    // player would keep walking.
    stickObject.SetActive(false);  // the level hides the joystick under the finger
    Engine::Step();
    EXPECT_EQ(Stick(), (Vector2{0.0f, 0.0f}));
    EXPECT_FALSE(stick.isPressed());
    EXPECT_FALSE(stick.Drag({0, 100}));
    Engine::Step();
    EXPECT_EQ(Stick(), (Vector2{0.0f, 0.0f}));
}

TEST_F(TouchControlsTest, LookPadMovesTheLookAxesForOneFrame) {
    TouchPad& pad = CreateObject("LookPad").AddComponent<TouchPad>();
    pad.sensitivity = 0.1f;
    EXPECT_TRUE(pad.Drag({10, -5}));
    Engine::Step();
    EXPECT_FLOAT_EQ(VirtualInput::GetAxis("Mouse X"), 1.0f);
    EXPECT_FLOAT_EQ(VirtualInput::GetAxis("Mouse Y"), -0.5f);
    // The pad is not released here: a look delta lapses by itself, while a stick's value would
    // have stayed.
    Engine::Step();
    EXPECT_EQ(VirtualInput::GetAxis("Mouse X"), 0.0f);
    EXPECT_EQ(VirtualInput::GetAxis("Mouse Y"), 0.0f);
}

TEST_F(TouchControlsTest, ButtonHoldsItsVirtualButtonAndTellsItsListeners) {
    SceneObject& o = CreateObject("JumpButton");
    TouchButton& button = o.AddComponent<TouchButton>();
    button.buttonName = "Jump";
    std::vector<std::string> told;
    button.onPressed.Add([&] { told.push_back("pressed"); });
    button.onReleased.Add([&] { told.push_back("released"); });

    EXPECT_TRUE(button.Press());
    // The repeated press is accepted but not announced; the listener list below holds a single
    // "pressed".
    EXPECT_TRUE(button.Press());  // already down: nothing new
    Engine::Step();
    EXPECT_EQ(Read("Jump"), kWentDown);
    button.Release();
    Engine::Step();
    EXPECT_EQ(Read("Jump"), kWentUp);
    EXPECT_EQ(told, (std::vector<std::string>{"pressed", "released"}));

    button.Press();
    // The press has not been seen by any frame yet, so press and forced release act like a tap:
    // down in the next frame, up in the one after.
    button.SetEnabled(false);  // hidden under the finger: lets go
    Engine::Step();
    EXPECT_EQ(Read("Jump"), kWentDown) << "the touch itself still counts";
    Engine::Step();
    EXPECT_EQ(Read("Jump"), kWentUp);
    EXPECT_EQ(told.back(), "released");
    EXPECT_FALSE(button.Press());
    EXPECT_FALSE(button.isPressed());

    button.SetEnabled(true);
    button.Press();
    // Cleared while the button is down, so an entry found later can only come from its
    // destruction.
    told.clear();
    // The virtual button must be let go as the touch button disappears, or "Jump" would stay held
    // with nothing left to release it.
    Destroy(o);
    Engine::RunFrames(2);
    EXPECT_TRUE(told.empty()) << "no listener is called while the button is destroyed";
    EXPECT_FALSE(VirtualInput::GetButton("Jump"));
}

// --- tween ------------------------------------------------------------------------------------

using TweenTest = PackageTest;

TEST_F(TweenTest, EaseOutBackOvershootsThenSettlesOnTheTargetAtTheEnd) {
    SceneObject& row = CreateObject("KillRow");
    row.transform().SetLocalScale({2, 2, 2});
    int completed = 0;
    int completedAtFrame = -1;
    TweenHandle pop =
        Tween::Scale(row, Vector3::one(), 0.5f).SetEase(Ease::EaseOutBack).OnComplete([&] {
            ++completed;
            completedAtFrame = static_cast<int>(Time::frameCount());
        });
    SceneObject& canvas = CreateObject("Canvas");
    // The canvas is moved away from the origin so that local and world positions differ; a tween
    // working on world positions would miss the local target.
    canvas.transform().SetPosition({100, 50, 0});
    SceneObject& panel = CreateObject("Panel", &canvas.transform());
    panel.transform().SetLocalPosition({0, -200, 0});
    Tween::MoveLocal(panel, Vector3::zero(), 0.5f).SetEase(Ease::EaseOutBack);

    float smallest = 2.0f, highest = -200.0f;
    // The duration of 0.5 s is 30 frames, so this loop stops one frame short of the end.
    for (int frame = 1; frame <= 29; ++frame) {
        Engine::Step();
        smallest = std::min(smallest, row.transform().localScale().x);
        highest = std::max(highest, panel.transform().localPosition().y);
    }
    // The curve peaks about 10% past its target. The scale from 2 to 1 therefore dips to roughly
    // 0.9, and the panel rising from -200 to 0 reaches about 20, well beyond both limits.
    EXPECT_LT(smallest, 0.95f) << "past the target on the way";
    EXPECT_GT(highest, 10.0f);
    EXPECT_NE(row.transform().localScale(), Vector3::one());
    EXPECT_EQ(completed, 0);
    EXPECT_TRUE(pop.IsActive());

    Engine::Step();  // 0.5 s
    // Compared exactly: the last frame has to land on the target itself, without a rounding error
    // from the curve.
    EXPECT_EQ(row.transform().localScale(), Vector3::one());
    EXPECT_EQ(panel.transform().localPosition(), Vector3::zero());
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(completedAtFrame, 30);
    EXPECT_FALSE(pop.IsActive());
    Engine::RunFrames(10);
    EXPECT_EQ(row.transform().localScale(), Vector3::one());
    // More frames neither move the row again nor repeat the completion call.
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, RealClockTweensRunWhileGameTimeIsFrozen) {
    SceneObject& o = CreateObject("Bar");
    // With game time frozen, only tweens on the real clock can advance; the move below keeps the
    // default clock and has to wait.
    Time::SetTimeScale(0.0f);
    std::vector<float> counted;
    Tween::Value(o, 0.0f, 100.0f, 1.0f, [&](float v) {
        counted.push_back(v);
    }).SetClock(TweenClock::Real);
    // The delay and the duration, 0.5 s each, run one after the other, so this tween ends at frame
    // 60.
    TweenHandle late = Tween::Scale(o, {3, 3, 3}, 0.5f).SetClock(TweenClock::Real).SetDelay(0.5f);
    TweenHandle frozen = Tween::Move(o, {10, 0, 0}, 0.5f);

    Engine::RunFrames(30);
    EXPECT_EQ(o.transform().localScale(), Vector3::one()) << "still in its delay";
    Engine::RunFrames(30);
    ASSERT_EQ(counted.size(), 60u);
    // One value arrives per frame, so entry 29 belongs to the 30th frame: half of the 1 s
    // duration, and half of 100.
    EXPECT_NEAR(counted[29], 50.0f, 1e-3f);
    EXPECT_EQ(counted.back(), 100.0f);
    EXPECT_EQ(o.transform().localScale(), (Vector3{3, 3, 3}));
    EXPECT_FALSE(late.IsActive());
    EXPECT_EQ(o.transform().position(), Vector3::zero());
    EXPECT_TRUE(frozen.IsActive());

    Time::SetTimeScale(1.0f);
    // The move gets its full 0.5 s after time resumes, so the frozen second was not counted
    // towards it.
    Engine::RunFrames(30);
    EXPECT_EQ(o.transform().position(), (Vector3{10, 0, 0}));
}

TEST_F(TweenTest, ADelayedTweenStartsFromWhereItsObjectIsWhenTheDelayEnds) {
    SceneObject& o = CreateObject("Title");
    Tween::Scale(o, Vector3::one(), 0.5f).SetDelay(0.5f);
    Engine::RunFrames(10);
    // Changed while the delay is still running, at frame 10 of 30. The tween must read its start
    // value when the delay ends and not when it was created.
    o.transform().SetLocalScale({3, 3, 3});
    Engine::RunFrames(20);  // 0.5 s: the delay is over, nothing moved yet
    EXPECT_EQ(o.transform().localScale(), (Vector3{3, 3, 3}));
    // A quarter of a second is half the duration, so the scale is midway between 3 and 1. Starting
    // from the original scale of 1 would leave it at 1.
    Engine::RunFrames(15);
    EXPECT_NEAR(o.transform().localScale().x, 2.0f, 1e-3f);
    Engine::RunFrames(15);
    EXPECT_EQ(o.transform().localScale(), Vector3::one());
}

class Counter : public Component {
public:
    int updates = 0;
};

TEST_F(TweenTest, TweensOfADestroyedObjectEndQuietly) {
    SceneObject& o = CreateObject("Vehicle");
    Counter& owner = CreateObject("Owner").AddComponent<Counter>();
    int completed = 0;
    Tween::Move(o, {0, 0, 50}, 1.0f).OnComplete([&] { ++completed; });
    Tween::Scale(o, {2, 2, 2}, 1.0f).SetClock(TweenClock::Real);
    // The update callback writes into the owner, so this tween must end with it; running on would
    // write to a destroyed object.
    Tween::Value(owner, 0, 1, 1.0f, [&owner](float) { ++owner.updates; }).OnComplete([&] {
        ++completed;
    });
    Engine::RunFrames(10);
    EXPECT_EQ(owner.updates, 10);
    Destroy(o);
    Destroy(owner);
    // With these, 70 frames have passed, more than the one second each tween needed, so a
    // surviving tween would have completed by now.
    Engine::RunFrames(60);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(Tween::ActiveCount(), 0);
}

TEST_F(TweenTest, CancelStopsEveryTweenOfAnObjectAndATweenMadeOnCompletionWaitsAFrame) {
    SceneObject& o = CreateObject("Panel");
    int completed = 0;
    Tween::Move(o, {5, 0, 0}, 1.0f).OnComplete([&] { ++completed; });
    Tween::Scale(o, {2, 2, 2}, 1.0f);
    Engine::RunFrames(6);
    const Vector3 at = o.transform().position();
    EXPECT_TRUE(Tween::IsTweening(o));
    // Both tweens of the object, the move and the scale, are stopped and counted. Cancelling
    // leaves the object where it is: it neither jumps to the target nor reports completion.
    EXPECT_EQ(Tween::Cancel(o), 2);
    EXPECT_FALSE(Tween::IsTweening(o));
    Engine::RunFrames(60);
    EXPECT_EQ(o.transform().position(), at);
    EXPECT_EQ(completed, 0);

    std::vector<std::uint64_t> frames;
    // A null update callback is allowed when only the ending matters. The follow-up tween is
    // created while tweens are being advanced, and its first update must come one frame later, not
    // in the same pass.
    Tween::Value(o, 0, 1, 0.1f, nullptr).OnComplete([&] {
        frames.push_back(Time::frameCount());
        Tween::Value(o, 0, 1, 1.0f, [&](float) { frames.push_back(Time::frameCount()); });
    });
    Engine::RunFrames(8);
    ASSERT_GE(frames.size(), 2u);
    EXPECT_EQ(frames[1], frames[0] + 1);
}

TEST_F(TweenTest, CurvesStartAtZeroEndAtOneAndKeepTheirShape) {
    struct Case {
        Ease ease;
        float at, expected;
    };
    // The values follow from the formulas: at 0.25 EaseInOutQuad gives 2 * 0.25 * 0.25 = 0.125,
    // and EaseOutCubic at 0.5 gives 1 - 0.125 = 0.875. The two Back curves mirror each other, so
    // 1.0877 and -0.0877 add up to 1, and both leave the 0..1 range on purpose.
    const Case cases[] = {
        {.ease = Ease::Linear, .at = 0.25f, .expected = 0.25f},
        {.ease = Ease::EaseInQuad, .at = 0.5f, .expected = 0.25f},
        {.ease = Ease::EaseOutQuad, .at = 0.5f, .expected = 0.75f},
        {.ease = Ease::EaseInOutQuad, .at = 0.25f, .expected = 0.125f},
        {.ease = Ease::EaseInOutQuad, .at = 0.75f, .expected = 0.875f},
        {.ease = Ease::EaseOutCubic, .at = 0.5f, .expected = 0.875f},
        {.ease = Ease::EaseOutBack, .at = 0.5f, .expected = 1.0877f},
        {.ease = Ease::EaseInBack, .at = 0.5f, .expected = -0.0877f},
        {.ease = Ease::EaseInOutBack, .at = 0.5f, .expected = 0.5f},
        {.ease = Ease::EaseInOutCubic, .at = 0.25f, .expected = 0.0625f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ease));
        EXPECT_NEAR(Tween::Evaluate(c.ease, 0.0f), 0.0f, 1e-6f);
        EXPECT_NEAR(Tween::Evaluate(c.ease, 1.0f), 1.0f, 1e-6f);
        EXPECT_NEAR(Tween::Evaluate(c.ease, c.at), c.expected, 1e-4f);
    }
}

// --- minimap markers --------------------------------------------------------------------------

using MinimapMarkerTest = PackageTest;

TEST_F(MinimapMarkerTest, RegistryHoldsTheMarkersThatAreEnabledOnActiveObjects) {
    SceneObject& bomb = CreateObject("Bomb");
    MinimapMarker& bombMarker = bomb.AddComponent<MinimapMarker>();
    bombMarker.icon = "bomb";
    bombMarker.color = Color::red();
    SceneObject& hostage = CreateObject("Hostage");
    MinimapMarker& hostageMarker = hostage.AddComponent<MinimapMarker>();
    ASSERT_EQ(MinimapMarker::All().size(), 2u);
    // The markers are listed in the order they were enabled, so the bomb's comes first.
    EXPECT_EQ(MinimapMarker::All()[0].Get(), &bombMarker);

    // Deactivating the object and disabling the component must both take a marker off the list,
    // and undoing either puts it back.
    hostage.SetActive(false);
    EXPECT_EQ(MinimapMarker::All().size(), 1u);
    hostage.SetActive(true);
    bombMarker.SetEnabled(false);
    ASSERT_EQ(MinimapMarker::All().size(), 1u);
    EXPECT_EQ(MinimapMarker::All()[0].Get(), &hostageMarker);
    bombMarker.SetEnabled(true);
    // Only the component is destroyed, not the bomb object, and the list is checked after the
    // frame that follows.
    Destroy(bombMarker);  // the defused bomb's marker is removed
    Engine::Step();
    ASSERT_EQ(MinimapMarker::All().size(), 1u);
    EXPECT_EQ(MinimapMarker::All()[0].Get(), &hostageMarker);

    // Map placement: relative to the viewer, turned with its heading.
    SceneObject& player = CreateObject("Player");
    player.transform().SetPosition({10, 0, 10});
    player.transform().SetEulerAngles({0, 90, 0});  // facing +x
    hostage.transform().SetPosition({30, 5, 0});
    // The offset from the player is 20 along x and -10 along z. Facing +x, that is 20 ahead and 10
    // to the right, and dividing by the range of 40 gives (0.25, 0.5). The height difference of 5
    // plays no part.
    const Vector2 p = hostageMarker.MapPosition(player.transform(), 40.0f);
    EXPECT_NEAR(p.x, 0.25f, 1e-5f) << "10 to the right of a player facing +x";
    EXPECT_NEAR(p.y, 0.5f, 1e-5f) << "20 ahead";
}

}  // namespace
}  // namespace sable
