// Wiring on the player's ride: an enemy rocket's blast that reaches the vehicle wrecks it
// (PlayerVahicleGetAttacked on the same object). The player's own blasts and every bullet leave
// it alone.
#pragma once

#include "platform/physics/damage.h"
#include "platform/core/scene.h"

namespace sable {

class PlayerVahicleRocketHit final : public Component, public DamageReceiver {
public:
    // An explosion not fired by the player calls GetAttackedByEnemies(true) on this object's
    // PlayerVahicleGetAttacked (nothing when it has none).
    void TakeDamage(const DamageInfo& info) override;
};

}  // namespace sable
