// Analytics events: one JSON object per line in "analytics.jsonl" in the data directory, and
// the latest events in memory for tests and the autoplay trace.
//
//   Analytics::LogEvent("level_start", {{"level", 0}, {"mission", "Mission_1"}});
//
// A line reads {"t":<game time>,"rt":<real time>,"event":"level_start","params":{...}}, the
// parameters in the order given. Analytics are diagnostic: nothing here throws, and a file that
// cannot be opened or written is reported once (a warning naming it) while the game goes on.
// Used from the main thread.
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace sable {

// A parameter value: an integer, a number, a string or a flag.
class AnalyticsValue {
public:
    using Variant = std::variant<int, double, std::string, bool>;

    AnalyticsValue(int v) : value_(v) {}
    AnalyticsValue(double v) : value_(v) {}
    AnalyticsValue(bool v) : value_(v) {}
    AnalyticsValue(const char* v) : value_(std::string(v ? v : "")) {}
    AnalyticsValue(std::string_view v) : value_(std::string(v)) {}
    AnalyticsValue(std::string v) : value_(std::move(v)) {}

    const Variant& value() const { return value_; }
    bool operator==(const AnalyticsValue&) const = default;

private:
    Variant value_;
};

struct AnalyticsEvent {
    double time = 0;      // game time (Time::timeAsDouble) when logged
    double realtime = 0;  // the runner's clock (Time::realtimeAsDouble) when logged
    std::string name;
    std::vector<std::pair<std::string, AnalyticsValue>> params;  // in the order given

    // The value of parameter `key`, or nullptr when the event has none.
    const AnalyticsValue* Param(std::string_view key) const;
};

class Analytics {
public:
    // How many of the latest events Recent() keeps.
    static constexpr std::size_t kRecentCapacity = 256;

    // Appends further events to "analytics.jsonl" inside `dataDir` (which must exist), closing
    // any file opened before. False, with a warning naming the file, when it cannot be opened;
    // events are then kept in memory only.
    static bool Open(const std::filesystem::path& dataDir);
    // Flushes and closes the file; later events are kept in memory only.
    static void Close();
    static bool IsOpen();
    // The file being written; empty when none is open.
    static const std::filesystem::path& Path();

    // Records an event stamped with the current game and real time: kept in memory, written as
    // a line when a file is open, then handed to the observer. A failed write is reported once;
    // the file is then closed and later events stay in memory.
    static void LogEvent(
        std::string_view name,
        std::initializer_list<std::pair<std::string_view, AnalyticsValue>> params = {});

    // The latest events (at most kRecentCapacity), oldest first, whether or not a file is open.
    static std::vector<AnalyticsEvent> Recent();

    // Called after each event is recorded; nullptr removes it. Events the observer itself logs
    // are recorded but not handed back to it.
    static void SetObserver(std::function<void(const AnalyticsEvent&)> observer);
};

namespace analytics_detail {
// Forgets the recorded events and the observer and closes the file. Called by Engine::Reset.
void Reset();
}  // namespace analytics_detail

}  // namespace sable
