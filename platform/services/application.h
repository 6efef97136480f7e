// The application around the game: outside addresses, quitting, identity, the network.
//
// Headless, nothing leaves the process: opened addresses and the quit request are recorded for
// the runner (the window build hands addresses to the desktop without any shell).
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace sable {

enum class NetworkReachability {
    NotReachable,
    ReachableViaCarrierDataNetwork,
    ReachableViaLocalAreaNetwork,
};

class Application {
public:
    // Asks for `url` to be opened in the browser or store. Recorded, in order; never executed
    // here. Empty addresses are ignored.
    static void OpenURL(std::string_view url);
    // Every address opened since the last Engine::Reset, oldest first.
    static const std::vector<std::string>& OpenedURLs();
    // Where opened addresses go besides the record: nowhere headless; the window build sets
    // OpenWithDesktop (platform/services/desktop_opener.h) so that the desktop shows them.
    // It belongs to the runner, so Engine::Reset keeps it. Empty: recorded only.
    static void SetURLHandler(std::function<void(const std::string&)> handler);

    // Asks the runner to end the application after the current frame. The headless runner
    // polls IsQuitRequested(); the game itself goes on until then.
    static void Quit();
    static bool IsQuitRequested();

    // The package identifier ("com.sableops.game" unless set), as store addresses use it.
    static const std::string& identifier();
    static void SetIdentifier(std::string id);
    // The application's version string ("1.0" unless set).
    static const std::string& version();
    static void SetVersion(std::string v);

    // How the device reaches the internet; a setting (default ReachableViaLocalAreaNetwork)
    // that tests and the runner change to play offline.
    static NetworkReachability internetReachability();
    static void SetInternetReachability(NetworkReachability reachability);

    // "Headless" here; the window build reports its own.
    static std::string_view platform();
};

namespace application_detail {
// Back to the defaults: no addresses, no quit request, default identifier, version and
// reachability. Called by Engine::Reset.
void Reset();
}  // namespace application_detail

}  // namespace sable
