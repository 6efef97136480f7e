#include "mission_play/MissionManager.h"

#include "mission_play/PrefKeys.h"
#include "platform/services/prefs.h"

namespace sable {
namespace {

// Level numbers come from the menus and the result screens; one outside the record (a stale
// progress value after the catalogue shrank, say) must answer empty rather than read past the
// end of the array.
template <class T>
T LevelEntry(const std::vector<T>& entries, int level) {
    if (level < 0 || static_cast<std::size_t>(level) >= entries.size()) return T{};
    return entries[static_cast<std::size_t>(level)];
}

}  // namespace

void MissionManager::Awake() {
    if (!Service::Claim(this)) return;  // a later copy: it is being destroyed
    SetInitialReference();
    SelectedLevel = GetunLockedLevels(GetSelectedMission());
}

void MissionManager::SetInitialReference() {
    for (const Mission& mission : TotalMissions)
        if (!PlayerPrefs::HasKey(mission.MissionName)) PlayerPrefs::SetInt(mission.MissionName, 0);
    // An empty catalogue has no first mission to select; the key stays absent.
    if (!PlayerPrefs::HasKey(prefkeys::CurrentUnLockedMission) && !TotalMissions.empty())
        SetSelectedMission(TotalMissions.front().MissionName);
}

void MissionManager::SetSelectedMission(std::string_view missionName) {
    PlayerPrefs::SetString(prefkeys::CurrentUnLockedMission, missionName);
    SelectedLevel = GetunLockedLevels(missionName);
}

std::string MissionManager::GetSelectedMission() const {
    return PlayerPrefs::GetString(prefkeys::CurrentUnLockedMission);
}

std::string MissionManager::GetMissionType() const {
    const Mission* mission = FindMission(GetSelectedMission());
    return mission ? mission->MissionName : std::string();
}

int MissionManager::GetTotalLevel(std::string_view missionName) const {
    const Mission* mission = FindMission(missionName);
    return mission ? static_cast<int>(mission->MSG.size()) : 0;
}

std::string MissionManager::GetCurrentObjective(std::string_view missionName, int level) const {
    const Mission* mission = FindMission(missionName);
    return mission ? LevelEntry(mission->MSG, level) : std::string();
}

std::string MissionManager::GetSceneName() const {
    return GetSceneName(GetSelectedMission(), SelectedLevel);
}

std::string MissionManager::GetSceneName(std::string_view missionName, int level) const {
    const Mission* mission = FindMission(missionName);
    return mission ? LevelEntry(mission->SceneName, level) : std::string();
}

int MissionManager::GetReward(std::string_view missionName, int level) const {
    const Mission* mission = FindMission(missionName);
    return mission ? LevelEntry(mission->reward, level) : 0;
}

int MissionManager::GetXP(std::string_view missionName, int level) const {
    const Mission* mission = FindMission(missionName);
    return mission ? LevelEntry(mission->Xp, level) : 0;
}

int MissionManager::ObjectiveTimerOrTotalKill(std::string_view missionName, int level) const {
    const Mission* mission = FindMission(missionName);
    return mission ? LevelEntry(mission->ObjectiveTimeOrKill, level) : 0;
}

int MissionManager::GetunLockedLevels(std::string_view missionName) const {
    return PlayerPrefs::GetInt(missionName);
}

bool MissionManager::CheckToSeeIfAnyLevelOneCleared() const {
    for (const Mission& mission : TotalMissions)
        if (GetunLockedLevels(mission.MissionName) > 0) return true;
    return false;
}

void MissionManager::SetNextLevel() {
    const std::string missionName = GetSelectedMission();
    const int unlocked = GetunLockedLevels(missionName);
    const int totalLevels = GetTotalLevel(missionName);
    const int selected = SelectedLevel;

    if (unlocked == selected && unlocked < totalLevels - 1) {
        SelectedLevel = unlocked + 1;
        PlayerPrefs::SetInt(missionName, unlocked + 1);
    } else if (selected < unlocked) {
        // An earlier level was replayed: move on without touching the progress.
        SelectedLevel = selected + 1;
    }
    // Otherwise the mission's last level was won: nothing further to unlock.
}

const Mission* MissionManager::FindMission(std::string_view missionName) const {
    const Mission* found = nullptr;
    for (const Mission& mission : TotalMissions)
        if (mission.MissionName == missionName) found = &mission;
    return found;
}

}  // namespace sable
