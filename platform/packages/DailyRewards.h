// The daily and timed reward package: a calendar of daily prizes, claimable once per calendar
// day of the device's local clock, with its window; what was claimed lives in the preferences
// store, so a claim survives a restart. The game listens to the claim notification and pays.
//
//   rewards.prizes = {{"CASH", 500}, {"GRENADE", 3}, ...};      // day 0, day 1, ...
//   subscriptions_ += rewards.onClaimPrize.Subscribe(this, &Game::PayDailyPrize);
//   rewards.Claim();   // true when today's prize was claimed; listeners were told the day
//
// Claim rules: one claim per local calendar day. The calendar advances one day per claim and
// starts over after its last day. A clock moved backwards never grants a second claim: the next
// claim waits until the clock passes the day of the last one. A clock moved forwards grants one
// claim, however many days it skipped.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class Button;
class Text;

// One prize as the package hands it out: a unit name and an amount.
struct RewardPrize {
    std::string unit;
    int amount = 0;
};

// The application's local wall clock, as the reward package reads it. Tests and the runner may
// replace it; the device's clock serves otherwise.
class RewardClock {
public:
    // Seconds since 1970-01-01 00:00 of the local wall time (UTC plus the local offset).
    static std::int64_t LocalSeconds();
    // The local calendar day: LocalSeconds divided by 86400, rounded down.
    static std::int64_t LocalDay();
    // Replaces the clock; nullptr goes back to the device's clock.
    static void Set(std::function<std::int64_t()> localSeconds);
};

class DailyRewards : public Component {
public:
    // Preferences keys of the claim record: the local day of the last claim (absent: never
    // claimed) and the calendar index of the next prize.
    static constexpr std::string_view kLastClaimDayKey = "DailyReward_LastClaimDay";
    static constexpr std::string_view kNextDayKey = "DailyReward_NextDay";

    // --- settings ---
    // The calendar: the prize of day 0, day 1, ...
    std::vector<RewardPrize> prizes;
    // The window's parts, each optional: one label per calendar day (in calendar order), the
    // claim button and a line saying when the next prize comes.
    std::vector<Ref<Text>> dayTexts;
    Ref<Button> claimButton;
    Ref<Text> statusText;

    // --- hooks ---
    // After a claim was recorded, with the calendar index of the claimed prize. Listeners'
    // writes to the preferences store join the claim's transaction.
    Event<int> onClaimPrize;

    // The prize of calendar day `day`; unit "" and amount 0 outside the calendar.
    RewardPrize GetPrize(int day) const;
    // The calendar index the next claim gives (0 on a fresh install).
    int NextDay() const;
    // Whether today's prize can be claimed.
    bool CanClaim() const;
    // Claims today's prize when allowed: records the claim and tells the listeners, in one
    // transaction of the preferences store. True when claimed.
    bool Claim();
    // The claim button.
    void ClaimButtonPressed() { Claim(); }
    // Rewrites the window's labels and the claim button.
    void Refresh();

    void OnEnable() override;
    void Update() override;

private:
    std::int64_t shownDay_ = -1;  // the local day the window was last written for
};

}  // namespace sable
