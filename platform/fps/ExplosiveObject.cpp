/*
 * Counts down hit points and sets off one blast when they run out or on request. Both damage paths
 * and Detonate end in DetonateBy, which differs between them only in who is credited.
 */
#include "platform/fps/ExplosiveObject.h"

#include "platform/fps/PlayAudioAtPosition.h"
#include "platform/packages/Blast.h"

namespace sable {

void ExplosiveObject::ApplyDamage(float damage) {
    if (detonated_) return;
    hitPoints -= damage;
    // A bare number names no attacker, so the blast credits nobody.
    if (hitPoints <= 0) DetonateBy({}, false);
}

void ExplosiveObject::TakeDamage(const DamageInfo& info) {
    if (detonated_) return;
    hitPoints -= info.amount;
    if (hitPoints <= 0) DetonateBy(info.attacker, info.fromPlayer);
}

void ExplosiveObject::Detonate() {
    DetonateBy({}, false);
}

void ExplosiveObject::DetonateBy(const Ref<SceneObject>& attacker, bool fromPlayer) {
    if (detonated_) return;
    detonated_ = true;
    BlastSettings blast;
    // Read before the object is marked for destruction; effect and sound reuse this copy instead
    // of the transform.
    blast.center = transform().position();
    blast.radius = radius;
    blast.damage = explosionDamage;
    blast.force = explosionForce;
    blast.upwardsModifier = upwardsModifier;
    blast.layerMask = damageLayers;
    blast.attacker = attacker;
    blast.fromPlayer = fromPlayer;

    // Marked first, so its own colliders are out of its blast and a chained neighbour's blast
    // cannot set it off again.
    Destroy(gameObject());
    Blast::Explode(blast);
    if (explosionFx) Instantiate(*explosionFx, blast.center, Quaternion::identity());
    PlayAudioAtPosition::PlayClipAt(explosionSound, blast.center);
}

}  // namespace sable
