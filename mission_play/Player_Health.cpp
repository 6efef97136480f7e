/*
 * Keeps a bounded health count that follows two events of the player's hub while the component is
 * enabled. Enabling looks up the hubs first, since the subscriptions need the player hub, and a
 * deduction that empties the health raises game over on the level hub.
 */
#include "mission_play/Player_Health.h"

#include <algorithm>
#include <string>

namespace sable {

void Player_Health::OnEnable() {
    SetInitialReferences();
    SetUI();
    if (Player_Master* master = playerMaster.Get()) {
        subscriptions_ +=
            master->EventPlayerHealthDeduction.Subscribe(this, &Player_Health::DeductHealth);
        subscriptions_ +=
            master->EventPlayerHealthIncerase.Subscribe(this, &Player_Health::IncreaseHealth);
    }
}

void Player_Health::OnDisable() {
    subscriptions_.Reset();
}

void Player_Health::SetInitialReferences() {
    // Cleared first, so a re-enable that finds no GameManager object does not keep the hub of an
    // earlier lookup.
    gameManagerMaster.Reset();
    if (SceneObject* gm = SceneObject::Find("GameManager"))
        gameManagerMaster = gm->GetComponent<GameManager_Master>();
    playerMaster = GetComponent<Player_Master>();
}

void Player_Health::DeductHealth(int healthChange) {
    playerHealth -= healthChange;
    // A negative deduction from a scene control must not lift health past its bound either.
    playerHealth = std::min(playerHealth, kMaxHealth);
    // From 30, a deduction of 50 gives -20, stored as 0 before game over is raised.
    if (playerHealth <= 0) {
        playerHealth = 0;
        if (GameManager_Master* master = gameManagerMaster.Get()) master->CallEventGameOver();
    }
}

void Player_Health::IncreaseHealth(int HealthChange) {
    playerHealth = std::min(playerHealth + HealthChange, kMaxHealth);
    SetUI();
}

void Player_Health::SetUI() {
    if (Text* text = healthText.Get()) text->text = std::to_string(playerHealth);
}

}  // namespace sable
