#include "mission_play/StoreManager.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include "mission_play/PrefKeys.h"
#include "platform/services/prefs.h"

namespace sable {
namespace {

// Balances are stored as 32-bit integers; a sum past the range would be undefined behaviour,
// so it stops at the limit instead of wrapping into a nonsense balance.
int ClampedSum(std::int64_t a, std::int64_t b) {
    const std::int64_t sum = a + b;
    return static_cast<int>(std::clamp<std::int64_t>(sum, std::numeric_limits<int>::min(),
                                                     std::numeric_limits<int>::max()));
}

}  // namespace

void StoreManager::Awake() {
    // Before the duplicate check on purpose: a copy made by a later menu load still restores the
    // first-run wallet if its marker went missing.
    defualtCoins();
    Service::Claim(this);  // a later copy destroys its own object here
}

int StoreManager::GetTotalCoins() const {
    return PlayerPrefs::GetInt(prefkeys::TotalCoins);
}

void StoreManager::addCoins(int quantity) {
    PlayerPrefs::SetInt(prefkeys::TotalCoins, ClampedSum(GetTotalCoins(), quantity));
}

void StoreManager::consumeCoins(int quantity) {
    PlayerPrefs::SetInt(prefkeys::TotalCoins,
                        ClampedSum(std::max(GetTotalCoins(), 0), -std::int64_t{quantity}));
}

int StoreManager::GetTotalXP() const {
    return PlayerPrefs::GetInt(prefkeys::TotalXP);
}

void StoreManager::AddXP(int Xp) {
    PlayerPrefs::SetInt(prefkeys::TotalXP, ClampedSum(GetTotalXP(), Xp));
}

int StoreManager::GetMediKit() const {
    return PlayerPrefs::GetInt(prefkeys::mediKitPack);
}

void StoreManager::GiveMediKit(int quantity) {
    PlayerPrefs::SetInt(prefkeys::mediKitPack, ClampedSum(GetMediKit(), quantity));
}

void StoreManager::consumeMediKit(int quantity) {
    PlayerPrefs::SetInt(prefkeys::mediKitPack,
                        ClampedSum(std::max(GetMediKit(), 0), -std::int64_t{quantity}));
}

void StoreManager::defualtCoins() {
    if (PlayerPrefs::HasKey(prefkeys::SetInitialCurrency)) return;
    PlayerPrefs::SetInt(prefkeys::mediKitPack, 2);
    PlayerPrefs::SetInt(prefkeys::TotalXP, 0);
    PlayerPrefs::SetString(prefkeys::SetInitialCurrency, prefvalues::Set);
}

}  // namespace sable
