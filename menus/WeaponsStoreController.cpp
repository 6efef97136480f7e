#include "menus/WeaponsStoreController.h"

#include "mission_play/PrefKeys.h"
#include "platform/services/prefs.h"

namespace sable {

void WeaponsStoreController::Awake() {
    Service::Claim(this);  // a later copy destroys its own object here
}

int WeaponsStoreController::GetGrenadeCount() const {
    return PlayerPrefs::GetInt(prefkeys::totalGrenades);
}

void WeaponsStoreController::consumeGrenade(int n) {
    const int count = GetGrenadeCount();
    // Never below 0: a count taken past zero would read as a debt the store cannot show.
    const int left = count <= 0 || n >= count ? 0 : count - n;
    PlayerPrefs::SetInt(prefkeys::totalGrenades, left);
}

}  // namespace sable

namespace sable {

void WeaponsStoreController::GiveGrenade(int n) {
    PlayerPrefs::SetInt(prefkeys::totalGrenades, GetGrenadeCount() + n);
}

}  // namespace sable
