/*
 * Forwards each call to its matching event with the arguments unchanged, so whoever raises a
 * notification need not know its listeners, such as Player_Health for the two health events.
 */
#include "mission_play/Player_Master.h"

namespace sable {

void Player_Master::CallEventInventoryChanged() {
    EventInventoryChanged.Invoke();
}

void Player_Master::CallEventHandsEmpty() {
    EventHandsEmpty.Invoke();
}

void Player_Master::CallEventAmmoChanged() {
    EventAmmoChanged.Invoke();
}

void Player_Master::CallEventPickedUpAmmo(const std::string& ammoName, int quantity) {
    EventPickedUpAmmo.Invoke(ammoName, quantity);
}

void Player_Master::CallEventPlayerHealthDeduction(int dmg) {
    EventPlayerHealthDeduction.Invoke(dmg);
}

void Player_Master::CallEventPlayerHealthIncrease(int increase) {
    EventPlayerHealthIncerase.Invoke(increase);
}

}  // namespace sable
