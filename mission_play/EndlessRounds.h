// The endless mode's rounds: once the last level of the typed campaign "Mission_2" has been won,
// starting the campaign from its highest level goes on through its levels again, round after
// round, each stronger than the last. The round, the level reached in it and the best round are
// kept in the preferences store under keys of their own; the catalogue's own progress is left as
// its rules make it.
#pragma once

#include <string_view>

namespace sable {

class MissionManager;

class EndlessRounds {
public:
    static constexpr std::string_view kMission = "Mission_2";
    // The round being played through (0 until the campaign is first beaten).
    static constexpr std::string_view kRoundKey = "SableEndlessRound";
    // The level of that round to play next.
    static constexpr std::string_view kLevelKey = "SableEndlessLevel";
    // The highest round ever reached.
    static constexpr std::string_view kBestRoundKey = "SableEndlessBestRound";

    static int Round();
    static int NextLevel();
    static int BestRound();

    // Called as a "Mission_2" level scene loads. When the campaign has been beaten and the
    // catalogue starts the mission at its highest level (the mode's own start, without a level
    // choice), the catalogue's selection moves to the round's next level and that round is the
    // one played; the round's next level selected itself plays in the round too. Otherwise the
    // level plays as the campaign wrote it (round 0). Returns the
    // round played, also kept for PlayingRound until the next call or Engine::Reset.
    static int BeginLevel(MissionManager& catalogue);
    static int PlayingRound();

    // A "Mission_2" level `levelNo` of `totalLevels` was won while playing `playingRound`:
    // the round moves on to its next level, or to the next round after its last; winning the
    // campaign's last level the first time starts round 1.
    static void LevelWon(int levelNo, int totalLevels, int playingRound);
};

}  // namespace sable
