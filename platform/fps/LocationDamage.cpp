/*
 * Passes hits on a body part to the character above it. Both entry points feed Forward, which
 * scales the player's damage, hands it on with this part's rigid body, and compares IsDead before
 * and after so that kill effects follow only the player's hit that caused the death.
 */
#include "platform/fps/LocationDamage.h"

#include "platform/fps/CharacterDamage.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/PlayAudioAtPosition.h"
#include "platform/physics/physics.h"
#include "platform/core/random.h"

namespace sable {

// Looks the receiver up at each hit, skipping disabled ones. An object awaiting destruction ends
// the search, so its hits do not pass to something higher up.
CharacterDamageReceiver* LocationDamage::Receiver() const {
    for (const Transform* t = &transform(); t; t = t->parent()) {
        const SceneObject& o = t->gameObject();
        if (o.IsDestroyPending()) return nullptr;
        for (const auto& c : o.components()) {
            auto* receiver = dynamic_cast<CharacterDamageReceiver*>(c.get());
            if (receiver && c->enabled() && !c->IsDestroyPending()) return receiver;
        }
    }
    return nullptr;
}

void LocationDamage::ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos,
                                 SceneObject* attacker, bool isPlayer, bool isExplosion) {
    Forward(damage, attackDir, attackerPos, attacker, isPlayer, isExplosion, 0.0f);
}

void LocationDamage::TakeDamage(const DamageInfo& info) {
    Forward(info.amount, info.direction, info.attackerPosition, info.attacker.Get(),
            info.fromPlayer, info.kind == DamageKind::Explosion, info.force);
}

void LocationDamage::Forward(float damage, Vector3 attackDir, Vector3 attackerPos,
                             SceneObject* attacker, bool isPlayer, bool isExplosion,
                             float bodyForce) {
    CharacterDamageReceiver* receiver = Receiver();
    if (!receiver) return;
    // Must be read before the damage goes in; otherwise hits on a corpse would count as kills.
    const bool wasDead = receiver->IsDead();
    const float amount = isPlayer ? damage * damageMultiplier : damage;
    receiver->ApplyDamage(amount, attackDir, attackerPos, attacker, isPlayer, isExplosion,
                          GetComponent<Rigidbody>(), bodyForce);
    if (wasDead || !receiver->IsDead() || !isPlayer) return;

    if (!isExplosion) onPlayerKill.Invoke();
    const Vector3 position = transform().position();
    if (!isExplosion && Vector3::Distance(attackerPos, position) < headShotRange)
        PlayAudioAtPosition::PlayClipAt(headShotSound, position);
    // A chance of 0.25 starts bullet time on about one kill in four, explosions included. The
    // player is looked for on the attacker and its children, not its parents.
    if (sloMoKillChance > 0 && Random::value() < sloMoKillChance && attacker) {
        if (auto* player = attacker->GetComponentInChildren<FPSPlayer>())
            player->StartBulletTime(sloMoKillTime);
    }
}

}  // namespace sable
