// Marks the moments the world is shifted back around the origin (a streamed level keeps its
// positions precise that way): the camera rig drops its lag right after a shift so the view does
// not sweep across the jump. Sits on the player's root object. Whatever shifts the world calls
// MarkRecentered; the navigation mesh does not follow a shift, so levels that walk agents on it
// never shift.
#pragma once

#include "platform/core/scene.h"

namespace sable {

class FPSWorldRecenter : public Component {
public:
    // Game time of the last shift; long ago before the first.
    float recenterTime = -1000.0f;

    // Records that the world has just been shifted (now, in game time).
    void MarkRecentered();
};

}  // namespace sable
