// A path container: an ordered list of waypoint objects that followers and the scripted
// enemies walk. Waypoints are child objects named "Waypoint 0", "Waypoint 1", ... (the game's
// random walk reads the number after "Waypoint " back from the names).
#pragma once

#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class WaypointPath : public Component {
public:
    // The waypoint objects in walking order (editor data). When left empty it is taken from
    // the container's children, in sibling order, the first time it is needed (Awake, or the
    // first query on a container awoken without children).
    std::vector<Ref<SceneObject>> waypoints;

    // Creates a child waypoint named "Waypoint <index>" at `worldPosition` and appends it.
    SceneObject& AddWaypoint(Vector3 worldPosition);
    // Re-reads `waypoints` from the children, in sibling order.
    void RefreshFromChildren();

    // Number of entries of `waypoints` (destroyed ones included).
    int Count();
    // The waypoint at `index`, or nullptr when out of range or destroyed.
    SceneObject* GetWaypoint(int index);
    // World position of the waypoint at `index`; the container's own position when the
    // waypoint is out of range or destroyed.
    Vector3 GetPosition(int index);

    void Awake() override;

private:
    void FillIfEmpty();
};

}  // namespace sable
