/*
 * Builds and queries the ordered waypoint list of a container. Adding, counting and lookup first
 * fill an empty list from the children, and GetPosition gets the same through GetWaypoint.
 */
#include "platform/packages/WaypointPath.h"

#include <string>

namespace sable {

SceneObject& WaypointPath::AddWaypoint(Vector3 worldPosition) {
    // Has to come before the new child is appended: the list would no longer be empty afterwards,
    // and children already there would never be picked up by FillIfEmpty.
    FillIfEmpty();
    SceneObject& w = CreateObject("Waypoint " + std::to_string(waypoints.size()), &transform());
    w.transform().SetPosition(worldPosition);
    waypoints.emplace_back(&w);
    return w;
}

void WaypointPath::RefreshFromChildren() {
    waypoints.clear();
    const Transform& t = transform();
    waypoints.reserve(t.childCount());
    for (std::size_t i = 0; i < t.childCount(); ++i) {
        SceneObject& child = t.GetChild(i)->gameObject();
        if (!child.IsDestroyPending()) waypoints.emplace_back(&child);
    }
}

int WaypointPath::Count() {
    FillIfEmpty();
    return static_cast<int>(waypoints.size());
}

SceneObject* WaypointPath::GetWaypoint(int index) {
    FillIfEmpty();
    if (index < 0 || index >= static_cast<int>(waypoints.size())) return nullptr;
    SceneObject* w = waypoints[static_cast<std::size_t>(index)].Get();
    return w && !w->IsDestroyPending() ? w : nullptr;
}

Vector3 WaypointPath::GetPosition(int index) {
    SceneObject* w = GetWaypoint(index);
    return w ? w->transform().position() : transform().position();
}

void WaypointPath::Awake() {
    FillIfEmpty();
}

// A list emptied later is filled again too, as long as children remain.
void WaypointPath::FillIfEmpty() {
    if (waypoints.empty() && transform().childCount() > 0) RefreshFromChildren();
}

}  // namespace sable
