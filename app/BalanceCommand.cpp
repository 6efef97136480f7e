/*
 * Measures how hard each mission level is by playing it many times with the bot and counting the
 * wins. The command-line half gathers the options as text and checks them into BalanceOptions;
 * RunBalance then makes one Run per level and seed and hands them in batches to Runner, which
 * starts this same program as child processes. Each child writes its output and trace into a
 * scratch folder, and ReadResult turns those files back into numbers. Summarise averages the seeds
 * of a level into a row, and the rows end up as a text table or JSON, and as an SVG plot when
 * asked for.
 */
#include "app/BalanceCommand.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <cstdio>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <ostream>
#include <sstream>
#include <thread>

#include "content/MissionCatalogue.h"
#include "mission_play/PrefKeys.h"
#include "platform/services/data_file.h"
#include "platform/services/prefs.h"

// POSIX leaves it to the program to declare this. It stands outside the namespace so that it names
// the C library's variable, which hands our environment on to the children.
extern char** environ;

namespace sable {
namespace {

namespace fs = std::filesystem;

// A whole number from `text`, or nullopt (no sign, no blanks, no other base).
std::optional<int> WholeNumber(const std::string& text) {
    // Nine digits at most keep the sum below from overflowing: 999999999 still fits a 32-bit int,
    // while some ten-digit numbers do not.
    if (text.empty() || text.size() > 9) return std::nullopt;
    int v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        v = v * 10 + (c - '0');
    }
    return v;
}

// One bot run: which level on which seed, and what it said.
struct Run {
    std::string mission;
    int level = 0;
    int seed = 0;
    int startCoins = 0;
    fs::path dir;
    // Set by Runner::Start; -1 until the child runs, and again when it could not be started.
    pid_t pid = -1;
    // Results
    bool ok = false;
    // Means something only together with ok: a failed or timed-out game is a good measurement (ok)
    // that was not won.
    bool won = false;
    int kills = 0, hits = 0, coins = 0;
    double gameSeconds = 0;
    // Empty for a usable result. Otherwise one line for the user, which also makes the whole
    // command end with a failure status.
    std::string problem;
};

// The value after "key=" up to the next space, or an empty string when the key is missing. The
// blank put before both the line and the key makes the key match only as a whole word, also at the
// very start of the line, so "time" is not found inside "game_time".
std::string Field(const std::string& line, const std::string& key) {
    const std::string tag = " " + key + "=";
    std::size_t at = (" " + line).find(tag);
    if (at == std::string::npos) return "";
    // The position was found in the line with the extra blank, so it is one too far for `line`
    // itself. For "mission=a level=3" and the key "level" the match is at 10, the tag has 7
    // characters, and 10 + 6 = 16 is where the "3" stands.
    at += tag.size() - 1;  // in `line`
    std::size_t end = line.find(' ', at);
    return line.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// Works from the files the child left behind, not from its exit status, so it must run after the
// child has ended and before the scratch folder is removed.
void ReadResult(Run& run) {
    std::ifstream out(run.dir / "out.txt");
    std::string line, levelLine;
    // Goes through the whole output and keeps the last line that starts with "mission=", whatever
    // else the child printed around it.
    while (std::getline(out, line))
        if (line.rfind("mission=", 0) == 0) levelLine = line;
    if (levelLine.empty()) {
        std::ifstream errFile(run.dir / "err.txt");
        std::string err((std::istreambuf_iterator<char>(errFile)), {});
        // A child that died early or refused its arguments ends up here. The first line of its
        // error output goes into the message, because the file itself is deleted at the end.
        run.problem = "mission \"" + run.mission + "\" level " + std::to_string(run.level) +
                      " seed " + std::to_string(run.seed) + ": no result" +
                      (err.empty() ? "" : " (" + err.substr(0, err.find('\n')) + ")");
        return;
    }
    const std::string result = Field(levelLine, "result");
    // Any other word, or no result field at all, leaves the run out of the averages and is
    // reported below.
    run.ok = result == "complete" || result == "failed" || result == "timed_out";
    run.won = result == "complete";
    // A missing field reads as an empty string, which atoi and atof turn into 0.
    run.kills = std::atoi(Field(levelLine, "kills").c_str());
    run.coins = std::atoi(Field(levelLine, "coins").c_str());
    run.gameSeconds = std::atof(Field(levelLine, "game_time").c_str());
    // Hits are counted from the trace, one per matching line. The search is for the exact text, so
    // a blank after the colon in the trace format would make every count 0, and so would a missing
    // trace file.
    std::ifstream trace(run.dir / "trace.jsonl");
    while (std::getline(trace, line))
        if (line.find("\"ev\":\"player_hit\"") != std::string::npos) ++run.hits;
    if (!run.ok) run.problem = "mission \"" + run.mission + "\" level " + std::to_string(run.level) +
                               " seed " + std::to_string(run.seed) + ": result \"" + result + "\"";
}

// Plays runs as child processes, each with its own folder under root for saves, output and trace,
// so that games running side by side share no files. It keeps references to the options, which
// must outlive it.
class Runner {
public:
    Runner(const GlobalOptions& global, const BalanceOptions& options, fs::path root)
        : global_(global), options_(options), root_(std::move(root)) {
        char buf[4096];
        // readlink adds no closing zero byte, so the string is built from the returned length.
        const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
        exe_ = n > 0 ? std::string(buf, static_cast<std::size_t>(n)) : "sableops";
        // hardware_concurrency may answer 0 when it cannot tell; at least one job is needed, or
        // the loop in PlayAll would never start anything.
        jobs_ = options.jobs > 0 ? options.jobs
                                 : std::max(1u, std::thread::hardware_concurrency());
    }

    // Plays every run, at most jobs_ at once; results are filled in.
    void PlayAll(std::vector<Run>& runs) {
        std::size_t next = 0, running = 0;
        // Points into the caller's vector, which must not grow or move while children are running.
        std::map<pid_t, Run*> byPid;
        while (next < runs.size() || running > 0) {
            while (running < static_cast<std::size_t>(jobs_) && next < runs.size()) {
                Run& r = runs[next++];
                // A run that cannot start takes no slot and has its problem noted already, so the
                // loop simply goes on to the next one.
                if (Start(r)) {
                    byPid[r.pid] = &r;
                    ++running;
                }
            }
            // Nothing running here means that every remaining start failed and the list is used
            // up, so there is no child to wait for and the outer loop ends.
            if (running == 0) continue;
            int status = 0;
            // Waits for whichever child ends first, so a short game frees its slot at once. A pid
            // that is not in the map belongs to none of these runs and is passed over.
            const pid_t done = ::waitpid(-1, &status, 0);
            if (done < 0) break;
            auto it = byPid.find(done);
            if (it == byPid.end()) continue;
            --running;
            ReadResult(*it->second);
            byPid.erase(it);
        }
    }

private:
    // Prepares the run's folder, then spawns the game with its output sent to files there. Returns
    // false with r.problem set when the spawn fails.
    bool Start(Run& r) {
        r.dir = root_ / (r.mission + "-" + std::to_string(r.level) + "-" + std::to_string(r.seed));
        fs::create_directories(r.dir / "data");
        // The coins are put into the save file before the child exists, and the store is gone by
        // the end of this block, so the two do not have the file open together.
        if (r.startCoins > 0) {
            auto store = PrefsStore::OpenFile(r.dir / "data" / kPrefsFileName);
            store->SetInt(prefkeys::TotalCoins, r.startCoins);
        }
        std::vector<std::string> args = {exe_,
                                         "play",
                                         "--mission",
                                         r.mission,
                                         "--level",
                                         std::to_string(r.level),
                                         "--unlocked",
                                         "--seed",
                                         std::to_string(r.seed),
                                         "--data-dir",
                                         (r.dir / "data").string(),
                                         "--trace",
                                         (r.dir / "trace.jsonl").string()};
        // Without --shop the bot plays with the first-run weapons and keeps its coins.
        if (!options_.shop) args.push_back("--no-shopping");
        if (global_.contentDir) {
            args.push_back("--content-dir");
            args.push_back(global_.contentDir->string());
        }
        // Built only after the last argument is added: the pointers lead into the strings of args,
        // and a later push_back could move those. The list must end with a null pointer.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t files;
        posix_spawn_file_actions_init(&files);
        const std::string out = (r.dir / "out.txt").string(), err = (r.dir / "err.txt").string();
        // Descriptors 1 and 2 are opened in the child only; this process keeps its own output
        // streams. ReadResult looks for the same two file names.
        posix_spawn_file_actions_addopen(&files, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int rc = posix_spawn(&r.pid, exe_.c_str(), &files, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&files);
        if (rc != 0) {
            // posix_spawn returns the error number itself, so the text comes from rc and not from
            // errno.
            r.problem = "cannot start " + exe_ + ": " + std::strerror(rc);
            r.pid = -1;
            return false;
        }
        return true;
    }

    const GlobalOptions& global_;
    const BalanceOptions& options_;
    fs::path root_;
    std::string exe_;
    int jobs_ = 1;
};

// Averages the usable runs of one level; wins stays a count. With 20 seeds of which 2 gave no
// result, runs is 18 and the sums are divided by 18. With none usable the row keeps its defaults
// apart from the level.
BalanceRow Summarise(const std::vector<Run>& runs, int level) {
    BalanceRow row;
    row.level = level;
    for (const Run& r : runs) {
        if (r.level != level || !r.ok) continue;
        ++row.runs;
        row.wins += r.won ? 1 : 0;
        row.kills += r.kills;
        row.hitsTaken += r.hits;
        row.gameSeconds += r.gameSeconds;
        row.coins += r.coins;
        // Every seed of a level starts with the same coins, so it does not matter which run sets
        // this last.
        row.startCoins = r.startCoins;
    }
    if (row.runs > 0) {
        row.kills /= row.runs;
        row.hitsTaken /= row.runs;
        row.gameSeconds /= row.runs;
        row.coins /= row.runs;
    }
    return row;
}

void PrintTable(const BalanceTable& t, int seeds, bool shop, std::ostream& out) {
    out << t.mission << " (" << seeds << (seeds == 1 ? " seed" : " seeds")
        << (shop ? ", shopping" : "") << ")\n";
    char line[160];
    std::snprintf(line, sizeof line, "%5s %7s %7s %7s %8s %7s%s\n", "level", "wins", "kills",
                  "hits", "game_s", "coins", shop ? "   start_coins" : "");
    out << line;
    for (const BalanceRow& r : t.rows) {
        char wins[16];
        // Joined into one text first, such as "7/20", so that the column can be right-aligned as a
        // whole.
        std::snprintf(wins, sizeof wins, "%d/%d", r.wins, seeds);
        std::snprintf(line, sizeof line, "%5d %7s %7.1f %7.1f %8.1f %7.0f", r.level, wins, r.kills,
                      r.hitsTaken, r.gameSeconds, r.coins);
        out << line;
        if (shop) out << "   " << r.startCoins;
        out << "\n";
    }
    out << "\n";
}

}  // namespace

// Checks the texts that parsing stored and fills in options; to be called after the parse. Returns
// an empty string when all is well or the subcommand was not chosen, else the message for the
// first wrong option.
std::string BalanceCli::Finish() {
    if (!chosen()) return "";
    if (!missions.empty()) {
        std::stringstream list(missions);
        for (std::string name; std::getline(list, name, ',');) {
            // "a,,b" and ",a" are turned down here, but "a," passes, since getline yields no
            // further piece after a closing comma.
            if (name.empty()) return "--missions lists an empty name";
            options.missions.push_back(name);
        }
    }
    auto number = [](const std::string& text, const char* option, int lo, int hi,
                     int& into) -> std::string {
        const auto v = WholeNumber(text);
        if (!v || *v < lo || *v > hi)
            return std::string(option) + " must be a whole number from " + std::to_string(lo) +
                   " to " + std::to_string(hi) + ", not \"" + text + "\"";
        // Reached only with a number in range, so a refused text leaves the option as it was.
        into = *v;
        return "";
    };
    if (std::string p = number(seeds, "--seeds", 1, 1000, options.seeds); !p.empty()) return p;
    // Looked at only when given, unlike --seeds, whose text has a default that passes the same
    // check. Without the option, options.jobs stays untouched and a value of 0 or less would mean
    // one job per core.
    if (command->count("--jobs"))
        if (std::string p = number(jobs, "--jobs", 1, 256, options.jobs); !p.empty()) return p;
    if (command->count("--levels")) {
        int n = 0;
        if (std::string p = number(levels, "--levels", 1, 1000, n); !p.empty()) return p;
        options.levels = n;
    }
    if (command->count("--plot")) {
        if (plot.empty()) return "--plot needs a file name";
        options.plot = plot;
    }
    return "";
}

// CLI11 keeps references to these members and writes to them during the parse, so this object must
// stay where it is until then. The numbers are taken as text so that Finish can check them
// strictly and word the errors itself.
void BalanceCli::Add(CLI::App& app) {
    command = app.add_subcommand(
        "balance", "Measure how often the bot wins each level, over many seeds");
    command->add_option("--missions", missions,
                        "Missions to measure, separated by commas (default: every mission)");
    command->add_option("--seeds", seeds, "Seeds per level, 1 to N")->capture_default_str();
    command->add_option("--jobs", jobs, "Games played at once (default: one per core)");
    command->add_option("--levels", levels, "Only the first N levels of each mission");
    command->add_flag("--shop", options.shop,
                      "Let the bot shop first with what a player would have earned by then");
    command->add_option("--plot", plot, "Draw the win-rate curve into FILE (SVG)");
    command->add_flag("--json", options.json, "Print the tables as JSON");
}

// A CLI11 subcommand converts to true once it was met on the command line; the pointer is null
// before Add.
bool BalanceCli::chosen() const {
    return command && *command;
}

// Returns the usage status for an unreadable catalogue or an unknown mission, before anything is
// played. A run without a result makes the status a failure, but the tables are still built and
// printed from the others.
int RunBalance(const GlobalOptions& global, const BalanceOptions& options, std::ostream& out,
               std::ostream& err, std::vector<BalanceTable>* tablesOut) {
    const fs::path contentData = global.contentDir ? *global.contentDir : DefaultContentDataDir();
    std::vector<Mission> catalogue;
    try {
        catalogue = LoadMissionCatalogue(contentData / "missions.json");
    } catch (const DataError& e) {
        err << "sableops: " << e.what() << "\n";
        return kExitUsage;
    }
    // Pointers into catalogue, which must therefore stay unchanged from here on.
    std::vector<const Mission*> chosen;
    if (options.missions.empty()) {
        for (const Mission& m : catalogue) chosen.push_back(&m);
    } else {
        for (const std::string& name : options.missions) {
            const Mission* found = nullptr;
            for (const Mission& m : catalogue)
                if (m.MissionName == name) found = &m;
            if (!found) {
                err << "sableops balance: there is no mission named \"" << name << "\"\n";
                return kExitUsage;
            }
            chosen.push_back(found);
        }
    }

    // Scratch saves of their own, removed afterwards; nothing of the player's is touched.
    char pattern[] = "/tmp/sableops-balance-XXXXXX";
    // mkdtemp replaces the six X's in place, which is why pattern is a writable array and is read
    // again as the folder's name.
    if (!::mkdtemp(pattern)) {
        err << "sableops balance: cannot make a scratch folder in /tmp: " << std::strerror(errno)
            << "\n";
        return kExitFailure;
    }
    const fs::path root = pattern;
    Runner runner(global, options, root);
    std::vector<BalanceTable> tables;
    int status = kExitOk;
    for (const Mission* mission : chosen) {
        BalanceTable table;
        table.mission = mission->MissionName;
        int levels = static_cast<int>(mission->MSG.size());
        if (options.levels) levels = std::min(levels, *options.levels);
        // Collects the finished runs of all this mission's levels, while batch holds only those
        // still to be played.
        std::vector<Run> all;
        // With shopping, a level's savings depend on the win rates before it: one level at a time
        // (its seeds side by side). Without, everything side by side.
        double savings = 0;
        std::vector<Run> batch;
        for (int level = 1; level <= levels; ++level) {
            for (int seed = 1; seed <= options.seeds; ++seed) {
                Run r;
                r.mission = mission->MissionName;
                r.level = level;
                r.seed = seed;
                // Rounded only here; savings itself keeps its fractions. It starts at 0 for each
                // mission, so level 1 is played without coins.
                r.startCoins = options.shop ? static_cast<int>(std::lround(savings)) : 0;
                batch.push_back(r);
            }
            // With shopping this holds after each level, otherwise only after the last, when batch
            // contains every level and seed at once.
            if (options.shop || level == levels) {
                runner.PlayAll(batch);
                for (Run& r : batch) all.push_back(std::move(r));
                batch.clear();
            }
            if (options.shop) {
                // What a player of the bot's skill has earned by the next level: the reward of a
                // win, a fifth of it for a loss, weighed by this level's win rate.
                const BalanceRow row = Summarise(all, level);
                // Levels count from 1 and the rewards from 0. A level beyond the end of the list
                // earns nothing.
                const double reward = level - 1 < static_cast<int>(mission->reward.size())
                                          ? mission->reward[static_cast<std::size_t>(level - 1)]
                                          : 0;
                const double p = row.runs ? static_cast<double>(row.wins) / row.runs : 0;
                // With a reward of 100 and 8 wins in 20 runs, p is 0.4 and the savings grow by 100
                // * (0.4 + 0.2 * 0.6) = 52.
                savings += reward * (p + 0.2 * (1 - p));
            }
        }
        for (const Run& r : all)
            if (!r.problem.empty()) {
                err << "sableops balance: " << r.problem << "\n";
                status = kExitFailure;
            }
        for (int level = 1; level <= levels; ++level) table.rows.push_back(Summarise(all, level));
        tables.push_back(std::move(table));
    }
    std::error_code ec;
    // The error code form does not throw, so leftovers in /tmp do not cost the user the results,
    // which are all in memory by now.
    fs::remove_all(root, ec);

    if (options.json) {
        nlohmann::json doc = {{"seeds", options.seeds}, {"shop", options.shop}, {"missions", nlohmann::json::array()}};
        for (const BalanceTable& t : tables) {
            nlohmann::json rows = nlohmann::json::array();
            for (const BalanceRow& r : t.rows)
                rows.push_back({{"level", r.level},
                                {"wins", r.wins},
                                {"runs", r.runs},
                                {"kills", r.kills},
                                {"hits_taken", r.hitsTaken},
                                {"game_seconds", r.gameSeconds},
                                {"coins", r.coins},
                                {"start_coins", r.startCoins}});
            doc["missions"].push_back({{"mission", t.mission}, {"levels", rows}});
        }
        out << doc.dump(2) << "\n";
    } else {
        for (const BalanceTable& t : tables) PrintTable(t, options.seeds, options.shop, out);
    }
    if (options.plot) {
        std::ofstream svg(*options.plot, std::ios::binary | std::ios::trunc);
        svg << BalanceSvg(tables, options.seeds);
        // Flushed before the test, so that a write error shows up here as well as a file that
        // could not be opened.
        svg.flush();
        if (!svg) {
            err << "sableops balance: cannot write " << options.plot->string() << "\n";
            status = kExitFailure;
        }
    }
    // Moved out last, because the printing and the plot above still read the tables.
    if (tablesOut) *tablesOut = std::move(tables);
    return status;
}

// Draws one curve per mission over a shared level axis as long as the longest mission, and returns
// the SVG text. Later shapes cover earlier ones, so the goal band and the grid come before the
// curves.
std::string BalanceSvg(const std::vector<BalanceTable>& tables, int seeds) {
    constexpr double W = 820, H = 460, left = 70, right = 170, top = 40, bottom = 60;
    const double plotW = W - left - right, plotH = H - top - bottom;
    int levels = 1;
    for (const BalanceTable& t : tables) levels = std::max(levels, static_cast<int>(t.rows.size()));
    // Spreads the levels over the 580 units of plot width: with 5 levels they stand 145 apart and
    // level 3 is at 70 + 290 = 360. A single level goes in the middle, which also avoids dividing
    // by zero.
    auto x = [&](double level) {
        return left + (levels <= 1 ? plotW / 2 : (level - 1) * plotW / (levels - 1));
    };
    // SVG counts downwards, so the rate is turned over: 100% is at 40, 50% at 220 and 0% at 400.
    auto y = [&](double rate) { return top + (1 - rate) * plotH; };
    const char* colours[] = {"#d1495b", "#00798c", "#edae49", "#30638e", "#66a182", "#8d96a3"};
    std::ostringstream s;
    s.setf(std::ios::fixed);
    s.precision(1);
    s << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << W << "\" height=\"" << H
      << "\" viewBox=\"0 0 " << W << " " << H << "\" font-family=\"DejaVu Sans, sans-serif\">\n";
    s << "<rect width=\"100%\" height=\"100%\" fill=\"#ffffff\"/>\n";
    s << "<text x=\"" << W / 2 << "\" y=\"24\" text-anchor=\"middle\" font-size=\"16\">Win rate per "
      << "level (" << seeds << " seeds a level)</text>\n";
    // The goal for a mission's last level: 4 to 10 wins of 20; no level below 2 of 20.
    s << "<rect x=\"" << left << "\" y=\"" << y(0.5) << "\" width=\"" << plotW << "\" height=\""
      << y(0.2) - y(0.5) << "\" fill=\"#2a9d8f\" fill-opacity=\"0.15\"/>\n";
    s << "<text x=\"" << left + plotW - 4 << "\" y=\"" << y(0.5) + 14
      << "\" text-anchor=\"end\" font-size=\"11\" fill=\"#2a9d8f\">goal for the last level</text>\n";
    s << "<line x1=\"" << left << "\" x2=\"" << left + plotW << "\" y1=\"" << y(0.1) << "\" y2=\""
      << y(0.1) << "\" stroke=\"#e76f51\" stroke-dasharray=\"5,4\"/>\n";
    s << "<text x=\"" << left + plotW - 4 << "\" y=\"" << y(0.1) - 4
      << "\" text-anchor=\"end\" font-size=\"11\" fill=\"#e76f51\">lowest for any level</text>\n";
    for (int i = 0; i <= 10; ++i) {
        const double rate = i / 10.0;
        s << "<line x1=\"" << left << "\" x2=\"" << left + plotW << "\" y1=\"" << y(rate)
          << "\" y2=\"" << y(rate) << "\" stroke=\"#dddddd\"/>\n";
        s << "<text x=\"" << left - 8 << "\" y=\"" << y(rate) + 4
          << "\" text-anchor=\"end\" font-size=\"11\">" << i * 10 << "%</text>\n";
    }
    for (int level = 1; level <= levels; ++level)
        s << "<text x=\"" << x(level) << "\" y=\"" << top + plotH + 18
          << "\" text-anchor=\"middle\" font-size=\"11\">" << level << "</text>\n";
    s << "<text x=\"" << left + plotW / 2 << "\" y=\"" << H - 18
      << "\" text-anchor=\"middle\" font-size=\"13\">level</text>\n";
    s << "<rect x=\"" << left << "\" y=\"" << top << "\" width=\"" << plotW << "\" height=\""
      << plotH << "\" fill=\"none\" stroke=\"#333333\"/>\n";
    for (std::size_t i = 0; i < tables.size(); ++i) {
        const BalanceTable& t = tables[i];
        const char* colour = colours[i % std::size(colours)];
        // A separate stream needs its own number format; the settings made on s do not carry over.
        std::ostringstream points;
        points.setf(std::ios::fixed);
        points.precision(1);
        for (const BalanceRow& r : t.rows) {
            // A level without usable runs is drawn at 0%. The circles below use the same rule, so
            // they sit on the line's corners.
            const double rate = r.runs ? static_cast<double>(r.wins) / r.runs : 0;
            points << x(r.level) << "," << y(rate) << " ";
        }
        s << "<polyline fill=\"none\" stroke=\"" << colour << "\" stroke-width=\"2.5\" points=\""
          << points.str() << "\"/>\n";
        for (const BalanceRow& r : t.rows) {
            const double rate = r.runs ? static_cast<double>(r.wins) / r.runs : 0;
            s << "<circle cx=\"" << x(r.level) << "\" cy=\"" << y(rate) << "\" r=\"3.5\" fill=\""
              << colour << "\"/>\n";
        }
        const double ly = top + 16 + 20.0 * static_cast<double>(i);
        s << "<line x1=\"" << left + plotW + 14 << "\" x2=\"" << left + plotW + 36 << "\" y1=\"" << ly
          << "\" y2=\"" << ly << "\" stroke=\"" << colour << "\" stroke-width=\"2.5\"/>\n";
        std::string name = t.mission;
        // The ampersand must come first, or the ones brought in by the other two replacements
        // would be escaped again. The search goes on behind the inserted text, since that text
        // contains an ampersand itself and would be found forever.
        for (auto [from, to] : {std::pair{'&', "&amp;"}, std::pair{'<', "&lt;"}, std::pair{'>', "&gt;"}}) {
            for (std::size_t at = name.find(from); at != std::string::npos;
                 at = name.find(from, at + std::string(to).size()))
                name.replace(at, 1, to);
        }
        s << "<text x=\"" << left + plotW + 42 << "\" y=\"" << ly + 4 << "\" font-size=\"12\">"
          << name << "</text>\n";
    }
    s << "</svg>\n";
    return s.str();
}

}  // namespace sable
