// A hit zone of a character (head, chest, limb): sits on the body part's collider object, takes
// the hits that reach that collider and hands them, scaled, to the character's damage component
// higher up (the nearest CharacterDamageReceiver on its own object or above).
//
// The player's hits are multiplied by `damageMultiplier` (a head zone of 2 doubles them); other
// soldiers' shots and blasts of others count as they come. A player's hit that kills the
// character from close by may play a head-shot sound and start the player's bullet time.
#pragma once

#include "platform/audio/audio.h"
#include "platform/physics/damage.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

class CharacterDamageReceiver;

class LocationDamage : public Component, public DamageReceiver {
public:
    // Settings (editor values).
    float damageMultiplier = 1.0f;
    // Played at the zone when a hit of it kills the character, the attacker was within
    // `headShotRange` and it was no explosion; optional.
    const AudioClip* headShotSound = nullptr;
    float headShotRange = 15.0f;
    // Chance (0..1) that a killing hit by the player starts the player's bullet time, and for
    // how many seconds.
    float sloMoKillChance = 0.0f;
    float sloMoKillTime = 0.9f;
    // Raised when a hit of the player's on this zone kills the character (a head zone's
    // listener counts the head shot).
    Event<> onPlayerKill;

    // A hit of this zone: direction of travel and where the attacker stood; `attacker` may be
    // null. Forwarded to the character with the struck part's body; does nothing without one.
    void ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos, SceneObject* attacker,
                     bool isPlayer, bool isExplosion);
    // The common damage path: as ApplyDamage, with the hit's push.
    void TakeDamage(const DamageInfo& info) override;

    // The character damage this zone forwards to, or nullptr. Transient: do not store.
    CharacterDamageReceiver* Receiver() const;

private:
    void Forward(float damage, Vector3 attackDir, Vector3 attackerPos, SceneObject* attacker,
                 bool isPlayer, bool isExplosion, float bodyForce);
};

}  // namespace sable
