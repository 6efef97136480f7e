#include "platform/packages/MinimapMarker.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"

namespace sable {
namespace {

std::vector<Ref<MinimapMarker>>& Registry() {
    static std::vector<Ref<MinimapMarker>> markers;
    // Every marker leaves on OnDisable, which Engine::Reset runs; clearing is only a safeguard.
    static const bool hooked = [] {
        Engine::OnReset([] { Registry().clear(); });
        return true;
    }();
    (void)hooked;
    return markers;
}

}  // namespace

const std::vector<Ref<MinimapMarker>>& MinimapMarker::All() {
    return Registry();
}

void MinimapMarker::OnEnable() {
    Registry().emplace_back(this);
}

void MinimapMarker::OnDisable() {
    auto& markers = Registry();
    // By handle: a marker being destroyed may already read as gone through its Ref.
    const Handle self = GetHandle();
    auto it = std::find_if(markers.begin(), markers.end(),
                           [self](const Ref<MinimapMarker>& m) { return m.GetHandle() == self; });
    if (it != markers.end()) markers.erase(it);
}

Vector2 MinimapMarker::MapPosition(const Transform& viewer, float range) const {
    const Vector3 offset = transform().position() - viewer.position();
    Vector3 forward = viewer.forward();
    forward.y = 0.0f;
    forward = forward.normalized();
    if (forward.sqrMagnitude() == 0.0f) forward = Vector3::forward();  // looking straight down
    const Vector3 right{forward.z, 0.0f, -forward.x};
    const float scale = range > 0.0f ? 1.0f / range : 1.0f;
    return {Vector3::Dot(offset, right) * scale, Vector3::Dot(offset, forward) * scale};
}

}  // namespace sable
