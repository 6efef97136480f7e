/*
 * Builds the fixed surroundings of a one-area level out of box colliders and stands the player in
 * them. BuildArena does the whole job for a level skeleton and leaves the boxes to
 * BuildLevelGeometry, which also works alone under any parent. The other two functions add what
 * levels place afterwards: marker objects and the call that makes the HUD wait for a tap.
 */
#include "content/Arena.h"

#include <utility>

#include "content/Builders.h"
#include "content/LevelStartCall.h"
#include "mission_play/InGameUIController.h"
#include "platform/physics/physics.h"

namespace sable {
namespace {

Quaternion Yaw(float degrees) {
    return Quaternion::Euler(0.0f, degrees, 0.0f);
}

// Centres and yaws are applied as local values, so the boxes follow the arena object. The number
// in each name is the box's index in the data.
void AddBoxes(SceneObject& arena, const std::vector<Mission1Box>& boxes, const char* prefix) {
    for (std::size_t i = 0; i < boxes.size(); ++i) {
        SceneObject& box = build::Child(arena, prefix + std::to_string(i));
        box.transform().SetLocalPosition(boxes[i].center);
        box.transform().SetLocalRotation(Yaw(boxes[i].yaw));
        box.AddComponent<BoxCollider>().size = boxes[i].size;
    }
}

}  // namespace

SceneObject& BuildLevelGeometry(SceneObject& parent, const std::string& name,
                                float groundHalfSize, const std::vector<Mission1Box>& walls,
                                const std::vector<Mission1Box>& cover) {
    SceneObject& geometry = build::Child(parent, name);
    SceneObject& ground = build::Child(geometry, "Ground");
    // The slab is 1 m thick and centred half a metre down, which puts its top at height 0. A half
    // size of 30 gives a 60 by 60 m ground.
    ground.transform().SetLocalPosition({0, -0.5f, 0});
    const float side = groundHalfSize * 2.0f;
    ground.AddComponent<BoxCollider>().size = {side, 1.0f, side};
    AddBoxes(geometry, walls, "Wall_");
    AddBoxes(geometry, cover, "Cover_");
    return geometry;
}

SceneObject& BuildArena(const LevelSkeleton& skeleton, const std::string& name,
                        const ArenaLayout& layout) {
    // The skeleton stands the player's capsule centre above the ground; the start marker names
    // the feet.
    const float standHeight = skeleton.player.transform().position().y;
    SceneObject& arena = BuildLevelGeometry(skeleton.levelsRoot, name, layout.groundHalfSize,
                                            layout.walls, layout.cover);
    // With a capsule centre built at height 1 and a marker at height 0, the player ends at height
    // 1. The height was read before this move, so the player must still stand where the skeleton
    // put it.
    skeleton.player.transform().SetPositionAndRotation(
        layout.playerStart.position + Vector3{0, standHeight, 0}, Yaw(layout.playerStart.yaw));
    return arena;
}

SceneObject& AddMarker(SceneObject& parent, std::string name, const Mission1Marker& marker,
                       float raise) {
    SceneObject& object = build::Child(parent, std::move(name));
    object.transform().SetLocalPosition(marker.position + Vector3{0, raise, 0});
    object.transform().SetLocalRotation(Yaw(marker.yaw));
    return object;
}

void AddTapToStart(const LevelSkeleton& skeleton) {
    SceneObject& start = CreateObject("LevelStart");
    // The callback holds a Ref and tests it on use, so a HUD destroyed before the call is skipped.
    Ref<InGameUIController> hud(&skeleton.hud);
    start.AddComponent<LevelStartCall>().onLevelStart.Add([hud] {
        if (InGameUIController* h = hud.Get()) h->WaitForTap();
    });
}

}  // namespace sable
