/*
 * Turns one vehicle entry of the level data into an enemy that drives a path and opens fire at a
 * chosen waypoint. The vehicle is created under the wave and its path under a separate parent; an
 * event of the follower then tells the controller that the firing point is reached. Where the data
 * gives no health or fire delay, the template's own stays.
 */
#include "content/EnemyVehicleSetup.h"

#include "content/Builders.h"
#include "content/EnemyTemplates.h"
#include "enemies/Enemy_VahicleController.h"
#include "platform/packages/PathFollower.h"
#include "platform/packages/WaypointPath.h"
#include "platform/packages/WeaponLauncher.h"

namespace sable {

SceneObject* PlaceEnemyVehicle(const EnemyVehiclePlace& place, const Mission1EnemyVehicle& data) {
    const Template* tmpl = Resources::Load(kEnemyVehiclePath);
    if (!tmpl) return nullptr;
    SceneObject& vehicle =
        Instantiate(*tmpl, place.origin + data.spawn.position,
                    Quaternion::Euler(0.0f, data.spawn.yaw, 0.0f), &place.wave.transform());
    vehicle.SetName("EnemyVehicle");
    auto& path = build::Child(place.paths, "EnemyVehiclePath").AddComponent<WaypointPath>();
    for (const Vector3& p : data.path)
        path.AddWaypoint(place.origin + p);
    auto* follower = vehicle.GetComponent<PathFollower>();
    auto* controller = vehicle.GetComponent<Enemy_VahicleController>();
    if (follower) {
        follower->pathContainer = &path;
        follower->speed = data.speed;
        follower->pathType = PathType::CatmullRom;
        // A negative firePoint means the last waypoint: with 5 waypoints, index 4.
        const int fire =
            data.firePoint < 0 ? static_cast<int>(data.path.size()) - 1 : data.firePoint;
        // The events are indexed by waypoint, so the list first grows to reach that index: for 4
        // it needs 5 entries.
        while (static_cast<int>(follower->events.size()) <= fire)
            follower->events.emplace_back();
        // The event may outlive the controller, so it holds a Ref and checks it instead of keeping
        // a bare pointer.
        Ref<Enemy_VahicleController> ref(controller);
        follower->events[static_cast<std::size_t>(fire)].Add([ref] {
            if (Enemy_VahicleController* v = ref.Get()) v->VahicleReachedToPointOfFire();
        });
    }
    if (controller) {
        if (place.player) controller->Target = place.player;
        controller->MainCanvas = place.canvas;
        // The wave that shows the vehicle also starts its path: it sets off at once rather than
        // turning back to its first waypoint when its own delayed start comes.
        controller->AlertDelay = 0.0f;
        if (data.fireDelay) controller->fireDelay = *data.fireDelay;
        if (data.health) controller->enemyHealth = *data.health;
        if (WeaponLauncher* launcher = controller->WeaponLauncher.Get())
            if (place.player) launcher->target = place.player;
    }
    return &vehicle;
}

}  // namespace sable
