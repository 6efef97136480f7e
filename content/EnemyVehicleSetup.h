// The enemy vehicle a wave brings: its template placed, its path, and where it stops to fire.
#pragma once

#include "content/Mission1Data.h"
#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

struct EnemyVehiclePlace {
    SceneObject& wave;              // the wave group the vehicle belongs to
    SceneObject& paths;             // where its path "EnemyVehiclePath" goes
    Vector3 origin = {};            // added to the spawn and to every waypoint
    SceneObject* player = nullptr;  // its target, when there is a player
    SceneObject* canvas = nullptr;  // the HUD canvas its health bar goes on
};

// Places `data`'s vehicle as "EnemyVehicle" and wires it to its path, target and fire point;
// nullptr when the vehicle template is not registered (the load has said so in the log).
SceneObject* PlaceEnemyVehicle(const EnemyVehiclePlace& place, const Mission1EnemyVehicle& data);

}  // namespace sable
