/*
 * Keeps the application's state in memory: opened addresses, the quit request, identity and
 * reachability. The setters and getters share one State, while the address handler sits in a
 * static of its own. OpenURL records an address first and then passes it to the handler, if one is
 * set.
 */
#include "platform/services/application.h"

namespace sable {
namespace {

constexpr const char* kDefaultIdentifier = "com.sableops.game";
constexpr const char* kDefaultVersion = "1.0";

struct State {
    std::vector<std::string> urls;
    bool quitRequested = false;
    std::string identifier = kDefaultIdentifier;
    std::string version = kDefaultVersion;
    NetworkReachability reachability = NetworkReachability::ReachableViaLocalAreaNetwork;
};

State& Get() {
    static State state;
    return state;
}

// Kept out of State because Reset replaces that whole object, and the handler has to survive it.
std::function<void(const std::string&)>& Handler() {
    static std::function<void(const std::string&)> handler;
    return handler;
}

}  // namespace

// Repeated addresses are recorded each time, not merged.
void Application::OpenURL(std::string_view url) {
    if (url.empty()) return;
    Get().urls.emplace_back(url);
    if (const auto& handler = Handler()) handler(Get().urls.back());
}

void Application::SetURLHandler(std::function<void(const std::string&)> handler) {
    Handler() = std::move(handler);
}
// Refers to the live list, so later OpenURL calls and Reset change what the caller sees.
const std::vector<std::string>& Application::OpenedURLs() {
    return Get().urls;
}

void Application::Quit() {
    Get().quitRequested = true;
}
bool Application::IsQuitRequested() {
    return Get().quitRequested;
}

const std::string& Application::identifier() {
    return Get().identifier;
}
void Application::SetIdentifier(std::string id) {
    Get().identifier = std::move(id);
}
const std::string& Application::version() {
    return Get().version;
}
void Application::SetVersion(std::string v) {
    Get().version = std::move(v);
}

NetworkReachability Application::internetReachability() {
    return Get().reachability;
}
void Application::SetInternetReachability(NetworkReachability reachability) {
    Get().reachability = reachability;
}

std::string_view Application::platform() {
    return "Headless";
}

namespace application_detail {
// Assigns over the existing object, so references handed out by identifier() or version() stay
// valid but then read the defaults.
void Reset() {
    Get() = State{};
}
}  // namespace application_detail

}  // namespace sable
