#include "platform/packages/DailyRewards.h"

#include <ctime>
#include <limits>
#include <utility>

#include "platform/services/prefs.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

std::function<std::int64_t()>& ClockOverride() {
    static std::function<std::int64_t()> clock;
    return clock;
}

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
    return a / b - ((a % b != 0) && ((a < 0) != (b < 0)) ? 1 : 0);
}

// Days are kept as ints in the store; the day number of any real date fits with room to spare.
int StoredDay(std::int64_t day) {
    if (day > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
    if (day < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
    return static_cast<int>(day);
}

}  // namespace

std::int64_t RewardClock::LocalSeconds() {
    if (const auto& clock = ClockOverride()) return clock();
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    return static_cast<std::int64_t>(now) + local.tm_gmtoff;
}

std::int64_t RewardClock::LocalDay() {
    return FloorDiv(LocalSeconds(), kSecondsPerDay);
}

void RewardClock::Set(std::function<std::int64_t()> localSeconds) {
    ClockOverride() = std::move(localSeconds);
}

RewardPrize DailyRewards::GetPrize(int day) const {
    if (day < 0 || static_cast<std::size_t>(day) >= prizes.size()) return {};
    return prizes[static_cast<std::size_t>(day)];
}

int DailyRewards::NextDay() const {
    const int next = PlayerPrefs::GetInt(kNextDayKey);
    // A calendar shortened by an update starts over rather than pointing past its end.
    return next >= 0 && static_cast<std::size_t>(next) < prizes.size() ? next : 0;
}

bool DailyRewards::CanClaim() const {
    if (prizes.empty()) return false;
    if (!PlayerPrefs::HasKey(kLastClaimDayKey)) return true;
    // Strictly later: the same day, or any day before the last claim (a clock put back), waits.
    return RewardClock::LocalDay() > PlayerPrefs::GetInt(kLastClaimDayKey);
}

bool DailyRewards::Claim() {
    if (!CanClaim()) return false;
    const int day = NextDay();
    {
        PrefsBatch batch;
        PlayerPrefs::SetInt(kLastClaimDayKey, StoredDay(RewardClock::LocalDay()));
        PlayerPrefs::SetInt(kNextDayKey, static_cast<int>((static_cast<std::size_t>(day) + 1) %
                                                          prizes.size()));
        onClaimPrize.Invoke(day);
        batch.Commit();
    }
    Refresh();
    return true;
}

void DailyRewards::Refresh() {
    shownDay_ = RewardClock::LocalDay();
    const bool ready = CanClaim();
    const int next = NextDay();
    for (std::size_t i = 0; i < dayTexts.size(); ++i) {
        Text* text = dayTexts[i].Get();
        if (!text) continue;
        const RewardPrize prize = GetPrize(static_cast<int>(i));
        std::string line = "DAY " + std::to_string(i + 1) + "\n" + std::to_string(prize.amount) +
                           " " + prize.unit;
        if (static_cast<int>(i) < next) line += "\nCLAIMED";
        if (static_cast<int>(i) == next && ready) line += "\nTODAY";
        text->text = line;
    }
    if (Button* button = claimButton.Get()) button->interactable = ready;
    if (Text* status = statusText.Get())
        status->text = ready ? "CLAIM TODAY'S PRIZE" : "COME BACK TOMORROW";
}

void DailyRewards::OnEnable() {
    Refresh();
}

void DailyRewards::Update() {
    // The window turns over at local midnight while it is open.
    if (RewardClock::LocalDay() != shownDay_) Refresh();
}

}  // namespace sable
