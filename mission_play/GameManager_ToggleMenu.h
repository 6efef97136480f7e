// Shows and hides the level's in-level menu: once before the first frame, on the device's back
// key (Escape) while the game is not over, and when the game ends.
#pragma once

#include "mission_play/GameManager_Master.h"
#include "platform/core/event.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class GameManager_ToggleMenu final : public Component {
public:
    Ref<GameManager_Master> gameManagerMaster;  // the hub on this object, fetched on enable
    Ref<SceneObject> menu;                      // the in-level menu object (set in the editor)

    void OnEnable() override;
    void OnDisable() override;
    // Every level starts with the menu flipped once (a hidden menu shows, game time stops).
    void Start() override;
    void Update() override;

    // Flips the menu and the hub's isMenuOn and raises MenuToggleEvent; without a menu it only
    // logs a warning.
    void ToggleMenu();

private:
    void SetInitialReferences();
    void CheckForMenuToggleRequest();
    Subscriptions subscriptions_;  // handlers held while enabled
};

}  // namespace sable
