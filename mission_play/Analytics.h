// The one place the game's analytics calls go through, named as the ad manager's calls are.
// For now each call is written straight to the engine's analytics log; the ad-manager issue
// connects them to `UltimatePluginManager`, which forwards them to its analytics service.
// Every call swallows any failure the service raises: analytics never stop the game.
#pragma once

#include <string_view>

namespace sable {

class GameAnalytics {
public:
    // Screen-visit event with the screen name ("InGameScreen", ...).
    static void LumenAnalyticsScreenVisit(std::string_view screen);
    // Level events with the level number as the caller passes it (the in-level controller
    // passes the 0-based index at start and index + 1 at the end).
    static void LumenAnalytics_LevelStart(int levelNo);
    static void LumenAnalytics_LevelComplete(int levelNo);
    static void LumenAnalytics_LevelComplete(std::string_view mission, int levelNo);
    static void LumenAnalytics_LevelFailed(int levelNo);
    static void LumenAnalytics_LevelFailed(std::string_view mission, int levelNo);
    // Custom event `eventName` with one parameter: key `eventType`, value `eventAction`.
    static void LumenAnalytics_CustomEvent(std::string_view eventName, std::string_view eventType,
                                           std::string_view eventAction);
    // Custom event with no parameters.
    static void LumenAnalytics_CustomEvent(std::string_view eventName);
};

}  // namespace sable
