// The look controller: turns the player's body (yaw) and the camera holder it sits on (pitch)
// from the input record's look deltas scaled by `sensitivity`. Sits on the camera holder, the
// parent of the main camera.
#pragma once

#include "platform/core/scene.h"

namespace sable {

class FPSBodyController;

class FPSLook : public Component {
public:
    // Degrees turned per unit of lookX / lookY (the game's sensitivity slider writes it).
    float sensitivity = 1.5f;
    // Pitch limits, degrees (positive looks up).
    float minPitch = -85.0f;
    float maxPitch = 85.0f;
    // The body turned by yaw; at Start, when unset, the body controller among the parents, or
    // else the first one in the scene.
    Ref<FPSBodyController> body;
    // The component carrying the input record; at Start, when unset, the one on the body's
    // hierarchy (or this object's).
    Ref<Component> inputSource;

    // Current view angles, degrees: yaw about world up (+ right; read back from the body every
    // frame, so turning the body from outside is kept), pitch (+ up), clamped.
    float yaw = 0.0f;
    float pitch = 0.0f;

    // Sets both angles at once (clamping the pitch) and places body and holder.
    void SetAngles(float newYaw, float newPitch);
    // Kicks the view up by `degrees` (weapon recoil), within the pitch limits.
    void AddRecoil(float degrees);

    void Start() override;
    void Update() override;

private:
    void ReadBodyYaw();
    void Apply();
};

}  // namespace sable
