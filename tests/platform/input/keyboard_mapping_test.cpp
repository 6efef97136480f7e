// The keyboard and mouse source: keys hold the named buttons and push the named axes of its
// table, mouse motion reads as one frame's look delta, and the keys themselves pass through.
#include <gtest/gtest.h>

#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/input/keyboard_mapping.h"

namespace sable {
namespace {

// Input is given the address of keys, a member of this fixture, so TearDown detaches it before the
// fixture and its keys are destroyed.
class KeyboardMappingTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Input::SetSource(&keys);
    }
    void TearDown() override {
        Input::SetSource(nullptr);
        Engine::Reset();
    }
    KeyboardMapping keys;
};

TEST_F(KeyboardMappingTest, EveryButtonRowHoldsItsNameWhileItsKeyIsHeld) {
    for (const KeyboardMapping::Binding& b : KeyboardMapping::DefaultBindings()) {
        // Rows that drive an axis have no button to read, so they are left out here.
        if (b.axis) continue;
        SCOPED_TRACE(std::string(b.name));
        keys.SetKey(b.key, true);
        Engine::Step();
        EXPECT_TRUE(Input::GetButtonDown(b.name));
        // A second frame with the key untouched separates the two reads: the button stays held
        // while its down edge lasts one frame.
        Engine::Step();
        EXPECT_TRUE(Input::GetButton(b.name));
        EXPECT_FALSE(Input::GetButtonDown(b.name));
        keys.SetKey(b.key, false);
        Engine::Step();
        EXPECT_TRUE(Input::GetButtonUp(b.name));
    }
}

TEST_F(KeyboardMappingTest, MovementKeysAddUpWithinTheUnitRange) {
    struct Case {
        std::initializer_list<KeyCode> held;
        float horizontal, vertical;
    };
    // The keys are summed first and the sum is then limited to -1..1. W and UpArrow give 2, read
    // as 1; with S as well it is 1 + 1 - 1 = 1, where limiting after each key would give 0.
    const Case cases[] = {
        {.held = {KeyCode::W}, .horizontal = 0, .vertical = 1},
        {.held = {KeyCode::W, KeyCode::D}, .horizontal = 1, .vertical = 1},
        {.held = {KeyCode::W, KeyCode::UpArrow}, .horizontal = 0, .vertical = 1},
        {.held = {KeyCode::W, KeyCode::UpArrow, KeyCode::S}, .horizontal = 0, .vertical = 1},
        {.held = {KeyCode::A, KeyCode::D}, .horizontal = 0, .vertical = 0},
        {.held = {KeyCode::LeftArrow, KeyCode::S}, .horizontal = -1, .vertical = -1},
    };
    for (const Case& c : cases) {
        // Keys left down by the previous case would add to this one's sums.
        keys.ReleaseAll();
        for (KeyCode k : c.held)
            keys.SetKey(k, true);
        Engine::Step();
        EXPECT_FLOAT_EQ(Input::GetAxis("Horizontal"), c.horizontal);
        EXPECT_FLOAT_EQ(Input::GetAxis("Vertical"), c.vertical);
    }
}

TEST_F(KeyboardMappingTest, MouseMotionAndTheWheelReadForOneFrameAndKeysPassThrough) {
    keys.mouseSensitivity = 0.1f;
    keys.MoveMouse({10, -5});
    keys.MoveMouse({10, 0});
    keys.Scroll(2);
    keys.SetKey(KeyCode::N, true);
    Engine::Step();
    // Motion within one frame accumulates before scaling: (10 + 10) * 0.1 = 2.0 across and (-5 +
    // 0) * 0.1 = -0.5 on the other axis.
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 2.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Y"), -0.5f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Scroll Wheel"), 0.2f);
    EXPECT_TRUE(Input::GetKeyDown(KeyCode::N));
    Engine::Step();
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse X"), 0.0f);
    EXPECT_FLOAT_EQ(Input::GetAxis("Mouse Scroll Wheel"), 0.0f);
    EXPECT_TRUE(Input::GetKey(KeyCode::N));

    keys.SetKey(KeyCode::Mouse1, true);  // aims: the button and the trigger axis
    Engine::Step();
    EXPECT_TRUE(Input::GetButton("Zoom"));
    EXPECT_FLOAT_EQ(Input::GetAxis("Xbox L Trigger"), 1.0f);
    // One call lets go of N as well as Mouse1, so both read as up after the next frame.
    keys.ReleaseAll();
    Engine::Step();
    EXPECT_FALSE(Input::GetKey(KeyCode::N));
    EXPECT_FALSE(Input::GetButton("Zoom"));
}

}  // namespace
}  // namespace sable
