#include "platform/fps/FPSCameraAnimation.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/fps/FPSBodyController.h"

namespace sable {
namespace {

// Below this ground speed (world units per second) the body counts as standing.
constexpr float kStandingSpeed = 0.1f;
// How fast the bob settles once the body stands, world units per second.
constexpr float kSettleSpeed = 0.2f;

}  // namespace

void FPSCameraAnimation::Start() {
    if (!body) body = GetComponentInParent<FPSBodyController>();
    if (!body) body = FindObjectOfType<FPSBodyController>();
}

void FPSCameraAnimation::Update() {
    const float dt = Time::deltaTime();
    const FPSBodyController* walker = body.Get();
    if (dt <= 0.0f || !walker) return;
    const Vector3 pos = walker->transform().position();
    Vector3 moved = hasLast_ ? pos - lastBodyPos_ : Vector3::zero();
    moved.y = 0.0f;
    lastBodyPos_ = pos;
    hasLast_ = true;

    const float speed = moved.magnitude() / dt;
    if (walker->grounded && speed > kStandingSpeed && walker->walkSpeed > 0.0f) {
        // One bob cycle is two steps; faster gaits step faster.
        phase_ = std::fmod(phase_ + dt * bobFrequency * Mathf::PI * speed / walker->walkSpeed,
                           2.0f * Mathf::PI);
        cameraOffset.x = std::sin(phase_) * bobReach.x;
        cameraOffset.y = (std::cos(2.0f * phase_) - 1.0f) * 0.5f * bobReach.y;
    } else {
        cameraOffset = Vector3::MoveTowards(cameraOffset, Vector3::zero(), kSettleSpeed * dt);
        if (cameraOffset.sqrMagnitude() == 0.0f) phase_ = 0.0f;
    }
}

}  // namespace sable
