/*
 * Fills the level panel from MissionManager, which holds the selected mission and level; the
 * members here are copies made at the last redraw. Buttons change the catalogue first and then
 * redraw through UpdateCurrentMissionUI, which writes the texts, restarts the typing routine and
 * ends with the check for a rate request. The next button is limited by the unlocked value stored
 * in that redraw, so a change of mission has to be followed by one.
 */
#include "menus/MissionManagerUI.h"

#include "menus/GenericPopUp.h"
#include "menus/MainUIController.h"
#include "menus/MissionSelectionUI.h"
#include "menus/SoundManager.h"
#include "menus/TypedText.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "platform/services/prefs.h"

namespace sable {

void MissionManagerUI::Start() {
    if (!ref_MainUIController) ref_MainUIController = FindObjectOfType<MainUIController>(true);
    AudioSource& source = gameObject().AddComponent<AudioSource>();
    source.playOnAwake = false;
    TypeSource = &source;
    Refresh();
}

void MissionManagerUI::Refresh() {
    if (const MissionManager* catalogue = MissionManager::Instance())
        UpdateCurrentMissionUI(catalogue->GetSelectedMission());
}

std::string MissionManagerUI::SurvivalLead(int seconds) {
    // Seconds below ten get a leading zero: 65 splits into 1 and 5 and reads "1:05", while 600
    // splits into 10 and 0 and reads "10:00".
    const int minutes = seconds / 60, rest = seconds % 60;
    return "SURVIVE " + std::to_string(minutes) + (rest < 10 ? ":0" : ":") +
           std::to_string(rest) + " MIN ";
}

void MissionManagerUI::UpdateCurrentMissionUI(std::string_view missionName) {
    const MissionManager* catalogue = MissionManager::Instance();
    if (!catalogue) return;
    Mission = std::string(missionName);
    const int level = catalogue->SelectedLevel;
    TotalLevels = catalogue->GetTotalLevel(Mission);
    UnLockedLevels = catalogue->GetunLockedLevels(Mission);
    if (Text* t = CashText.Get()) t->text = std::to_string(catalogue->GetReward(Mission, level));
    if (Text* t = MissionNameText.Get()) t->text = Mission;
    // SelectedLevel counts from zero, so index 2 of 10 levels shows as "3/10".
    if (Text* t = LevelNoText.Get())
        t->text = std::to_string(level + 1) + "/" + std::to_string(TotalLevels);
    if (Text* t = XPText.Get()) t->text = std::to_string(catalogue->GetXP(Mission, level));

    const std::string objective = catalogue->GetCurrentObjective(Mission, level);
    if (Mission == kSurvivalMission) {
        ObjectiveString =
            SurvivalLead(catalogue->ObjectiveTimerOrTotalKill(Mission, level)) + objective;
    } else {
        // Has to come after the general level text above, which it overwrites.
        if (Mission == kBonusMission)
            if (Text* t = LevelNoText.Get()) t->text = "1/1";
        ObjectiveString = objective;
    }
    if (Text* t = MSG.Get()) t->text.clear();
    // A routine still typing the previous objective would go on appending to the same text, so it
    // is stopped before the new one starts.
    StopRoutine("TypeMsg");
    StartRoutine("TypeMsg", TypeMsg());
    ShowPopUpAfterLevelUp(level);
}

void MissionManagerUI::SelectedMission(std::string_view missionName) {
    SoundHooks::PlayButtonClick();
    if (MissionManager* catalogue = MissionManager::Instance())
        catalogue->SetSelectedMission(missionName);
    UpdateCurrentMissionUI(missionName);
}

void MissionManagerUI::SelectNextLevel() {
    MissionManager* catalogue = MissionManager::Instance();
    // UnLockedLevels is the highest index that may be selected: with 4 stored, index 3 still moves
    // on to 4, and index 4 stays.
    if (!catalogue || catalogue->GetSelectedMission() == kBonusMission ||
        catalogue->SelectedLevel >= UnLockedLevels)
        return;
    SoundHooks::PlayButtonClick();
    ++catalogue->SelectedLevel;
    Refresh();
}

void MissionManagerUI::SelectPreLevel() {
    MissionManager* catalogue = MissionManager::Instance();
    if (!catalogue || catalogue->GetSelectedMission() == kBonusMission ||
        catalogue->SelectedLevel <= 0)
        return;
    SoundHooks::PlayButtonClick();
    --catalogue->SelectedLevel;
    Refresh();
}

Routine MissionManagerUI::TypeMsg() {
    co_await WaitForSeconds(0.1f);
    // The copy keeps the text and the position in it consistent if ObjectiveString changes during
    // a wait.
    const std::string objective = ObjectiveString;
    for (std::size_t i = 0; i < objective.size();) {
        // A UTF-8 character may take several bytes; appending them together keeps half a character
        // from being shown.
        const std::size_t n = Utf8CharLength(objective, i);
        if (Text* t = MSG.Get()) t->text.append(objective, i, n);
        i += n;
        if (AudioSource* source = TypeSource.Get(); source && SoundManager::isSoundOn())
            source->PlayOneShot(Typesound);
        co_await WaitForSeconds(letterPause);
    }
}

void MissionManagerUI::ShowPopUpAfterLevelUp(int level) {
    std::string_view key;
    if (level == 2) key = prefkeys::Level2_RateUs;
    if (level == 5) key = prefkeys::Level5_RateUs;
    if (level == 8) key = prefkeys::Level8_RateUs;
    // Only the key's presence is tested, so the 0 stored below is enough to mark a level as
    // handled. Levels other than 2, 5 and 8 leave the key empty and end here.
    if (key.empty() || PlayerPrefs::HasKey(key)) return;
    PlayerPrefs::SetInt(key, 0);
    if (level != 2) RateUsPop();
}

void MissionManagerUI::RateUsPop() {
    MainUIController* menu = ref_MainUIController.Get();
    if (!menu) return;
    menu->ShowPopUp(menu->PopUp, MissionSelectionUI::kRateUsTitle, MissionSelectionUI::kRateUsMsg,
                    "RATE US", GenericPopUp::kActionRateUs, true);
}

}  // namespace sable
