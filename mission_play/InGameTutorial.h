// One-time hint panels during play ("MoveForward", "Crouching", "Grenade", "MediPack"): each is
// shown at most once per installation, remembered under "TutorialPanel_" + the panel name.
// Other parts of the level decide when a hint is due and run OpenThisPanel on themselves.
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

class InGameTutorial final : public Component {
public:
    // Container of every hint panel.
    Ref<SceneObject> PanelRoot;
    // The hint panels; each panel's object name is its panel name.
    std::vector<Ref<SceneObject>> TutorialPanels;

    // Hides every panel (only when PanelRoot is set).
    void Awake() override;
    // Registers this tutorial as the in-game controller's GameTutorail.
    void Start() override;

    // Waits `delay` seconds of game time; a hint already shown once ends there. Otherwise hides
    // every panel and opens PanelName, once per installation: the key is stored on the first request even when nothing ends up shown
    // (no matching panel, or "Grenade" with no grenade owned). A shown panel other than
    // "Grenade" stops game time. Callers stop this tutorial's routines first, then run it as
    // a routine of their own, so stopping the caller's routines drops a pending hint:
    //   tutorial.StopAllRoutines();
    //   StartRoutine(tutorial.OpenThisPanel("Crouching", 0.5f));
    Routine OpenThisPanel(std::string PanelName, float delay);
    // The panels' close button: time scale := 1, then DisableAll.
    void DisableTutorialPanel();
    // Hides PanelRoot and every panel (those that exist).
    void DisableAll();
};

}  // namespace sable
