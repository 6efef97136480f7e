/*
 * Hits and direct calls both end in Fall, which releases the object once and then raises onFall.
 * LetFall and MakeSolid do the physical part and keep no state of their own.
 */
#include "platform/fps/FallingObject.h"

#include "platform/physics/physics.h"

namespace sable {

void MakeSolid(Collider& collider) {
    collider.isTrigger = false;
}

Rigidbody& LetFall(SceneObject& object) {
    object.transform().SetParent(nullptr, true);
    Rigidbody* body = object.GetComponent<Rigidbody>();
    if (!body) body = &object.AddComponent<Rigidbody>();
    body->SetEnabled(true);
    body->isKinematic = false;
    body->useGravity = true;
    return *body;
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
    // Set before the release, so an onFall listener that damages the object or calls Fall again
    // changes nothing.
    falling = true;
    Rigidbody& body = LetFall(gameObject());
    for (Collider* c : gameObject().GetComponents<Collider>())
        MakeSolid(*c);
    body.WakeUp();
    onFall.Invoke();
}

}  // namespace sable
