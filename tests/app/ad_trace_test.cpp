// The adverts a bot's game meets are the ones the game's placements prescribe, and every coin in
// the save is accounted for by the trace.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "content/AdsContent.h"
#include "content/MissionCatalogue.h"
#include "tests/support/Executable.h"

namespace sable {
namespace {

using nlohmann::json;
using tests::RunResult;

class AdTraceTest : public tests::ExecutableTest {};

// Gives the network's name as the trace writes it, for comparison with the ad types in the content
// tables. A type outside the four yields an empty string.
std::string NetworkOf(AdType t) {
    switch (t) {
        case AdType::LumenAds: return "Lumen";
        case AdType::Facebook: return "Facebook";
        case AdType::Chartboost: return "Chartboost";
        case AdType::GoogleAdMob: return "GoogleAdMob";
    }
    return "";
}

// Plays five levels with the bot for each seed, then reads the trace once from top to bottom. The
// flags carry what earlier lines said: a loading placement must come before its level start, and a
// level end before its result placement. Coins are summed from the events and compared with the
// balance saved last.
TEST_F(AdTraceTest, ABotsGameMeetsThePrescribedAdvertsAndItsCoinsAddUp) {
    const AdsContent ads =
        LoadAdsContent(DefaultContentDataDir() / "ads.json", "store.sableops.example");
    for (int seed : {1, 2}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        // Each seed gets its own folder, so no run begins with coins saved by another and both
        // sums can start at 0.
        const auto dir = root / ("seed" + std::to_string(seed));
        const auto trace = dir / "trace.jsonl";
        const RunResult r = Run({"play", "--levels", "5", "--seed", std::to_string(seed),
                                 "--data-dir", (dir / "data").string(), "--trace", trace.string()});
        ASSERT_EQ(r.status, 0) << r.out << r.err;

        std::istringstream lines(tests::ReadFile(trace));
        int level = -1;             // index of the level being played
        std::string result;         // of the level that ended, until its placement is seen
        int loadingAds = 0, resultAds = 0, levelStarts = 0, levelEnds = 0;
        // No load has been seen yet, so the first one may be shown or held back.
        bool lastLoadShown = false, sawLoadAd = false;
        int videosShown = 0, videosGranted = 0;
        long coins = 0, accounted = 0;
        for (std::string line; std::getline(lines, line);) {
            // The const operator[] of nlohmann::json needs the key to exist, so the branches test
            // the event type before they read keys that belong to it.
            const json e = json::parse(line);
            const std::string ev = e["ev"];
            if (ev == "analytics" && e["event"] == "level_start") {
                EXPECT_TRUE(sawLoadAd) << "a level started without its loading placement";
                // Cleared so that one loading placement cannot vouch for two level starts.
                sawLoadAd = false;
                level = e["params"]["level"];
                ++levelStarts;
            } else if (ev == "level_end") {
                result = e["result"];
                ++levelEnds;
            } else if (ev == "ad" && e["placement"] == "LevelLoadingAd") {
                ++loadingAds;
                sawLoadAd = true;
                const bool shown = e["outcome"] == "shown";
                if (shown) {
                    EXPECT_EQ(e["network"], "Facebook");
                }
                // After a shown one the next load shows none.
                if (lastLoadShown) {
                    EXPECT_EQ(e["outcome"], "held_back");
                }
                lastLoadShown = shown;
            } else if (ev == "ad" && (e["placement"] == "ShowMissionCompleteAd" ||
                                      e["placement"] == "ShowMissionFailedAd")) {
                ++resultAds;
                ASSERT_FALSE(result.empty()) << "a result advert without a result";
                EXPECT_EQ(e["placement"], result == "complete" ? "ShowMissionCompleteAd"
                                                               : "ShowMissionFailedAd");
                const auto& table = result == "complete" ? ads.adsOnMissions.missionCompleteAds
                                                         : ads.adsOnMissions.missionFailedAds;
                // A level past the end of the table has no entry to compare with, and the level is
                // -1 until the first start, which is no valid index.
                if (e["kind"] == "interstitial" && level >= 0 &&
                    level < static_cast<int>(table.size())) {
                    std::set<std::string> allowed;
                    for (AdType t : table[static_cast<std::size_t>(level)].adTypes)
                        allowed.insert(NetworkOf(t));
                    EXPECT_TRUE(allowed.count(e["network"])) << line;
                }
                // Used up here, so a second result placement without a new level end fails the
                // assertion above.
                result.clear();
            } else if (ev == "ad" && e["kind"] == "rewarded" && e["outcome"] == "shown") {
                ++videosShown;
            } else if (ev == "reward_video") {
                if (e["granted"]) {
                    ++videosGranted;
                    accounted += e["coins"].get<long>();
                }
            } else if (ev == "reward") {
                accounted += e["coins"].get<long>();
            } else if (ev == "purchase") {
                accounted -= e["price"].get<long>();
            } else if (ev == "prefs" && e["key"] == "TotalCoins") {
                // Each write replaces the one before, so the last stands as the final balance.
                // Rewards of 100 and 50 and a purchase at 30, for example, must leave 120.
                coins = e["value"].get<long>();
            }
        }
        EXPECT_EQ(levelStarts, 5);
        EXPECT_EQ(loadingAds, levelStarts);
        // Play stops at the last result screen, before its advert comes up.
        EXPECT_EQ(resultAds, levelEnds - 1);
        // A video may be shown without its reward being granted, but not the other way round.
        EXPECT_LE(videosGranted, videosShown);
        EXPECT_GT(videosShown, 0) << "the bot never asked for a video";
        EXPECT_EQ(coins, accounted);
    }
}

}  // namespace
}  // namespace sable
