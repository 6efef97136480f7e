// The reward package: daily prizes once per local calendar day (the clock moved back never
// grants a second claim, a claim survives a restart) and timed prizes on their interval.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "platform/packages/DailyRewards.h"
#include "platform/packages/TimedRewards.h"
#include "platform/ui/ui.h"
#include "platform/services/prefs.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

namespace fs = std::filesystem;

// Checks when prizes are granted, refused and displayed while the test moves the clock forward and
// back. SetUp makes RewardClock read the fixture's `now`, so assigning `now` is how a test moves
// time, and the day indexes announced by the daily component collect in `claimed`. Daily claims
// turn on the calendar day, timed ones on a wait in seconds. Both keep their records in
// PlayerPrefs, which the restart test points at a file and the timed test overwrites by key.
constexpr std::int64_t kDay = 86400;
// 2026-12-24 09:00 local time.
constexpr std::int64_t kStart = 20811 * kDay + 9 * 3600;

class RewardPackageTest : public tests::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        RewardClock::Set([this] { return now; });
    }
    void TearDown() override {
        // The installed clock holds a pointer to this fixture, so it is removed before the fixture
        // goes away.
        RewardClock::Set(nullptr);
        GameFixture::TearDown();
    }
    DailyRewards& MakeDaily() {
        DailyRewards& d = CreateObject("DailyRewards").AddComponent<DailyRewards>();
        d.prizes = {{"CASH", 500}, {"GRENADE", 3}, {"ARMOR", 1}};
        d.onClaimPrize.Add([this](int day) { claimed.push_back(day); });
        return d;
    }
    std::int64_t now = kStart;
    std::vector<int> claimed;
};

TEST_F(RewardPackageTest, ADailyPrizeIsClaimedOncePerLocalDayWhateverTheClockDoes) {
    DailyRewards& daily = MakeDaily();
    struct Step {
        const char* what;
        std::int64_t at;  // seconds after kStart
        bool claims;
        int prize;  // the day index handed to listeners
    };
    // The steps run in order on one component. kStart is 09:00 on day 20811, so midnight is 15 *
    // 3600 seconds off and the fourth step is day 20812. Going back gives days 20804 and 20812
    // again, neither later than the last claim. The jump to day 20821 moves the calendar on by one
    // prize, not nine, and the next day wraps from index 2 to 0.
    const Step steps[] = {
        {"first start", 0, true, 0},
        {"again the same day", 3600, false, -1},
        {"just before midnight", 15 * 3600 - 1, false, -1},
        {"just after midnight", 15 * 3600, true, 1},
        {"clock put back a week", -7 * kDay, false, -1},
        {"back to the claim's day", kDay, false, -1},
        {"clock put forward ten days", 10 * kDay, true, 2},
        {"the calendar starts over", 11 * kDay, true, 0},
        {"the same day after that", 11 * kDay + 60, false, -1},
    };
    for (const Step& s : steps) {
        now = kStart + s.at;
        claimed.clear();
        // CanClaim is asked first and must not use up the claim that follows it.
        EXPECT_EQ(daily.CanClaim(), s.claims) << s.what;
        EXPECT_EQ(daily.Claim(), s.claims) << s.what;
        EXPECT_EQ(claimed, s.claims ? std::vector<int>{s.prize} : std::vector<int>{}) << s.what;
    }
    EXPECT_EQ(daily.GetPrize(1).unit, "GRENADE");
    EXPECT_EQ(daily.GetPrize(1).amount, 3);
    EXPECT_EQ(daily.GetPrize(3).unit, "") << "outside the calendar";
}

