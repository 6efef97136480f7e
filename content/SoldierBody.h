// The body parts every soldier template is built of: the living soldier's hit zones and the
// loose parts of the body it leaves, under the same names, so a dead body can take the living
// pose part by part.
#pragma once

#include <span>

#include "platform/core/math.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace sable {

struct SoldierBodyPart {
    const char* name;
    Vector3 position;        // on the soldier, metres from its feet
    float damageMultiplier;  // the zone's factor on the player's hits
    bool head;               // a killing or first hit here is a head shot
    int shape;               // 0 box, 1 sphere, 2 capsule
    Vector3 size;            // box size; x = radius and y = height for the others
    float mass;              // kg, of the loose part
};

std::span<const SoldierBodyPart> SoldierBodyParts();

// Adds the child `p.name` of `root` on `layer`, at the part's place, with the part's collider
// (the collider kind's own defaults otherwise), and returns the collider.
Collider& AddSoldierBodyPart(SceneObject& root, const SoldierBodyPart& p, int layer);

}  // namespace sable
