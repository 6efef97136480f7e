// The main-menu tutorial: an overlay that shows the menu one highlighted step at a time, and
// its unlock-all action, which switches the game into its unrestricted state (no interstitial
// or banner ads, 10000 coins, every weapon owned, grenades without limit).
#pragma once

#include <vector>

#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

class MainUIController;

class MainMenuTutorial final : public Component {
public:
    static constexpr int kUnlockAllCoins = 10000;

    Ref<SceneObject> TutorialPanel;
    // The steps in order; one is shown at a time.
    std::vector<Ref<SceneObject>> AllButtons;
    int index = 0;
    Ref<MainUIController> ref_MainUIController;

    // Shows the panel from step 0 when the equipped weapon reads "NON", else hides it all.
    void Start() override;

    void ShowNextStep();
    Routine ShowTutorial();
    void DisableAll();
    void ForVideoUnlockAll();
};

}  // namespace sable
