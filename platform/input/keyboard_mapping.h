// Keyboard and mouse for the window front end: a table of which physical key holds which named
// button or pushes which named axis, sampled as the engine's input source. The front end
// reports the keys, the mouse motion and the wheel as they happen; every frame the source turns
// them into the same named buttons and axes the touch controls and the bot give, and passes
// the keys themselves on (the development keys read them).
#pragma once

#include <bitset>
#include <span>
#include <string_view>
#include <vector>

#include "platform/input/input.h"
#include "platform/core/math.h"

namespace sable {

class KeyboardMapping final : public InputSource {
public:
    // One row of the table: while `key` is held, the named button is held (axis false), or the
    // named axis is pushed by `value` (axis true; rows of one axis add up, clamped to -1..1).
    struct Binding {
        KeyCode key = KeyCode::None;
        std::string_view name;
        bool axis = false;
        float value = 1.0f;
    };

    // The game's layout: WASD and the arrows move, the mouse looks, left button fires, right
    // button aims, R reloads, C crouches, Z lies prone, Space jumps, Q takes the next weapon,
    // B switches the fire mode; the kit's knife stabs on F, throws on G and changes grip with
    // the right button. Names point at static storage.
    static std::span<const Binding> DefaultBindings();

    // The table is copied; its names must outlive the mapping.
    explicit KeyboardMapping(std::span<const Binding> bindings = DefaultBindings());

    // Axis units per pixel of mouse travel for "Mouse X" / "Mouse Y" (+ right, + up).
    float mouseSensitivity = 0.1f;
    // Axis units per wheel notch for "Mouse Scroll Wheel".
    float wheelStep = 0.1f;

    // --- fed by the window front end as events arrive ---
    // The key (or mouse button) is held from the next sampled frame on, until released.
    void SetKey(KeyCode key, bool held);
    // The mouse moved by `pixels` (x right, y up) since the last report; motion adds up until
    // the next sampled frame reads it.
    void MoveMouse(Vector2 pixels);
    // The wheel turned by `notches` (+ away from the user); adds up like MoveMouse.
    void Scroll(float notches);
    // Pointer position in screen pixels, origin bottom-left.
    void SetMousePosition(Vector3 position);
    // Lets go of every key and drops unread motion (the window lost focus).
    void ReleaseAll();

    // InputSource: the held keys, the named buttons and axes they make, and the motion since
    // the last frame (then cleared).
    void Sample(InputFrame& frame) override;

    const std::vector<Binding>& bindings() const { return bindings_; }

private:
    std::vector<Binding> bindings_;
    std::bitset<static_cast<std::size_t>(KeyCode::Count)> held_;
    Vector2 mouseDelta_;
    float wheel_ = 0.0f;
    Vector3 mousePosition_;
};

}  // namespace sable
