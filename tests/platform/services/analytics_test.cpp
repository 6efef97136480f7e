/*
 * Checks how game events are logged: as JSON lines in analytics.jsonl, in a bounded list in
 * memory, and through an observer callback. The fixture resets the engine and the analytics state
 * around each test, because both are global, and gives the test an empty folder of its own. Its
 * log sink collects warnings, so a test can tell a reported failure from a silent one. File tests
 * open the folder, log, then read the file back with Lines(); the others look at
 * Analytics::Recent() or at what the observer saw.
 */
#include "platform/services/analytics.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace sable {
namespace {

namespace fs = std::filesystem;

class AnalyticsTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        analytics_detail::Reset();
        Log::SetSink([this](LogLevel level, std::string_view text) {
            // Other levels are dropped, so a test can compare the exact number of warnings.
            if (level == LogLevel::Warning) warnings.emplace_back(text);
        });
        // The test name in the path keeps the tests of one run out of each other's files, and
        // remove_all clears what an interrupted run may have left.
        dir = fs::temp_directory_path() /
              ("sable-analytics-" +
               std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override {
        analytics_detail::Reset();
        Engine::Reset();
        std::error_code ignored;
        // The overload with an error code does not throw, so a folder that cannot be removed does
        // not fail the test.
        fs::remove_all(dir, ignored);
    }

    // A last line without a newline still counts as a line, and a missing file gives an empty
    // list.
    std::vector<std::string> Lines() const {
        std::ifstream in(dir / "analytics.jsonl");
        std::vector<std::string> lines;
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        return lines;
    }

    fs::path dir;
    std::vector<std::string> warnings;
};

TEST_F(AnalyticsTest, EachEventIsOneJsonLineWithTimesNameAndParams) {
    ASSERT_TRUE(Analytics::Open(dir));
    EXPECT_EQ(Analytics::Path(), dir / "analytics.jsonl");
    Time::SetTimeScale(0.5f);
    Engine::RunFrames(60);  // one real second, half a game second
    Analytics::LogEvent("level_start", {{"level", 0},
                                        {"mission", "Mission_1"},
                                        {"ratio", 0.25},
                                        {"retry", false},
                                        {"screen", std::string_view("InGameScreen")}});
    Analytics::LogEvent("bare");

    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    // ordered_json keeps the keys in file order, so the dump() comparison below also checks that
    // the parameters were written in the order they were passed.
    const nlohmann::ordered_json first = nlohmann::ordered_json::parse(lines[0]);
    // "t" follows the scaled game clock and "rt" the real one: 60 frames are 1 s of real time, and
    // at scale 0.5 that is 0.5 s of game time.
    EXPECT_NEAR(first["t"].get<double>(), 0.5, 1e-9);
    EXPECT_NEAR(first["rt"].get<double>(), 1.0, 1e-9);
    EXPECT_EQ(first["event"], "level_start");
    EXPECT_EQ(first["params"].dump(),
              R"({"level":0,"mission":"Mission_1","ratio":0.25,"retry":false,)"
              R"("screen":"InGameScreen"})");
    EXPECT_TRUE(first["params"]["level"].is_number_integer());
    const auto second = nlohmann::json::parse(lines[1]);
    EXPECT_EQ(second["event"], "bare");
    EXPECT_TRUE(second["params"].is_object() && second["params"].empty());
    EXPECT_TRUE(warnings.empty());
}

TEST_F(AnalyticsTest, ReopeningAppendsAndMendsALineCutShortByACrash) {
    ASSERT_TRUE(Analytics::Open(dir));
    Analytics::LogEvent("first");
    Analytics::Close();
    EXPECT_FALSE(Analytics::IsOpen());
    // The temporary stream closes at the end of the statement, so the fragment, which has no
    // newline, is in the file before Open looks at it.
    std::ofstream(dir / "analytics.jsonl", std::ios::app) << R"({"t":1,"rt":1,"ev)";

    ASSERT_TRUE(Analytics::Open(dir));
    Analytics::LogEvent("second", {{"n", 2}});
    Analytics::Close();

    const std::vector<std::string> lines = Lines();
    // The fragment had to be ended with a newline before "second" was written. Glued together they
    // would make two lines, and the second event would be unreadable.
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["event"], "first");
    EXPECT_FALSE(nlohmann::json::accept(lines[1]));  // the crash's leftover stays alone
    EXPECT_EQ(nlohmann::json::parse(lines[2])["event"], "second");
}

