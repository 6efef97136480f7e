// The main camera's projection worked out once for one look of the autoplay bot, for the many
// points the look puts through it: a point lands exactly where Camera::WorldToViewportPoint
// places it, without the camera's place in the world being worked out again for every point.
#pragma once

#include <cmath>

#include "platform/core/math.h"
#include "platform/ui/camera.h"

namespace sable {

struct AutoplayLens {
    explicit AutoplayLens(const Camera& camera)
        : position(camera.transform().position()),
          inverse(Quaternion::Inverse(camera.transform().rotation())),
          tanHalf(std::tan(camera.fieldOfView * 0.5f * Mathf::Deg2Rad)),
          aspect(Screen::width / Screen::height) {}

    // x and y across the screen (0..1 on it), z metres in front of the lens. Transient: the
    // camera may move between looks.
    Vector3 ViewportPoint(Vector3 world) const {
        const Vector3 local = inverse * (world - position);
        const float depth = std::fabs(local.z) > 1e-6f ? local.z : 1e-6f;
        return {0.5f + 0.5f * local.x / (depth * tanHalf * aspect),
                0.5f + 0.5f * local.y / (depth * tanHalf), local.z};
    }

    Vector3 position;    // of the lens, world metres
    Quaternion inverse;  // of the camera's world rotation
    float tanHalf;       // of half the vertical view angle
    float aspect;        // screen width over height
};

}  // namespace sable
