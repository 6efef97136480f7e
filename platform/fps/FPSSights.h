// The view's feel values of the first-person player: how much the camera bobs and rolls, how
// fast it rolls back, and what the camera rig hands back (the landing dip of the gun). Sits on
// the player's root object; the camera rig reads and writes it every frame.
#pragma once

#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

class FPSSights : public Component {
public:
    // --- settings ---
    // Scales the animated camera offset (x sideways, y up), and the animated camera angles
    // (x yaw, y pitch, z roll).
    Vector2 positionBob{1.0f, 1.0f};
    Vector3 angleBob{1.0f, 1.0f, 1.0f};
    // How fast roll and angle offsets go back to neutral, per second; the second in water.
    float rollReturnSpeed = 4.0f;
    float rollReturnSpeedSwim = 2.0f;
    // Degrees of roll a full sideways push gives while sprinting and while walking.
    float sprintStrafeRoll = 2.0f;
    float walkStrafeRoll = 1.0f;
    // Roll per unit of sideways look (sideAmount), in hundredths of a degree; in water, and the
    // bullet-time one in thousandths scaled by how slow time runs.
    float lookRoll = 0.02f;
    float swimLookRoll = 0.04f;
    float bulletTimeRoll = 0.005f;
    // How quickly sideAmount follows the look input, per second.
    float sideSmoothSpeed = 8.0f;
    // The component carrying the input record; found on this object or its parents at Start
    // when unset.
    Ref<Component> inputSource;

    // --- state ---
    // Smoothed sideways look, about -1..1 (+ right).
    float sideAmount = 0.0f;
    // The player is swimming / the view is under water (set by a water volume; none in our
    // levels yet).
    bool swimming = false;
    bool underWater = false;
    // Vertical dip of the gun after a landing, written by the camera rig (negative = down).
    float jumpAmount = 0.0f;

    void Start() override;
    void Update() override;
};

}  // namespace sable
