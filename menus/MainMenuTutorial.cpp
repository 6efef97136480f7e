/*
 * Shows the tutorial steps by switching scene objects on one at a time. ShowNextStep raises index
 * and restarts the ShowTutorial routine, which hides the steps, waits briefly and shows the one at
 * index. ForVideoUnlockAll hides the overlay, grants the unlocks and has the menu refresh itself.
 */
#include "menus/MainMenuTutorial.h"

#include <algorithm>

#include "menus/MainUIController.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "mission_play/StoreManager.h"
#include "platform/services/prefs.h"

namespace sable {

void MainMenuTutorial::Start() {
    if (!ref_MainUIController) ref_MainUIController = FindObjectOfType<MainUIController>(true);
    // The store writes "NON" only under the names of weapons not owned, never as the equipped
    // weapon, so a player who never equipped one is not shown the tutorial.
    const bool show = PlayerPrefs::GetString(prefkeys::Equiped) == prefvalues::WeaponNotOwned;
    if (show) {
        if (SceneObject* panel = TutorialPanel.Get()) panel->SetActive(true);
        index = 0;
        StartRoutine("ShowTutorial", ShowTutorial());
    } else {
        if (SceneObject* panel = TutorialPanel.Get()) panel->SetActive(false);
        DisableAll();
    }
}

void MainMenuTutorial::DisableAll() {
    for (const Ref<SceneObject>& step : AllButtons)
        if (SceneObject* s = step.Get()) s->SetActive(false);
}

Routine MainMenuTutorial::ShowTutorial() {
    DisableAll();
    co_await WaitForSeconds(0.2f);
    // Must precede the clamp: with no steps the upper bound would be -1, below the lower bound 0,
    // which std::clamp does not allow.
    if (AllButtons.empty()) co_return;
    // Going past the end stays on the last step: with four steps an index of 4 becomes 3.
    index = std::clamp(index, 0, static_cast<int>(AllButtons.size()) - 1);
    if (SceneObject* step = AllButtons[static_cast<std::size_t>(index)].Get())
        step->SetActive(true);
}

void MainMenuTutorial::ShowNextStep() {
    SoundHooks::PlayButtonClick();
    ++index;
    // Drops a wait still pending from an earlier click, so the step appears 0.2 s after the latest
    // one.
    StopRoutine("ShowTutorial");
    StartRoutine("ShowTutorial", ShowTutorial());
}

void MainMenuTutorial::ForVideoUnlockAll() {
    SoundHooks::PlayButtonClick();
    if (SceneObject* panel = TutorialPanel.Get()) panel->SetActive(false);
    DisableAll();
    PlayerPrefs::SetString(prefkeys::remove_ads, prefvalues::True);
    if (StoreManager* wallet = StoreManager::Instance()) wallet->addCoins(kUnlockAllCoins);
    if (const WeaponsStoreController* store = WeaponsStoreController::Instance())
        store->UnlockAllWeapons();
    PlayerPrefs::SetString(prefkeys::unlockedAll, prefvalues::True);
    // Comes last because the refresh reads the remove_ads preference and the coin total written
    // above.
    if (MainUIController* menu = ref_MainUIController.Get()) menu->RefreshMenuState();
}

}  // namespace sable
