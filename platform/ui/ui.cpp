/*
 * Keeps widget state within its limits, applies taps and drags to it, and lays widgets out so that
 * a canvas point can be turned into a button. Each gesture on UI tests reachability first and only
 * then calls the widget's setter or raises its event. ClickAt goes from point to button through
 * TopmostAt and RectOf and ends in Click, so a tap by position passes the same gate as a direct
 * one. Rectangles are computed afresh from the transform chain on every call, so a moved parent
 * needs no invalidation.
 */
#include "platform/ui/ui.h"

#include "platform/ui/camera.h"

#include <algorithm>
#include <cmath>

namespace sable {
namespace {

float Clamp01OrZero(float v) {
    // NaN is tested first because std::clamp would hand it back unchanged, and a stored NaN never
    // equals itself, so the setters' unchanged test would fail on every call.
    return std::isnan(v) ? 0.0f : std::clamp(v, 0.0f, 1.0f);
}

// A widget a finger could reach right now; `interactable` is the widget's own flag.
bool Reachable(const Component& widget, bool interactable) {
    if (!interactable || !widget.isActiveAndEnabled() || widget.IsDestroyPending()) return false;
    const SceneObject& object = widget.gameObject();
    // The group check comes last because it climbs every ancestor.
    return !object.IsDestroyPending() && object.activeInHierarchy() && UI::GroupsAllowInput(object);
}

}  // namespace

// --- Image --------------------------------------------------------------------------------------

void Image::SetFillAmount(float amount) {
    fillAmount_ = Clamp01OrZero(amount);
}

// --- Slider -------------------------------------------------------------------------------------

float Slider::Constrain(float v) const {
    // Reversed bounds are allowed (a slider that runs right to left); std::clamp would not be.
    float lo = std::min(minValue_, maxValue_), hi = std::max(minValue_, maxValue_);
    if (std::isnan(v)) v = lo;
    v = std::clamp(v, lo, hi);
    // Rounding can step past a bound, so the result is pulled back to a whole number inside: with
    // bounds 0.4 and 2.6, 2.6 rounds to 3 and becomes 2.
    if (wholeNumbers_) v = std::clamp(std::nearbyint(v), std::ceil(lo), std::floor(hi));
    return v;
}

void Slider::Set(float v, bool notify) {
    float next = Constrain(v);
    // Compared after constraining, so pushing a slider beyond the bound it already rests on raises
    // nothing.
    if (next == value_) return;
    value_ = next;
    if (notify) onValueChanged.Invoke(value_);
}

void Slider::SetValue(float v) {
    Set(v, true);
}
void Slider::SetValueWithoutNotify(float v) {
    Set(v, false);
}

void Slider::SetMinValue(float v) {
    if (v == minValue_) return;
    minValue_ = v;
    // Running the current value through Set again applies the new bound. The old value is not
    // remembered: narrowing a range and widening it again leaves the value where the narrowing put
    // it.
    Set(value_, true);
}

void Slider::SetMaxValue(float v) {
    if (v == maxValue_) return;
    maxValue_ = v;
    Set(value_, true);
}

void Slider::SetWholeNumbers(bool whole) {
    if (whole == wholeNumbers_) return;
    wholeNumbers_ = whole;
    Set(value_, true);
}

float Slider::normalizedValue() const {
    // Equal bounds would divide by zero below. Reversed bounds work, since both differences change
    // sign: from 10 to 0, a value of 2 gives -8 / -10 = 0.8.
    if (minValue_ == maxValue_) return 0.0f;
    return Clamp01OrZero((value_ - minValue_) / (maxValue_ - minValue_));
}

void Slider::SetNormalizedValue(float t) {
    // Going through SetValue means rounding applies: on a whole-number slider from 0 to 10, 0.26
    // gives 2.6, stored as 3, and normalizedValue then reads 0.3.
    SetValue(minValue_ + (maxValue_ - minValue_) * Clamp01OrZero(t));
}

// --- Scrollbar ----------------------------------------------------------------------------------

void Scrollbar::Set(float v, bool notify) {
    float next = Clamp01OrZero(v);
    if (next == value_) return;
    value_ = next;
    if (notify) onValueChanged.Invoke(value_);
}

void Scrollbar::SetValue(float v) {
    Set(v, true);
}
void Scrollbar::SetValueWithoutNotify(float v) {
    Set(v, false);
}
void Scrollbar::SetSize(float s) {
    size_ = Clamp01OrZero(s);
}

// --- Toggle -------------------------------------------------------------------------------------

void Toggle::SetIsOn(bool on) {
    if (on == isOn_) return;
    // Stored before the event, so a listener that reads isOn sees the new state.
    isOn_ = on;
    onValueChanged.Invoke(isOn_);
}

// --- CanvasGroup --------------------------------------------------------------------------------

void CanvasGroup::SetAlpha(float a) {
    alpha_ = Clamp01OrZero(a);
}

// --- UI -----------------------------------------------------------------------------------------

bool UI::GroupsAllowInput(const SceneObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().components()) {
            const auto* group = dynamic_cast<const CanvasGroup*>(c.get());
            if (!group || !group->enabled() || group->IsDestroyPending()) continue;
            // One blocking group at any level settles it; a permissive group nearer the widget
            // cannot reopen input.
            if (!group->interactable || !group->blocksRaycasts) return false;
        }
    }
    return true;
}

