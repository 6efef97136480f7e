// The desktop front end of `sableops`: the same frames as the headless runner, drawn in a
// window and paced by the wall clock, played by a person (keyboard, mouse, gamepad), by the bot
// (to watch it), or by a recorded demo. Also records demos and replays them headless.
//
//   sableops                                  a person plays in the window (when there is a display)
//   sableops play --window                    the bot plays in the window at real speed
//   sableops play --record FILE               the game's input, frame by frame, into FILE
//   sableops replay FILE [--window]           plays FILE back and checks its outcome
//
// Window options: --windowed / --fullscreen, --size WxH, --vsync on|off (stored under keys of
// our own, "sableops.window.*"), --headless; --sound plays sound without a window;
// --screenshot FILE --at SECONDS (repeatable) writes PNGs at those seconds of the run;
// --stop-after SECONDS ends the run there (for tests).
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "app/PlayCommand.h"
#include "platform/render/renderer.h"

namespace CLI {
class App;
}

namespace sable {

struct FrontEndOptions {
    bool window = false;    // draw in a window
    bool headless = false;  // never open a window
    bool sound = false;     // sound without a window
    std::optional<bool> fullscreen;
    std::optional<std::pair<int, int>> size;
    std::optional<bool> vsync;
    std::vector<std::filesystem::path> screenshots;
    std::vector<double> screenshotSeconds;
    std::optional<double> stopAfter;
    std::optional<std::filesystem::path> record;
    // Set by the commands, not by options:
    bool person = false;  // a person plays (no bot)
    std::optional<std::filesystem::path> replay;

    // Whether `play` needs this front end rather than the plain headless runner.
    bool Needed() const {
        return window || sound || record || !screenshots.empty() || stopAfter;
    }
};

// Adds the options above to `command` (play or replay). The raw texts are checked by
// ValidateFrontEnd after parsing.
struct FrontEndTexts {
    std::string size, vsync;
    std::vector<std::string> screenshots;
    std::vector<double> at;
    std::string record;
};
void AddFrontEndOptions(CLI::App& command, FrontEndOptions& options, FrontEndTexts& texts);
// "" when the options are fine (and `options` is filled from the texts), else what is wrong.
std::string ValidateFrontEnd(const CLI::App& command, FrontEndOptions& options,
                             const FrontEndTexts& texts);

// Runs the game as the options say. Exit statuses: 0 done (or the window closed), 1 a failure
// of the environment (no display when one was asked for, a file that cannot be written) or a
// replay whose outcome differs, 2 a damaged or foreign demo.
int RunFrontEnd(const GlobalOptions& global, const PlayOptions& play, FrontEndOptions options,
                std::ostream& out, std::ostream& err);

// What a scene object is, for the renderer's colours: the game's own types (soldiers by state,
// vehicles, the player's weapon, ...), which the engine layer does not know.
ShapeKind ClassifyShape(const SceneObject& object);

// `sableops` without a command: the window when a display is there, else "" and the caller
// boots as before. Returns the exit status, or std::nullopt after saying why there is no window.
std::optional<int> RunDefaultWindow(const GlobalOptions& global, std::ostream& out,
                                    std::ostream& err);

}  // namespace sable
