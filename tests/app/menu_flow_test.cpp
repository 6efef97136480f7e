// `sableops play` goes where a player goes: the consent scene, the main menu, the level chosen
// by the menus' buttons, the result, and back through the level list for the next level. A
// level the save has not unlocked is refused unless asked for explicitly.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/Executable.h"

namespace sable {
namespace {

namespace fs = std::filesystem;

class MenuFlowTest : public tests::ExecutableTest {
protected:
    tests::RunResult Play(std::vector<std::string> args) const {
        args.insert(args.begin(), {"play", "--data-dir", (root / "data").string()});
        return Run(args);
    }
    // The trace's scenes, screens and pop-ups, as "scene:Name", "screen:Name", "popup:Title".
    static std::vector<std::string> Path(const fs::path& trace) {
        std::vector<std::string> path;
        std::istringstream lines(tests::ReadFile(trace));
        for (std::string line; std::getline(lines, line);) {
            const nlohmann::json j = nlohmann::json::parse(line);
            const std::string ev = j.at("ev");
            if (ev == "scene" || ev == "screen") path.push_back(ev + ":" + j.at("name").get<std::string>());
            if (ev == "popup") path.push_back("popup:" + j.at("title").get<std::string>());
        }
        return path;
    }
    static std::string Join(const std::vector<std::string>& v) {
        std::string s;
        for (const std::string& e : v) s += e + "\n";
        return s;
    }
};

TEST_F(MenuFlowTest, AFreshSaveGoesFromConsentThroughTheMenusToEachLevelAndBack) {
    const fs::path trace = root / "trace.jsonl";
    // Without the shopping trips between levels, which have their own tests.
    const tests::RunResult r = Play({"--levels", "3", "--no-shopping", "--trace", trace.string()});
    ASSERT_EQ(r.status, 0) << r.err;
    std::vector<std::string> path;
    for (const std::string& step : Path(trace))
        if (step.rfind("popup:", 0) != 0) path.push_back(step);  // offers vary with the ads

    const std::vector<std::string> start = {
        "scene:ConsentScene", "screen:ConsentPanel", "screen:LoadingPanel", "scene:MainMenuUI",
        "screen:MainMenu",    "screen:LevelSelection", "screen:LoadingPanle", "scene:Mission_1"};
    ASSERT_GE(path.size(), start.size()) << Join(path);
    EXPECT_EQ(std::vector<std::string>(path.begin(), path.begin() + start.size()), start)
        << Join(path);
    // Each level ends on its result screen and the next begins from the level list (after a
    // loss the menu opens on the main menu, and the story button leads there again).
    std::size_t i = start.size();
    for (int level = 1; level <= 3; ++level) {
        ASSERT_LT(i, path.size()) << Join(path);
        EXPECT_TRUE(path[i] == "screen:MissionCompleted" || path[i] == "screen:MissionFailed")
            << level << "\n" << Join(path);
        ++i;
        if (level == 3) break;
        ASSERT_LT(i, path.size());
        EXPECT_EQ(path[i++], "scene:MainMenuUI");
        if (i < path.size() && path[i] == "screen:MainMenu") ++i;
        for (const char* next : {"screen:LevelSelection", "screen:LoadingPanle", "scene:Mission_1"}) {
            ASSERT_LT(i, path.size());
            EXPECT_EQ(path[i++], next) << Join(path);
        }
    }
    EXPECT_EQ(i, path.size()) << Join(path);

    // Consent was given once: the next start goes straight to loading.
    const tests::RunResult again = Play({"--trace", trace.string()});
    ASSERT_EQ(again.status, 0) << again.err;
    const std::vector<std::string> second = Path(trace);
    ASSERT_GE(second.size(), 2u);
    EXPECT_EQ(second[0], "scene:ConsentScene");
    EXPECT_EQ(second[1], "screen:LoadingPanel");
}

TEST_F(MenuFlowTest, ALockedLevelIsRefusedUnlessAskedForAndAnOpenOneIsChosenByItsButton) {
    const tests::RunResult locked = Play({"--mission", "Mission_1", "--level", "3"});
    EXPECT_EQ(locked.status, 2);
    EXPECT_NE(locked.err.find("level 3 of \"Mission_1\" is locked for this save"),
              std::string::npos)
        << locked.err;
    EXPECT_NE(locked.err.find("--unlocked"), std::string::npos);
    EXPECT_FALSE(fs::exists(root / "data" / "prefs.sqlite3"));  // nothing was written

    const fs::path trace = root / "trace.jsonl";
    const tests::RunResult forced =
        Play({"--mission", "Mission_1", "--level", "3", "--unlocked", "--trace", trace.string()});
    ASSERT_EQ(forced.status, 0) << forced.err;
    EXPECT_NE(forced.out.find("mission=Mission_1 level=3 "), std::string::npos) << forced.out;

    // Another mission is reached through the mission screen.
    const tests::RunResult bonus = Play({"--mission", "Bonus Mission", "--trace", trace.string()});
    EXPECT_NE(bonus.out.find("mission=Bonus Mission level=1 "), std::string::npos) << bonus.out;
    const std::vector<std::string> path = Path(trace);
    const std::string joined = Join(path);
    EXPECT_NE(joined.find("screen:MainMenu\nscreen:MissionSelection\nscreen:LevelSelection\n"),
              std::string::npos)
        << joined;
}

}  // namespace
}  // namespace sable
