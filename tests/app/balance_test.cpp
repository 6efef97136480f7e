/*
 * Checks the balance command through the executable: its JSON table against single play runs, its
 * refusal of bad arguments, and the plot it writes. The table test plays the same level and seed
 * pairs one at a time, reads each report line with Field, and averages the figures itself.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "tests/support/Executable.h"

namespace sable {
namespace {

namespace fs = std::filesystem;
using tests::RunResult;

class BalanceCommandTest : public tests::ExecutableTest {};

// The field `key=` of a play report line.
std::string Field(const std::string& out, const std::string& key) {
    // The leading space makes the key match whole, so "kills" is not found inside a longer key
    // ending in it. In " kills=7 " the match is at 0 and the value starts at 0 + 5 + 2 = 7. A last
    // value with no space or newline after it runs to the end of the text.
    const auto at = out.find(" " + key + "=");
    if (at == std::string::npos) return "";
    const auto from = at + key.size() + 2;
    return out.substr(from, out.find_first_of(" \n", from) - from);
}

TEST_F(BalanceCommandTest, ItsTableIsWhatTheSameGamesPlayedOneByOneGive) {
    // Side by side in three processes, the games give what they give one after the other.
    const RunResult balance = Run({"balance", "--missions", "Mission_1", "--levels", "2",
                                   "--seeds", "3", "--jobs", "3", "--json"});
    ASSERT_EQ(balance.status, 0) << balance.err;
    const nlohmann::json table = nlohmann::json::parse(balance.out);
    ASSERT_EQ(table["missions"].size(), 1u);
    const nlohmann::json& rows = table["missions"][0]["levels"];
    ASSERT_EQ(rows.size(), 2u);
    for (int level = 1; level <= 2; ++level) {
        int wins = 0;
        double kills = 0, seconds = 0;
        for (int seed = 1; seed <= 3; ++seed) {
            // Each game gets its own folder, such as l2s3, so no save carries from one game into
            // the next; --unlocked then lets level 2 start on a fresh save.
            const fs::path data = root / ("l" + std::to_string(level) + "s" + std::to_string(seed));
            const RunResult play =
                Run({"play", "--mission", "Mission_1", "--level", std::to_string(level),
                     "--unlocked", "--no-shopping", "--seed", std::to_string(seed), "--data-dir",
                     data.string()});
            ASSERT_EQ(play.status, 0) << play.err;
            wins += Field(play.out, "result") == "complete" ? 1 : 0;
            kills += std::stod(Field(play.out, "kills"));
            seconds += std::stod(Field(play.out, "game_time"));
        }
        const nlohmann::json& row = rows[static_cast<std::size_t>(level - 1)];
        SCOPED_TRACE("level " + std::to_string(level));
        EXPECT_EQ(row["level"], level);
        EXPECT_EQ(row["wins"], wins);
        EXPECT_EQ(row["runs"], 3);
        EXPECT_NEAR(row["kills"].get<double>(), kills / 3, 1e-9);
        // Kills may differ only by floating-point error, while the looser bound here still accepts
        // an average rounded to one decimal, which is off by up to 0.05.
        EXPECT_NEAR(row["game_seconds"].get<double>(), seconds / 3, 0.051);
    }
}

TEST_F(BalanceCommandTest, BadCallsAreRefused) {
    const std::vector<std::vector<std::string>> bad = {
        {"balance", "--missions", "No Such Mission", "--levels", "1", "--seeds", "1"},
        {"balance", "--seeds", "0"},
        {"balance", "--seeds", "abc"},
        {"balance", "--jobs", "-2"},
        {"balance", "--levels", "1e3"},
        {"balance", "--plot", ""},
        {"balance", "--frobnicate"},
    };
    for (const auto& args : bad) {
        const RunResult r = Run(args);
        EXPECT_EQ(r.status, 2) << args[1] << " " << (args.size() > 2 ? args[2] : "") << r.err;
        EXPECT_FALSE(r.err.empty());
    }
}

TEST_F(BalanceCommandTest, ThePlotIsAPictureOfEveryMissionsCurve) {
    const fs::path svg = root / "curve.svg";
    const RunResult r = Run({"balance", "--missions", "Mission_1,Bonus Mission", "--levels", "2",
                             "--seeds", "1", "--plot", svg.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string text = tests::ReadFile(svg);
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    EXPECT_EQ(text.rfind("<svg", 0), 0u);
    EXPECT_NE(text.find("Mission_1"), std::string::npos);
    EXPECT_NE(text.find("Bonus Mission"), std::string::npos);
    EXPECT_NE(text.find("<polyline"), std::string::npos);
    EXPECT_NE(r.out.find("Bonus Mission (1 seed)"), std::string::npos) << r.out;
}

}  // namespace
}  // namespace sable
