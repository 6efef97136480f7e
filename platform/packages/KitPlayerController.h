// The weapon kit's player controller: the player's movement state as the kit's weapons see it
// (the knife sways into its running pose while `running` is set).
//
// The first-person body controller on the same object sets the flag every frame; the kit only
// reads it.
#pragma once

#include "platform/core/scene.h"

namespace sable {

class KitPlayerController : public Component {
public:
    // The player is sprinting.
    bool running = false;
};

}  // namespace sable
