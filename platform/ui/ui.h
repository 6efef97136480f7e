// User-interface widgets as component state, and the player's taps on them.
//
// Nothing is drawn headless: a widget is the state the game writes (texts, fills, colours) and
// reads (slider values, toggles), plus the listeners a tap reaches. Taps and drags come in
// through the UI facade, which refuses them exactly where a player's finger could not reach
// the widget: hidden, disabled, not interactable, or under a control group that blocks it.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

// A colour with components 0..1 (not clamped; the game only writes in-range values).
struct Color {
    float r = 1, g = 1, b = 1, a = 1;
    constexpr Color() = default;
    constexpr Color(float r_, float g_, float b_, float a_ = 1.0f) : r(r_), g(g_), b(b_), a(a_) {}
    friend constexpr bool operator==(Color, Color) = default;

    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color yellow() { return {1, 0.92f, 0.016f, 1}; }
    static constexpr Color gray() { return {0.5f, 0.5f, 0.5f, 1}; }
};

// A rectangle on the interface canvas, x and y from the bottom-left corner, in canvas units
// (the 1280x720 reference resolution, see UI::CanvasSize).
struct Rect {
    float x = 0, y = 0, width = 0, height = 0;
    constexpr bool Contains(Vector2 p) const {
        return p.x >= x && p.x < x + width && p.y >= y && p.y < y + height;
    }
    constexpr Vector2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
    friend constexpr bool operator==(const Rect&, const Rect&) = default;
};

// Where a user-interface object sits, relative to the rectangle of its nearest ancestor that
// has one (the whole canvas for none), the way a level editor lays a screen out:
// the anchors pick a box of the parent (0..1 of its width and height), `sizeDelta` is added to
// that box's size, and `anchoredPosition` moves the `pivot` (0..1 of this rectangle) away from
// the anchors' reference point. Objects without a RectTransform take their parent's rectangle
// and are never hit by taps themselves.
class RectTransform : public Component {
public:
    Vector2 anchorMin{0.5f, 0.5f};
    Vector2 anchorMax{0.5f, 0.5f};
    Vector2 pivot{0.5f, 0.5f};
    Vector2 anchoredPosition;  // canvas units
    Vector2 sizeDelta{100.0f, 100.0f};  // canvas units

    // Fixed size at a point of the parent: `anchor` is both anchors and the pivot.
    void Place(Vector2 anchor, Vector2 position, Vector2 size) {
        anchorMin = anchorMax = pivot = anchor;
        anchoredPosition = position;
        sizeDelta = size;
    }
    // Stretched over the parent, inset by `inset` canvas units on every side.
    void Stretch(float inset = 0.0f) {
        anchorMin = {0, 0};
        anchorMax = {1, 1};
        pivot = {0.5f, 0.5f};
        anchoredPosition = {};
        sizeDelta = {-2 * inset, -2 * inset};
    }
};

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };

// A text label.
class Text : public Component {
public:
    // What the label shows (UTF-8).
    std::string text;
    Color color;
    // Height of a line, canvas units.
    float fontSize = 24.0f;
    TextAnchor alignment = TextAnchor::MiddleCenter;
};

// A picture, optionally shown partly filled (health bars, progress rings).
class Image : public Component {
public:
    // Name of the sprite shown; empty for none.
    std::string sprite;
    // Tint multiplied over the sprite.
    Color color;
    // False: taps pass through the picture to what lies under it.
    bool raycastTarget = true;
    // Shown fraction, always within 0..1.
    float fillAmount() const { return fillAmount_; }
    void SetFillAmount(float amount);  // clamped to 0..1; NaN counts as 0

private:
    float fillAmount_ = 1.0f;
};

// A tappable button. Taps arrive through UI::Click.
class Button : public Component {
public:
    // False: taps are refused (the button is shown but greyed).
    bool interactable = true;
    // Raised, listeners in the order added, for every accepted tap.
    Event<> onClick;
};

// A draggable value between minValue and maxValue.
//
// The value always lies within [min(minValue, maxValue), max(minValue, maxValue)] and is a
// whole number when wholeNumbers is set (rounded half to even). Every setter that changes the
// stored value raises onValueChanged once with the new value; a set that leaves it as it was
// raises nothing.
class Slider : public Component {
public:
    // False: drags are refused by UI::SetSlider (code may still set the value).
    bool interactable = true;
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v);
    // Clamps and rounds like SetValue but raises nothing (restoring a stored setting).
    void SetValueWithoutNotify(float v);
    float minValue() const { return minValue_; }
    float maxValue() const { return maxValue_; }
    // Changing a bound re-clamps the current value (raising onValueChanged if it moves).
    void SetMinValue(float v);
    void SetMaxValue(float v);
    bool wholeNumbers() const { return wholeNumbers_; }
    void SetWholeNumbers(bool whole);  // re-rounds the current value, as above
    // The value as a fraction 0..1 of the way from minValue to maxValue (0 for an empty range).
    float normalizedValue() const;
    void SetNormalizedValue(float t);  // t clamped to 0..1

