/*
 * Draws the level-selection screen from MissionManager's selected mission and level. A press
 * writes the choice to the catalogue and then calls UpdateCurrentMissionUI, which redraws buttons
 * and texts, restarts the typed objective and last decides between a rate request and the
 * cross-promotion ad. That decision reads the level-start counter shared through MenuAds, so level
 * starts elsewhere affect what a redraw here brings up.
 */
#include "menus/MissionSelectionUI.h"

#include "menus/GenericPopUp.h"
#include "menus/MainUIController.h"
#include "menus/MenuAds.h"
#include "menus/SoundManager.h"
#include "menus/TypedText.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "platform/core/log.h"
#include "platform/services/prefs.h"

namespace sable {

void MissionSelectionUI::Awake() {
    if (!ref_MainUIController) ref_MainUIController = FindObjectOfType<MainUIController>(true);
    AudioSource& source = gameObject().AddComponent<AudioSource>();
    source.playOnAwake = false;
    TypeSource = &source;
}

void MissionSelectionUI::Start() {
    if (const MissionManager* catalogue = MissionManager::Instance())
        UpdateCurrentMissionUI(catalogue->GetSelectedMission());
}

void MissionSelectionUI::UpdateCurrentMissionUI(std::string_view missionName) {
    const MissionManager* catalogue = MissionManager::Instance();
    if (!catalogue) return;
    Mission = std::string(missionName);
    const int level = catalogue->SelectedLevel;
    TotalLevels = catalogue->GetTotalLevel(Mission);
    UnLockedLevels = catalogue->GetunLockedLevels(Mission);
    // Takes the mission from the catalogue, not from this method's argument, so a new mission has
    // to be selected there before the redraw.
    TotalActiveLevels();
    if (Text* t = LevelNoText.Get()) t->text = "LEVEL " + std::to_string(level + 1);
    if (Text* t = CashText.Get()) t->text = std::to_string(catalogue->GetReward(Mission, level));
    ObjectiveString = catalogue->GetCurrentObjective(Mission, level);
    if (Text* t = MSG.Get()) t->text.clear();
    // Two typing routines would mix their letters in the one text, so the old one is ended first.
    StopRoutine("TypeMsg");
    StartRoutine("TypeMsg", TypeMsg());
    ShowPopUpAfterLevelUp(level);
}

void MissionSelectionUI::LevelSelectionPressed(int index) {
    SoundHooks::PlayButtonClick();
    MissionManager* catalogue = MissionManager::Instance();
    if (!catalogue) return;
    // The index is stored as given; the limit to unlocked levels is kept by the buttons'
    // interactable flag, set in TotalActiveLevels.
    catalogue->SelectedLevel = index;
    UpdateCurrentMissionUI(catalogue->GetSelectedMission());
}

void MissionSelectionUI::SelectedMission(std::string_view missionName) {
    SoundHooks::PlayButtonClick();
    if (MissionManager* catalogue = MissionManager::Instance())
        catalogue->SetSelectedMission(missionName);
    UpdateCurrentMissionUI(missionName);
}

void MissionSelectionUI::TotalActiveLevels() {
    const MissionManager* catalogue = MissionManager::Instance();
    if (!catalogue) return;
    const std::string mission = catalogue->GetSelectedMission();
    const int unlocked = catalogue->GetunLockedLevels(mission);
    Log::Info("TotalActiveLevels__curMission_" + mission + " curLvl_" + std::to_string(unlocked));
    const int selected = catalogue->SelectedLevel;
    for (const MissionSelectionItems& item : missionSelectionItems) {
        SceneObject* root = item.rootObject.Get();
        if (item.MissionName != mission) {
            if (root) root->SetActive(false);
            continue;
        }
        for (std::size_t j = 0; j < item.SelectionButtons.size(); ++j) {
            Button* button = item.SelectionButtons[j].Get();
            if (!button) continue;
            // The unlocked value is an index and counts itself in: 2 makes buttons 0, 1 and 2
            // pressable.
            button->interactable = unlocked >= static_cast<int>(j);
            // Resetting the background of each button here clears the highlight of an earlier
            // selection before the current one is marked below.
            if (Image* bg = button->GetComponent<Image>()) bg->sprite = MissionsBtnBg[0];
        }
        // The sign is tested before the cast, since a negative index would turn into a huge
        // size_t.
        if (selected >= 0 && selected < static_cast<int>(item.SelectionButtons.size()))
            if (Button* button = item.SelectionButtons[static_cast<std::size_t>(selected)].Get())
                if (Image* bg = button->GetComponent<Image>()) bg->sprite = MissionsBtnBg[1];
        if (root) root->SetActive(true);
    }
}

Routine MissionSelectionUI::TypeMsg() {
    co_await WaitForSeconds(0.1f);
    // Typing runs over many frames, so it works on its own copy and a changed ObjectiveString
    // cannot shift the position.
    const std::string objective = ObjectiveString;
    for (std::size_t i = 0; i < objective.size();) {
        // Steps by whole UTF-8 characters, so a letter of two bytes appears at once and costs one
        // pause.
        const std::size_t n = Utf8CharLength(objective, i);
        if (Text* t = MSG.Get()) t->text.append(objective, i, n);
        i += n;
        // The typing click is a sound effect like any other: silent while they are off.
        if (AudioSource* source = TypeSource.Get(); source && Typesound && SoundManager::isSoundOn())
            source->PlayOneShot(Typesound);
        co_await WaitForSeconds(letterPause);
    }
}

void MissionSelectionUI::ShowPopUpAfterLevelUp(int level) {
    int& counter = MenuAds::showAdAfter3Load();
    // Above zero no ad is due, and the rate request may come from level index 2 on while its key
    // is missing. At zero the ad takes its place and the key stays unwritten, so the request can
    // still come at a later redraw. From 3, three level starts bring the counter to 0 and the next
    // redraw shows the ad.
    if (counter > 0) {
        if (level <= 1 || PlayerPrefs::HasKey(prefkeys::Level1_RateUs)) return;
        // The key's presence marks the request as made; its value plays no part in the test above.
        PlayerPrefs::SetInt(prefkeys::Level1_RateUs, 0);
        RateUsPop();
        return;
    }
    counter = 3;
    MenuAds::ShowCrossPromotionAd();
}

void MissionSelectionUI::RateUsPop() {
    MainUIController* menu = ref_MainUIController.Get();
    if (!menu || !menu->PopUp) return;
    menu->ShowPopUp(menu->PopUp, kRateUsTitle, kRateUsMsg, "RATE US", GenericPopUp::kActionRateUs,
                    true);
}

}  // namespace sable
