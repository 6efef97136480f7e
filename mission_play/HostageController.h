// A special character of a typed level: a hostage the player rescues by staying in contact with
// it for StayTime seconds (the hold-to-act bar fills meanwhile), or a marked target to kill.
// Either way its end counts down the level's special tasks.
#pragma once

#include "platform/animation/animation.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class HostageController final : public Component {
public:
    // --- settings (editor values) and state ---
    // The character's animation; looked up at start when unset.
    Ref<Animator> Anim;
    // Seconds of contact needed to rescue.
    float StayTime = 3.0f;
    // May be rescued before the enemies are cleared (otherwise only with one enemy left at most).
    bool CanSaveFist = false;
    bool isHostage = false;
    // A target to kill; it stands idle.
    bool isToKill = false;
    float Health = 50.0f;
    bool isDead = false;
    float tempStay = 0.0f;
    bool HostageRescue = false;

    // Seconds a rescued hostage stays before it goes, and a dead character's body.
    static constexpr float kRescuedStay = 10.0f;
    static constexpr float kDeadStay = 5.0f;

    void Start() override;

    // Contact with the player's body, on every physics step of it (true) and once when it ends
    // (false). Gathers contact time and rescues.
    void PlayerEnterToRescue(bool isRescue);
    // Takes `damage` from health; at 0 the character dies, a special death of the level.
    void GetDamage(float damage);
};

}  // namespace sable
