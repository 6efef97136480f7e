// The animated offsets of the camera and the weapons: a walking bob of the view and any angle
// kick an animation adds. Sits on the camera holder (the parent of the main camera); the camera
// rig adds its values every frame.
#pragma once

#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

class FPSBodyController;

class FPSCameraAnimation : public Component {
public:
    // --- settings ---
    // Walking bob: steps per second at walking speed, and its reach sideways and up (world
    // units). 0 reach turns the bob off.
    float bobFrequency = 1.8f;
    Vector2 bobReach{0.03f, 0.04f};
    // The body whose walking drives the bob; at Start, when unset, the one among the parents, or
    // else the first in the scene.
    Ref<FPSBodyController> body;

    // --- state ---
    // Current animated camera offset (x sideways, y up; world units) and angle offset (x yaw,
    // y pitch, z roll); the rig turns the angles into degrees per frame (x 75 x frame time).
    // An animation kick writes cameraAngles; nothing here does.
    Vector3 cameraOffset;
    Vector3 cameraAngles;

    void Start() override;
    void Update() override;

private:
    float phase_ = 0.0f;
    Vector3 lastBodyPos_;
    bool hasLast_ = false;
};

}  // namespace sable
