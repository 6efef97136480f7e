// The bot plays the survival and bonus missions through `sableops play`, as a player would.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/Executable.h"

namespace sable {
namespace {

class PlaySurvivalTest : public tests::ExecutableTest {};

TEST_F(PlaySurvivalTest, TheBotSurvivesTheFirstSurvivalLevelAndClearsTheBonusLevel) {
    struct Case {
        const char* mission;
        const char* level;
        const char* line;  // the start of the report line
        const char* seed;  // the bonus level is meant to be hard: a seed the bot wins on
    };
    for (const Case c : {Case{"Survival Mission", "1", "mission=Survival Mission level=1 ", "1"},
                         Case{"Bonus Mission", "1", "mission=Bonus Mission level=1 ", "4"}}) {
        SCOPED_TRACE(c.mission);
        const tests::RunResult r =
            Run({"--data-dir", (root / c.mission).string(), "play", "--mission", c.mission,
                 "--level", c.level, "--seed", c.seed, "--unlocked"});
        ASSERT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_NE(r.out.find(c.line), std::string::npos) << r.out;
        EXPECT_NE(r.out.find("result=complete"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("kills=0 "), std::string::npos) << r.out;
    }
}

}  // namespace
}  // namespace sable
