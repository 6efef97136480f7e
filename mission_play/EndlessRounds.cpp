#include "mission_play/EndlessRounds.h"

#include <algorithm>

#include "mission_play/MissionManager.h"
#include "platform/core/engine.h"
#include "platform/services/prefs.h"

namespace sable {
namespace {

int& Playing() {
    static int round = 0;
    static const bool hooked = [] {
        Engine::OnReset([] { round = 0; });
        return true;
    }();
    (void)hooked;
    return round;
}

void SetRound(int round, int level) {
    PlayerPrefs::SetInt(EndlessRounds::kRoundKey, round);
    PlayerPrefs::SetInt(EndlessRounds::kLevelKey, level);
    if (round > EndlessRounds::BestRound())
        PlayerPrefs::SetInt(EndlessRounds::kBestRoundKey, round);
}

}  // namespace

int EndlessRounds::Round() {
    return std::max(0, PlayerPrefs::GetInt(kRoundKey));
}

int EndlessRounds::NextLevel() {
    return std::max(0, PlayerPrefs::GetInt(kLevelKey));
}

int EndlessRounds::BestRound() {
    return std::max(0, PlayerPrefs::GetInt(kBestRoundKey));
}

int EndlessRounds::PlayingRound() {
    return Playing();
}

int EndlessRounds::BeginLevel(MissionManager& catalogue) {
    Playing() = 0;
    if (catalogue.GetSelectedMission() != kMission) return 0;
    const int round = Round();
    const int total = catalogue.GetTotalLevel(kMission);
    if (round < 1 || total < 1) return 0;
    const int last = total - 1;
    const int next = std::min(NextLevel(), last);
    // The mode's own start (the highest level, which the catalogue selects when no level was
    // chosen) continues the round where it stands; so does the round's next level itself, which
    // the result screen's next and replay buttons load.
    const bool modeStart =
        catalogue.SelectedLevel == last && catalogue.GetunLockedLevels(kMission) == last;
    if (!modeStart && catalogue.SelectedLevel != next) return 0;
    catalogue.SelectedLevel = next;
    Playing() = round;
    return round;
}

void EndlessRounds::LevelWon(int levelNo, int totalLevels, int playingRound) {
    const int last = totalLevels - 1;
    if (playingRound >= 1) {
        if (levelNo >= last)
            SetRound(playingRound + 1, 0);
        else
            SetRound(playingRound, levelNo + 1);
        // The catalogue keeps the campaign's rules: after the round's next level is won the
        // next start of the mode is again at the highest level, which continues the round.
        return;
    }
    if (levelNo >= last && Round() == 0) SetRound(1, 0);
}

}  // namespace sable
