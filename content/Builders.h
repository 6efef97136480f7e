// Small helpers for the scene and template builders: children, labels and buttons wired to a
// component, the way a level editor lays them out.
#pragma once

#include <functional>
#include <string>
#include <utility>

#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable::build {

// A child object of `parent` (local placement zero), hidden when `shown` is false.
inline SceneObject& Child(SceneObject& parent, std::string name, bool shown = true) {
    SceneObject& o = CreateObject(std::move(name), &parent.transform());
    if (!shown) o.SetActive(false);
    return o;
}

// Gives `object` a fixed-size rectangle at `anchor` of its parent's rectangle (the anchor is also
// the pivot), moved `position` canvas units from there. Canvas: 1280x720, origin bottom-left.
inline RectTransform& Place(SceneObject& object, Vector2 anchor, Vector2 position, Vector2 size) {
    RectTransform* rt = object.GetComponent<RectTransform>();
    if (!rt) rt = &object.AddComponent<RectTransform>();
    rt->Place(anchor, position, size);
    return *rt;
}

// Stretches `object` over its parent's rectangle, `inset` canvas units in from every side.
inline RectTransform& Fill(SceneObject& object, float inset = 0.0f) {
    RectTransform* rt = object.GetComponent<RectTransform>();
    if (!rt) rt = &object.AddComponent<RectTransform>();
    rt->Stretch(inset);
    return *rt;
}

// A plain coloured backing for a panel; it takes the taps that land on it, so nothing under a
// shown panel can be tapped through it.
inline Image& Backdrop(SceneObject& object, Color color) {
    Image& image = object.AddComponent<Image>();
    image.color = color;
    return image;
}

// A text's look: line height in canvas units and where it sits in its rectangle.
inline Text& Style(Text& text, float fontSize, TextAnchor alignment = TextAnchor::MiddleCenter) {
    text.fontSize = fontSize;
    text.alignment = alignment;
    return text;
}

// A child carrying a Text.
inline Text& Label(SceneObject& parent, std::string name, std::string text = "") {
    Text& label = Child(parent, std::move(name)).AddComponent<Text>();
    label.text = std::move(text);
    return label;
}

// Makes `object` a button whose taps call `action` (a method of C, or a callable taking C&) on
// `target` for as long as the target lives.
template <class C, class F>
Button& Bind(SceneObject& object, C& target, F action) {
    Button& button = object.AddComponent<Button>();
    Ref<C> ref(&target);
    button.onClick.Add([ref, action] {
        if (C* t = ref.Get()) std::invoke(action, *t);
    });
    return button;
}

// A child button, as Bind.
template <class C, class F>
SceneObject& ButtonChild(SceneObject& parent, std::string name, C& target, F action) {
    SceneObject& object = Child(parent, std::move(name));
    Bind(object, target, action);
    return object;
}

}  // namespace sable::build
