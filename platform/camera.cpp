#include "platform/camera.h"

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

}  // namespace sable
