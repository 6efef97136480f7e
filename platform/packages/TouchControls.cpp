/*
 * Turns finger calls into VirtualInput writes. The joystick sets its axes to a position that holds
 * until the next write, the pad adds movement, and the button sends matched down and up calls.
 * Press and Drag first pass Reachable and refuse the touch otherwise; Release skips that test, so
 * a control hidden in mid-touch can still let go.
 */
#include "platform/packages/TouchControls.h"

#include "platform/packages/VirtualInput.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

bool Reachable(const Component& c) {
    return c.isActiveAndEnabled() && !c.IsDestroyPending() && UI::GroupsAllowInput(c.gameObject());
}

void WriteAxis(const std::string& name, float value) {
    if (!name.empty()) VirtualInput::SetAxis(name, value);
}

}  // namespace

// --- TouchJoystick ----------------------------------------------------------------------------

bool TouchJoystick::Press() {
    if (!Reachable(*this)) return false;
    // A repeated press must not recentre a stick that is already being dragged.
    if (!pressed_) {
        pressed_ = true;
        value_ = {};
        Write();
    }
    return true;
}

bool TouchJoystick::Drag(Vector2 offset) {
    if (!Reachable(*this)) return false;
    pressed_ = true;
    Vector2 v = movementRange > 0.0f ? offset * (1.0f / movementRange) : offset;
    const float m = v.magnitude();
    // Scaling both parts together keeps the direction: with a range of 100, an offset of (300,
    // 400) becomes (3, 4), length 5, and ends as (0.6, 0.8). Without a positive range, any
    // non-zero offset counts as a full push.
    if (m > 1.0f || (movementRange <= 0.0f && m > 0.0f)) v = v * (1.0f / m);
    value_ = v;
    Write();
    return true;
}

void TouchJoystick::Release() {
    // An untouched stick writes nothing here, so disabling it does not zero axes that something
    // else may be driving.
    if (!pressed_) return;
    pressed_ = false;
    value_ = {};
    Write();
}

void TouchJoystick::OnDisable() {
    Release();
}

void TouchJoystick::Write() {
    WriteAxis(horizontalAxisName, value_.x);
    WriteAxis(verticalAxisName, value_.y);
}

// --- TouchPad ---------------------------------------------------------------------------------

bool TouchPad::Press() {
    if (!Reachable(*this)) return false;
    pressed_ = true;
    return true;
}

bool TouchPad::Drag(Vector2 delta) {
    if (!Reachable(*this)) return false;
    pressed_ = true;
    if (!horizontalAxisName.empty())
        VirtualInput::AddAxisDelta(horizontalAxisName, delta.x * sensitivity);
    if (!verticalAxisName.empty())
        VirtualInput::AddAxisDelta(verticalAxisName, delta.y * sensitivity);
    return true;
}

// --- TouchButton ------------------------------------------------------------------------------

bool TouchButton::Press() {
    if (!Reachable(*this)) return false;
    if (pressed_) return true;
    // Set before the listeners run, so one that calls Press again returns early instead of raising
    // the event a second time.
    pressed_ = true;
    if (!buttonName.empty()) VirtualInput::SetButtonDown(buttonName);
    onPressed.Invoke();
    return true;
}

void TouchButton::Release() {
    if (!pressed_) return;
    pressed_ = false;
    if (!buttonName.empty()) VirtualInput::SetButtonUp(buttonName);
    onReleased.Invoke();
}

void TouchButton::OnDisable() {
    if (!pressed_) return;
    if (!IsDestroyPending()) {
        Release();
        return;
    }
    // Being destroyed: the listeners may be going too, so only the virtual button lets go.
    pressed_ = false;
    if (!buttonName.empty()) VirtualInput::SetButtonUp(buttonName);
}

}  // namespace sable
