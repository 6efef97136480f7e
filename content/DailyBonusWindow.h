// The daily bonus window of the main menu: the reward package's calendar and timed prize with
// the game's listeners, and the button that opens it. The prize tables come from
// content/data/prizes.json.
#pragma once

#include <filesystem>
#include <vector>

#include "platform/core/scene.h"
#include "platform/packages/DailyRewards.h"
#include "platform/packages/TimedRewards.h"

namespace sable {

class DailyBonusIntegration;
class MainUIController;

struct RewardPrizeTables {
    std::vector<RewardPrize> daily;
    std::vector<TimedRewards::TimedPrize> timed;
};

// Reads and checks the file. Throws DataError naming the file and the element: a missing
// field, an empty unit, an amount below 1, an interval below 1 second, an empty calendar.
RewardPrizeTables LoadRewardPrizes(const std::filesystem::path& file);

// The tables the windows built from now on hand out (RegisterContent sets the shipped ones).
void SetRewardPrizes(RewardPrizeTables tables);

// Builds the "DailyBonusButton" that opens the window on the main menu's screen `mainMenu`,
// and under the menu's canvas `menuCanvas` the window's own canvas "DailyBonusCanvas" (hidden
// until opened) with the day labels, "ClaimDailyButton", "ClaimTimedButton" and
// "CloseDailyBonusButton". Prizes rewrite the coin texts of `ui` when given.
DailyBonusIntegration& BuildDailyBonusWindow(SceneObject& menuCanvas, SceneObject& mainMenu,
                                             MainUIController* ui = nullptr);

}  // namespace sable
