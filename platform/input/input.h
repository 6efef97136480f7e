// Named input axes and buttons, keys and the pointer, read by the game once per frame.
//
// The engine samples one InputSource at the input step of every frame (after the fixed steps,
// before Update): the source says which buttons and keys are held and what each axis reads.
// "Went down" and "went up" this frame are derived by comparing the held set with the
// previous frame's, so every source gets the same edge semantics. The built-in ScriptedInput
// is what tests and the autoplay bot drive; the window build installs a keyboard source, the
// touch controls feed their own.
//
// Names are interned the first time a source sets them; reading a name no source ever set
// gives 0 / false without error. Steady-state sampling does not allocate.
#pragma once

#include <algorithm>
#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"

namespace sable {

namespace input_detail {
struct InputState;
}

// Physical keys and mouse buttons, by the names the game code uses.
enum class KeyCode : std::uint16_t {
    None = 0,
    Escape,
    Space,
    Return,
    Tab,
    Backspace,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    // clang-format off
    A, B, C, D, E, F, G, H, I, J, K, L, M, N, O, P, Q, R, S, T, U, V, W, X, Y, Z,
    Alpha0, Alpha1, Alpha2, Alpha3, Alpha4, Alpha5, Alpha6, Alpha7, Alpha8, Alpha9,
    // clang-format on
    Mouse0,  // left / primary
    Mouse1,  // right / secondary
    Mouse2,  // middle
    Count    // not a key: the number of key codes
};

// What a source reports for one frame. The engine clears it before each Sample, so a source
// only sets what is held / non-zero now.
class InputFrame {
public:
    // Axis value for this frame, in the axis's own units (-1..1 for sticks, a delta for
    // "Mouse X" / "Mouse Y" / "Mouse Scroll Wheel"). Not clamped, not smoothed.
    void SetAxis(std::string_view name, float value);
    // Marks a named button held (or not) this frame.
    void SetButton(std::string_view name, bool held = true);
    // Marks a key held (or not) this frame; KeyCode::None and out-of-range codes are ignored.
    void SetKey(KeyCode key, bool held = true);
    // Pointer position in screen pixels, origin bottom-left (z is 0).
    Vector3 mousePosition;

    // Read back what was set so far this frame (0 / false for anything not set).
    float Axis(std::string_view name) const;
    bool Button(std::string_view name) const;
    bool Key(KeyCode key) const;

    // Empties the frame (keeps its storage).
    void Clear();
    // Every name this frame gives a non-zero axis value or a held button, in interning order
    // (recording a demo). `held` tells the button; `axis` the value (0 when only held).
    template <class F>
    void Visit(F&& visit) const {
        const std::size_t n = std::max(axes_.size(), buttons_.size());
        for (std::size_t id = 0; id < n; ++id) {
            const float a = id < axes_.size() ? axes_[id] : 0.0f;
            const bool held = id < buttons_.size() && buttons_[id];
            if (a != 0.0f || held) visit(NameOf(id), a, held);
        }
    }
    const std::bitset<static_cast<std::size_t>(KeyCode::Count)>& keys() const { return keys_; }
    // The name interned under `id` ("" for an unknown id).
    static std::string_view NameOf(std::size_t id);

private:
    friend class Input;
    friend class ScriptedInput;
    friend struct input_detail::InputState;
    std::vector<float> axes_;            // indexed by interned axis id
    std::vector<std::uint8_t> buttons_;  // indexed by interned button id; 1 = held
    std::bitset<static_cast<std::size_t>(KeyCode::Count)> keys_;
};

// Something that can tell, once per frame, what the player is holding.
class InputSource {
public:
    virtual ~InputSource() = default;
    // Called once per frame at the input step with a cleared frame; fill what is held now.
    virtual void Sample(InputFrame& frame) = 0;
};

// The built-in source, driven by code: tests, the autoplay bot, the demo script.
// Changes take effect at the next sampled frame.
class ScriptedInput final : public InputSource {
public:
    // The axis reads `value` from the next sampled frame until set again (or Clear()).
    void SetAxis(std::string_view name, float value);
    // Held from the next sampled frame until Release. Releasing before any frame sampled the
    // press means the press is never seen (use Tap for a one-frame press).
    void Press(std::string_view button);
    void Release(std::string_view button);
    // Held for exactly one sampled frame: down in that frame, up in the next. A tap while the
    // button is pressed has no visible effect.
    void Tap(std::string_view button);
    void PressKey(KeyCode key);
    void ReleaseKey(KeyCode key);
    void TapKey(KeyCode key);
    // Pointer position in screen pixels, reported from the next sampled frame on.
    void SetMousePosition(Vector3 position);
    // Releases everything, zeroes every axis and the pointer, drops pending taps.
    void Clear();

    void Sample(InputFrame& frame) override;

private:
    std::vector<float> axes_;            // by interned axis id
    std::vector<std::uint8_t> pressed_;  // by interned button id
    std::vector<std::uint8_t> tapped_;   // by interned button id; cleared once sampled
    std::bitset<static_cast<std::size_t>(KeyCode::Count)> pressedKeys_, tappedKeys_;
    Vector3 mouse_;
};

// The game's view of input: what the last sampled frame held, and its edges.
// Before the first sampled frame (and after Engine::Reset) everything reads 0 / false.
class Input {
public:
    // Axis value of the current frame as the source gave it; 0 for an unknown name. No
    // smoothing is applied: sources that want ramped keyboard axes ramp them themselves.
    static float GetAxis(std::string_view name);
    // Same value as GetAxis (kept apart so game code reads like the familiar engine).
    static float GetAxisRaw(std::string_view name);
    // Held this frame; false for an unknown name.
    static bool GetButton(std::string_view name);
    // Held this frame and not the previous one.
    static bool GetButtonDown(std::string_view name);
    // Held the previous frame and not this one.
    static bool GetButtonUp(std::string_view name);
    static bool GetKey(KeyCode key);
    static bool GetKeyDown(KeyCode key);
    static bool GetKeyUp(KeyCode key);
    // Mouse buttons by number: 0 primary, 1 secondary, 2 middle; other numbers read false.
    static bool GetMouseButton(int button);
    static bool GetMouseButtonDown(int button);
    static bool GetMouseButtonUp(int button);
    // Pointer position in screen pixels of the current frame.
    static Vector3 mousePosition();

    // Installs the source sampled from the next frame on. Not owned: it must outlive its
    // installation. nullptr installs the built-in scripted source.
    static void SetSource(InputSource* source);
    // The installed source; the scripted one when none is installed.
    static InputSource* source();
    // The built-in scripted source (whether or not it is the installed one).
    static ScriptedInput& Scripted();
};

namespace input_detail {
// The frame's input step: sample the source, derive down/up edges. Called by the engine only.
void SampleFrame();
// Back to a fresh state: the scripted source installed and cleared, nothing held, no edges.
void Reset();
}  // namespace input_detail

}  // namespace sable
