// The engine's log: diagnostic lines only, and one switch turns all output off for the run.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace sable {

enum class LogLevel { Info, Warning, Error };

class Log {
public:
    static void Info(std::string_view message) { Write(LogLevel::Info, message); }
    static void Warning(std::string_view message) { Write(LogLevel::Warning, message); }
    static void Error(std::string_view message) { Write(LogLevel::Error, message); }
    static void Write(LogLevel level, std::string_view message);

    // Off: nothing reaches the sink (the consent scene switches the log off for the whole run).
    static void SetEnabled(bool enabled);
    static bool IsEnabled();

    // Where lines go; the default writes "[warning] ..." lines to stderr. nullptr restores it.
    using Sink = std::function<void(LogLevel, std::string_view)>;
    static void SetSink(Sink sink);
};

}  // namespace sable
