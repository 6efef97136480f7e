/*
 * Runs an explosion in two passes over a single overlap query. The first groups the colliders
 * found by the object that holds their damage receivers, keeps the nearest hit for each, and
 * delivers damage scaled by distance. The second pushes the rigid bodies of the colliders that
 * survived. Because delivering damage can re-enter Explode, the working lists live in a pool
 * indexed by the current nesting depth.
 */
#include "platform/packages/Blast.h"

#include <deque>
#include <vector>

#include "platform/physics/damage.h"
#include "platform/render/effects.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// One entry per holder; hitObject, point and distance describe the same collider and must be
// replaced together.
struct Reached {
    Ref<SceneObject> holder;     // the object whose receivers take the blast
    Ref<SceneObject> hitObject;  // the collider's object nearest to the centre
    Vector3 point;
    float distance = 0;
};

// Scratch space of one blast. A receiver may set off another blast while this one delivers, so
// each nesting depth has its own.
struct Scratch {
    std::vector<Collider*> found;
    std::vector<Ref<Collider>> colliders;
    std::vector<Reached> reached;
    std::vector<Rigidbody*> bodies;
};

std::deque<Scratch>& Pool() {
    static std::deque<Scratch> pool;  // a deque keeps outer depths in place while it grows
    return pool;
}
// Number of blasts now running, which is also the pool index the next one takes.
int depth = 0;

// Needs a radius above 0, which Explode checks first. With radius 5, distance 2 gives 0.6.
float Falloff(float distance, float radius) {
    return Mathf::Clamp01(1.0f - distance / radius);
}

}  // namespace

BlastResult Blast::Explode(const BlastSettings& s) {
    VisualEffects::Explosion(s.center, s.radius);
    BlastResult result;
    if (!(s.radius > 0.0f)) return result;
    if (static_cast<int>(Pool().size()) <= depth) Pool().emplace_back();
    Scratch& scratch = Pool()[static_cast<std::size_t>(depth)];
    ++depth;

    Physics::OverlapSphereNonAlloc(s.center, s.radius, scratch.found, s.layerMask, s.triggers);
    scratch.colliders.clear();
    scratch.reached.clear();
    for (Collider* c : scratch.found) {
        // Kept before the damage checks, so a blast without damage still has colliders to push.
        scratch.colliders.emplace_back(c);
        if (!(s.damage > 0.0f)) continue;
        SceneObject* holder = Damage::FindReceiverObject(c->gameObject());
        if (!holder) continue;
        Vector3 point = c->ClosestPoint(s.center);
        float distance = Vector3::Distance(point, s.center);
        Reached* entry = nullptr;
        for (Reached& r : scratch.reached)
            if (r.holder.Get() == holder) entry = &r;
        if (!entry) {
            scratch.reached.push_back(
                {Ref<SceneObject>(holder), Ref<SceneObject>(&c->gameObject()), point, distance});
        } else if (distance < entry->distance) {
            // With radius 5, colliders of one holder at 3 and then 1 leave the entry at 1, so it
            // takes 0.8 of the damage, once.
            entry->hitObject = &c->gameObject();
            entry->point = point;
            entry->distance = distance;
        }
    }

    // Delivered from references: a receiver may destroy things or set off another blast.
    for (const Reached& r : scratch.reached) {
        SceneObject* hitObject = r.hitObject.Get();
        if (!hitObject) continue;
        DamageInfo info;
        info.amount = s.damage * Falloff(r.distance, s.radius);
        // A collider touched exactly at the radius scales to 0 and is not delivered.
        if (!(info.amount > 0.0f)) continue;
        info.kind = DamageKind::Explosion;
        info.point = r.point;
        info.direction = (r.point - s.center).normalized();
        info.attackerPosition = s.center;
        info.force = s.force * Falloff(r.distance, s.radius);
        info.attacker = s.attacker;
        info.hitObject = r.hitObject;
        info.fromPlayer = s.fromPlayer;
        info.isGun = false;
        if (Damage::Deliver(*hitObject, info) > 0) ++result.receivers;
    }

    if (s.force > 0.0f) {
        scratch.bodies.clear();
        for (const Ref<Collider>& ref : scratch.colliders) {
            Collider* c = ref.Get();
            if (!c || c->IsDestroyPending()) continue;
            Rigidbody* body = c->attachedRigidbody();
            if (!body || body->isKinematic) continue;
            bool seen = false;
            // A body with several colliders comes up once for each of them.
            for (Rigidbody* b : scratch.bodies)
                seen = seen || b == body;
            if (seen) continue;
            scratch.bodies.push_back(body);
            // Takes the full force along with centre and radius, unlike info.force, which is
            // already scaled.
            body->AddExplosionForce(s.force, s.center, s.radius, s.upwardsModifier, s.forceMode);
            ++result.bodies;
        }
    }

    // Any return added after the increment must also pass through here, or later blasts would use
    // the wrong depth.
    --depth;
    return result;
}

BlastResult Blast::Explode(Vector3 center, float radius, float damage, float force, int layerMask,
                           SceneObject* attacker) {
    BlastSettings s;
    s.center = center;
    s.radius = radius;
    s.damage = damage;
    s.force = force;
    s.layerMask = layerMask;
    s.attacker = attacker;
    return Blast::Explode(s);
}

}  // namespace sable
