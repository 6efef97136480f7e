// Something that blows up (a fuel barrel, a bomb): when its hit points run out, or when told to
// Detonate, it hurts every damage receiver within `radius` (less with distance), pushes the
// bodies there outward, leaves an optional explosion effect and goes.
//
// The blast itself is the packages' Blast::Explode, shared with rockets and grenades.
#pragma once

#include "platform/audio/audio.h"
#include "platform/physics/damage.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class ExplosiveObject : public Component, public DamageReceiver {
public:
    // Settings (editor values); the blast's rules are Blast::Explode's.
    float hitPoints = 50.0f;
    float explosionDamage = 200.0f;             // hit points at the centre
    float radius = 7.0f;                        // metres
    float explosionForce = 10.0f;               // impulse at the centre, N·s
    float upwardsModifier = 1.0f;               // metres
    int damageLayers = ~0;                      // layer mask
    const Template* explosionFx = nullptr;      // left at the blast centre; optional
    const AudioClip* explosionSound = nullptr;  // played at the blast centre; optional

    // Takes `damage` hit points; detonates once they reach 0. Ignored once detonated.
    void ApplyDamage(float damage);
    // The common damage path: as ApplyDamage; whoever dealt the last hit set the blast off.
    void TakeDamage(const DamageInfo& info) override;
    // Blows up now, whatever its hit points; only the first call counts. The object is marked
    // for destruction first, so its own colliders and receivers are out of its blast and a
    // neighbour's chained blast cannot set it off again.
    void Detonate();
    bool detonated() const { return detonated_; }

private:
    void DetonateBy(const Ref<SceneObject>& attacker, bool fromPlayer);
    bool detonated_ = false;
};

}  // namespace sable
