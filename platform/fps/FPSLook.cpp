#include "platform/fps/FPSLook.h"

#include <cmath>

#include "platform/core/engine.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/InputRecord.h"

namespace sable {

void FPSLook::Start() {
    if (!body) body = GetComponentInParent<FPSBodyController>();
    if (!body) body = FindObjectOfType<FPSBodyController>();
    if (!inputSource) {
        inputSource = InputRecord::FindCarrier(body ? body->gameObject() : gameObject());
        if (!inputSource) inputSource = InputRecord::FindCarrier(gameObject());
    }
    ReadBodyYaw();
    Apply();
}

void FPSLook::ReadBodyYaw() {
    // The body's facing is the truth: the level may turn the player (a start marker, a forced
    // move) between two frames of looking.
    if (!body) return;
    const float y = body->transform().eulerAngles().y;
    yaw = y > 180.0f ? y - 360.0f : y;
}

void FPSLook::Update() {
    // A paused game does not turn; nor does a dead player.
    if (Time::timeScale() <= 0.0f) return;
    if (body) {
        if (auto* player = body->GetComponent<FPSPlayer>(); player && player->restarting) return;
    }
    ReadBodyYaw();
    if (const InputRecord* input = InputRecord::Of(inputSource)) {
        const float dx = input->lookX * sensitivity;
        const float dy = input->lookY * sensitivity;
        if (std::isfinite(dx) && std::isfinite(dy)) {
            yaw = std::remainder(yaw + dx, 360.0f);
            pitch = Mathf::Clamp(pitch + dy, minPitch, maxPitch);
        }
    }
    Apply();
}

void FPSLook::SetAngles(float newYaw, float newPitch) {
    yaw = std::remainder(newYaw, 360.0f);
    pitch = Mathf::Clamp(newPitch, minPitch, maxPitch);
    Apply();
}

void FPSLook::AddRecoil(float degrees) {
    pitch = Mathf::Clamp(pitch + degrees, minPitch, maxPitch);
    Apply();
}

void FPSLook::Apply() {
    // Engine pitch turns the view down for positive angles; ours looks up.
    if (body && &body->gameObject() != &gameObject())
        body->transform().SetRotation(Quaternion::Euler(0.0f, yaw, 0.0f));
    transform().SetRotation(Quaternion::Euler(-pitch, yaw, 0.0f));
}

}  // namespace sable
