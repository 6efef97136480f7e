// The weapon store model: one object for the whole run that owns the stored weapons, item packs
// and counts. So far it answers for the grenade stock; every count lives in the preferences
// store, never in a field, so every reader sees the same number.
#pragma once

#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {

class WeaponsStoreController final : public Component {
public:
    using Service = SingleService<WeaponsStoreController>;

    // The registered instance, else the first live one in the loaded scenes (then registered),
    // else nullptr.
    static WeaponsStoreController* Instance() { return Service::Instance(); }
    // An instance has already been made in this run.
    static bool isCreated() { return Service::IsCreated(); }

    // Registers the first instance and keeps it across scene loads; a later copy destroys
    // itself.
    void Awake() override;

    // Grenades owned: the int "totalGrenades" (0 when never written).
    int GetGrenadeCount() const;
    // Takes `n` grenades: the stock becomes 0 when it was 0 or less, else it is reduced by n
    // (never below 0).
    void consumeGrenade(int n);
    // Adds `n` grenades to the stock.
    void GiveGrenade(int n);
};

}  // namespace sable
