// `sableops play` run as the player runs it, against a temporary data directory: refused calls,
// the report line of a level, the trace, and progress carried from one run to the next.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Executable.h"
#include "tests/support/SmallFileSystem.h"

namespace sable {
namespace {

namespace fs = std::filesystem;

using tests::ReadFile;
using tests::RunResult;

// The fields of a report line "mission=Mission_1 level=1 ... wall_time=0.2s".
std::map<std::string, std::string> ReportFields(const std::string& out) {
    // A field holds one word, so a value with a space is cut: "mission=Survival Mission level=1"
    // gives mission "Survival" and level "1", and the lone word "Mission" is dropped for want of
    // an equals sign.
    std::map<std::string, std::string> fields;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        // A search from the back limited to position 0 can match only at the start, so this is a
        // prefix test and text before the report is passed over.
        if (line.rfind("mission=", 0) != 0) continue;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            const auto eq = word.find('=');
            if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
        }
        // The first report line ends the reading, so a run of several levels gives the fields of
        // its first level.
        break;
    }
    // Without a report line the map is empty, and a caller's at() then throws, which fails the
    // test instead of comparing against made-up values.
    return fields;
}

// Lets a test name the save folder of each run, so runs can start fresh in separate folders or
// carry on in the same one. Run comes from the base class and is called directly where a test
// needs other options or a shell prefix.
class PlayCommandTest : public tests::ExecutableTest {
protected:
    // `sableops play` on the save in `dataDir`.
    RunResult Play(const fs::path& dataDir, std::vector<std::string> args) const {
        // The command and the data directory go in front, so the test's own options come last on
        // the line. The vector is taken by value, which leaves the caller's list untouched.
        args.insert(args.begin(), {"play", "--data-dir", dataDir.string()});
        return ExecutableTest::Run(args);
    }
    // The listing is returned as plain text, so two calls can be compared to show that nothing in
    // the save changed. A listing that fails marks the test failed, but what it printed is still
    // returned.
    std::string Prefs(const fs::path& dataDir) const {
        const RunResult r = ExecutableTest::Run({"prefs", "list", "--data-dir", dataDir.string()});
        EXPECT_EQ(r.status, 0) << r.err;
        return r.out;
    }
};

