// Weapon sway: the weapons holder lags a little behind the view when the player looks around,
// and dips with the landing value the camera rig writes to the sights. Sits on the weapons
// holder; the camera rig disables it while the view is in third person.
#pragma once

#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

class FPSSights;

class FPSWeaponSway : public Component {
public:
    // --- settings ---
    // World units the holder shifts per unit of look delta, the largest shift, and how fast it
    // settles (per second).
    float swayAmount = 0.002f;
    float maxSway = 0.05f;
    float smoothSpeed = 6.0f;
    // The sights whose jumpAmount lowers the weapons; at Start, when unset, the ones among the
    // parents, or else the first in the scene.
    Ref<FPSSights> sights;
    // The component carrying the input record; at Start, when unset, the one of the sights'
    // object.
    Ref<Component> inputSource;

    // --- state ---
    // Current shift of the holder from its rest position (local).
    Vector3 swayOffset;

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    Vector3 rest_;
    bool hasRest_ = false;
};

}  // namespace sable
