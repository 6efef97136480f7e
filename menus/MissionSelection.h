// A small scene switcher: the survival scene behind a loading bar, the level-selection scene,
// and back to the main menu.
#pragma once

#include <memory>

#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class MissionSelection final : public Component {
public:
    static constexpr std::string_view kSurvivalScene = "ArabicScene";
    static constexpr std::string_view kLevelSelectionScene = "LevelSelection";
    static constexpr std::string_view kMainMenuScene = "MainMenuUI";

    Ref<SceneObject> loadingPanel;
    Ref<Slider> LoadingBar;  // 0..1

    void LoadSurvivalMode();
    void LoadLevelMode();
    void BackClicked();

private:
    Routine LoadWithBar();
};

}  // namespace sable