private:
    float Constrain(float v) const;
    void Set(float v, bool notify);
    float value_ = 0.0f;
    float minValue_ = 0.0f;
    float maxValue_ = 1.0f;
    bool wholeNumbers_ = false;
};

// A scroll position 0..1 with a handle size 0..1.
class Scrollbar : public Component {
public:
    bool interactable = true;
    // Raised once with the new value whenever SetValue changes it.
    Event<float> onValueChanged;

    float value() const { return value_; }
    void SetValue(float v);               // clamped to 0..1; NaN counts as 0
    void SetValueWithoutNotify(float v);  // the same, raising nothing
    float size() const { return size_; }
    void SetSize(float s);  // clamped to 0..1

private:
    void Set(float v, bool notify);
    float value_ = 0.0f;
    float size_ = 0.2f;
};

// An on/off switch.
class Toggle : public Component {
public:
    bool interactable = true;
    // Raised once with the new state whenever SetIsOn changes it.
    Event<bool> onValueChanged;

    bool isOn() const { return isOn_; }
    void SetIsOn(bool on);
    void SetIsOnWithoutNotify(bool on) { isOn_ = on; }

private:
    bool isOn_ = true;
};

// Fades and gates a whole panel: its object and everything below it.
class CanvasGroup : public Component {
public:
    // False: no widget at or below this object takes taps or drags.
    bool interactable = true;
    // False: taps pass through this panel, so none of its widgets receives them.
    bool blocksRaycasts = true;
    // Opacity 0..1. Purely visual: a fully transparent panel still takes taps.
    float alpha() const { return alpha_; }
    void SetAlpha(float a);  // clamped to 0..1; NaN counts as 0

private:
    float alpha_ = 1.0f;
};

// The player's taps and drags. A widget is reachable when its object is active in the
// hierarchy and not being destroyed, the widget component is enabled and interactable, and
// every enabled CanvasGroup on its object and its ancestors has interactable and blocksRaycasts
// set (alpha does not matter; a disabled CanvasGroup has no say). An unreachable widget ignores
// the gesture: nothing changes and nothing is raised.
class UI {
public:
    // The canvas everything is laid out on: the reference resolution 1280x720, widened or
    // heightened to the screen's shape (the scale matches width and height half each), so
    // corner-anchored widgets stay in the window's corners. Headless it is exactly 1280x720.
    static Vector2 CanvasSize();
    // Canvas units per screen pixel's inverse: screen point = canvas point * CanvasScale().
    static float CanvasScale();
    // A point of the screen (pixels, top-left origin, as windows report the mouse) on the canvas.
    static Vector2 ScreenToCanvas(Vector2 screenPixels);
    // The object's rectangle on the canvas (see RectTransform); moving the object's local position
    // moves its rectangle by as many canvas units.
    static Rect RectOf(const SceneObject& object);
    // A tap at a canvas point: the topmost shown object that takes taps there (a RectTransform
    // object with an enabled Button, or an Image that is a raycast target; later in scene order
    // is on top) receives it; when that object or its nearest ancestor with a Button is
    // reachable, the button is clicked as by Click. True when a button took the tap.
    static bool ClickAt(Vector2 canvasPoint);
    // The button ClickAt would click at that point, or nullptr.
    static Button* ButtonAt(Vector2 canvasPoint);

    static bool IsClickable(const Button& button);
    // Raises onClick when the button is reachable. True when the tap was taken.
    static bool Click(Button& button);
    // Taps the first button on the first active object of that name that carries a Button
    // (scene order). False when there is none or the tap is refused.
    static bool ClickByName(std::string_view objectName);

    // A drag of the slider to `value` (clamped like Slider::SetValue). True when taken, even
    // if the value ends up unchanged.
    static bool SetSlider(Slider& slider, float value);
    static bool SetScrollbar(Scrollbar& scrollbar, float value);
    // A tap on the switch: flips isOn. True when taken.
    static bool ClickToggle(Toggle& toggle);

    // Told of every accepted tap on a button and drag of a slider, whoever made it (recording
    // a demo). nullptr for none. Engine::Reset leaves it in place.
    static void SetGestureObserver(std::function<void(Component& widget, float value)> observer);

    // Whether the control groups of `object` and its ancestors let gestures through.
    static bool GroupsAllowInput(const SceneObject& object);
};

}  // namespace sable
