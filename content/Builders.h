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
