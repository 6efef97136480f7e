// A character's hit points and death, for the package's own soldiers; and the interface through
// which body parts (LocationDamage) hand their hits to whatever keeps a character's hit points,
// the game's own soldiers' damage components included.
#pragma once

#include "platform/audio/audio.h"
#include "platform/physics/damage.h"
#include "platform/core/event.h"
#include "platform/fps/NPCSpawner.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

class Rigidbody;

// What a body part forwards to: implemented by the component that keeps a character's hit
// points, on the character's root or on any object above its body parts.
class CharacterDamageReceiver {
public:
    virtual ~CharacterDamageReceiver() = default;
    // A hit of `damage` hit points (the body part's multiplier already applied) coming along
    // `attackDir` from `attackerPos`; `attacker` may be null; `hitBody` is the struck part's body
    // (may be null), `bodyForce` the push the hit carries (N·s).
    virtual void ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos,
                             SceneObject* attacker, bool isPlayer, bool isExplosion,
                             Rigidbody* hitBody, float bodyForce) = 0;
    // The character has died (its hit points ran out).
    virtual bool IsDead() const = 0;
};

// Hit points of one of the package's soldiers. Takes hits directly (a collider on its own object)
// or from its body parts; dies once: off the NPC registry and its spawner, `onDie`, then either
// the swap to `deadReplacement` (the soldier object goes) or, without one, nothing more (the
// soldier's controller reacts to `onDie`).
class CharacterDamage : public Component,
                        public DamageReceiver,
                        public CharacterDamageReceiver,
                        public NPCSpawnReceiver {
public:
    // Settings (editor values).
    float hitPoints = 100.0f;
    const Template* deadReplacement = nullptr;  // the body left at the soldier's place; optional
    const AudioClip* dieSound = nullptr;        // played at the soldier's place at death
    bool removeBody = false;                    // let the dead body's remover clear it
    float bodyStayTime = 15.0f;                 // game seconds the dead body stays when removed

    // Raised on every hit that counts, with the hit as it was taken (before death handling).
    Event<const DamageInfo&> onDamaged;
    // Raised once, at death, before the dead-body swap.
    Event<> onDie;

    // The dead body created at death, if any.
    Ref<SceneObject> dead;

    void ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos, SceneObject* attacker,
                     bool isPlayer, bool isExplosion, Rigidbody* hitBody = nullptr,
                     float bodyForce = 0.0f) override;
    bool IsDead() const override { return dead_; }
    // A hit on the soldier's own collider. Left to a body part when one sits on this object, so
    // that one hit is not counted twice.
    void TakeDamage(const DamageInfo& info) override;
    void OnSpawnedBy(NPCSpawner& spawner) override { spawner_ = &spawner; }

    // Dies now, whatever the hit points (they read 0 from then on); only the first call counts.
    void Die();

private:
    bool dead_ = false;
    Vector3 lastAttackDir_;
    float lastForce_ = 0;
    Ref<NPCSpawner> spawner_;
};

}  // namespace sable
