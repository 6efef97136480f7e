/*
 * Runs a special character until it is rescued or killed. Contact calls add up time until the
 * rescue, while damage lowers health until death; isDead and HostageRescue make each end count
 * once. A rescue lowers the level's special task count here, whereas a death is handed to the
 * typed flow.
 */
#include "mission_play/HostageController.h"

#include "mission_play/BombController.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/_LevelManager.h"
#include "platform/core/engine.h"

namespace sable {
namespace {

void ShowBar(bool shown, float value) {
    InGameController* controller = InGameController::Instance();
    if (InGameUIController* hud = controller ? controller->ref_InGameUIController.Get() : nullptr)
        hud->ResouceBar(shown, value);
}

}  // namespace

void HostageController::Start() {
    if (!Anim) {
        Animator* own = GetComponent<Animator>();
        Anim = own ? own : GetComponentInChildren<Animator>(true);
    }
    if (isToKill)
        if (Animator* anim = Anim.Get()) anim->SetBool("Idle", true);
}

void HostageController::PlayerEnterToRescue(bool isRescue) {
    if (!isRescue) {
        // Leaving early throws the gathered time away, so the next contact starts from 0.
        if (!isDead && !HostageRescue) {
            tempStay = 0.0f;
            ShowBar(false, 0.0f);
        }
        return;
    }
    if (!isHostage || isDead || HostageRescue) return;
    const InGameController* controller = InGameController::Instance();
    const bool fewEnemiesLeft = controller && controller->TotalEnemyLeft <= 1;
    // Without a controller the enemy count is unknown and treated as too high, so only CanSaveFist
    // allows the rescue.
    if (!fewEnemiesLeft && !CanSaveFist) return;

    tempStay += Time::deltaTime();
    ShowBar(true, tempStay);
    // With StayTime 3 and 0.02 added on each call, this takes about 150 calls.
    if (tempStay < StayTime) return;

    ShowBar(false, 0.0f);
    HostageRescue = true;
    if (_LevelManager* flow = CurrentTypedFlow()) {
        flow->currentLevel.totalSpecialTask -= 1;
        if (flow->currentLevel.totalSpecialTask <= 0) {
            if (InGameController* c = InGameController::Instance()) c->MissionComplete();
            flow->DisableAllEnemies();
        }
    }
    if (Animator* anim = Anim.Get()) anim->SetTrigger("ThankFull");
    Destroy(&gameObject(), kRescuedStay);
}

void HostageController::GetDamage(float damage) {
    if (isDead) return;
    Health -= damage;
    // Exactly 0 is death: from 50, two hits of 25 leave 25, then 0, and the second one kills.
    if (Health > 0.0f) return;
    isDead = true;
    if (Animator* anim = Anim.Get()) anim->SetTrigger("Die");
    if (_LevelManager* flow = CurrentTypedFlow()) {
        flow->EnemyDead(true);
        if (flow->currentLevel.totalSpecialTask <= 0) flow->DisableAllEnemies();
    }
    // The death went to the flow directly; the counter on the screen follows it.
    if (InGameController* controller = InGameController::Instance())
        controller->UpdateTotalEnemyText(controller->TotalEnemyLeft);
    Destroy(&gameObject(), kDeadStay);
}

}  // namespace sable
