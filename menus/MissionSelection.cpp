/*
 * Button handlers that play the click and then change scene; only the survival scene loads
 * asynchronously, with a routine moving the bar meanwhile.
 */
#include "menus/MissionSelection.h"

#include "mission_play/SoundHooks.h"

namespace sable {

void MissionSelection::LoadSurvivalMode() {
    SoundHooks::PlayButtonClick();
    if (SceneObject* panel = loadingPanel.Get()) panel->SetActive(true);
    // A second press during the load finds the routine running and starts no second load.
    if (!IsRoutineRunning("LoadWithBar")) StartRoutine("LoadWithBar", LoadWithBar());
}

Routine MissionSelection::LoadWithBar() {
    // An unknown scene answers done at once, so this wait always ends.
    std::shared_ptr<AsyncOperation> load = SceneManager::LoadSceneAsync(kSurvivalScene);
    while (!load->isDone()) {
        if (Slider* bar = LoadingBar.Get()) bar->SetValue(load->progress());
        // Giving the frame back lets the bar be drawn between two readings of the progress.
        co_await NextFrame();
    }
}

void MissionSelection::LoadLevelMode() {
    SoundHooks::PlayButtonClick();
    SceneManager::LoadScene(kLevelSelectionScene);
}

void MissionSelection::BackClicked() {
    SoundHooks::PlayButtonClick();
    SceneManager::LoadScene(kMainMenuScene);
}

}  // namespace sable
