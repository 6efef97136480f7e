#include "platform/packages/TimedRewards.h"

#include <charconv>
#include <cstdio>

#include "platform/services/prefs.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

std::string LastClaimKey(int index) {
    return std::string(TimedRewards::kLastClaimPrefix) + std::to_string(index);
}

// The stored second of the last claim; nullopt when never claimed. A value that is not a number
// (a hand edit) counts as a claim just now, so it never hands out a free prize.
std::optional<std::int64_t> LastClaim(int index, std::int64_t now) {
    const std::string key = LastClaimKey(index);
    if (!PlayerPrefs::HasKey(key)) return std::nullopt;
    const std::string text = PlayerPrefs::GetString(key);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return now;
    return value;
}

}  // namespace

RewardPrize TimedRewards::GetPrize(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= prizes.size()) return {};
    return prizes[static_cast<std::size_t>(index)].prize;
}

std::int64_t TimedRewards::SecondsUntilReady(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= prizes.size()) return -1;
    const std::int64_t now = RewardClock::LocalSeconds();
    const std::optional<std::int64_t> last = LastClaim(index, now);
    if (!last) return 0;
    const std::int64_t interval =
        std::max(1, prizes[static_cast<std::size_t>(index)].intervalSeconds);
    // A clock put back before the last claim waits the whole interval from the claim itself.
    const std::int64_t readyAt = *last + interval;
    return now >= readyAt ? 0 : readyAt - now;
}

bool TimedRewards::Claim(int index) {
    if (SecondsUntilReady(index) != 0) return false;
    {
        PrefsBatch batch;
        PlayerPrefs::SetString(LastClaimKey(index), std::to_string(RewardClock::LocalSeconds()));
        onClaimTimedPrize.Invoke(index);
        batch.Commit();
    }
    Refresh();
    return true;
}

void TimedRewards::Refresh() {
    shownSecond_ = RewardClock::LocalSeconds();
    for (std::size_t i = 0; i < prizes.size(); ++i) {
        const std::int64_t left = SecondsUntilReady(static_cast<int>(i));
        if (i < claimButtons.size())
            if (Button* button = claimButtons[i].Get()) button->interactable = left == 0;
        if (i >= labels.size()) continue;
        Text* label = labels[i].Get();
        if (!label) continue;
        const RewardPrize& prize = prizes[i].prize;
        std::string line = std::to_string(prize.amount) + " " + prize.unit + "\n";
        if (left == 0) {
            line += "READY";
        } else {
            char clock[32];
            std::snprintf(clock, sizeof clock, "%lld:%02lld:%02lld",
                          static_cast<long long>(left / 3600),
                          static_cast<long long>(left / 60 % 60),
                          static_cast<long long>(left % 60));
            line += clock;
        }
        label->text = line;
    }
}

void TimedRewards::OnEnable() {
    Refresh();
}

void TimedRewards::Update() {
    // The countdown moves once a second, not every frame.
    if (RewardClock::LocalSeconds() != shownSecond_) Refresh();
}

}  // namespace sable
