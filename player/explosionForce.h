// The explosion left by a grenade or a blast: on creation it pushes the physical bodies around
// it, hands its damage to whatever can take it within its radius, plays one of its sounds and
// removes itself after a while.
#pragma once

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

class explosionForce : public Component {
public:
    // --- editor values ---
    float radius = 5.0f;    // metres
    float power = 200.0f;   // explosion force given to each body in the radius
    float waitTime = 5.0f;  // game seconds before the object removes itself
    float damage = 150.0f;  // hit points handed to every collider's receiver in the radius
    // Sounds; the first one is never picked, so give at least two.
    std::vector<const AudioClip*> explodeSounds;
    Vector3 myrotation;  // world rotation of the explosion, Euler degrees

    // Upward modifier of the push, metres (lifts what it throws).
    static constexpr float kUpwardsModifier = 3.0f;

    // The explosion happens here, once, when the object is created: rotation, timed removal,
    // sound on this object's AudioSource, then push and damage.
    void Awake() override;
};

}  // namespace sable
