// The second form of the level panel: the selected mission's name, the level as "3/10" with
// next and previous buttons, the coin and experience rewards and the typed objective (for the
// survival mission led by the time to survive).
#pragma once

#include <string>
#include <string_view>

#include "platform/audio/audio.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class MainUIController;

class MissionManagerUI final : public Component {
public:
    static constexpr std::string_view kSurvivalMission = "Survival Mission";
    static constexpr std::string_view kBonusMission = "Bonus Mission";

    int TotalLevels = 1;
    int UnLockedLevels = 1;
    std::string ObjectiveString;
    std::string Mission;
    Ref<Text> MSG;
    Ref<Text> LevelNoText;
    Ref<Text> CashText;
    Ref<Text> MissionNameText;
    Ref<Text> XPText;
    const AudioClip* Typesound = nullptr;
    Ref<AudioSource> TypeSource;
    float letterPause = 0.02f;
    Ref<MainUIController> ref_MainUIController;

    void Start() override;

    void UpdateCurrentMissionUI(std::string_view missionName);
    void SelectedMission(std::string_view missionName);
    void SelectNextLevel();
    void SelectPreLevel();
    // Rate requests at level indexes 5 and 8, once each; index 2 is only remembered.
    void ShowPopUpAfterLevelUp(int level);
    void RateUsPop();

    // "SURVIVE 2:05 MIN " for 125 seconds: the lead of a survival level's objective.
    static std::string SurvivalLead(int seconds);

private:
    void Refresh();
    Routine TypeMsg();
};

}  // namespace sable