bool UI::IsClickable(const Button& button) {
    return Reachable(button, button.interactable);
}

namespace {
std::function<void(Component&, float)>& GestureObserver() {
    static std::function<void(Component&, float)> observer;
    return observer;
}
}  // namespace

void UI::SetGestureObserver(std::function<void(Component&, float)> observer) {
    GestureObserver() = std::move(observer);
}

bool UI::Click(Button& button) {
    if (!IsClickable(button)) return false;
    // The observer hears of the tap before the listeners act on it. A tap has no value, so 0 is
    // passed.
    if (GestureObserver()) GestureObserver()(button, 0.0f);
    button.onClick.Invoke();
    return true;
}

bool UI::ClickByName(std::string_view objectName) {
    for (const auto& o : AllSceneObjects()) {
        if (o->IsDestroyPending() || o->name() != objectName || !o->activeInHierarchy()) continue;
        // Returns even when the tap is refused, so a later object of the same name is not tried,
        // and the loop never resumes after listeners have run.
        if (Button* b = o->GetComponent<Button>()) return Click(*b);
    }
    return false;
}

bool UI::SetSlider(Slider& slider, float value) {
    if (!Reachable(slider, slider.interactable)) return false;
    // The observer receives the requested value, before the slider clamps or rounds it.
    if (GestureObserver()) GestureObserver()(slider, value);
    slider.SetValue(value);
    return true;
}

bool UI::SetScrollbar(Scrollbar& scrollbar, float value) {
    if (!Reachable(scrollbar, scrollbar.interactable)) return false;
    scrollbar.SetValue(value);
    return true;
}

bool UI::ClickToggle(Toggle& toggle) {
    if (!Reachable(toggle, toggle.interactable)) return false;
    toggle.SetIsOn(!toggle.isOn());
    return true;
}

}  // namespace sable

// --- Layout -------------------------------------------------------------------------------------

