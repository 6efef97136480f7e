#include "platform/packages/ShotCast.h"

#include <algorithm>
#include <vector>

#include "platform/core/scene.h"

namespace sable {
namespace {

bool CastOnce(Vector3 origin, Vector3 direction, float distance, float radius, int layerMask,
              RaycastHit& hit) {
    if (radius > 0.0f)
        return Physics::SphereCast(origin, radius, direction, hit, distance, layerMask,
                                   QueryTriggerInteraction::Ignore);
    return Physics::Raycast(origin, direction, hit, distance, layerMask,
                            QueryTriggerInteraction::Ignore);
}

bool IsUnder(const Collider& c, const SceneObject* root) {
    return root && c.transform().IsChildOf(root->transform());
}

// Whether a solid collider (not the shooter's) holds `point`. A cast started inside a collider does
// not see it, so a projectile that a target moved onto between two frames would fly through it.
bool StartsInside(Vector3 point, float radius, int layerMask, const SceneObject* ignoreRoot,
                  Vector3 direction, RaycastHit& hit) {
    static std::vector<Collider*> found;  // keeps its capacity: steady flights do not allocate
    if (Physics::OverlapSphereNonAlloc(point, std::max(radius, 1e-3f), found, layerMask,
                                       QueryTriggerInteraction::Ignore) == 0)
        return false;
    for (Collider* c : found) {
        if (IsUnder(*c, ignoreRoot)) continue;
        hit = RaycastHit{};
        hit.collider = c;
        hit.point = point;
        hit.normal = -direction;
        hit.distance = 0.0f;
        return true;
    }
    return false;
}

}  // namespace

bool ShotCast::Nearest(Vector3 origin, Vector3 direction, float distance, float radius,
                       int layerMask, const SceneObject* ignoreRoot, RaycastHit& hit) {
    // The shooter's own colliders can stand in the way (a gun barrel inside a vehicle's hull):
    // cast again from just past each of them. A cast from inside a collider does not see it,
    // so a handful of restarts covers any sensible shooter.
    constexpr int kMaxRestarts = 8;
    constexpr float kNudge = 1e-3f;
    const float reach = distance + kSkin;
    float travelled = 0.0f;
    for (int i = 0; i <= kMaxRestarts && travelled < reach; ++i) {
        Vector3 from = origin + direction * travelled;
        if (!CastOnce(from, direction, reach - travelled, radius, layerMask, hit)) return false;
        if (!IsUnder(*hit.collider, ignoreRoot)) {
            hit.distance += travelled;
            return true;
        }
        travelled += hit.distance + kNudge;
    }
    return false;
}

bool ShotCast::Fly(Transform& t, const Flight& flight, float dt, float& age, RaycastHit& hit,
                   Vector3& direction) {
    if (SceneObject* target = flight.homingTarget) {
        Vector3 toTarget = target->transform().position() - t.position();
        if (toTarget.sqrMagnitude() > 1e-8f)
            t.SetRotation(Quaternion::RotateTowards(
                t.rotation(), Quaternion::LookRotation(toTarget), flight.turnRate * dt));
    }
    const float step = std::min(dt, std::max(0.0f, flight.lifeTime - age));
    const bool launched = age > 0.0f;
    age += dt;
    const Vector3 from = t.position();
    direction = t.forward();
    // Only once in flight: a muzzle inside cover at the launch still fires through it, as before.
    if (launched &&
        StartsInside(from, flight.radius, flight.hitMask, flight.shooter, direction, hit))
        return true;
    const float distance = flight.speed * step;
    if (distance > 0.0f &&
        Nearest(from, direction, distance, flight.radius, flight.hitMask, flight.shooter, hit))
        return true;
    t.SetPosition(from + direction * distance);
    return false;
}

}  // namespace sable
