// The weapon kit's ray-cast firer: the short ray of a melee attack (knife stab, rifle butt) from
// its object along its forward axis, handing damage to what it strikes and pushing loose bodies.
//
// The kit's melee weapons set its fields (inaccuracy, damage, range, force, projectile count)
// and call FireMelee at the moment the blow lands.
#pragma once

#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"

namespace sable {

class RaycastFirer : public Component {
public:
    // Spread: each ray's direction is forward plus a random vector of up to this length,
    // normalised (0: dead straight).
    float inaccuracy = 0.02f;
    // Hit points per ray that strikes (DamageKind::Melee).
    float damage = 50.0f;
    // Metres the ray reaches.
    float range = 2.0f;
    // Newtons pushed for one fixed step on a loose body struck, at the point struck.
    float force = 500.0f;
    // Rays per blow.
    int projectileCount = 1;
    // Layers the ray strikes; triggers never stop it.
    int hitMask = Physics::DefaultRaycastLayers;
    // The blows are the player's.
    bool fromPlayer = true;
    // Whose colliders the ray passes through (its object and children) and who is named as the
    // attacker; the firer's root object when empty (the kit sits on the player's rig).
    Ref<SceneObject> owner;

    // Casts `projectileCount` rays now; returns how many struck something that took damage.
    int FireMelee();
};

}  // namespace sable