TEST_F(AnalyticsTest, WithoutAFileTheLatestEventsAreKeptInMemory) {
    EXPECT_FALSE(Analytics::IsOpen());
    // Ten events more than fit: numbers 0 to 9 drop out, so the oldest one kept carries 10 and the
    // newest total - 1.
    const int total = static_cast<int>(Analytics::kRecentCapacity) + 10;
    for (int i = 0; i < total; ++i)
        Analytics::LogEvent("tick", {{"i", i}});

    const std::vector<AnalyticsEvent> recent = Analytics::Recent();
    ASSERT_EQ(recent.size(), Analytics::kRecentCapacity);
    EXPECT_EQ(*recent.front().Param("i"), AnalyticsValue(10));
    EXPECT_EQ(*recent.back().Param("i"), AnalyticsValue(total - 1));
    EXPECT_EQ(recent.back().Param("missing"), nullptr);
    EXPECT_FALSE(fs::exists(dir / "analytics.jsonl"));

    analytics_detail::Reset();
    EXPECT_TRUE(Analytics::Recent().empty());
}

TEST_F(AnalyticsTest, TheObserverSeesEachEventOnceEvenWhenItLogsItself) {
    std::vector<std::string> seen;
    Analytics::SetObserver([&](const AnalyticsEvent& e) {
        seen.push_back(e.name);
        if (e.name == "outer") Analytics::LogEvent("from_observer");
    });
    Analytics::LogEvent("outer", {{"k", "v"}});
    Analytics::LogEvent("next");
    // An event logged from inside the observer is recorded but not handed back to it, which would
    // invite endless recursion. So three events are kept and only two were seen.
    EXPECT_EQ(seen, (std::vector<std::string>{"outer", "next"}));
    ASSERT_EQ(Analytics::Recent().size(), 3u);
    EXPECT_EQ(Analytics::Recent()[1].name, "from_observer");

    Analytics::SetObserver([&](const AnalyticsEvent&) {
        Analytics::SetObserver(nullptr);  // replacing itself mid-call is safe
        seen.push_back("once");
    });
    Analytics::LogEvent("a");
    Analytics::LogEvent("b");
    EXPECT_EQ(seen.back(), "once");
    // Two names were seen before; "a" adds "once" and removes the observer, so "b" adds nothing.
    EXPECT_EQ(seen.size(), 3u);

    Analytics::SetObserver([&](const AnalyticsEvent&) { seen.push_back("after reset"); });
    // Reset has to drop the observer too, since this one refers to a local variable of the test.
    analytics_detail::Reset();
    Analytics::LogEvent("c");
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(AnalyticsTest, AFullDiskIsReportedOnceAndTheGameGoesOn) {
    if (!fs::exists("/dev/full")) GTEST_SKIP() << "needs /dev/full";
    // On Linux /dev/full opens normally but refuses each write as if the disk had no space, so
    // Open succeeds and the failure comes with the first event.
    fs::create_symlink("/dev/full", dir / "analytics.jsonl");
    ASSERT_TRUE(Analytics::Open(dir));
    Analytics::LogEvent("one");
    Analytics::LogEvent("two");
    Analytics::LogEvent("three");
    // The first failed write gives the one warning and closes the file; the later events go to
    // memory only. The event whose write failed is kept there as well, hence three.
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find((dir / "analytics.jsonl").string()), std::string::npos)
        << warnings[0];
    EXPECT_FALSE(Analytics::IsOpen());
    EXPECT_EQ(Analytics::Recent().size(), 3u);
}

TEST_F(AnalyticsTest, AFolderThatCannotHoldTheFileIsReportedAndEventsStayInMemory) {
    // Open does not create a missing folder; it warns and returns false.
    EXPECT_FALSE(Analytics::Open(dir / "no-such-folder"));
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find("no-such-folder"), std::string::npos) << warnings[0];
    Analytics::LogEvent("still counted");
    EXPECT_EQ(Analytics::Recent().size(), 1u);
}

TEST_F(AnalyticsTest, BytesThatAreNotUtf8NeverCostTheEvent) {
    ASSERT_TRUE(Analytics::Open(dir));
    // The byte ff never occurs in UTF-8, and c3 announces a second byte that does not follow. By
    // default nlohmann's dump() throws on such text, so the writer must deal with it to keep the
    // event.
    Analytics::LogEvent("name\xff", {{"value", "bad\xc3"}});
    Analytics::Close();
    const std::vector<std::string> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(nlohmann::json::accept(lines[0])) << lines[0];
    EXPECT_TRUE(warnings.empty());
}

}  // namespace
}  // namespace sable
