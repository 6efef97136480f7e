// `sableops balance`: how hard each level is, measured by the bot. Every level of the chosen
// missions is played on N seeds, each from a fresh save in a process of its own (as many at once
// as asked), and a table per mission says how often the bot won and what the level was like.
// With --shop the bot first spends what a player would have earned by then (the rewards of the
// levels before, at the bot's own win rates). The curve can be drawn as an SVG picture.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

#include "app/Cli.h"

namespace CLI {
class App;
}

namespace sable {

struct BalanceOptions {
    std::vector<std::string> missions;  // empty: every mission of the catalogue
    int seeds = 20;                     // seeds 1..seeds
    int jobs = 0;                       // processes at once; 0: one per core
    std::optional<int> levels;          // only the first levels of each mission
    bool shop = false;
    std::optional<std::filesystem::path> plot;
    bool json = false;
};

// One level's figures over the seeds.
struct BalanceRow {
    int level = 0;  // 1 for the first
    int wins = 0;
    int runs = 0;
    double kills = 0, hitsTaken = 0, gameSeconds = 0, coins = 0;  // means over the runs
    int startCoins = 0;  // what the save held before the level (--shop)
};

struct BalanceTable {
    std::string mission;
    std::vector<BalanceRow> rows;
};

// The command and its options on the command line. `Add` puts them on `app` (this object must
// stay where it is while `app` parses); `Finish` turns what was parsed into `options` and says
// what is wrong ("" when fine).
struct BalanceCli {
    BalanceCli() = default;
    BalanceCli(const BalanceCli&) = delete;
    BalanceCli& operator=(const BalanceCli&) = delete;

    void Add(CLI::App& app);
    std::string Finish();
    bool chosen() const;

    CLI::App* command = nullptr;
    BalanceOptions options;
    std::string missions, seeds = "20", jobs, levels, plot;
};

// Runs the measurement. Exit status: kExitOk, kExitUsage for an unknown mission, kExitFailure when
// a run could not be made (its message names the run).
int RunBalance(const GlobalOptions& global, const BalanceOptions& options, std::ostream& out,
               std::ostream& err, std::vector<BalanceTable>* tables = nullptr);

// The picture of the curves: win rate per level, one line a mission, the goal band drawn.
std::string BalanceSvg(const std::vector<BalanceTable>& tables, int seeds);

}  // namespace sable
