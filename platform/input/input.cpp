/*
 * Turns what an input source reports into held states and down/up edges. Names become small
 * integer ids in one shared table, and those ids index the vectors of both InputFrame and
 * ScriptedInput. SampleFrame swaps the two frames, clears the current one and lets the active
 * source fill it; the Input functions then compare current with previous. Edges therefore last
 * from one SampleFrame to the next, however often they are read. The state is static and has no
 * locking, so sampling and reading belong on one thread.
 */
#include "platform/input/input.h"

#include <algorithm>
#include <utility>

namespace sable {
namespace {

// One table for axis and button names: the familiar engine's input manager also lets "Fire1"
// be read both as a button and as an axis. A flat list searched linearly: the game uses a few
// dozen names, and lookups must not allocate.
std::vector<std::string>& Names() {
    // Names are added but never removed, so an id stays valid for the life of the process, across
    // Reset too.
    static std::vector<std::string> names;
    return names;
}

// An unknown name gives -1, which At turns into zero. Reads use this rather than InternName, so
// asking for a name does not add it to the table.
int FindName(std::string_view name) {
    const auto& names = Names();
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return static_cast<int>(i);
    return -1;
}

int InternName(std::string_view name) {
    int id = FindName(name);
    if (id >= 0) return id;
    Names().emplace_back(name);
    return static_cast<int>(Names().size() - 1);
}

// Index 0 stands for both None and out-of-range codes. Callers treat 0 as no key, so bit 0 of the
// key sets is never written and no code can index past the bitset.
std::size_t KeyIndex(KeyCode key) {
    auto i = static_cast<std::size_t>(key);
    return (key == KeyCode::None || i >= static_cast<std::size_t>(KeyCode::Count)) ? 0 : i;
}

template <class T>
void GrowTo(std::vector<T>& v, std::size_t n) {
    if (v.size() < n) v.resize(n, T{});
}

// An id can be valid yet lie beyond this vector, since each vector grows only when it is written.
// Such an id reads as zero, like -1 does.
template <class T>
T At(const std::vector<T>& v, int id) {
    return (id >= 0 && static_cast<std::size_t>(id) < v.size()) ? v[id] : T{};
}

}  // namespace

namespace input_detail {
// Everything the facade reads. `previous` keeps last frame's held sets for the edges.
struct InputState {
    InputFrame current;
    InputFrame previous;
    ScriptedInput scripted;
    InputSource* source = nullptr;  // nullptr: the scripted one

    static InputState& Get() {
        static InputState state;
        return state;
    }
    InputSource& ActiveSource() { return source ? *source : scripted; }

