/*
 * Climbs from a hit object to the nearest one at or above it that holds a live receiver, then
 * hands the damage to the live receivers there; ancestors further up get nothing.
 */
#include "platform/physics/damage.h"

#include "platform/core/scene.h"

namespace sable {
namespace {
DamageReceiver* LiveReceiver(Component* c) {
    auto* receiver = dynamic_cast<DamageReceiver*>(c);
    return receiver && c->enabled() && !c->IsDestroyPending() ? receiver : nullptr;
}
}  // namespace

SceneObject* Damage::FindReceiverObject(SceneObject& hitObject) {
    for (Transform* t = &hitObject.transform(); t; t = t->parent()) {
        SceneObject& o = t->gameObject();
        // An object on its way out ends the climb, so its parents do not take the damage in its
        // place.
        if (o.IsDestroyPending()) return nullptr;
        for (const auto& c : o.components())
            if (LiveReceiver(c.get())) return &o;
    }
    return nullptr;
}

int Damage::Deliver(SceneObject& hitObject, const DamageInfo& info) {
    SceneObject* holder = FindReceiverObject(hitObject);
    if (!holder) return 0;
    int delivered = 0;
    // Index loop: a receiver may add or remove components while it takes the damage.
    for (std::size_t i = 0; i < holder->components().size(); ++i) {
        // Checked at its turn, since an earlier receiver may have disabled this one.
        if (DamageReceiver* receiver = LiveReceiver(holder->components()[i].get())) {
            receiver->TakeDamage(info);
            ++delivered;
        }
    }
    return delivered;
}

}  // namespace sable
