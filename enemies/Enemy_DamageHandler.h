// One hit zone of a scripted enemy soldier (head, torso, a limb): turns a weapon hit or a blast on
// this zone's collider into damage for the soldier's health, scaled for the zone, and counts the
// first firearm hit on a head zone as a head shot.
#pragma once

#include <string>
#include <vector>

#include "platform/physics/damage.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class Enemy_Health;

class Enemy_DamageHandler final : public Component, public DamageReceiver {
public:
    // This zone is the head; cleared once it has counted a head shot.
    bool isItHeadShot = false;
    // Factor on every damage this zone receives.
    float damageMultiplier = 1.0f;
    // The soldier's health (required: without it a hit deals nothing).
    Ref<Enemy_Health> EnemyHealth;
    // The hit-reaction name picked for the last hit.
    std::string Hit;
    // Hit-reaction names (animator triggers) to pick from; at least one is required.
    std::vector<std::string> Hits = {"Hit1", "Hit2", "Hit3"};

    // A blast reaching this zone. `attacker`, `isPlayer` and `isExplosion` are not used.
    void ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos, SceneObject* attacker,
                     bool isPlayer, bool isExplosion);
    // A shot of the player's weapon on this zone; a firearm's shot on a head zone counts one head
    // shot on the level's controller, the first time only.
    void ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos, SceneObject* attacker,
                     bool isPlayer, bool isExplosion, bool isCurrentWeaponTypeIsGun);

    // DamageReceiver: explosions take the blast form, the player's other hits the weapon form
    // (a firearm when `info.isGun`); hits from anyone else are not this zone's business.
    void TakeDamage(const DamageInfo& info) override;

private:
    // False (with one warning) when the zone lacks its health or its hit names.
    bool IsSetUp();
    void DealDamage(float damage, Vector3 attackDir, Vector3 attackerPos, SceneObject* attacker,
                    bool isPlayer, bool isExplosion);

    bool warned_ = false;
};

}  // namespace sable
