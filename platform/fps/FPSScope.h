// Marks a weapon whose aiming needs a first-person view (a scope): the camera rig leaves its
// third-person mode while such a weapon aims. Sits on the weapon's object beside its Weapon.
#pragma once

#include "platform/core/scene.h"

namespace sable {

class FPSScope : public Component {
public:
    // Aiming this weapon switches the view to first person until aiming ends.
    bool firstPersonScope = true;
};

}  // namespace sable
