#include "mission_play/InGameTutorial.h"

#include "menus/WeaponsStoreController.h"
#include "mission_play/InGameController.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "platform/core/engine.h"
#include "platform/services/prefs.h"

namespace sable {

void InGameTutorial::Awake() {
    if (PanelRoot) DisableAll();
}

void InGameTutorial::Start() {
    if (InGameController* controller = InGameController::Instance())
        controller->GameTutorail = this;
}

Routine InGameTutorial::OpenThisPanel(std::string PanelName, float delay) {
    co_await WaitForSeconds(delay);
    const std::string key = prefkeys::TutorialPanelKey(PanelName);
    // A hint already shown asks nothing and must hide nothing: hiding a panel that stopped time
    // would leave the game frozen with no close button (two hits in one frame re-ask the
    // medikit hint while it shows).
    if (PlayerPrefs::HasKey(key)) co_return;
    DisableAll();
    // Marked before anything is shown: a hint that finds nothing to show is not asked again.
    PlayerPrefs::SetString(key, prefvalues::True);
    for (const Ref<SceneObject>& panel : TutorialPanels) {
        SceneObject* p = panel.Get();
        if (!p || p->name() != PanelName) continue;
        if (PanelName == prefkeys::TutorialPanelGrenade) {
            // The throw hint only makes sense with a grenade in hand, and play goes on under it.
            if (WeaponsStoreController::GetGrenadeCount() >= 1) {
                if (SceneObject* root = PanelRoot.Get()) root->SetActive(true);
                p->SetActive(true);
            }
        } else {
            if (SceneObject* root = PanelRoot.Get()) root->SetActive(true);
            p->SetActive(true);
            Time::SetTimeScale(0.0f);
        }
    }
}

void InGameTutorial::DisableTutorialPanel() {
    SoundHooks::PlayButtonClick();
    Time::SetTimeScale(1.0f);
    DisableAll();
}

void InGameTutorial::DisableAll() {
    if (SceneObject* root = PanelRoot.Get()) root->SetActive(false);
    for (const Ref<SceneObject>& panel : TutorialPanels)
        if (SceneObject* p = panel.Get()) p->SetActive(false);
}

}  // namespace sable
