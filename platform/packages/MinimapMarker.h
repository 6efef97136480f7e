// A marker the minimap shows for its object (a bomb, a hostage, an objective), and the registry
// of markers the HUD draws from.
//
// A marker is in the registry while it is enabled on an object active in the hierarchy:
// disabling it, hiding its object or destroying either takes it off the map.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class MinimapMarker : public Component {
public:
    // Sprite name of the icon drawn for the marker.
    std::string icon;
    // False: registered, but the HUD leaves it off the map (a marker blinking or hidden for a
    // while without losing its place).
    bool shown = true;
    Color color = Color::white();

    // Markers in the registry, in the order they joined it. Every entry is live.
    static const std::vector<Ref<MinimapMarker>>& All();
    // The marker's place on a map centred on `viewer` and turned with its heading: x to the
    // viewer's right, y ahead, in units of `range` (so within the unit circle when the marker
    // is within `range` world units on the ground plane).
    Vector2 MapPosition(const Transform& viewer, float range) const;

    void OnEnable() override;
    void OnDisable() override;
};

}  // namespace sable
