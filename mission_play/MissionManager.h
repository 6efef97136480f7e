// The mission catalogue and the player's progress through it: which mission and level are
// selected, the highest unlocked level of every mission, and which main-menu screen opens next.
// A long-lived single service placed in the menu scene; progress lives in the preferences store.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "mission_play/Mission.h"
#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {

// Lookups compare mission names exactly (case-sensitive); when several records share a name the
// last one answers. A name that matches no record, or a level number outside the record's
// levels, answers "" or 0.
class MissionManager final : public Component {
public:
    using Service = SingleService<MissionManager>;

    // Level number selected within the selected mission (not persisted).
    int SelectedLevel = 0;
    // The catalogue, in editor order: 0 story, 1 survival, 2 endless (the main menu relies on it).
    std::vector<Mission> TotalMissions;
    // Main-menu screen the menu scene opens at its start (not persisted).
    std::string CurrentMenu = "MainMenu";

    // The registered instance, else the first live one in the loaded scenes (then registered),
    // else nullptr.
    static MissionManager* Instance() { return Service::Instance(); }
    // The class-wide instance under the game's own name; the same as Instance().
    static MissionManager* _Instance() { return Service::Instance(); }
    // An instance has already been made in this run.
    static bool ObjCreated() { return Service::IsCreated(); }

    // A later copy destroys itself; the first one writes the first-run progress and selects the
    // highest unlocked level of the selected mission.
    void Awake() override;

    // Stores `missionName` as the selected mission and selects its highest unlocked level.
    void SetSelectedMission(std::string_view missionName);
    // The stored selected mission ("" when absent).
    std::string GetSelectedMission() const;
    // The selected mission's name when the catalogue holds it, else "".
    std::string GetMissionType() const;
    // Number of levels of the mission (length of its `MSG`).
    int GetTotalLevel(std::string_view missionName) const;
    std::string GetCurrentObjective(std::string_view missionName, int level) const;
    // Scene of the selected level of the selected mission.
    std::string GetSceneName() const;
    std::string GetSceneName(std::string_view missionName, int level) const;
    int GetReward(std::string_view missionName, int level) const;
    int GetXP(std::string_view missionName, int level) const;
    int ObjectiveTimerOrTotalKill(std::string_view missionName, int level) const;
    // The mission's stored progress: its highest unlocked level number.
    int GetunLockedLevels(std::string_view missionName) const;
    // True when any catalogue mission's stored progress is above 0.
    bool CheckToSeeIfAnyLevelOneCleared() const;
    // After a won level: unlocks and selects the next level when the highest unlocked one was
    // won, moves the selection on when an earlier one was replayed, and changes nothing after
    // the mission's last level.
    void SetNextLevel();
    // First-run progress: 0 for every mission without a stored value, and the first mission
    // selected when none is.
    void SetInitialReference();

private:
    // The last record named `missionName`, or nullptr.
    const Mission* FindMission(std::string_view missionName) const;
};

}  // namespace sable
