/*
 * Filters an address by scheme and characters, spawns the opener and keeps its pid in a list
 * shared across calls. Each call first sweeps that list without blocking, even if the address is
 * then refused, so an ended child is collected by the next call.
 */
#include "platform/services/desktop_opener.h"

#include <spawn.h>
#include <sys/wait.h>

#include <string>
#include <vector>

#include "platform/core/log.h"

extern char** environ;

namespace sable {
namespace {

bool StartsWithIgnoringCase(std::string_view s, std::string_view prefix) {
    if (s.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        char c = s[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i]) return false;
    }
    return true;
}

bool Acceptable(std::string_view url) {
    if (!StartsWithIgnoringCase(url, "https://") && !StartsWithIgnoringCase(url, "http://"))
        return false;
    // Where char is signed, bytes from 0x80 up would count as blanks without the cast.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F) return false;
    return true;
}

// Openers that were started and have not been waited for yet; each is reaped once it ended,
// so none lingers as a zombie.
std::vector<pid_t>& Started() {
    static std::vector<pid_t> pids;
    return pids;
}

void ReapFinished() {
    std::vector<pid_t>& pids = Started();
    for (std::size_t i = 0; i < pids.size();) {
        int status = 0;
        // Zero means still running; the pid or -1 leaves nothing to wait for.
        if (::waitpid(pids[i], &status, WNOHANG) != 0) {
            // The last pid fills the gap and `i` stays, so it is checked next.
            pids[i] = pids.back();
            pids.pop_back();
        } else {
            ++i;
        }
    }
}

}  // namespace

bool OpenWithDesktop(std::string_view url) {
    ReapFinished();
    // A view need not end in the null that argv strings require.
    const std::string address(url);
    if (!Acceptable(url)) {
        Log::Warning("Not opening \"" + address + "\": only http and https addresses are opened");
        return false;
    }
    std::string program = "xdg-open";
    char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
    pid_t pid = 0;
    const int error = ::posix_spawnp(&pid, program.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        Log::Warning("Could not open \"" + address + "\": xdg-open did not start (" +
                     std::to_string(error) + ")");
        return false;
    }
    Started().push_back(pid);
    return true;
}

}  // namespace sable
