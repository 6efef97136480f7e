// Radius damage and push of an explosion: the one blast of the game (rockets, grenades,
// explosive objects, mines).
//
//   BlastSettings blast;
//   blast.center = transform().position();
//   blast.radius = 5;
//   blast.damage = 150;
//   Blast::Explode(blast);
//
// Rules: the colliders within the radius on the mask are found with one overlap query. Every
// object holding damage receivers that one of them reaches (the collider's object or its nearest
// ancestor with receivers, as Damage::Deliver walks) takes the blast once, however many of its
// colliders are inside, through Damage::Deliver with kind Explosion and attackerPosition = the
// centre. Damage and push fall off linearly from full at the centre to 0 at the radius, measured
// to the nearest point of the nearest such collider, so a big target hit on its surface takes
// full damage. Walls do not shelter anything. After the damage, every rigid body that owns one of
// those colliders then (a body the damage just turned into a ragdoll included) is pushed once
// with Rigidbody::AddExplosionForce.
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/physics/physics.h"

namespace sable {

class SceneObject;

// One explosion. Plain values; set what differs from the defaults.
struct BlastSettings {
    Vector3 center;         // world position of the blast
    float radius = 5.0f;    // metres; nothing happens for 0 or less
    float damage = 100.0f;  // hit points at the centre (0: push only)
    float force = 10.0f;    // push at the centre, read as `forceMode` says (0: damage only)
    ForceMode forceMode = ForceMode::Impulse;
    float upwardsModifier = 0.0f;  // metres below the centre the push comes from (lifts bodies)
    int layerMask = Physics::AllLayers;
    // Hit zones of living soldiers are triggers, so a blast reaches triggers unless told not to.
    QueryTriggerInteraction triggers = QueryTriggerInteraction::Collide;
    Ref<SceneObject> attacker;  // who caused it; may be empty (the thrower may be dead)
    bool fromPlayer = false;    // the player's grenade or rocket
};

// What one explosion reached.
struct BlastResult {
    int receivers = 0;  // objects with receivers that took damage
    int bodies = 0;     // rigid bodies pushed
};

namespace Blast {

// Damages and pushes what is within the blast, by the rules above. Safe to call from a damage
// receiver (one blast setting off another). Allocates nothing once the first few blasts have
// warmed its scratch space.
BlastResult Explode(const BlastSettings& settings);
// Shorthand with an impulse push and no upward lift.
BlastResult Explode(Vector3 center, float radius, float damage, float force,
                    int layerMask = Physics::AllLayers, SceneObject* attacker = nullptr);

}  // namespace Blast
}  // namespace sable