namespace sable {

namespace {
constexpr float kReferenceWidth = 1280.0f;
constexpr float kReferenceHeight = 720.0f;

Rect CanvasRect() {
    Vector2 size = UI::CanvasSize();
    return {0, 0, size.x, size.y};
}

// Example in a 1280x720 parent: anchors and pivot (1, 1), position (-20, -10) and size 200x50 put
// the pivot at (1260, 710), so the rectangle starts at (1060, 660).
Rect LayoutIn(const Rect& parent, const RectTransform& rt) {
    float ax0 = parent.x + rt.anchorMin.x * parent.width;
    float ax1 = parent.x + rt.anchorMax.x * parent.width;
    float ay0 = parent.y + rt.anchorMin.y * parent.height;
    float ay1 = parent.y + rt.anchorMax.y * parent.height;
    float w = (ax1 - ax0) + rt.sizeDelta.x;
    float h = (ay1 - ay0) + rt.sizeDelta.y;
    float px = ax0 + (ax1 - ax0) * rt.pivot.x + rt.anchoredPosition.x;
    float py = ay0 + (ay1 - ay0) * rt.pivot.y + rt.anchoredPosition.y;
    return {px - w * rt.pivot.x, py - h * rt.pivot.y, w, h};
}

bool TakesTaps(const SceneObject& o) {
    if (!o.GetComponent<RectTransform>()) return false;
    // Only enabled() is asked, not interactable, so a greyed button still covers what lies beneath
    // it.
    if (const Button* b = o.GetComponent<Button>(); b && b->enabled()) return true;
    const Image* img = o.GetComponent<Image>();
    return img && img->enabled() && img->raycastTarget;
}

// Depth-first in scene order; the last object containing the point is the topmost.
const SceneObject* TopmostAt(const SceneObject& o, Vector2 p, const SceneObject* best) {
    if (o.IsDestroyPending() || !o.activeInHierarchy()) return best;
    // The object is tested before its children, so a child wins over its parent. Children are
    // visited even when the parent misses the point, as they may extend outside it.
    if (TakesTaps(o) && UI::RectOf(o).Contains(p)) best = &o;
    const Transform& t = o.transform();
    for (std::size_t i = 0; i < t.childCount(); ++i)
        best = TopmostAt(t.GetChild(i)->gameObject(), p, best);
    return best;
}
}  // namespace

float UI::CanvasScale() {
    if (Screen::width <= 0 || Screen::height <= 0) return 1.0f;
    // Geometric mean of the two axes' scales: width and height count half each.
    return std::sqrt((Screen::width / kReferenceWidth) * (Screen::height / kReferenceHeight));
}

Vector2 UI::CanvasSize() {
    float s = CanvasScale();
    if (Screen::width <= 0 || Screen::height <= 0) return {kReferenceWidth, kReferenceHeight};
    return {Screen::width / s, Screen::height / s};
}

Vector2 UI::ScreenToCanvas(Vector2 px) {
    float s = CanvasScale();
    // Screen y grows downwards and canvas y upwards, hence the flip.
    return {px.x / s, (Screen::height - px.y) / s};
}

Rect UI::RectOf(const SceneObject& object) {
    const Transform* parent = object.transform().parent();
    Rect parentRect = parent ? RectOf(parent->gameObject()) : CanvasRect();
    const RectTransform* rt = object.GetComponent<RectTransform>();
    if (!rt) return parentRect;
    // The game slides panels and places bars by moving the object itself (its local position),
    // as on the familiar engine where that moves the rectangle with it.
    Rect r = LayoutIn(parentRect, *rt);
    // Added after layout, so descendants, which are laid out in this rectangle, move along with
    // it.
    const Vector3 moved = object.transform().localPosition();
    r.x += moved.x;
    r.y += moved.y;
    return r;
}

Button* UI::ButtonAt(Vector2 p) {
    const SceneObject* top = nullptr;
    for (const auto& o : AllSceneObjects())
        if (!o->transform().parent()) top = TopmostAt(*o, p, top);
    for (const Transform* t = top ? &top->transform() : nullptr; t; t = t->parent()) {
        // The nearest Button decides: if it is not clickable the tap is lost, not passed to a
        // button further up or underneath.
        if (Button* b = t->gameObject().GetComponent<Button>()) return IsClickable(*b) ? b : nullptr;
    }
    return nullptr;
}

bool UI::ClickAt(Vector2 p) {
    Button* b = ButtonAt(p);
    return b && Click(*b);
}

}  // namespace sable
