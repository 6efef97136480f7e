// The first-person player as the packages assemble it, standing on a floor: the root (input
// record, player, body) > camera holder (look) > main camera > weapon holder with its switcher.
// The caller arms it inside the same construction scope, so the switcher finds the weapons when
// everything awakes together.
#pragma once

#include <functional>
#include <string>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/InputRecord.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"

namespace sable::tests {

// What a test presses: the player reads its buttons from the input record on its root.
class RigInput : public Component, public InputRecord {};

struct PlayerRig {
    SceneObject* root = nullptr;
    RigInput* input = nullptr;
    FPSPlayer* player = nullptr;
    SceneObject* weapons = nullptr;  // the holder under the main camera
    WeaponSwitcher* switcher = nullptr;

    // A weapon without spread under the holder.
    Weapon& AddWeapon(const std::string& name) const {
        Weapon& w = CreateObject(name, &weapons->transform()).AddComponent<Weapon>();
        w.spread = 0.0f;
        return w;
    }
};

// A square floor `floorSize` metres wide with its top at y = 0, and the rig at (0, 1, 0);
// `arm` runs before anything awakes (weapons, tag, layer).
inline PlayerRig BuildPlayerRig(float floorSize, const std::function<void(PlayerRig&)>& arm) {
    SceneObject& floor = CreateObject("Floor");
    floor.transform().SetPosition({0, -0.5f, 0});
    floor.AddComponent<BoxCollider>().size = {floorSize, 1, floorSize};

    ConstructionScope scope;
    PlayerRig rig;
    SceneObject& root = CreateObject("Player");
    root.transform().SetPosition({0, 1, 0});
    rig.root = &root;
    rig.input = &root.AddComponent<RigInput>();
    rig.player = &root.AddComponent<FPSPlayer>();
    root.AddComponent<FPSBodyController>();
    SceneObject& holder = CreateObject("CameraHolder", &root.transform());
    holder.AddComponent<FPSLook>();
    SceneObject& camera = CreateObject("MainCamera", &holder.transform());
    camera.SetTag("MainCamera");
    camera.AddComponent<Camera>();
    rig.weapons = &CreateObject("Weapons", &camera.transform());
    rig.switcher = &rig.weapons->AddComponent<WeaponSwitcher>();
    arm(rig);
    return rig;
}

}  // namespace sable::tests
