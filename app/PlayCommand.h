// `sableops play`: starts the game at its consent scene and lets the autoplay bot take it from
// there: through the main menu to the mission and level (by the menus' own buttons), through
// the level, and back through the menus for the next one, printing a line of results for each
// level. Progress, coins and experience go to the player's store as in the game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "mission_play/Mission.h"

namespace sable {

struct PlayOptions {
    // Mission to play; unset: the stored selection (the first mission on a fresh install).
    std::optional<std::string> mission;
    // Level to start at, 1 for the first; unset: the stored selection of that mission.
    std::optional<int> level;
    // Levels to play one after the other, each starting from the previous result screen.
    int levels = 1;
    // Where to write the JSON-lines trace; unset: none.
    std::optional<std::filesystem::path> trace;
    // Pace the game to the wall clock instead of running as fast as possible.
    bool realtime = false;
    // Game seconds after which a level still running counts as failed (timed out).
    double maxLevelSeconds = 900.0;
    // Play --level even when this save has not unlocked it (a development shortcut).
    bool unlocked = false;
    // Between levels the bot goes to the weapons screen and buys what it can afford.
    bool shopping = true;
    // Folder of the game's data files (missions.json, ...); unset: the global option's, else the
    // shipped one.
    std::optional<std::filesystem::path> contentDir;
};

// The outcome of one level as the play report prints it.
struct LevelReport {
    std::string mission;
    int level = 0;  // 1 for the first
    int waves = 0;  // waves of the level
    int kills = 0;
    int headShots = 0;
    // "complete", "failed", "timed_out" (the level ran past PlayOptions::maxLevelSeconds) or
    // "left" (its scene went away before a result).
    std::string result;
    int coins = 0;  // paid into the wallet by the result screen
    int xp = 0;
    double gameSeconds = 0.0;  // from the level scene's load to its result screen
    double wallSeconds = 0.0;
};

// Checks `options` against the catalogue; "" when they are fine, else what is wrong. Reads
// the catalogue file only, never the player's store.
std::string ValidatePlayOptions(const PlayOptions& options, const std::vector<Mission>& catalogue);

// The mission a play call without --mission plays: the stored selection, or the catalogue's
// first mission on a fresh install. Opens the player's store only when it exists (read only).
std::string StoredMission(const GlobalOptions& global, const std::vector<Mission>& catalogue);

// Plays as described above. The caller has validated the options. Results go to `out` one line
// per level; `reports` (when given) receives them too. Returns kExitOk when every level was
// played to a result (won or lost), kExitUsage when a data file is bad or the menus refused a
// locked level, kExitFailure when a scene failed to load or a level timed out (play stops
// there). Throws what opening the trace or the store throws (naming the path).
// Leaves the engine reset when it returns.
int RunPlay(const GlobalOptions& global, const PlayOptions& options, std::ostream& out,
            std::ostream& err, std::vector<LevelReport>* reports = nullptr);

// One report line: "mission=Mission_1 level=1 waves=3 kills=9 head_shots=2 result=complete
// coins=625 xp=625 game_time=123.4s wall_time=0.812s".
std::string FormatLevelReport(const LevelReport& report);

}  // namespace sable
