#include "mission_play/GameManager_Master.h"

namespace sable {

void GameManager_Master::CallEventMenuToggle() {
    MenuToggleEvent.Invoke();
}

void GameManager_Master::CallEventInventoryUIToggle() {
    InventoryUIToggleEvent.Invoke();
}

void GameManager_Master::CallEventRestartLevel() {
    RestartLevelEvent.Invoke();
}

void GameManager_Master::CallEventGoToMenuScene() {
    GoToMenuSceneEvent.Invoke();
}

void GameManager_Master::CallEventGameOver() {
    if (!GameOverEvent.HasHandlers()) return;
    // Set first, so the handlers (the menu toggle) already see the game as over.
    isGameOver = true;
    GameOverEvent.Invoke();
}

}  // namespace sable
