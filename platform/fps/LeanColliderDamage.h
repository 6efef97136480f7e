// The player's leaning head. It sits on the body controller's lean collider object (the lean
// point) and hands the hits the head takes to the player above it, so a head peeking round a
// corner can be shot. It is deliberately no DamageReceiver: the common damage path already
// carries a hit of the head up to the player's object, and a blast that reaches both head and
// capsule must count once.
#pragma once

#include "platform/core/scene.h"

namespace sable {

class FPSPlayer;

class LeanColliderDamage : public Component {
public:
    // `damage` hit points for the player (FPSPlayer::ApplyDamage's rules); `attacker` may be null.
    // Without a player above it nothing happens.
    void ApplyDamage(float damage, SceneObject* attacker = nullptr, bool isMeleeAttack = false);

    // The player that takes the head's hits, or nullptr. Transient: do not store.
    FPSPlayer* Player() const;

    void Awake() override;

private:
    Ref<FPSPlayer> player_;
};

}  // namespace sable
