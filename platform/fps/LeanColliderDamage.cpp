#include "platform/fps/LeanColliderDamage.h"

#include "platform/fps/FPSPlayer.h"

namespace sable {

void LeanColliderDamage::Awake() {
    player_ = GetComponentInParent<FPSPlayer>();
}

FPSPlayer* LeanColliderDamage::Player() const {
    if (FPSPlayer* p = player_.Get()) return p;
    // Put on a head that was not yet under its player when it awoke.
    return GetComponentInParent<FPSPlayer>();
}

void LeanColliderDamage::ApplyDamage(float damage, SceneObject* attacker, bool isMeleeAttack) {
    if (FPSPlayer* player = Player()) player->ApplyDamage(damage, attacker, isMeleeAttack);
}

}  // namespace sable
