/*
 * Turns the game's screen, level and custom events into LogEvent calls. Each method builds its
 * event inside a lambda that Send runs, so an exception from building the parameters is caught as
 * well as one from the service.
 */
#include "mission_play/Analytics.h"

#include <exception>

#include "platform/services/analytics.h"

namespace sable {
namespace {

// Analytics are diagnostic: whatever the service raises stays here.
template <class F>
void Send(F&& send) {
    // A failed event is dropped without a retry or a log line. The second handler catches whatever
    // is not a std::exception. The lambda has finished before Send returns, so its by-reference
    // captures stay valid.
    try {
        send();
    } catch (const std::exception&) {
    } catch (...) {
    }
}

}  // namespace

void GameAnalytics::LumenAnalyticsScreenVisit(std::string_view screen) {
    Send([&] { Analytics::LogEvent("screen_visit", {{"screen", screen}}); });
}

void GameAnalytics::LumenAnalytics_LevelStart(int levelNo) {
    Send([&] { Analytics::LogEvent("level_start", {{"level", levelNo}}); });
}

void GameAnalytics::LumenAnalytics_LevelComplete(int levelNo) {
    Send([&] { Analytics::LogEvent("level_complete", {{"level", levelNo}}); });
}

void GameAnalytics::LumenAnalytics_LevelComplete(std::string_view mission, int levelNo) {
    Send([&] {
        Analytics::LogEvent("level_complete", {{"mission", mission}, {"level", levelNo}});
    });
}

void GameAnalytics::LumenAnalytics_LevelFailed(int levelNo) {
    Send([&] { Analytics::LogEvent("level_fail", {{"level", levelNo}}); });
}

void GameAnalytics::LumenAnalytics_LevelFailed(std::string_view mission, int levelNo) {
    Send([&] { Analytics::LogEvent("level_fail", {{"mission", mission}, {"level", levelNo}}); });
}

void GameAnalytics::LumenAnalytics_CustomEvent(std::string_view eventName,
                                               std::string_view eventType,
                                               std::string_view eventAction) {
    // The type is the parameter's key, not its value: type "button" with action "play" logs button
    // = play.
    Send([&] { Analytics::LogEvent(eventName, {{eventType, eventAction}}); });
}

void GameAnalytics::LumenAnalytics_CustomEvent(std::string_view eventName) {
    Send([&] { Analytics::LogEvent(eventName); });
}

}  // namespace sable
