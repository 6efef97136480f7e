#include "mission_play/GameManager_TogglePause.h"

#include "platform/core/engine.h"

namespace sable {

void GameManager_TogglePause::OnEnable() {
    SetInitialReferences();
    if (GameManager_Master* master = gameManagerMaster.Get()) {
        master->MenuToggleEvent.Add(this, &GameManager_TogglePause::TogglePause);
        master->InventoryUIToggleEvent.Add(this, &GameManager_TogglePause::TogglePause);
    }
}

void GameManager_TogglePause::OnDisable() {
    if (GameManager_Master* master = gameManagerMaster.Get()) {
        master->MenuToggleEvent.Remove(this, &GameManager_TogglePause::TogglePause);
        master->InventoryUIToggleEvent.Remove(this, &GameManager_TogglePause::TogglePause);
    }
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
