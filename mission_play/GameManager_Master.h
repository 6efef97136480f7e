// The level scene's game-wide event hub, on the scene object "GameManager": menu and inventory
// toggles, restart, back to the menu scene, and game over. Other components find it through
// that object and subscribe while they are enabled.
#pragma once

#include "platform/core/event.h"
#include "platform/core/scene.h"

namespace sable {

class GameManager_Master final : public Component {
public:
    // A handler takes no arguments and returns nothing.
    using GameManagerHandler = Event<>::Function;

    Event<> MenuToggleEvent;
    Event<> InventoryUIToggleEvent;
    Event<> RestartLevelEvent;
    Event<> GoToMenuSceneEvent;
    Event<> GameOverEvent;

    bool isGameOver = false;       // the game-over event has been raised
    bool isInventoryUIOn = false;  // an inventory screen is open (nothing in the game opens one)
    bool isMenuOn = false;         // the in-level menu is shown

    // Each raises its event; with no handler subscribed nothing happens.
    void CallEventMenuToggle();
    void CallEventInventoryUIToggle();
    void CallEventRestartLevel();
    void CallEventGoToMenuScene();
    // Also sets isGameOver, but only when someone is listening.
    void CallEventGameOver();
};

}  // namespace sable
