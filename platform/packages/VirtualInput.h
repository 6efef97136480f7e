// The virtual-input layer: named buttons and axes that on-screen controls, key bindings or a
// script set, read by the game in one place together with the engine's own input.
//
// Whatever feeds a virtual control, the game sees the change from the next frame on, exactly
// as the engine's Input reports a scripted press: a press between two frames (or during a
// frame) reads as held and "went down" in the following frame. A press released again before
// any frame saw it still counts as held for one frame, so a quick tap is never lost.
//
// Reads merge the virtual controls with the engine's Input under the same name: a button is
// held when either holds it, and its edges are those of the merged state; an axis reads the
// virtual value while a virtual control holds it away from zero, otherwise the engine's
// value. A name no virtual control has set therefore reads exactly as Input does, so the
// keyboard and the bot's scripted input reach the game through the same calls. Reads are meant
// for Update and later in a frame (the engine samples its own input just before Update).
// Steady-state reads and writes do not allocate; a name is stored the first time it is set.
#pragma once

#include <string_view>

namespace sable {

class VirtualInput {
public:
    // --- read by the game ---
    // Merged axis value of the current frame (see above); 0 for a name nothing has set.
    static float GetAxis(std::string_view name);
    // The same value: neither side smooths.
    static float GetAxisRaw(std::string_view name);
    // Held in the current frame by a virtual control or by the engine's input.
    static bool GetButton(std::string_view name);
    // The merged button is held in this frame and was not in the previous one.
    static bool GetButtonDown(std::string_view name);
    // The merged button was held in the previous frame and is not in this one.
    static bool GetButtonUp(std::string_view name);

    // --- fed by touch controls, key bindings and scripts ---
    // Holds the virtual button from the next frame on, until SetButtonUp.
    static void SetButtonDown(std::string_view name);
    // Releases the virtual button from the next frame on.
    static void SetButtonUp(std::string_view name);
    // The virtual axis reads `value` from the next frame on, until set again.
    static void SetAxis(std::string_view name, float value);
    static void SetAxisZero(std::string_view name) { SetAxis(name, 0.0f); }
    // Adds `delta` to what the axis reads in the next frame only (a look pad's movement since
    // the last frame); deltas given before the same frame add up.
    static void AddAxisDelta(std::string_view name, float delta);

    // True once a virtual control has set this name.
    static bool HasVirtualButton(std::string_view name);
    static bool HasVirtualAxis(std::string_view name);
    // Releases every virtual button (pending taps included) and zeroes every virtual axis from
    // the next frame on.
    static void ReleaseAll();
};

}  // namespace sable
