// The on-screen touch controls: a joystick and a look pad writing virtual axes, and buttons
// writing virtual buttons (see VirtualInput). Nothing is drawn headless; a test, the bot or
// the window front end drives them with the calls a finger would make.
//
// A control takes a touch only where a finger could reach it: its object active in the
// hierarchy and not being destroyed, the component enabled, and every control group above it
// letting input through (UI::GroupsAllowInput). Lifting the finger is always taken. A control
// that is hidden or disabled while touched lets go, so nothing stays held behind the player's
// back.
#pragma once

#include <string>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

// The movement stick: the finger's offset from the stick's centre, scaled by movementRange and
// limited to the unit circle, is written to two virtual axes.
class TouchJoystick : public Component {
public:
    // Axes written; an empty name is not written.
    std::string horizontalAxisName = "Horizontal";
    std::string verticalAxisName = "Vertical";
    // Finger travel from the centre, in screen pixels, that reads as a full push (> 0).
    float movementRange = 100.0f;

    // A finger lands on the stick's centre (the axes stay 0). False when refused.
    bool Press();
    // The finger is now at `offset` pixels from the centre (x right, y up); lands first when
    // not yet touching. False when refused.
    bool Drag(Vector2 offset);
    // The finger lifts: both axes back to 0.
    void Release();

    bool isPressed() const { return pressed_; }
    // The stick's reading, each axis in -1..1, magnitude at most 1.
    Vector2 value() const { return value_; }

    void OnDisable() override;

private:
    void Write();
    Vector2 value_;
    bool pressed_ = false;
};

// The look pad: finger movement since the last drag, times sensitivity, is added to two
// virtual axes for the next frame only (mouse-like deltas).
class TouchPad : public Component {
public:
    std::string horizontalAxisName = "Mouse X";
    std::string verticalAxisName = "Mouse Y";
    // Axis units per pixel of finger travel.
    float sensitivity = 0.1f;

    // A finger lands on the pad. False when refused.
    bool Press();
    // The finger moved by `delta` pixels since the last drag; lands first when not yet
    // touching. False when refused.
    bool Drag(Vector2 delta);
    void Release() { pressed_ = false; }
    bool isPressed() const { return pressed_; }

    void OnDisable() override { pressed_ = false; }

private:
    bool pressed_ = false;
};

// An on-screen button: holds a virtual button while pressed and tells its listeners.
class TouchButton : public Component {
public:
    // Virtual button held while pressed ("Fire", "Jump", ...); empty for none.
    std::string buttonName;
    // Raised, listeners in the order added, when a press is taken and when it lifts. A button
    // let go because it was hidden or disabled raises onReleased too, but not while it is being
    // destroyed.
    Event<> onPressed;
    Event<> onReleased;

    // A finger lands on the button. False when refused; pressing a pressed button changes
    // nothing (and is taken).
    bool Press();
    // The finger lifts; nothing when not pressed.
    void Release();
    bool isPressed() const { return pressed_; }

    void OnDisable() override;

private:
    bool pressed_ = false;
};

}  // namespace sable
