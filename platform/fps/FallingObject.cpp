#include "platform/fps/FallingObject.h"

#include "platform/physics/physics.h"

namespace sable {

void MakeSolid(Collider& collider) {
    if (!collider.isTrigger) return;
    collider.isTrigger = false;
    // The physics world only takes a trigger's turn to solid when the collider comes back in
    // afresh; a changed flag alone leaves it passing through the ground.
    if (collider.enabled()) {
        collider.SetEnabled(false);
        collider.SetEnabled(true);
    }
}

void FallingObject::ApplyDamage(float damage) {
    if (falling || !(damage > 0.0f)) return;
    hitPoints -= damage;
    if (hitPoints <= 0.0f) {
        hitPoints = 0.0f;
        Fall();
    }
}

void FallingObject::Fall() {
    if (falling) return;
    falling = true;
    transform().SetParent(nullptr, true);
    Rigidbody* body = GetComponent<Rigidbody>();
    if (!body) body = &gameObject().AddComponent<Rigidbody>();
    body->SetEnabled(true);
    body->isKinematic = false;
    body->useGravity = true;
    for (Collider* c : gameObject().GetComponents<Collider>())
        MakeSolid(*c);
    body->WakeUp();
    onFall.Invoke();
}

}  // namespace sable
