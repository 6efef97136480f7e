// A body part that relays a whole-number damage to the soldier's hub (the navigation pause
// listens) and takes itself off the body when the soldier dies.
#pragma once

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class Enemy_Master;

class Enemy_TakeDamage final : public Component {
public:
    // On death, also take this part's collider and body away.
    bool shouldRemoveCollider = false;
    // The hub on the root of this part's hierarchy; found when enabled.
    Ref<Enemy_Master> enemyMaster;
    int damageMultipler = 1;

    // Subscribes to the hub's death event / unsubscribes.
    void OnEnable() override;
    void OnDisable() override;

    // Raises the hub's health-deduction event with `damage` × `damageMultipler`.
    void ProcessDamage(int damage);
    // On death: drops the collider and body when asked to, then this component.
    void RemoveThis();

private:
    void SetInitialReferences();
    Subscriptions subscriptions_;  // handlers held while enabled
};

}  // namespace sable
