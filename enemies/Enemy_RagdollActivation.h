// A ragdoll limb of a scripted enemy: kinematic while the soldier lives, made physical (solid
// collider, body under gravity) when the soldier's hub announces the death.
#pragma once

#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class Collider;
class Enemy_Master;
class Rigidbody;

class Enemy_RagdollActivation final : public Component {
public:
    // The hub on the root of this limb's hierarchy; found when enabled.
    Ref<Enemy_Master> enemyMaster;
    // This limb's own collider and body, each when present; taken when created.
    Ref<Collider> myCollider;
    Ref<Rigidbody> myRigidbody;

    void Awake() override;
    // Subscribes to the hub's death event / unsubscribes.
    void OnEnable() override;
    void OnDisable() override;

    // Body non-kinematic with gravity; collider solid and enabled.
    void ActivateRagdoll();

private:
    void SetInitialReferences();
    Subscriptions subscriptions_;  // handlers held while enabled
};

}  // namespace sable
