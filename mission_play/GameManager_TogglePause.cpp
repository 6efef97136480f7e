/*
 * Turns the hub's menu and inventory events into stops and restarts of game time. Both events
 * share one handler and the one flag isPause, which alone decides the next step: from false, the
 * first event sets the scale to 0 and the second sets it back to 1.
 */
#include "mission_play/GameManager_TogglePause.h"

#include "platform/core/engine.h"

namespace sable {

void GameManager_TogglePause::OnEnable() {
    SetInitialReferences();
    if (GameManager_Master* master = gameManagerMaster.Get()) {
        subscriptions_ +=
            master->MenuToggleEvent.Subscribe(this, &GameManager_TogglePause::TogglePause);
        subscriptions_ +=
            master->InventoryUIToggleEvent.Subscribe(this, &GameManager_TogglePause::TogglePause);
    }
}

void GameManager_TogglePause::OnDisable() {
    subscriptions_.Reset();
}

void GameManager_TogglePause::SetInitialReferences() {
    gameManagerMaster = GetComponent<GameManager_Master>();
}

void GameManager_TogglePause::TogglePause() {
    if (isPause) {
        Time::SetTimeScale(1.0f);
        isPause = false;
    } else {
        Time::SetTimeScale(0.0f);
        isPause = true;
    }
}

}  // namespace sable
