// Stops and restarts game time whenever the in-level menu or the inventory screen toggles.
#pragma once

#include "mission_play/GameManager_Master.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class GameManager_TogglePause final : public Component {
public:
    Ref<GameManager_Master> gameManagerMaster;  // the hub on this object, fetched on enable
    bool isPause = false;

    void OnEnable() override;
    void OnDisable() override;

    // Alternates the time scale between 0 (paused) and 1.
    void TogglePause();

private:
    void SetInitialReferences();
    Subscriptions subscriptions_;  // handlers held while enabled
};

}  // namespace sable
