// The hit test the packages' shots share (squad bullets, rockets, the weapon kit's melee ray): the
// nearest solid collider along a segment, passing through the shooter's own colliders.
#pragma once

#include "platform/core/math.h"
#include "platform/physics/physics.h"

namespace sable {

class SceneObject;

namespace ShotCast {

// The nearest non-trigger collider on `layerMask` that a ray (radius 0) or a ball of `radius`
// swept from `origin` along the unit vector `direction` meets within `distance` metres (plus
// kSkin), skipping colliders on `ignoreRoot` and its children (nullptr: skip none). A collider
// that already contains the origin, or whose surface it lies on, is not hit. Fills `hit`
// (distance measured from `origin`) and returns true on a hit. Allocates nothing.
bool Nearest(Vector3 origin, Vector3 direction, float distance, float radius, int layerMask,
             const SceneObject* ignoreRoot, RaycastHit& hit);

// How a projectile flies: `speed` m/s of game time along its forward axis, for `lifeTime`
// seconds in all, turning toward `homingTarget` (when set) at `turnRate` degrees a second.
struct Flight {
    float speed = 0;
    float lifeTime = 0;
    float radius = 0;    // of the swept ball, metres; 0 casts a plain ray
    float turnRate = 0;  // degrees per second
    int hitMask = 0;
    SceneObject* homingTarget = nullptr;
    const SceneObject* shooter = nullptr;  // its colliders are passed through
};

// One frame (`dt` game seconds) of a flight whose age so far is `age` (advanced here). The last
// step is cut short so the range is exactly speed × lifeTime. Returns true when the way ahead
// struck something, or when, after the launch frame, the projectile already sits inside a solid
// collider that moved onto it (hit at distance 0): `hit` is filled and the transform is left
// where the step began. Otherwise
// the transform has moved on. `direction` gets the direction of travel either way.
bool Fly(Transform& t, const Flight& flight, float dt, float& age, RaycastHit& hit,
         Vector3& direction);

// How far past the requested distance a cast reaches, metres. A shot whose step ends exactly on
// a surface would otherwise start its next cast on that surface and miss it.
inline constexpr float kSkin = 1e-3f;

}  // namespace ShotCast
}  // namespace sable
