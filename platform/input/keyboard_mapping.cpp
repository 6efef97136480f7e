#include "platform/input/keyboard_mapping.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace sable {
namespace {

using B = KeyboardMapping::Binding;

constexpr B Button(KeyCode key, std::string_view name) {
    return B{key, name, false, 1.0f};
}
constexpr B Axis(KeyCode key, std::string_view name, float value) {
    return B{key, name, true, value};
}

constexpr std::array kDefaultBindings = {
    Axis(KeyCode::D, "Horizontal", 1.0f),
    Axis(KeyCode::A, "Horizontal", -1.0f),
    Axis(KeyCode::RightArrow, "Horizontal", 1.0f),
    Axis(KeyCode::LeftArrow, "Horizontal", -1.0f),
    Axis(KeyCode::W, "Vertical", 1.0f),
    Axis(KeyCode::S, "Vertical", -1.0f),
    Axis(KeyCode::UpArrow, "Vertical", 1.0f),
    Axis(KeyCode::DownArrow, "Vertical", -1.0f),
    Button(KeyCode::Mouse0, "Fire"),
    Button(KeyCode::Mouse1, "Zoom"),
    // The right button also reads as a pulled analogue trigger, as a pad's aim would.
    Axis(KeyCode::Mouse1, "Xbox L Trigger", 1.0f),
    Button(KeyCode::R, "Reload"),
    Button(KeyCode::C, "Crouch"),
    Button(KeyCode::Z, "Prone"),
    Button(KeyCode::Space, "Jump"),
    Button(KeyCode::Q, "Select Next Weapon"),
    Button(KeyCode::B, "Fire Mode"),
    // The kit's knife reads its own names; its stab has a key of its own so that one click
    // never strikes twice.
    Button(KeyCode::F, "Fire1"),
    Button(KeyCode::Mouse1, "Aim"),
    Button(KeyCode::G, "ThrowGrenade"),
};

bool Valid(KeyCode key) {
    return key != KeyCode::None &&
           static_cast<std::size_t>(key) < static_cast<std::size_t>(KeyCode::Count);
}

float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

}  // namespace

std::span<const KeyboardMapping::Binding> KeyboardMapping::DefaultBindings() {
    return kDefaultBindings;
}

KeyboardMapping::KeyboardMapping(std::span<const Binding> bindings)
    : bindings_(bindings.begin(), bindings.end()) {}

void KeyboardMapping::SetKey(KeyCode key, bool held) {
    if (Valid(key)) held_.set(static_cast<std::size_t>(key), held);
}

void KeyboardMapping::MoveMouse(Vector2 pixels) {
    mouseDelta_.x += Finite(pixels.x);
    mouseDelta_.y += Finite(pixels.y);
}

void KeyboardMapping::Scroll(float notches) {
    wheel_ += Finite(notches);
}

void KeyboardMapping::SetMousePosition(Vector3 position) {
    mousePosition_ = position;
}

void KeyboardMapping::ReleaseAll() {
    held_.reset();
    mouseDelta_ = Vector2{0.0f, 0.0f};
    wheel_ = 0.0f;
}

void KeyboardMapping::Sample(InputFrame& frame) {
    for (std::size_t k = 0; k < held_.size(); ++k)
        if (held_.test(k)) frame.SetKey(static_cast<KeyCode>(k));
    for (const Binding& b : bindings_) {
        if (!Valid(b.key) || !held_.test(static_cast<std::size_t>(b.key))) continue;
        if (b.axis)
            frame.SetAxis(b.name, frame.Axis(b.name) + b.value);
        else
            frame.SetButton(b.name);
    }
    // Clamped once every row has added its push, so opposite keys cancel whatever the order.
    for (const Binding& b : bindings_)
        if (b.axis) frame.SetAxis(b.name, std::clamp(frame.Axis(b.name), -1.0f, 1.0f));
    // Added to what a key row may have pushed, so a table can also bind keys to the look axes.
    frame.SetAxis("Mouse X", frame.Axis("Mouse X") + mouseDelta_.x * mouseSensitivity);
    frame.SetAxis("Mouse Y", frame.Axis("Mouse Y") + mouseDelta_.y * mouseSensitivity);
    frame.SetAxis("Mouse Scroll Wheel", frame.Axis("Mouse Scroll Wheel") + wheel_ * wheelStep);
    frame.mousePosition = mousePosition_;
    mouseDelta_ = Vector2{0.0f, 0.0f};
    wheel_ = 0.0f;
}

}  // namespace sable