TEST_F(RewardPackageTest, TheWindowShowsTheCalendarAndOffersTheClaimOnlyWhenDue) {
    DailyRewards& daily = MakeDaily();
    Text& day0 = CreateObject("Day0").AddComponent<Text>();
    Text& day1 = CreateObject("Day1").AddComponent<Text>();
    Button& claim = CreateObject("Claim").AddComponent<Button>();
    daily.dayTexts = {&day0, &day1};
    daily.claimButton = &claim;
    daily.Refresh();
    EXPECT_EQ(day0.text, "DAY 1\n500 CASH\nTODAY");
    EXPECT_EQ(day1.text, "DAY 2\n3 GRENADE");
    EXPECT_TRUE(claim.interactable);
    ASSERT_TRUE(daily.Claim());
    EXPECT_EQ(day0.text, "DAY 1\n500 CASH\nCLAIMED");
    EXPECT_FALSE(claim.interactable);
    // The window turns over at midnight while it is open.
    now += kDay;
    // Nothing calls Refresh after the clock moves, so the step itself has to bring the new day to
    // the window.
    Step();
    EXPECT_TRUE(claim.interactable);
    EXPECT_EQ(day1.text, "DAY 2\n3 GRENADE\nTODAY");
}

TEST_F(RewardPackageTest, AClaimSurvivesARestart) {
    const fs::path file =
        fs::temp_directory_path() / ("sable-daily-" + std::to_string(::getpid()) + ".sqlite3");
    fs::remove(file);
    {
        // The inner block closes the first store before the file is opened again. PlayerPrefs is
        // given a bare pointer, so it is detached before its store goes.
        auto store = PrefsStore::OpenFile(file);
        PlayerPrefs::Use(store.get());
        ASSERT_TRUE(MakeDaily().Claim());
        PlayerPrefs::Use(nullptr);
    }
    Engine::Reset();
    auto store = PrefsStore::OpenFile(file);
    PlayerPrefs::Use(store.get());
    now += 3600;
    DailyRewards& again = MakeDaily();
    EXPECT_FALSE(again.Claim()) << "the same day after a restart";
    now += kDay;
    claimed.clear();
    EXPECT_TRUE(again.Claim());
    EXPECT_EQ(claimed, std::vector<int>{1}) << "the calendar went on where it was";
    PlayerPrefs::Use(nullptr);
    store.reset();
    fs::remove(file);
    for (const char* companion : {"-wal", "-shm"}) fs::remove(file.string() + companion);
}

TEST_F(RewardPackageTest, ATimedPrizeComesBackAfterItsIntervalAndAClockPutBackOnlyWaitsLonger) {
    TimedRewards& timed = CreateObject("Timed").AddComponent<TimedRewards>();
    timed.prizes = {{{"CASH", 200}, 3600}, {{"GRENADE", 1}, 60}};
    std::vector<int> got;
    timed.onClaimTimedPrize.Add([&](int i) { got.push_back(i); });
    Text& label = CreateObject("Label").AddComponent<Text>();
    timed.labels = {&label};

    EXPECT_EQ(timed.SecondsUntilReady(0), 0) << "a fresh install may claim at once";
    ASSERT_TRUE(timed.Claim(0));
    EXPECT_EQ(got, std::vector<int>{0});
    EXPECT_FALSE(timed.Claim(0));
    EXPECT_EQ(timed.SecondsUntilReady(0), 3600);
    EXPECT_EQ(label.text, "200 CASH\n1:00:00");
    EXPECT_EQ(timed.SecondsUntilReady(1), 0) << "each prize has its own wait";

    now += 3599;
    EXPECT_FALSE(timed.Claim(0));
    now = kStart - 5 * kDay;
    // The prize is due at kStart + 3600, so from five days earlier the wait is 5 * 86400 + 3600 =
    // 435600 seconds.
    EXPECT_EQ(timed.SecondsUntilReady(0), 5 * kDay + 3600) << "put back: the whole wait";
    now = kStart + 3600;
    EXPECT_TRUE(timed.Claim(0));

    PlayerPrefs::SetString("TimedReward_1", "not a time");
    // This prize was ready a moment ago, so the unreadable record is what blocks it.
    EXPECT_FALSE(timed.Claim(1)) << "a damaged record gives no free prize";
    // -1 marks an index with no prize, since 0 already means ready.
    EXPECT_EQ(timed.SecondsUntilReady(7), -1);
    EXPECT_EQ(timed.GetPrize(7).amount, 0);
}

}  // namespace
}  // namespace sable