TEST_F(PlayCommandTest, BadCallsExitWithUsageAndWriteNothing) {
    // Some of these come close to valid: std::stoi would take " 1" and "+1" as 1 and would read
    // "0x2" as 0, stopping at the x. The command has to refuse such spellings rather than play
    // some level.
    const std::vector<std::vector<std::string>> calls = {
        {"--level", "0"},
        {"--level", "-1"},
        {"--level", "abc"},
        {"--level", "999"},
        {"--levels", "0"},
        {"--levels", "x"},
        {"--levels", "0x2"},
        {"--level", " 1"},
        {"--level", "+1"},
        {"--mission", "NoSuchMission"},
        {"--mission", "Bonus Mission", "--level", "2"},
        {"--mission"},
        {"--trace", ""},
        {"--seed", "-3"},
        {"--bogus"},
        {"extra"},
    };
    const fs::path dataDir = root / "data";
    // One path serves all the calls and must stay absent throughout. The game played for the
    // second pass is given no trace option, so it does not create the file either.
    const fs::path trace = root / "trace.jsonl";
    // On a fresh install not even the save appears; after a game nothing in it changes.
    for (const bool played : {false, true}) {
        // The fresh pass has to run first: this game creates the save in the same folder, after
        // which the check that no prefs.sqlite3 exists could not hold.
        if (played) {
            ASSERT_EQ(Play(dataDir, {"--mission", "Mission_1", "--level", "1"}).status, 0);
        }
        const std::string before = played ? Prefs(dataDir) : "";
        // Each call is copied because the trace option is added to it below, while the list is
        // used again on the second pass.
        for (std::vector<std::string> call : calls) {
            std::string shown;
            for (const auto& a : call)
                shown += "[" + a + "] ";
            SCOPED_TRACE(shown + (played ? "after a game" : "on a fresh install"));
            // Asking for a trace in each bad call shows that the arguments are refused before the
            // trace file is opened.
            call.insert(call.end(), {"--trace", trace.string()});
            // Cuts four arguments back to two. Otherwise the good file name added above would
            // follow the empty one and could take its place.
            if (call[0] == "--trace") call.resize(2);  // the empty file name itself
            const RunResult r = Play(dataDir, call);
            // Status 2 stands for input refused before play, here and for bad content files. A
            // failure during play ends with status 1 in the tests further down.
            EXPECT_EQ(r.status, 2) << r.out << r.err;
            EXPECT_NE(r.err.find("Usage"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(fs::exists(trace));
            if (!played) {
                EXPECT_FALSE(fs::exists(dataDir / "prefs.sqlite3"));
            }
        }
        if (played) {
            // Compared once after the whole list, so a change made by one of the calls is caught
            // here without telling which call made it.
            EXPECT_EQ(Prefs(dataDir), before);
        }
    }
}

TEST_F(PlayCommandTest, ReportsTheLevelAndTracesItAsJsonLines) {
    const fs::path trace = root / "trace.jsonl";
    const RunResult r = Play(root / "data", {"--trace", trace.string(), "--seed", "3"});
    ASSERT_EQ(r.status, 0) << r.out << r.err;

    const auto fields = ReportFields(r.out);
    for (const char* key : {"mission", "level", "waves", "kills", "head_shots", "result", "coins",
                            "xp", "game_time", "wall_time"})
        EXPECT_TRUE(fields.count(key)) << key << " missing in: " << r.out;
    EXPECT_EQ(fields.at("mission"), "Mission_1") << "the first mission on a fresh install";
    EXPECT_EQ(fields.at("level"), "1");
    EXPECT_GE(std::stoi(fields.at("waves")), 2);
    EXPECT_TRUE(fields.at("result") == "complete" || fields.at("result") == "failed") << r.out;
    EXPECT_GT(std::stoi(fields.at("coins")), 0) << "a lost level pays a fifth";
    EXPECT_EQ(fields.at("coins"), fields.at("xp"));

    // The multiset keeps one entry per trace line, so count() gives how often a kind occurred. The
    // map beside it is overwritten line by line and ends with the latest event of each kind, for
    // the checks on their fields.
    std::multiset<std::string> events;
    std::map<std::string, nlohmann::json> last;
    std::istringstream lines(ReadFile(trace));
    int lineNo = 0;
    for (std::string line; std::getline(lines, line);) {
        ++lineNo;
        SCOPED_TRACE("trace line " + std::to_string(lineNo) + ": " + line);
        // With exceptions turned off, a broken line gives a discarded value, which is not an
        // object. The next assertion then stops the test with the line's number and text in the
        // message.
        const nlohmann::json j = nlohmann::json::parse(line, nullptr, false);
        ASSERT_TRUE(j.is_object());
        ASSERT_TRUE(j.contains("t") && j["t"].is_number());
        ASSERT_TRUE(j.contains("rt") && j["rt"].is_number());
        ASSERT_TRUE(j.contains("ev") && j["ev"].is_string());
        events.insert(j["ev"].get<std::string>());
        last[j["ev"].get<std::string>()] = j;
    }
    for (const char* ev :
         {"scene", "wave", "enemy_dead", "player_hit", "level_end", "reward", "analytics", "prefs"})
        EXPECT_TRUE(events.count(ev)) << ev;
    // The report and the trace are two accounts of one game, so their totals must agree: a report
    // with kills=12 needs exactly 12 enemy_dead lines.
    EXPECT_EQ(events.count("enemy_dead"), static_cast<std::size_t>(std::stoi(fields.at("kills"))));
    EXPECT_EQ(events.count("head_shot"),
              static_cast<std::size_t>(std::stoi(fields.at("head_shots"))));
    EXPECT_EQ(events.count("level_end"), 1u);
    EXPECT_EQ(last["level_end"]["result"], fields.at("result"));
    EXPECT_EQ(last["reward"]["coins"].get<int>(), std::stoi(fields.at("coins")));
    // A kind that never came up is a null value here, for which contains() is false, so the check
    // fails instead of throwing.
    EXPECT_TRUE(last["player_hit"].contains("amount") && last["player_hit"].contains("hp"));
    EXPECT_TRUE(last["enemy_dead"].contains("special"));
    EXPECT_TRUE(last["analytics"].contains("event") && last["analytics"]["params"].is_object());
    for (const char* key : {"key", "type", "value"})
        EXPECT_TRUE(last["prefs"].contains(key)) << key;
}

TEST_F(PlayCommandTest, TheSameSeedPlaysTheSameGame) {
    // Real running time differs between two equal games, so the field is cut out together with the
    // space before it: "xp=100 wall_time=0.2s" becomes "xp=100".
    const std::regex wall(" wall_time=[^ ]*");
    // Each run has its own data directory. In a shared one the second run would start from the
    // progress of the first and could play another level.
    const RunResult a = Play(root / "a", {"--seed", "5", "--trace", (root / "a.jsonl").string()});
    const RunResult b = Play(root / "b", {"--seed", "5", "--trace", (root / "b.jsonl").string()});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(std::regex_replace(a.out, wall, ""), std::regex_replace(b.out, wall, ""));
    // Headless, even the trace's real time is the game's simulated clock.
    const std::string trace = ReadFile(root / "a.jsonl");
    // Two empty traces would also compare equal, so the first must be shown to hold something.
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(trace, ReadFile(root / "b.jsonl"));
}

TEST_F(PlayCommandTest, ProgressCarriesOverSoTheNextRunPlaysTheNextLevelAfterAWin) {
    // The first seed whose bot wins level 1 (the bot wins it most of the time).
    fs::path dataDir;
    // The empty path doubles as the "no win yet" flag and ends the loop at the first win. Each
    // seed plays in its own folder, so each try starts at level 1 and the winning save holds that
    // one game.
    for (int seed = 1; seed <= 5 && dataDir.empty(); ++seed) {
        const fs::path dir = root / ("seed" + std::to_string(seed));
        const RunResult first = Play(dir, {"--seed", std::to_string(seed)});
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(ReportFields(first.out).at("level"), "1");
        if (ReportFields(first.out).at("result") == "complete") dataDir = dir;
    }
    ASSERT_FALSE(dataDir.empty()) << "the bot lost level 1 with five seeds in a row";

    // No level is named, so the command has to find level 2 from the saved win.
    const RunResult second = Play(dataDir, {});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(ReportFields(second.out).at("level"), "2") << second.out;

    // Two levels in one call: the bot goes on from the result screen it won or lost.
    const RunResult twice = Play(dataDir, {"--levels", "2"});
    ASSERT_EQ(twice.status, 0) << twice.err;
    EXPECT_NE(twice.out.find("Played 2 levels"), std::string::npos) << twice.out;
}


// A copy of the shipped data files in `dir`, `edit` applied to the text of `file` among them.
void CopyContent(const fs::path& dir, const std::string& file, const std::string& from,
                 const std::string& to) {
    // The folder must not hold these files yet, because copy_file without options reports an
    // existing target as an error. Callers therefore pass a new folder for each edit.
    fs::create_directories(dir);
    for (const auto& entry : fs::directory_iterator(fs::path(SABLE_CONTENT_DIR)))
        if (entry.path().extension() == ".json")
            fs::copy_file(entry.path(), dir / entry.path().filename());
    std::string text = ReadFile(dir / file);
    // Only the first occurrence is replaced, so the text searched for has to pick out the intended
    // place by coming first.
    const auto at = text.find(from);
    // A fatal assertion needs a function returning void and leaves just this helper. The test is
    // marked failed, but its caller carries on.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
    // The unnamed stream is closed at the end of the statement, so the edited text is on disk
    // before the executable is started.
    std::ofstream(dir / file, std::ios::binary | std::ios::trunc) << text;
}

TEST_F(PlayCommandTest, EditedContentIsReadFromTheContentDirByEveryCommand) {
    // The boot reads the catalogue too: every mission's progress key is a first-run value.
    const fs::path edited = root / "edited";
    CopyContent(edited, "missions.json", "\"Bonus Mission\"", "\"Edited Mission\"");
    // No command is given, so this is the plain boot, which prints the values it sets on a first
    // run.
    const RunResult boot =
        Run({"--content-dir", edited.string(), "--data-dir", (root / "data").string()});
    ASSERT_EQ(boot.status, 0) << boot.err;
    EXPECT_NE(boot.out.find("Edited Mission = 0 (int)"), std::string::npos) << boot.out;

    // A number too big for any type, in each data file: refused with the file's path.
    struct Case {
        const char* file;
        const char* from;
        const char* to;
    } const cases[] = {
        {.file = "missions.json", .from = "500", .to = "1e400"},
        {.file = "mission_1.json", .from = "\"health\": 60", .to = "\"health\": 1e400"},
        {.file = "weapons.json", .from = "\"Price\": 2500", .to = "\"Price\": 1e400"},
        {.file = "prizes.json", .from = "\"amount\": 500", .to = "\"amount\": 1e400"},
        {.file = "mission_2.json", .from = "\"countdown\": 150", .to = "\"countdown\": 1e400"},
        {.file = "endless.json", .from = "\"damageScale\": 1.1", .to = "\"damageScale\": 1e400"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path dir = root / (std::string("bad-") + c.file);
        CopyContent(dir, c.file, c.from, c.to);
        // Both the play command and the plain boot must refuse the file, so each edited folder is
        // tried with the two of them.
        for (const std::vector<std::string>& call :
             {std::vector<std::string>{"play"}, std::vector<std::string>{}}) {
            std::vector<std::string> args = call;
            args.insert(args.end(), {"--content-dir", dir.string(), "--data-dir",
                                     (root / "data2").string()});
            const RunResult r = Run(args);
            EXPECT_EQ(r.status, 2) << r.out << r.err;
            // The colon after the path ties the path to the message, so a mention of the folder
            // alone does not pass.
            EXPECT_NE(r.err.find((dir / c.file).string() + ":"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find("1e400"), std::string::npos) << r.err;
        }
    }
}

TEST_F(PlayCommandTest, ASaveTheDiskRefusesStopsPlayNamingTheFileAndTheCause) {
    // The limits bite in the middle of a level, where the game's own routines write.
    struct Case {
        const char* name;
        // Ignoring XFSZ is inherited by the program. Without it the signal would kill the process
        // at the limit, and with it the write fails with an error that the game can report.
        std::string shell;  // run before sableops
        const char* cause;  // "" when the cause is only SQLite's own words
        const char* mount = nullptr;  // the size of a file system of its own
    } const cases[] = {
        {.name = "file size limit", .shell = "trap '' XFSZ; ulimit -f 176;", .cause = ""},
        {.name = "128 KiB file system", .shell = "", .cause = "no space left on the device",
         .mount = "128k"},
        // Full a few levels on, between one level and the next.
        {.name = "256 KiB file system", .shell = "", .cause = "no space left on the device",
         .mount = "256k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dataDir = root / (std::string("data-") + (c.mount ? c.mount : "limit"));
        std::optional<tests::SmallFileSystem> small;
        if (c.mount) {
            small.emplace(dataDir, c.mount);
            // Skips this case alone. Skipping through the test framework would end the whole test
            // and lose the cases still to come.
            if (!small->mounted()) {
                std::cout << "[  SKIPPED ] " << c.name << ": cannot mount here\n";
                continue;
            }
        }
        // The prefix stands before the executable on the shell line. If play hangs instead of
        // stopping, timeout ends it after 60 seconds with status 124, which fails the check for
        // status 1.
        const RunResult r =
            Run({"play", "--levels", "30", "--data-dir", dataDir.string()}, c.shell + " timeout 60");
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        // With an empty cause the search is for the path followed by ": ", as in
        // "data-limit/prefs.sqlite3: ". The mounted cases need the words about space right after
        // it.
        EXPECT_NE(r.err.find((dataDir / "prefs.sqlite3").string() + ": " + c.cause),
                  std::string::npos)
            << r.err;
        EXPECT_NE(r.err.find("play stopped"), std::string::npos) << r.err;
        // The failed write must be named as the cause, not hidden behind the message about a level
        // that did not load.
        EXPECT_EQ(r.err.find("no level scene came up"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Played 30 levels"), std::string::npos) << r.out;
        // The save is whole: it opens without a word and keeps what the game wrote.
        const RunResult list = Run({"prefs", "list", "--data-dir", dataDir.string()});
        EXPECT_EQ(list.status, 0) << list.err;
        EXPECT_EQ(list.err, "");
        // The listing separates key, type and value by tabs. The search stops before the value, so
        // the number of kits does not matter.
        EXPECT_NE(list.out.find("mediKitPack\tint\t"), std::string::npos) << list.out;
    }
}

TEST_F(PlayCommandTest, TheTraceEndsOnAWholeLineWhenKilledAndAFailedTraceWriteStopsPlay) {
    // Killed at a few moments of a long run: every line is whole JSON, up to the kill.
    for (const char* delay : {"0.05", "0.2", "0.6"}) {
        SCOPED_TRACE(std::string("killed after ") + delay + " s");
        const fs::path trace = root / (std::string("trace-") + delay + ".jsonl");
        // The shell starts play in the background and polls up to 200 times at 0.05 s, about 10
        // seconds, for a first line. It then sleeps for the delay and kills the process. Signal 9
        // cannot be caught, so no closing code can finish a line. The last wait makes sure the
        // process is gone before the trace is read.
        const std::string command =
            tests::ShellQuote(SABLE_EXECUTABLE) + " play --levels 30 --data-dir " +
            tests::ShellQuote((root / "data").string()) + " --trace " +
            tests::ShellQuote(trace.string()) +
            // From the first line on (start-up speed varies with the machine's load; bounded).
            " >/dev/null 2>&1 & for i in $(seq 200); do [ -s " + tests::ShellQuote(trace.string()) +
            " ] && break; sleep 0.05; done; sleep " + delay + "; kill -9 $! 2>/dev/null; wait";
        std::system(command.c_str());
        const std::string text = ReadFile(trace);
        ASSERT_FALSE(text.empty());
        // Checked apart from the loop below, because getline also hands out a last line that has
        // no line break.
        EXPECT_EQ(text.back(), '\n');
        std::istringstream lines(text);
        int lineNo = 0;
        for (std::string line; std::getline(lines, line);) {
            ++lineNo;
            EXPECT_TRUE(nlohmann::json::accept(line)) << "line " << lineNo << ": " << line;
        }
    }

    // /dev/full can be opened but refuses writes with the "no space" error, so the failure comes
    // from writing the trace and not from opening it.
    const RunResult full = Play(root / "data", {"--trace", "/dev/full"});
    EXPECT_EQ(full.status, 1) << full.out << full.err;
    EXPECT_NE(full.err.find("/dev/full"), std::string::npos) << full.err;
    EXPECT_NE(full.err.find("No space left on device"), std::string::npos) << full.err;
}

}  // namespace
}  // namespace sable
