// Layout helpers for the menu scenes: every screen, panel, label and button gets a rectangle
// on the 1280x720 reference canvas (origin bottom-left), so the window draws them where a
// player can tap them, and the bot taps where a player would.
#pragma once

#include <string>
#include <utility>

#include "content/Builders.h"
#include "platform/ui/ui.h"

namespace sable::layout {

// Anchor points of the parent's rectangle.
inline constexpr Vector2 kCenter{0.5f, 0.5f};
inline constexpr Vector2 kTop{0.5f, 1.0f};
inline constexpr Vector2 kBottom{0.5f, 0.0f};
inline constexpr Vector2 kTopLeft{0.0f, 1.0f};
inline constexpr Vector2 kTopRight{1.0f, 1.0f};
inline constexpr Vector2 kBottomLeft{0.0f, 0.0f};
inline constexpr Vector2 kBottomRight{1.0f, 0.0f};

inline constexpr Color kScreenColor{0.08f, 0.10f, 0.09f, 1.0f};
inline constexpr Color kPanelColor{0.16f, 0.19f, 0.15f, 0.97f};
inline constexpr Color kDimColor{0.0f, 0.0f, 0.0f, 0.6f};
inline constexpr Color kButtonColor{0.33f, 0.40f, 0.22f, 1.0f};
inline constexpr Color kTextColor{0.95f, 0.93f, 0.85f, 1.0f};

inline RectTransform& Layout(SceneObject& o) {
    if (RectTransform* r = o.GetComponent<RectTransform>()) return *r;
    return o.AddComponent<RectTransform>();
}

inline SceneObject& Place(SceneObject& o, Vector2 anchor, Vector2 position, Vector2 size) {
    Layout(o).Place(anchor, position, size);
    return o;
}

inline SceneObject& Stretch(SceneObject& o, float inset = 0.0f) {
    Layout(o).Stretch(inset);
    return o;
}

// A background: takes taps, so what lies under it cannot be reached through it.
inline Image& Fill(SceneObject& o, Color color, std::string sprite = "") {
    Image& image = o.AddComponent<Image>();
    image.color = color;
    image.sprite = std::move(sprite);
    return image;
}

// A full-size child with a background (a screen, or an overlay with `inset` 0).
inline SceneObject& Panel(SceneObject& parent, std::string name, Color color, bool shown = true,
                          float inset = 0.0f) {
    SceneObject& o = build::Child(parent, std::move(name), shown);
    Stretch(o, inset);
    Fill(o, color);
    return o;
}

// A framed box of a fixed size at a point of the parent.
inline SceneObject& Box(SceneObject& parent, std::string name, Vector2 anchor, Vector2 position,
                        Vector2 size, Color color, bool shown = true) {
    SceneObject& o = build::Child(parent, std::move(name), shown);
    Place(o, anchor, position, size);
    Fill(o, color);
    return o;
}

inline Text& Label(SceneObject& parent, std::string name, std::string text, Vector2 anchor,
                   Vector2 position, Vector2 size, float fontSize = 28.0f) {
    Text& label = build::Label(parent, std::move(name), std::move(text));
    Place(label.gameObject(), anchor, position, size);
    label.fontSize = fontSize;
    label.color = kTextColor;
    return label;
}

// A label filling its parent (a button's caption).
inline Text& Caption(SceneObject& parent, std::string name, std::string text,
                     float fontSize = 26.0f) {
    Text& label = build::Label(parent, std::move(name), std::move(text));
    Stretch(label.gameObject(), 4.0f);
    label.fontSize = fontSize;
    label.color = kTextColor;
    return label;
}

// A button with a background and a caption, bound like build::ButtonChild.
template <class C, class F>
SceneObject& MenuButton(SceneObject& parent, std::string name, std::string caption, Vector2 anchor,
                    Vector2 position, Vector2 size, C& target, F action) {
    SceneObject& o = build::ButtonChild(parent, name, target, action);
    Place(o, anchor, position, size);
    Fill(o, kButtonColor);
    Caption(o, name + "Text", std::move(caption));
    return o;
}

}  // namespace sable::layout
