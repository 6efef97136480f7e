// The weapon kit's player controller: the player's movement state as the kit's weapons see it
// (the knife sways into its running pose while `running` is set).
//
// The game's own movement code drives the player and sets the flag every frame; the kit only
// reads them.
#pragma once

#include "platform/scene.h"

namespace sable {

class KitPlayerController : public Component {
public:
    // The player is sprinting.
    bool running = false;
};

}  // namespace sable
