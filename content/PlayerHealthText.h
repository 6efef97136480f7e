// The first-person package's health readout on its own HUD: the player's hit points, rounded,
// written into a text whenever they change.
#pragma once

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class FPSPlayer;
class Text;

class PlayerHealthText final : public Component {
public:
    // --- editor values ---
    Ref<FPSPlayer> player;
    // The text written; the one on this object when unset.
    Ref<Text> healthText;

    void Awake() override;
    // Writes the rounded hit points when they differ from the last value written.
    void Update() override;

private:
    int shown_ = -1;
};

}  // namespace sable
