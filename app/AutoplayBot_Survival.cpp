/*
 * Turns the "NPC" layer's number into a one-bit mask, or 0.
 */
#include "app/AutoplayBot_Survival.h"

#include "platform/physics/physics.h"

namespace sable {

int TacticalSoldierLayerMask() {
    const int layer = LayerMask::NameToLayer("NPC");
    return layer < 0 ? 0 : 1 << layer;
}

}  // namespace sable
