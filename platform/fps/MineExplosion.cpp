/*
 * Sets off the neighbouring ExplosiveObject on contact. Trigger entries and collisions both pass
 * the checks in Touched before Detonate, while direct calls skip them; without the explosive found
 * in Awake, nothing goes off.
 */
#include "platform/fps/MineExplosion.h"

#include "platform/fps/ExplosiveObject.h"
#include "platform/core/log.h"

namespace sable {

void MineExplosion::Awake() {
    explosive_ = GetComponent<ExplosiveObject>();
    if (!explosive_)
        Log::Warning("MineExplosion on '" + name() + "': no ExplosiveObject beside it");
}

void MineExplosion::ApplyDamage(float damage) {
    if (ExplosiveObject* e = explosive_.Get()) e->ApplyDamage(damage);
}

void MineExplosion::Detonate() {
    if (ExplosiveObject* e = explosive_.Get()) e->Detonate();
}

void MineExplosion::OnTriggerEnter(Collider& other) {
    Touched(other.gameObject());
}

void MineExplosion::OnCollisionEnter(const Collision& collision) {
    if (collision.gameObject) Touched(*collision.gameObject);
}

// With detonationLayers 256 only layer 8 passes: 256 >> 8 & 1 is 1, while layer 9 gives 0.
void MineExplosion::Touched(const SceneObject& other) {
    // Reports reach disabled components too; a disabled mine is disarmed.
    if (!enabled() || !DetonatesFor(other.layer())) return;
    Detonate();
}

}  // namespace sable
