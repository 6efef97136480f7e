// The level-selection screen of the main menu: the selected mission's level buttons (unlocked
// ones pressable, the selected one highlighted), the coin reward and the typed-out objective of
// the selected level, the one rate request and the cross-promotion ad after level starts.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class MainUIController;

// One mission's level buttons on the screen; button j selects level index j.
struct MissionSelectionItems {
    std::string MissionName;
    Ref<SceneObject> rootObject;
    std::vector<Ref<Button>> SelectionButtons;
};

class MissionSelectionUI final : public Component {
public:
    static constexpr std::string_view kRateUsTitle = "RATE US";
    static constexpr std::string_view kRateUsMsg =
        "IF YOU LIKE OUR GAME PLEASE RATE US 5 STAR THANKS";

    int TotalLevels = 1;
    int UnLockedLevels = 0;
    std::string ObjectiveString;
    std::string Mission;
    Ref<Text> MSG;
    Ref<Text> LevelNoText;
    Ref<Text> CashText;
    const AudioClip* Typesound = nullptr;
    Ref<AudioSource> TypeSource;
    // Seconds after each typed character.
    float letterPause = 0.02f;
    std::vector<MissionSelectionItems> missionSelectionItems;
    // [0] a level button's background, [1] the selected level's.
    std::array<std::string, 2> MissionsBtnBg;
    Ref<MainUIController> ref_MainUIController;

    void Awake() override;
    void Start() override;

    // Shows `missionName` with the catalogue's selected level.
    void UpdateCurrentMissionUI(std::string_view missionName);
    // Level button: selects level `index` of the selected mission.
    void LevelSelectionPressed(int index);
    // Mission button: selects `missionName` and shows it.
    void SelectedMission(std::string_view missionName);
    // Level buttons: pressable up to the stored unlocked index, the selected one highlighted.
    void TotalActiveLevels();
    // The rate request (once per installation) or, every third level start, the
    // cross-promotion ad.
    void ShowPopUpAfterLevelUp(int level);
    void RateUsPop();

private:
    Routine TypeMsg();
};

}  // namespace sable
