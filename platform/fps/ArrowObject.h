// An arrow of the package's bow once it has struck something. Stuck, it is a child of what it
// hit: its body kinematic and its box collider a trigger, so it rides along and blocks nothing.
// Released (its carrier died or broke), it is loose: no parent, physical under gravity, its box
// solid, tagged "Usable" so the player can pick it up again, and marked falling.
#pragma once

#include <string_view>

#include "platform/core/scene.h"

namespace sable {

class BoxCollider;

class ArrowObject : public Component {
public:
    // The tag of a loose arrow, which the player's use action picks up.
    static constexpr std::string_view kUsableTag = "Usable";

    // --- settings ---
    // The arrow's shaft; taken from its own object at Awake when unset.
    Ref<BoxCollider> arrowCollider;

    // --- state ---
    bool stuck = false;
    // Released: falling, or lying where it fell. A stuck arrow never is.
    bool falling = false;

    // Sticks into `target` where the arrow is now (it becomes a child, keeping its world place).
    void StickInto(Transform& target);
    // Lets go of whatever it is stuck in; an arrow already loose is left as it is.
    void Release();

    void Awake() override;
};

}  // namespace sable
