// The player's integer health, driven by the health events of Player_Master; raises the level
// hub's game over when it runs out. (The package's FPSPlayer keeps the combat hit points.)
#pragma once

#include "mission_play/GameManager_Master.h"
#include "mission_play/Player_Master.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class Player_Health final : public Component {
public:
    // Highest value the health can reach.
    static constexpr int kMaxHealth = 100;

    // Hub of the level, on the scene object "GameManager"; fetched on enable, unset when
    // there is none (health running out then has no game-over effect).
    Ref<GameManager_Master> gameManagerMaster;
    // Hub on this object, fetched on enable.
    Ref<Player_Master> playerMaster;
    // Current health, 0..kMaxHealth; the editor sets the starting value.
    int playerHealth = 100;
    // Optional health display.
    Ref<Text> healthText;

    // Fetches the hubs, writes the display and subscribes to the two health events.
    void OnEnable() override;
    // Removes both subscriptions.
    void OnDisable() override;

    // Health -= healthChange; at 0 or below it is set to 0 and the level hub's game over is
    // raised (again on every such deduction). The display is left as it was.
    void DeductHealth(int healthChange);
    // Health := min(health + HealthChange, kMaxHealth), then the display is rewritten.
    void IncreaseHealth(int HealthChange);
    // healthText (when set) := playerHealth in decimal.
    void SetUI();

private:
    void SetInitialReferences();
    Subscriptions subscriptions_;  // handlers held while enabled
};

}  // namespace sable
