// The player's own event hub: inventory, hands, ammunition and health notifications. Controls
// bound in the scene raise the events; Player_Health listens to the two health events.
#pragma once

#include <string>

#include "platform/core/event.h"
#include "platform/core/scene.h"

namespace sable {

class Player_Master final : public Component {
public:
    using GeneralEventHandler = Event<>::Function;
    using AmmoPickupEventHandler = Event<std::string, int>::Function;
    using PlayerHealthEventHandler = Event<int>::Function;

    Event<> EventInventoryChanged;
    Event<> EventHandsEmpty;
    Event<> EventAmmoChanged;
    // (ammunition name, quantity)
    Event<std::string, int> EventPickedUpAmmo;
    // (amount of health lost)
    Event<int> EventPlayerHealthDeduction;
    // (amount of health gained)
    Event<int> EventPlayerHealthIncerase;

    // Each raises its event; with no handler subscribed nothing happens.
    void CallEventInventoryChanged();
    void CallEventHandsEmpty();
    void CallEventAmmoChanged();
    void CallEventPickedUpAmmo(const std::string& ammoName, int quantity);
    void CallEventPlayerHealthDeduction(int dmg);
    void CallEventPlayerHealthIncrease(int increase);
};

}  // namespace sable
