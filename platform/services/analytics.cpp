/*
 * Stamps named events with game and real time, appends them as JSON lines to a file when one is
 * open, and keeps the latest in a bounded queue in memory. LogEvent drives the flow: it writes the
 * line, queues the event, then calls the observer. The single State behind S() is shared by these
 * functions without a lock. Its file handle and path are set and cleared together, and a null
 * handle means events go to memory only.
 */
#include "platform/services/analytics.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <deque>
#include <memory>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace sable {
namespace {

constexpr const char* kFileName = "analytics.jsonl";

using Observer = std::function<void(const AnalyticsEvent&)>;

struct State {
    std::deque<AnalyticsEvent> recent;
    std::FILE* file = nullptr;
    std::filesystem::path path;
    std::shared_ptr<const Observer> observer;
    // True only while LogEvent is calling the observer, so that a nested LogEvent records its
    // event but does not call back in.
    bool inObserver = false;
};

State& S() {
    static State state;
    return state;
}

nlohmann::ordered_json ToJson(const AnalyticsValue& value) {
    return std::visit([](const auto& v) { return nlohmann::ordered_json(v); }, value.value());
}

// Builds the text of one event. dump with indent -1 stays on one line and escapes newlines inside
// strings, so an event can never span two lines. A key given twice becomes one member holding the
// last value.
std::string ToLine(const AnalyticsEvent& event) {
    nlohmann::ordered_json params = nlohmann::ordered_json::object();
    for (const auto& [key, value] : event.params)
        params[key] = ToJson(value);
    nlohmann::ordered_json line = nlohmann::ordered_json::object();
    line["t"] = event.time;
    line["rt"] = event.realtime;
    line["event"] = event.name;
    line["params"] = std::move(params);
    // Names and values may come from anywhere: bytes that are not UTF-8 are replaced rather
    // than refused, so one odd string never costs the event.
    return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

void CloseFile() {
    State& s = S();
    if (!s.file) return;
    if (std::fclose(s.file) != 0)
        Log::Warning("Analytics: closing " + s.path.string() + " failed: " + std::strerror(errno));
    // fclose invalidates the handle even when it reports an error, so it is dropped either way.
    s.file = nullptr;
    s.path.clear();
}

void WriteLine(const AnalyticsEvent& event) {
    State& s = S();
    if (!s.file) return;
    std::string line;
    try {
        line = ToLine(event);
    } catch (const std::exception& e) {
        // Only this line is given up: the file stays open, and LogEvent still queues the event.
        Log::Warning("Analytics: event '" + event.name + "' could not be written: " + e.what());
        return;
    }
    // A short write need not set errno; clearing it keeps an older error from being reported as
    // the cause.
    errno = 0;
    // Flushing every line makes a full disk show up at the event that hit it, and leaves no
    // finished line waiting in the process's buffer.
    const bool written =
        std::fwrite(line.data(), 1, line.size(), s.file) == line.size() && std::fflush(s.file) == 0;
    if (written) return;
    // Disk full or gone: say so once and carry on in memory. Writing on could leave half lines
    // scattered through the file.
    const int err = errno;
    Log::Warning("Analytics: cannot write to " + s.path.string() + " (" +
                 (err ? std::strerror(err) : "write failed") +
                 "); further events are kept in memory only");
    std::fclose(s.file);
    s.file = nullptr;
    s.path.clear();
}

}  // namespace

const AnalyticsValue* AnalyticsEvent::Param(std::string_view key) const {
    for (const auto& [k, v] : params)
        if (k == key) return &v;
    return nullptr;
}

bool Analytics::Open(const std::filesystem::path& dataDir) {
    CloseFile();
    State& s = S();
    const std::filesystem::path path = dataDir / kFileName;
    // Append mode puts writes at the end; the "+" is there so that the last byte can be read back
    // below.
    std::FILE* file = std::fopen(path.c_str(), "ab+");
    if (!file) {
        Log::Warning("Analytics: cannot open " + path.string() + " (" + std::strerror(errno) +
                     "); events are kept in memory only");
        return false;
    }
    // A run that ended mid-line leaves the last line open; start ours on a fresh one so every
    // complete line stays a valid JSON object.
    if (std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) > 0 &&
        std::fseek(file, -1, SEEK_END) == 0 && std::fgetc(file) != '\n') {
        // C requires a reposition between reading and writing the same stream, and fgetc has just
        // read.
        std::fseek(file, 0, SEEK_END);
        std::fputc('\n', file);
    }
    // Needed also when the last byte was a newline: the fgetc above still has to be followed by a
    // seek before the first write.
    std::fseek(file, 0, SEEK_END);
    s.file = file;
    s.path = path;
    return true;
}

void Analytics::Close() {
    CloseFile();
}

bool Analytics::IsOpen() {
    return S().file != nullptr;
}

const std::filesystem::path& Analytics::Path() {
    return S().path;
}

void Analytics::LogEvent(
    std::string_view name,
    std::initializer_list<std::pair<std::string_view, AnalyticsValue>> params) {
    State& s = S();
    AnalyticsEvent event;
    event.time = Time::timeAsDouble();
    event.realtime = Time::realtimeAsDouble();
    event.name.assign(name);
    event.params.reserve(params.size());
    for (const auto& [key, value] : params)
        event.params.emplace_back(std::string(key), value);

    WriteLine(event);
    // At 256 events the oldest leaves before the new one enters, so the queue never exceeds the
    // capacity.
    if (s.recent.size() >= kRecentCapacity) s.recent.pop_front();
    // The queue gets a copy. The observer is given the local event, which stays valid even if
    // events it logs push this one out of the queue.
    s.recent.push_back(event);

    if (!s.observer || s.inObserver) return;
    // Held by value for the call, so an observer may replace itself safely.
    const std::shared_ptr<const Observer> observer = s.observer;
    // Clears the flag on leaving the scope, also when the observer throws; otherwise no later
    // event would reach it.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{s.inObserver};
    s.inObserver = true;
    (*observer)(event);
}

std::vector<AnalyticsEvent> Analytics::Recent() {
    const State& s = S();
    return {s.recent.begin(), s.recent.end()};
}

void Analytics::SetObserver(std::function<void(const AnalyticsEvent&)> observer) {
    // An empty function is stored as a null pointer, so LogEvent has just the pointer to test
    // before calling.
    S().observer = observer ? std::make_shared<const Observer>(std::move(observer)) : nullptr;
}

namespace analytics_detail {
void Reset() {
    CloseFile();
    State& s = S();
    s.recent.clear();
    s.observer.reset();
    s.inObserver = false;
}
}  // namespace analytics_detail

}  // namespace sable
