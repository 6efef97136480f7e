/*
 * Writes each log line along one path: Write drops it when the switch is off, otherwise hands it
 * to the installed sink, or to stderr while gSink is empty. Both settings are process-wide
 * globals.
 */
#include "platform/core/log.h"

#include <cstdio>

namespace sable {
namespace {
bool gEnabled = true;
Log::Sink gSink;

void DefaultSink(LogLevel level, std::string_view message) {
    // Indexed by the numeric value of LogLevel, so the labels must stay in the enum's order.
    static constexpr const char* kLabels[] = {"info", "warning", "error"};
    // The explicit length is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "[%s] %.*s\n", kLabels[static_cast<int>(level)],
                 static_cast<int>(message.size()), message.data());
}
}  // namespace

void Log::Write(LogLevel level, std::string_view message) {
    if (!gEnabled) return;
    if (gSink)
        gSink(level, message);
    else
        DefaultSink(level, message);
}

void Log::SetEnabled(bool enabled) {
    gEnabled = enabled;
}
bool Log::IsEnabled() {
    return gEnabled;
}
void Log::SetSink(Sink sink) {
    gSink = std::move(sink);
}

}  // namespace sable
