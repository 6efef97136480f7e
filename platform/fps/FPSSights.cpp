/*
 * Eases sideAmount towards the frame's sideways look, clamped to -1..1; a missing record or a
 * non-finite value counts as no look.
 */
#include "platform/fps/FPSSights.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/fps/InputRecord.h"

namespace sable {

void FPSSights::Start() {
    if (!inputSource) inputSource = InputRecord::FindCarrier(gameObject());
}

void FPSSights::Update() {
    const float dt = Time::deltaTime();
    if (dt <= 0.0f) return;
    const InputRecord* input = InputRecord::Of(inputSource);
    const float look = input && std::isfinite(input->lookX) ? input->lookX : 0.0f;
    // At speed 8 and 60 frames a second, each frame closes about 13% of the gap.
    sideAmount = Mathf::Lerp(sideAmount, Mathf::Clamp(look, -1.0f, 1.0f), sideSmoothSpeed * dt);
}

}  // namespace sable
