// Looks for the player about once a second and tells the enemy's hub whether the player is in
// sight: a seen player becomes the hub's target (and the attack component's), a failed sighting
// reports the target lost.
#pragma once

#include <vector>

#include "enemies/Enemy_Master.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace sable {

class Enemy_Detection final : public Component {
public:
    // --- editor values ---
    // The eye point of the sight line; this object when unset.
    Ref<SceneObject> head;
    // Layers searched for candidates around the enemy.
    LayerMask playerLayer;
    // Layers that can block or end the sight line; the player's own layer must be among them
    // for the player ever to be seen.
    LayerMask sightLayer;
    // Search radius around the enemy, metres.
    float detectionRadius = 80.0f;

    // --- state ---
    // The hub on this object (found when enabled).
    Ref<Enemy_Master> enemyMaster;
    // Game seconds between two looks, drawn from [0.8, 1.2] each time the component is enabled.
    float checkRate = 1.0f;
    // Game time of the next look.
    float nextCheck = 0.0f;
    // The last sight-line hit (point, normal, distance). Its collider pointer is cleared once the
    // look is over; `hitCollider` holds it safely.
    RaycastHit hit;
    Ref<Collider> hitCollider;

    void OnEnable() override;
    void OnDisable() override;
    // One look every checkRate seconds.
    void Update() override;
    // Subscribed to the hub's death event: the dead see nothing.
    void DisableThis();

private:
    // Raises the target seen (true) or lost (false) for one tagged candidate.
    bool CanSeeTarget(Collider& candidate);
    std::vector<Collider*> candidates_;  // reused by every look
    Subscriptions subscriptions_;        // handlers held while enabled
};

}  // namespace sable
