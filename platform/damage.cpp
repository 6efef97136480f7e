#include "platform/damage.h"

#include "platform/scene.h"

namespace sable {

int Damage::Deliver(SceneObject& hitObject, const DamageInfo& info) {
    for (Transform* t = &hitObject.transform(); t; t = t->parent()) {
        SceneObject& o = t->gameObject();
        if (o.IsDestroyPending()) return 0;
        int delivered = 0;
        // Index loop: a receiver may add or remove components while it takes the damage.
        for (std::size_t i = 0; i < o.components().size(); ++i) {
            Component* c = o.components()[i].get();
            auto* receiver = dynamic_cast<DamageReceiver*>(c);
            if (!receiver || !c->enabled() || c->IsDestroyPending()) continue;
            receiver->TakeDamage(info);
            ++delivered;
        }
        if (delivered) return delivered;
    }
    return 0;
}

}  // namespace sable
