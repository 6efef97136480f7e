// Small pieces the ad manager and the network adapters share.
#pragma once

#include <cstdint>
#include <exception>
#include <string>
#include <type_traits>
#include <string_view>

#include "mission_play/PrefKeys.h"
#include "platform/ads/ad_network.h"
#include "platform/services/prefs.h"

namespace sable::ads {

// The stored switch that turns every interstitial and banner off.
inline bool RemoveAds() {
    return PlayerPrefs::GetString(prefkeys::remove_ads) == prefvalues::True;
}

// A call into a network kit: whatever the kit raises ends the call as if nothing were ready.
template <class F>
auto Guarded(F&& f) -> decltype(f()) {
    using R = decltype(f());
    try {
        return f();
    } catch (const std::exception&) {
    } catch (...) {
    }
    if constexpr (!std::is_void_v<R>) return R();
}

// Where the number of a network's last paid showing is kept.
inline std::string PaidKey(std::string_view network) {
    return "ads." + std::string(network) + ".paid";
}
inline bool IsPaid(std::string_view network, std::uint64_t serial) {
    return serial <= static_cast<std::uint64_t>(PlayerPrefs::GetInt(PaidKey(network)));
}
// Pays a completed showing once, whatever order or number of reports its network sends and
// across restarts: the grant and the record that it was paid are one durable batch.
template <class F>
bool PayOnce(std::string_view network, std::uint64_t serial, F&& grant) {
    if (IsPaid(network, serial)) return false;
    PrefsBatch batch;
    PlayerPrefs::SetInt(PaidKey(network), static_cast<int>(serial));
    grant();
    batch.Commit();
    return true;
}
// The reward a report is for: the one the showing carried, else the adapter's last.
inline const std::string& RewardOf(const AdEvent& e, const std::string& rewardType) {
    return e.customData.empty() ? rewardType : e.customData;
}

inline constexpr std::string_view kSkippedMessage = "YOU DID NOT WATCH THE WHOLE VIDEO";

}  // namespace sable::ads
