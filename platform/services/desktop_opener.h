// Opening an address on the desktop: the window build's handler for Application::OpenURL.
#pragma once

#include <string_view>

namespace sable {

// Hands `url` to the desktop's opener, `xdg-open` (found on PATH), as its one argument, without
// any shell, and does not wait for it. Only http and https addresses without blanks or control
// characters are handed over, so nothing can read as an option, a file or a command. Returns
// false, with a warning naming the address, when the address was refused or the opener could
// not be started.
bool OpenWithDesktop(std::string_view url);

}  // namespace sable
