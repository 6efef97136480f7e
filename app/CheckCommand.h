// `sableops check`: the content check. Builds every shipped scene and object template, runs a
// few frames, then wakes every object the game would only show later (later levels and waves,
// panels, hidden parts) and runs a few more, so that each part has set itself up once. It fails
// with the list of set-up mistakes the parts reported (see platform/core/diagnostics.h): a
// soldier part with no soldier hub above it, a level without one of its markers, ...
#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "platform/core/diagnostics.h"

namespace sable {

struct CheckFinding {
    std::string where;  // "scene \"Mission_1\"" or "template \"Enemy/Soldier_Rifle\""
    std::string what;   // the mistake, or what went wrong while building
};

struct CheckReport {
    int scenes = 0;
    int templates = 0;
    std::vector<CheckFinding> findings;
};

// Checks what `registerContent` registers after a fresh Engine::Reset, one scene or template at
// a time (each in a fresh world, with the in-memory store: the player's save is never touched).
// Leaves the engine reset.
CheckReport CheckContent(const std::function<void()>& registerContent);

// Activates every inactive object of the scene, parents first, so that hidden parts set
// themselves up as they will when the game shows them.
void WakeHiddenObjects();

// Prints the report: a summary on `out` when it is clean (kExitOk), else every finding on
// `err` (kExitUsage: the content is bad data).
int PrintCheckReport(const CheckReport& report, std::ostream& out, std::ostream& err);

// The command: checks the shipped content, or the data files of --content-dir. A data file that
// cannot be read is reported with its path (kExitUsage).
int RunCheck(const GlobalOptions& options, std::ostream& out, std::ostream& err);

}  // namespace sable
