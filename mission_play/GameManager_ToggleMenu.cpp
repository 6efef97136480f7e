/*
 * Flips the menu object and the hub's isMenuOn together, then tells the hub's listeners. Start, a
 * released Escape key and the hub's game-over event all end in ToggleMenu. The hub is fetched on
 * enable, before subscribing, and the subscription is dropped on disable.
 */
#include "mission_play/GameManager_ToggleMenu.h"

#include "platform/core/log.h"
#include "platform/input/input.h"

namespace sable {

void GameManager_ToggleMenu::OnEnable() {
    SetInitialReferences();
    if (GameManager_Master* master = gameManagerMaster.Get())
        subscriptions_ +=
            master->GameOverEvent.Subscribe(this, &GameManager_ToggleMenu::ToggleMenu);
}

void GameManager_ToggleMenu::OnDisable() {
    subscriptions_.Reset();
}

void GameManager_ToggleMenu::Start() {
    ToggleMenu();
}

void GameManager_ToggleMenu::Update() {
    CheckForMenuToggleRequest();
}

void GameManager_ToggleMenu::SetInitialReferences() {
    gameManagerMaster = GetComponent<GameManager_Master>();
}

void GameManager_ToggleMenu::CheckForMenuToggleRequest() {
    if (!Input::GetKeyUp(KeyCode::Escape)) return;
    const GameManager_Master* master = gameManagerMaster.Get();
    // The hub sets isGameOver before its handlers run, so once the game-over flip has happened the
    // key no longer does anything.
    if (master && !master->isGameOver && !master->isInventoryUIOn) ToggleMenu();
}

void GameManager_ToggleMenu::ToggleMenu() {
    SceneObject* menuObject = menu.Get();
    if (!menuObject) {
        Log::Warning("GameManager_ToggleMenu on \"" + name() +
                     "\": no menu object is assigned; assign the in-level menu in the editor");
        return;
    }
    // Both states are inverted, not set, so they agree only if they agreed before.
    menuObject->SetActive(!menuObject->activeSelf());
    if (GameManager_Master* master = gameManagerMaster.Get()) {
        master->isMenuOn = !master->isMenuOn;
        master->CallEventMenuToggle();
    }
}

}  // namespace sable
