/*
 * Counts a bomb down and ends it in one of two ways, by explosion or by defusal. Update drives the
 * countdown each frame through GetTotalTimeToDefuse, which calls Explode at zero, while contact
 * calls to PlayerEnterToDefuse gather time until Defused runs. Both endings set
 * statusOfThisObject, which stops the countdown and further contact, so only one of them can
 * happen.
 */
#include "mission_play/BombController.h"

#include <cmath>

#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/_LevelManager.h"
#include "platform/core/engine.h"
#include "platform/fps/ExplosiveObject.h"
#include "platform/packages/MinimapMarker.h"

namespace sable {
namespace {

InGameUIController* Hud() {
    InGameController* controller = InGameController::Instance();
    return controller ? controller->ref_InGameUIController.Get() : nullptr;
}

void ShowBar(bool shown, float value) {
    if (InGameUIController* hud = Hud()) hud->ResouceBar(shown, value);
}

// Pads only below 10: 5 gives "05", while 125 minutes stay "125".
std::string TwoDigits(float rounded) {
    const long n = std::lround(rounded);
    return (n < 10 ? "0" : "") + std::to_string(n);
}

}  // namespace

_LevelManager* CurrentTypedFlow() {
    InGameController* controller = InGameController::Instance();
    if (!controller) return nullptr;
    // The cast yields nullptr when the running flow is of another type, so callers must check the
    // result.
    return dynamic_cast<_LevelManager*>(controller->TypedLevelFlow());
}

std::string BombTimeText(float secondsLeft) {
    const float t = std::max(secondsLeft, 0.0f);
    const float minutes = std::floor(t / 60.0f);
    // Halves go to the even number: 61.5 and 62.5 seconds both read "01:02".
    const float seconds = std::fmod(t, 60.0f);
    // nearbyint rounds halves to even under the default rounding mode.
    return TwoDigits(std::nearbyint(minutes)) + ":" + TwoDigits(std::nearbyint(seconds));
}

void BombController::Update() {
    if (statusOfThisObject) return;
    // This call also advances the countdown, so a second call in the same frame would take the
    // frame's time twice.
    const std::string text = GetTotalTimeToDefuse();
    if (InGameController* controller = InGameController::Instance())
        controller->UpdateTimerText(text);
}

std::string BombController::GetTotalTimeToDefuse() {
    const InGameController* controller = InGameController::Instance();
    if ((controller && controller->isMissionComplete) || statusOfThisObject) {
        tempTimeText = std::string(kStoppedText);
        return tempTimeText;
    }
    totalTimeToDefuse -= Time::deltaTime();
    const float t = std::max(totalTimeToDefuse, 0.0f);
    minutes = std::floor(t / 60.0f);
    seconds = std::fmod(t, 60.0f);
    tempTimeText = BombTimeText(t);
    // The text is made before the explosion, so the last frame still shows "00:00". With 0.01 s
    // left and a 0.016 s frame, the countdown falls to -0.006 and the bomb goes off.
    if (totalTimeToDefuse > 0.0f) return tempTimeText;
    Explode();
    return tempTimeText;
}

void BombController::Explode() {
    // Marked finished before anything is set off, so contact during the explosion can no longer
    // defuse it.
    statusOfThisObject = true;
    if (SceneObject* effect = MainBombObject.Get()) effect->SetActive(true);
    for (const Ref<SceneObject>& spot : allBombSpots)
        if (SceneObject* s = spot.Get())
            if (ExplosiveObject* explosive = s->GetComponentInChildren<ExplosiveObject>(true))
                explosive->Detonate();
    if (_LevelManager* flow = CurrentTypedFlow()) flow->DisableAllEnemies();
    if (InGameController* controller = InGameController::Instance()) controller->LevelFailed();
}

void BombController::PlayerEnterToDefuse(bool isStartDefuse) {
    // A bomb that went off cannot be defused afterwards, any more than a defused one twice.
    if (isdefused || statusOfThisObject) return;
    if (!isStartDefuse) {
        // Breaking contact loses all gathered time; the next attempt starts from zero.
        tempStay = 0.0f;
        ShowBar(false, 0.0f);
        return;
    }
    tempStay += Time::deltaTime();
    ShowBar(true, tempStay);
    if (tempStay >= StayTime) Defused();
}

void BombController::Defused() {
    ShowBar(false, 0.0f);
    statusOfThisObject = true;
    isdefused = true;
    if (_LevelManager* flow = CurrentTypedFlow()) {
        flow->currentLevel.totalSpecialTask -= 1;
        // Only the last task wins the level: with two bombs, the first defusal leaves 1 and play
        // goes on, the second reaches 0.
        if (flow->currentLevel.totalSpecialTask <= 0) {
            if (InGameController* controller = InGameController::Instance())
                controller->MissionComplete();
            flow->DisableAllEnemies();
        }
    }
    gameObject().SetActive(false);
    // The object was just deactivated, so the search has to include inactive objects to find the
    // marker.
    if (MinimapMarker* marker = GetComponentInChildren<MinimapMarker>(true)) Destroy(marker);
}

}  // namespace sable
