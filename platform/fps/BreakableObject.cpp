/*
 * Turns accumulated damage into a single break that notifies listeners, spawns the replacement and
 * removes the object.
 */
#include "platform/fps/BreakableObject.h"

#include "platform/fps/PlayAudioAtPosition.h"

namespace sable {

void BreakableObject::ApplyDamage(float damage) {
    if (broken_) return;
    hitPoints -= damage;
    if (hitPoints <= 0) Break();
}

void BreakableObject::Break() {
    if (broken_) return;
    // Set before onBreak is raised, so a handler that damages this object again returns early
    // instead of recursing.
    broken_ = true;
    const Vector3 position = transform().position();
    const Quaternion rotation = transform().rotation();
    onBreak.Invoke();
    if (brokenObject) Instantiate(*brokenObject, position, rotation);
    PlayAudioAtPosition::PlayClipAt(breakSound, position);
    if (destroyOnBreak)
        Destroy(gameObject());
    else
        gameObject().SetActive(false);
}

}  // namespace sable
