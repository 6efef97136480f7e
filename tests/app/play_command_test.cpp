// `sableops play` run as the player runs it, against a temporary data directory: refused calls,
// the report line of a level, the trace, and progress carried from one run to the next.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace sable {
namespace {

namespace fs = std::filesystem;

struct RunResult {
    int status = -1;
    std::string out;
    std::string err;
};

std::string ShellQuote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The fields of a report line "mission=Mission_1 level=1 ... wall_time=0.2s".
std::map<std::string, std::string> ReportFields(const std::string& out) {
    std::map<std::string, std::string> fields;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("mission=", 0) != 0) continue;
        std::istringstream words(line);
        for (std::string word; words >> word;) {
            const auto eq = word.find('=');
            if (eq != std::string::npos) fields[word.substr(0, eq)] = word.substr(eq + 1);
        }
        break;
    }
    return fields;
}

class PlayCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = fs::temp_directory_path() /
               ("sable_play_" + std::to_string(::getpid()) + "_" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root);
        fs::create_directories(root);
    }
    void TearDown() override { fs::remove_all(root); }

    RunResult Run(const fs::path& dataDir, const std::vector<std::string>& args) {
        std::string command =
            ShellQuote(SABLE_EXECUTABLE) + " play --data-dir " + ShellQuote(dataDir.string());
        for (const std::string& a : args)
            command += " " + ShellQuote(a);
        const fs::path outFile = root / "stdout", errFile = root / "stderr";
        command += " >" + ShellQuote(outFile.string()) + " 2>" + ShellQuote(errFile.string());
        const int raw = std::system(command.c_str());
        RunResult r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadFile(outFile);
        r.err = ReadFile(errFile);
        return r;
    }

    std::string Prefs(const fs::path& dataDir) {
        const std::string command = ShellQuote(SABLE_EXECUTABLE) + " prefs list --data-dir " +
                                    ShellQuote(dataDir.string()) + " >" +
                                    ShellQuote((root / "prefs").string());
        EXPECT_EQ(std::system(command.c_str()), 0);
        return ReadFile(root / "prefs");
    }

    fs::path root;
};

TEST_F(PlayCommandTest, BadCallsExitWithUsageAndWriteNothing) {
    const std::vector<std::vector<std::string>> calls = {
        {"--level", "0"},
        {"--level", "-1"},
        {"--level", "abc"},
        {"--level", "999"},
        {"--levels", "0"},
        {"--levels", "x"},
        {"--mission", "NoSuchMission"},
        {"--mission", "Bonus Mission", "--level", "2"},
        {"--mission"},
        {"--trace", ""},
        {"--seed", "-3"},
        {"--bogus"},
        {"extra"},
    };
    const fs::path dataDir = root / "data";
    const fs::path trace = root / "trace.jsonl";
    // On a fresh install not even the save appears; after a game nothing in it changes.
    for (const bool played : {false, true}) {
        if (played) {
            ASSERT_EQ(Run(dataDir, {"--mission", "Mission_1", "--level", "1"}).status, 0);
        }
        const std::string before = played ? Prefs(dataDir) : "";
        for (std::vector<std::string> call : calls) {
            std::string shown;
            for (const auto& a : call)
                shown += "[" + a + "] ";
            SCOPED_TRACE(shown + (played ? "after a game" : "on a fresh install"));
            call.insert(call.end(), {"--trace", trace.string()});
            if (call[0] == "--trace") call.resize(2);  // the empty file name itself
            const RunResult r = Run(dataDir, call);
            EXPECT_EQ(r.status, 2) << r.out << r.err;
            EXPECT_NE(r.err.find("Usage"), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");
            EXPECT_FALSE(fs::exists(trace));
            if (!played) {
                EXPECT_FALSE(fs::exists(dataDir / "prefs.sqlite3"));
            }
        }
        if (played) {
            EXPECT_EQ(Prefs(dataDir), before);
        }
    }
}

TEST_F(PlayCommandTest, ReportsTheLevelAndTracesItAsJsonLines) {
    const fs::path trace = root / "trace.jsonl";
    const RunResult r = Run(root / "data", {"--trace", trace.string(), "--seed", "3"});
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

    std::multiset<std::string> events;
    std::map<std::string, nlohmann::json> last;
    std::istringstream lines(ReadFile(trace));
    int lineNo = 0;
    for (std::string line; std::getline(lines, line);) {
        ++lineNo;
        SCOPED_TRACE("trace line " + std::to_string(lineNo) + ": " + line);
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
    EXPECT_EQ(events.count("enemy_dead"), static_cast<std::size_t>(std::stoi(fields.at("kills"))));
    EXPECT_EQ(events.count("head_shot"),
              static_cast<std::size_t>(std::stoi(fields.at("head_shots"))));
    EXPECT_EQ(events.count("level_end"), 1u);
    EXPECT_EQ(last["level_end"]["result"], fields.at("result"));
    EXPECT_EQ(last["reward"]["coins"].get<int>(), std::stoi(fields.at("coins")));
    EXPECT_TRUE(last["player_hit"].contains("amount") && last["player_hit"].contains("hp"));
    EXPECT_TRUE(last["enemy_dead"].contains("special"));
    EXPECT_TRUE(last["analytics"].contains("event") && last["analytics"]["params"].is_object());
    for (const char* key : {"key", "type", "value"})
        EXPECT_TRUE(last["prefs"].contains(key)) << key;
}

TEST_F(PlayCommandTest, TheSameSeedPlaysTheSameGame) {
    const std::regex wall(" wall_time=[^ ]*");
    const RunResult a = Run(root / "a", {"--seed", "5", "--trace", (root / "a.jsonl").string()});
    const RunResult b = Run(root / "b", {"--seed", "5", "--trace", (root / "b.jsonl").string()});
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(std::regex_replace(a.out, wall, ""), std::regex_replace(b.out, wall, ""));
    // Headless, even the trace's real time is the game's simulated clock.
    const std::string trace = ReadFile(root / "a.jsonl");
    EXPECT_FALSE(trace.empty());
    EXPECT_EQ(trace, ReadFile(root / "b.jsonl"));
}

TEST_F(PlayCommandTest, ProgressCarriesOverSoTheNextRunPlaysTheNextLevelAfterAWin) {
    // The first seed whose bot wins level 1 (the bot wins it most of the time).
    fs::path dataDir;
    for (int seed = 1; seed <= 5 && dataDir.empty(); ++seed) {
        const fs::path dir = root / ("seed" + std::to_string(seed));
        const RunResult first = Run(dir, {"--seed", std::to_string(seed)});
        ASSERT_EQ(first.status, 0) << first.err;
        ASSERT_EQ(ReportFields(first.out).at("level"), "1");
        if (ReportFields(first.out).at("result") == "complete") dataDir = dir;
    }
    ASSERT_FALSE(dataDir.empty()) << "the bot lost level 1 with five seeds in a row";

    const RunResult second = Run(dataDir, {});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(ReportFields(second.out).at("level"), "2") << second.out;

    // Two levels in one call: the bot goes on from the result screen it won or lost.
    const RunResult twice = Run(dataDir, {"--levels", "2"});
    ASSERT_EQ(twice.status, 0) << twice.err;
    EXPECT_NE(twice.out.find("Played 2 levels"), std::string::npos) << twice.out;
}

}  // namespace
}  // namespace sable
