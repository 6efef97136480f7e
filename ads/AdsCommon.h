// Small pieces the ad manager and the network adapters share.
#pragma once

#include <exception>
#include <type_traits>
#include <string_view>

#include "mission_play/PrefKeys.h"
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

inline constexpr std::string_view kSkippedMessage = "YOU DID NOT WATCH THE WHOLE VIDEO";

}  // namespace sable::ads
