// The bot plays the typed campaign through `sableops play`, as a player would: each level's
// objective shows in the trace as it is done.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Executable.h"

namespace sable {
namespace {

using tests::ReadFile;
using tests::RunResult;

class TypedPlayTest : public tests::ExecutableTest {};

// Each level is played in its own folder with the store's weapons left out, and its trace is then
// boiled down to three results: the tasks in order, the bombs and the deaths of special enemies.
TEST_F(TypedPlayTest, TheBotWinsEveryTypedLevelAndTheTraceTellsOfItsObjectives) {
    struct Case {
        int level;
        // The order counts, since the lists are compared whole: level 5 must free the hostage
        // before the bomb is done.
        std::vector<std::string> tasks;  // special_task kinds done, in order
        bool bomb;                       // a "bomb" event (defused)
        const char* seed = "1";          // a seed on which the bot, unarmed by the store, wins
    };
    const std::vector<Case> cases = {
        {.level = 1, .tasks = {}, .bomb = false},
        {.level = 2, .tasks = {"bomb"}, .bomb = true},
        {.level = 3, .tasks = {"hostage"}, .bomb = false},
        {.level = 4, .tasks = {"target", "target"}, .bomb = false},
        {.level = 5, .tasks = {"hostage", "bomb"}, .bomb = true},
        {.level = 6, .tasks = {"extraction"}, .bomb = false, .seed = "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        // A folder per level keeps saves and traces apart, so money or progress from one level
        // cannot help in the next.
        const auto dir = root / ("level" + std::to_string(c.level));
        const auto trace = dir / "trace.jsonl";
        const RunResult r =
            Run({"play", "--data-dir", dir.string(), "--seed", c.seed, "--mission", "Mission_2",
                 "--level", std::to_string(c.level), "--unlocked", "--trace", trace.string()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find("result=complete"), std::string::npos) << r.out;
        std::vector<std::string> tasks;
        int bombs = 0, specialDeaths = 0;
        std::istringstream lines(ReadFile(trace));
        for (std::string line; std::getline(lines, line);) {
            // Parsing throws on a broken line, which fails the test at once.
            const nlohmann::json j = nlohmann::json::parse(line);
            if (j["ev"] == "special_task") {
                EXPECT_TRUE(j["done"].get<bool>()) << line;
                tasks.push_back(j["kind"].get<std::string>());
            } else if (j["ev"] == "enemy_dead") {
                specialDeaths += j["special"].get<bool>() ? 1 : 0;
            } else if (j["ev"] == "bomb") {
                ++bombs;
                EXPECT_EQ(j["result"], "defused") << line;
                // Time must be left on the clock, so a bomb reported as defused at zero does not
                // pass.
                EXPECT_GT(j["time_left"].get<double>(), 0.0) << line;
            }
        }
        EXPECT_EQ(tasks, c.tasks);
        EXPECT_EQ(bombs, c.bomb ? 1 : 0);
        // The number of special deaths is derived from the tasks: level 4 lists "target" twice and
        // needs exactly two, and the other levels need none.
        EXPECT_EQ(specialDeaths,
                  static_cast<int>(std::count(c.tasks.begin(), c.tasks.end(), "target")));
    }
}

}  // namespace
}  // namespace sable