    bool Held(int id) const { return At(current.buttons_, id) != 0; }
    bool WasHeld(int id) const { return At(previous.buttons_, id) != 0; }
    bool KeyHeld(KeyCode k) const {
        std::size_t i = KeyIndex(k);
        return i != 0 && current.keys_[i];
    }
    bool KeyWasHeld(KeyCode k) const {
        std::size_t i = KeyIndex(k);
        return i != 0 && previous.keys_[i];
    }
};
}  // namespace input_detail
using input_detail::InputState;

// --- InputFrame ---------------------------------------------------------------------------------

std::string_view InputFrame::NameOf(std::size_t id) {
    // The view points into the name table. Adding a name can move the strings, so use or copy the
    // result before a new name is interned.
    return id < Names().size() ? std::string_view(Names()[id]) : std::string_view();
}

void InputFrame::SetAxis(std::string_view name, float value) {
    auto id = static_cast<std::size_t>(InternName(name));
    // Grows to the whole table rather than to id + 1: with 5 names known, setting the one with id
    // 1 makes room for all 5, so later writes to the others need no resize.
    GrowTo(axes_, Names().size());
    axes_[id] = value;
}

void InputFrame::SetButton(std::string_view name, bool held) {
    if (!held) {
        // Letting go of an unknown name must not intern it. A name missing from the table, or
        // beyond this vector, is already not held.
        int id = FindName(name);
        if (id >= 0 && static_cast<std::size_t>(id) < buttons_.size()) buttons_[id] = 0;
        return;
    }
    auto id = static_cast<std::size_t>(InternName(name));
    GrowTo(buttons_, Names().size());
    buttons_[id] = 1;
}

void InputFrame::SetKey(KeyCode key, bool held) {
    if (std::size_t i = KeyIndex(key)) keys_[i] = held;
}

float InputFrame::Axis(std::string_view name) const {
    return At(axes_, FindName(name));
}
bool InputFrame::Button(std::string_view name) const {
    return At(buttons_, FindName(name)) != 0;
}
bool InputFrame::Key(KeyCode key) const {
    std::size_t i = KeyIndex(key);
    return i != 0 && keys_[i];
}

void InputFrame::Clear() {
    // Zeroed in place instead of emptied, so the vectors keep their size and the next sample has
    // nothing to allocate.
    std::fill(axes_.begin(), axes_.end(), 0.0f);
    std::fill(buttons_.begin(), buttons_.end(), std::uint8_t{0});
    keys_.reset();
    mousePosition = Vector3::zero();
}

// --- ScriptedInput ------------------------------------------------------------------------------

void ScriptedInput::SetAxis(std::string_view name, float value) {
    auto id = static_cast<std::size_t>(InternName(name));
    GrowTo(axes_, Names().size());
    axes_[id] = value;
}

void ScriptedInput::Press(std::string_view button) {
    auto id = static_cast<std::size_t>(InternName(button));
    GrowTo(pressed_, Names().size());
    pressed_[id] = 1;
}

void ScriptedInput::Release(std::string_view button) {
    int id = FindName(button);
    if (id >= 0 && static_cast<std::size_t>(id) < pressed_.size()) pressed_[id] = 0;
}

// Taps are kept apart from presses so that Sample can drop them after one frame without releasing
// a button that is also pressed.
void ScriptedInput::Tap(std::string_view button) {
    auto id = static_cast<std::size_t>(InternName(button));
    GrowTo(tapped_, Names().size());
    tapped_[id] = 1;
}

void ScriptedInput::PressKey(KeyCode key) {
    if (std::size_t i = KeyIndex(key)) pressedKeys_[i] = true;
}
void ScriptedInput::ReleaseKey(KeyCode key) {
    if (std::size_t i = KeyIndex(key)) pressedKeys_[i] = false;
}
void ScriptedInput::TapKey(KeyCode key) {
    if (std::size_t i = KeyIndex(key)) tappedKeys_[i] = true;
}

void ScriptedInput::SetMousePosition(Vector3 position) {
    mouse_ = position;
}

void ScriptedInput::Clear() {
    std::fill(axes_.begin(), axes_.end(), 0.0f);
    std::fill(pressed_.begin(), pressed_.end(), std::uint8_t{0});
    std::fill(tapped_.begin(), tapped_.end(), std::uint8_t{0});
    pressedKeys_.reset();
    tappedKeys_.reset();
    mouse_ = Vector3::zero();
}

void ScriptedInput::Sample(InputFrame& frame) {
    // Written through the frame's storage by id: the scripted vectors share the interned ids,
    // so no name is looked up per frame.
    GrowTo(frame.axes_, axes_.size());
    // Zeros are skipped because the frame arrives cleared and already reads 0 there.
    for (std::size_t i = 0; i < axes_.size(); ++i)
        if (axes_[i] != 0.0f) frame.axes_[i] = axes_[i];
    // The pressed and tapped vectors grow separately, so the frame needs room for the longer of
    // the two before either loop writes by id.
    GrowTo(frame.buttons_, std::max(pressed_.size(), tapped_.size()));
    for (std::size_t i = 0; i < pressed_.size(); ++i)
        if (pressed_[i]) frame.buttons_[i] = 1;
    // Each tap is used up here. After one Tap, the first sample reports the button held and the
    // second does not, which gives GetButtonDown in the first frame and GetButtonUp in the next.
    for (std::size_t i = 0; i < tapped_.size(); ++i) {
        if (tapped_[i]) frame.buttons_[i] = 1;
        tapped_[i] = 0;
    }
    // Merged with OR, so a key that is both pressed and tapped stays held once the tap is dropped.
    frame.keys_ |= pressedKeys_;
    frame.keys_ |= tappedKeys_;
    tappedKeys_.reset();
    frame.mousePosition = mouse_;
}

// --- Input --------------------------------------------------------------------------------------

float Input::GetAxis(std::string_view name) {
    return GetAxisRaw(name);
}
float Input::GetAxisRaw(std::string_view name) {
    return At(InputState::Get().current.axes_, FindName(name));
}

bool Input::GetButton(std::string_view name) {
    return InputState::Get().Held(FindName(name));
}
bool Input::GetButtonDown(std::string_view name) {
    const auto& s = InputState::Get();
    int id = FindName(name);
    // With held written as previous then current, 0-1 is down, 1-1 and 0-0 are no edge, and 1-0 is
    // up. An unknown name is 0-0.
    return s.Held(id) && !s.WasHeld(id);
}
bool Input::GetButtonUp(std::string_view name) {
    const auto& s = InputState::Get();
    int id = FindName(name);
    return !s.Held(id) && s.WasHeld(id);
}

bool Input::GetKey(KeyCode key) {
    return InputState::Get().KeyHeld(key);
}
bool Input::GetKeyDown(KeyCode key) {
    const auto& s = InputState::Get();
    return s.KeyHeld(key) && !s.KeyWasHeld(key);
}
bool Input::GetKeyUp(KeyCode key) {
    const auto& s = InputState::Get();
    return !s.KeyHeld(key) && s.KeyWasHeld(key);
}

namespace {
KeyCode MouseKey(int button) {
    switch (button) {
        case 0:
            return KeyCode::Mouse0;
        case 1:
            return KeyCode::Mouse1;
        case 2:
            return KeyCode::Mouse2;
        default:
            // None maps to index 0, so other button numbers read as not held and give no edges.
            return KeyCode::None;
    }
}
}  // namespace

bool Input::GetMouseButton(int button) {
    return GetKey(MouseKey(button));
}
bool Input::GetMouseButtonDown(int button) {
    return GetKeyDown(MouseKey(button));
}
bool Input::GetMouseButtonUp(int button) {
    return GetKeyUp(MouseKey(button));
}

Vector3 Input::mousePosition() {
    return InputState::Get().current.mousePosition;
}

void Input::SetSource(InputSource* source) {
    auto& s = InputState::Get();
    // The scripted source is stored as null, so the built-in source has a single representation
    // however it was installed.
    s.source = (source == &s.scripted) ? nullptr : source;
}
InputSource* Input::source() {
    return &InputState::Get().ActiveSource();
}
ScriptedInput& Input::Scripted() {
    return InputState::Get().scripted;
}

namespace input_detail {

void SampleFrame() {
    auto& s = InputState::Get();
    // The buffers trade places, so last frame's held sets become `previous` without a copy.
    std::swap(s.current, s.previous);
    // After the swap this buffer still holds the frame before last. Sources set only what is held
    // now, so without the clear old buttons would stay down.
    s.current.Clear();
    s.ActiveSource().Sample(s.current);
}

void Reset() {
    auto& s = InputState::Get();
    s.source = nullptr;
    s.scripted.Clear();
    s.current.Clear();
    // Both frames are cleared: if previous kept its held buttons, they would all read as just
    // released.
    s.previous.Clear();
}

}  // namespace input_detail
}  // namespace sable
