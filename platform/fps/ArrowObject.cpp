/*
 * Moves an arrow between riding on what it struck and lying loose, switching its parent, physics
 * and state flags together.
 */
#include "platform/fps/ArrowObject.h"

#include <string>

#include "platform/fps/FallingObject.h"
#include "platform/physics/physics.h"

namespace sable {

void ArrowObject::Awake() {
    if (!arrowCollider) arrowCollider = GetComponent<BoxCollider>();
}

void ArrowObject::StickInto(Transform& target) {
    transform().SetParent(&target, true);
    if (Rigidbody* body = GetComponent<Rigidbody>()) {
        body->isKinematic = true;
        body->useGravity = false;
    }
    if (BoxCollider* box = arrowCollider.Get()) box->isTrigger = true;
    stuck = true;
    falling = false;
}

void ArrowObject::Release() {
    // Tests falling rather than stuck, so an arrow that never stuck in anything can still be let
    // loose.
    if (falling) return;
    LetFall(gameObject()).WakeUp();
    if (BoxCollider* box = arrowCollider.Get()) MakeSolid(*box);
    gameObject().SetTag(std::string(kUsableTag));
    stuck = false;
    falling = true;
}

}  // namespace sable
