#include "platform/ui/camera.h"

#include <cmath>

namespace sable {
namespace {

constexpr std::string_view kMainCameraTag = "MainCamera";

Ref<Camera>& Cached() {
    static Ref<Camera> cached;
    return cached;
}

bool Qualifies(const Camera& camera) {
    const SceneObject& object = camera.gameObject();
    return camera.enabled() && !camera.IsDestroyPending() && !object.IsDestroyPending() &&
           object.CompareTag(kMainCameraTag) && object.activeInHierarchy();
}

}  // namespace

Camera* Camera::main() {
    // The weak reference reads empty once the camera is destroyed; the other conditions (tag,
    // enabled, active) can change at any time, so they are checked on every call.
    if (Camera* c = Cached().Get(); c && Qualifies(*c)) return c;
    Cached().Reset();
    for (const auto& object : AllSceneObjects()) {
        if (object->IsDestroyPending() || !object->CompareTag(kMainCameraTag) ||
            !object->activeInHierarchy())
            continue;
        for (const auto& component : object->components()) {
            auto* camera = dynamic_cast<Camera*>(component.get());
            if (camera && Qualifies(*camera)) {
                Cached() = camera;
                return camera;
            }
        }
    }
    return nullptr;
}

// A camera earlier in scene order may have become the main one.
void Camera::OnEnable() {
    Cached().Reset();
}
void Camera::OnDisable() {
    if (Cached().Get() == this) Cached().Reset();
}

Vector3 Camera::WorldToViewportPoint(Vector3 world) const {
    const Transform& t = transform();
    const Vector3 local = Quaternion::Inverse(t.rotation()) * (world - t.position());
    const float tanHalf = std::tan(fieldOfView * 0.5f * Mathf::Deg2Rad);
    const float depth = std::fabs(local.z) > 1e-6f ? local.z : 1e-6f;
    const float aspect = Screen::width / Screen::height;
    return {0.5f + 0.5f * local.x / (depth * tanHalf * aspect),
            0.5f + 0.5f * local.y / (depth * tanHalf), local.z};
}

Vector3 Camera::WorldToScreenPoint(Vector3 world) const {
    const Vector3 v = WorldToViewportPoint(world);
    return {v.x * Screen::width, v.y * Screen::height, v.z};
}

}  // namespace sable
