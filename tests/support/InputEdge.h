// A button's or key's three readings in one frame (held, went down, went up), compared as one
// value so that a failing frame prints all three, and the four readings by name for tables.
#pragma once

#include <ostream>

namespace sable::tests {

struct Edge {
    bool held = false, down = false, up = false;
    friend bool operator==(const Edge&, const Edge&) = default;
};

inline void PrintTo(const Edge& e, std::ostream* os) {
    *os << "{held " << e.held << ", down " << e.down << ", up " << e.up << "}";
}

inline constexpr Edge kUntouched{};                           // not held, no edge
inline constexpr Edge kWentDown{.held = true, .down = true};  // the frame of the touch
inline constexpr Edge kHeld{.held = true};                    // held since an earlier frame
inline constexpr Edge kWentUp{.up = true};                    // the frame of the release

}  // namespace sable::tests
