// The `sableops` command line: parsing and every command, kept out of main() so that it can be
// run in-process.
//
//   sableops [--data-dir DIR] [--seed S] [--content-dir DIR]
//                                             boot into the main menu and report what was done
//   sableops prefs list                       every saved key with its type and value
//   sableops prefs get KEY                    one saved value
//   sableops prefs set KEY TYPE VALUE         write a value (TYPE: int, float or string)
//   sableops prefs reset                      delete every saved key
//   sableops play [--mission NAME] [--level N] [--levels K] [--trace FILE] [--realtime]
//                                             the autoplay bot plays K levels (see PlayCommand.h)
//   sableops check                            build all content, list set-up mistakes (exit 2)
//
// The options of the whole program (--data-dir, --seed, --content-dir) may stand before or after
// a command.
// Arguments are validated completely before the preferences store is opened, so a refused call
// writes nothing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <optional>

namespace sable {

// Exit statuses of sableops.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailure = 1;  // the command could not do its work (absent key, I/O)
inline constexpr int kExitUsage = 2;    // bad arguments; nothing was written

// Name of the preferences file inside the data directory.
inline constexpr const char* kPrefsFileName = "prefs.sqlite3";

// Options shared by every command.
struct GlobalOptions {
    std::optional<std::filesystem::path> dataDir;  // unset: the XDG / home default
    std::uint64_t seed = 1;                        // seed of the game's random generator
    // Folder of the game's data files (missions.json, ...); unset: the shipped content.
    std::optional<std::filesystem::path> contentDir;
};


// Runs sableops with `argv`; normal output goes to `out`, messages and usage to `err`. Returns
// the exit status.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err);

// The default action: opens the player's store, registers the content, boots into "MainMenuUI"
// and reports the data directory, the loaded scene and the first-run values written this run.
// Leaves the engine reset (no scene, in-memory preferences) when it returns.
int RunBoot(const GlobalOptions& options, std::ostream& out, std::ostream& err);

}  // namespace sable
