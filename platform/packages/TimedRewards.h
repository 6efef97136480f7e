// The reward package's timed prizes: each prize becomes claimable again a fixed number of
// seconds after its last claim, on the application's local clock (RewardClock). The last claim
// of each prize lives in the preferences store, so the wait goes on across restarts.
//
//   timed.prizes = {{{"CASH", 100}, 4 * 3600}};
//   subscriptions_ += timed.onClaimTimedPrize.Subscribe(this, &Game::PayTimedPrize);
//
// A fresh install may claim every prize at once. A clock moved backwards only makes the wait
// longer: a prize is ready when the clock is at least its interval past the last claim.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/packages/DailyRewards.h"

namespace sable {

class Button;
class Text;

class TimedRewards : public Component {
public:
    struct TimedPrize {
        RewardPrize prize;
        int intervalSeconds = 3600;  // at least 1
    };
    // Preferences key prefix of a prize's last claim: "TimedReward_" followed by its index
    // (a string holding the local clock's seconds, which outgrow an int in 2038).
    static constexpr std::string_view kLastClaimPrefix = "TimedReward_";

    // --- settings ---
    std::vector<TimedPrize> prizes;
    // The window's parts, each optional, one per prize: its claim button and its label.
    std::vector<Ref<Button>> claimButtons;
    std::vector<Ref<Text>> labels;

    // --- hooks ---
    // After a claim was recorded, with the prize index; listeners' writes join its transaction.
    Event<int> onClaimTimedPrize;

    // The prize at `index`; unit "" and amount 0 outside the list.
    RewardPrize GetPrize(int index) const;
    // Seconds until prize `index` is ready: 0 when it is, -1 for no such prize.
    std::int64_t SecondsUntilReady(int index) const;
    // Claims prize `index` when ready; true when claimed.
    bool Claim(int index);
    // Rewrites the labels ("READY" or the time left as H:MM:SS) and the buttons.
    void Refresh();

    void OnEnable() override;
    void Update() override;

private:
    std::int64_t shownSecond_ = -1;
};

}  // namespace sable
