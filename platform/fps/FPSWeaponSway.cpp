/*
 * Shifts the holder against the look delta, adds the landing dip and eases towards the sum around
 * the rest position that Start captured. Disabling the component clears the shift, so enabling it
 * again begins from rest.
 */
#include "platform/fps/FPSWeaponSway.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/fps/FPSSights.h"
#include "platform/fps/InputRecord.h"

namespace sable {

void FPSWeaponSway::Start() {
    if (!sights) sights = GetComponentInParent<FPSSights>();
    if (!sights) sights = FindObjectOfType<FPSSights>();
    if (!inputSource && sights) inputSource = InputRecord::FindCarrier(sights->gameObject());
    // Captured once, before Update moves the holder; a later capture could take a swayed position
    // for rest.
    if (!hasRest_) {
        rest_ = transform().localPosition();
        hasRest_ = true;
    }
}

void FPSWeaponSway::Update() {
    const float dt = Time::deltaTime();
    if (dt <= 0.0f || !hasRest_) return;
    const InputRecord* input = InputRecord::Of(inputSource);
    float lookX = input ? input->lookX : 0.0f;
    float lookY = input ? input->lookY : 0.0f;
    if (!std::isfinite(lookX)) lookX = 0.0f;
    if (!std::isfinite(lookY)) lookY = 0.0f;
    const float dip = sights ? sights->jumpAmount : 0.0f;
    // A lookX of 10 at swayAmount 0.002 gives -0.02; 40 would give -0.08 and stops at -0.05. The
    // dip is added after the clamp, so maxSway does not limit it.
    const Vector3 target{Mathf::Clamp(-lookX * swayAmount, -maxSway, maxSway),
                         Mathf::Clamp(-lookY * swayAmount, -maxSway, maxSway) + dip, 0.0f};
    swayOffset = Vector3::Lerp(swayOffset, target, smoothSpeed * dt);
    transform().SetLocalPosition(rest_ + swayOffset);
}

void FPSWeaponSway::OnDisable() {
    swayOffset = Vector3::zero();
    if (hasRest_) transform().SetLocalPosition(rest_);
}

}  // namespace sable
