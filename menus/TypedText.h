// Typing a text out one character at a time: UTF-8 sequences are kept whole, so a label never
// shows half a character.
#pragma once

#include <cstddef>
#include <string_view>

namespace sable {

// Length in bytes of the character that starts at `pos` of `text` (1 for a stray byte).
inline std::size_t Utf8CharLength(std::string_view text, std::size_t pos) {
    const unsigned char lead = static_cast<unsigned char>(text[pos]);
    std::size_t n = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                  : (lead >> 3) == 0x1E ? 4 : 1;
    if (pos + n > text.size()) n = 1;
    for (std::size_t i = 1; i < n; ++i)
        if ((static_cast<unsigned char>(text[pos + i]) & 0xC0) != 0x80) return 1;
    return n;
}

}  // namespace sable
