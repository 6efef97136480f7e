#include "platform/packages/VirtualInput.h"

#include <cstdint>
#include <map>
#include <string>

#include "platform/core/engine.h"
#include "platform/input/input.h"

namespace sable {
namespace {

// Each entry is brought up to the current frame lazily, on its first read or write in that
// frame. Because a write first brings its entry up to date, every write since the entry's
// last update carries that update's frame number, which is all the catching-up below needs.
struct ButtonEntry {
    bool physical = false;    // what the feeding control holds right now
    bool tapPending = false;  // pressed since the last update, even if released again
    bool held = false;        // the view of frame `updated`
    bool prevHeld = false;    // the view of the frame before it
    std::uint64_t updated = 0;
};

struct AxisEntry {
    float pending = 0.0f;  // the value set last
    float delta = 0.0f;    // one-frame additions for the next frame
    float value = 0.0f;    // the view of frame `updated`
    std::uint64_t updated = 0;
};

struct State {
    std::map<std::string, ButtonEntry, std::less<>> buttons;
    std::map<std::string, AxisEntry, std::less<>> axes;
};

State& S() {
    static State state;
    static const bool hooked = [] {
        Engine::OnReset([] {
            S().buttons.clear();
            S().axes.clear();
        });
        return true;
    }();
    (void)hooked;
    return state;
}

void Update(ButtonEntry& b) {
    const std::uint64_t now = Time::frameCount();
    if (b.updated == now) return;
    const std::uint64_t last = b.updated;
    const bool nextView = b.physical || b.tapPending;  // what the frame after `last` saw
    if (now == last + 1) {
        b.prevHeld = b.held;
        b.held = nextView;
    } else if (now == last + 2) {
        b.prevHeld = nextView;
        b.held = b.physical;
    } else {  // frames went by unread: nothing changed in them but the one after `last`
        b.prevHeld = b.held = b.physical;
    }
    b.tapPending = false;
    b.updated = now;
}

void Update(AxisEntry& a) {
    const std::uint64_t now = Time::frameCount();
    if (a.updated == now) return;
    a.value = now == a.updated + 1 ? a.pending + a.delta : a.pending;
    a.delta = 0.0f;
    a.updated = now;
}

template <class Entry>
Entry* Find(std::map<std::string, Entry, std::less<>>& map, std::string_view name) {
    auto it = map.find(name);
    if (it == map.end()) return nullptr;
    Update(it->second);
    return &it->second;
}

template <class Entry>
Entry& FindOrAdd(std::map<std::string, Entry, std::less<>>& map, std::string_view name) {
    auto it = map.find(name);
    if (it == map.end()) {
        it = map.emplace(std::string(name), Entry{}).first;
        it->second.updated = Time::frameCount();
    }
    Update(it->second);
    return it->second;
}

// The engine's own held state of the frame before, derived from its edges.
bool EngineHeldBefore(std::string_view name) {
    return (Input::GetButton(name) && !Input::GetButtonDown(name)) || Input::GetButtonUp(name);
}

}  // namespace

float VirtualInput::GetAxis(std::string_view name) {
    if (AxisEntry* a = Find(S().axes, name); a && a->value != 0.0f) return a->value;
    return Input::GetAxis(name);
}

float VirtualInput::GetAxisRaw(std::string_view name) {
    return GetAxis(name);
}

bool VirtualInput::GetButton(std::string_view name) {
    ButtonEntry* b = Find(S().buttons, name);
    return (b && b->held) || Input::GetButton(name);
}

bool VirtualInput::GetButtonDown(std::string_view name) {
    ButtonEntry* b = Find(S().buttons, name);
    const bool now = (b && b->held) || Input::GetButton(name);
    const bool before = (b && b->prevHeld) || EngineHeldBefore(name);
    return now && !before;
}

bool VirtualInput::GetButtonUp(std::string_view name) {
    ButtonEntry* b = Find(S().buttons, name);
    const bool now = (b && b->held) || Input::GetButton(name);
    const bool before = (b && b->prevHeld) || EngineHeldBefore(name);
    return before && !now;
}

void VirtualInput::SetButtonDown(std::string_view name) {
    ButtonEntry& b = FindOrAdd(S().buttons, name);
    if (!b.physical) b.tapPending = true;
    b.physical = true;
}

void VirtualInput::SetButtonUp(std::string_view name) {
    FindOrAdd(S().buttons, name).physical = false;
}

void VirtualInput::SetAxis(std::string_view name, float value) {
    FindOrAdd(S().axes, name).pending = value;
}

void VirtualInput::AddAxisDelta(std::string_view name, float delta) {
    FindOrAdd(S().axes, name).delta += delta;
}

bool VirtualInput::HasVirtualButton(std::string_view name) {
    return S().buttons.find(name) != S().buttons.end();
}

bool VirtualInput::HasVirtualAxis(std::string_view name) {
    return S().axes.find(name) != S().axes.end();
}

void VirtualInput::ReleaseAll() {
    for (auto& [name, b] : S().buttons) {
        Update(b);
        b.physical = false;
        b.tapPending = false;
    }
    for (auto& [name, a] : S().axes) {
        Update(a);
        a.pending = 0.0f;
        a.delta = 0.0f;
    }
}

}  // namespace sable
