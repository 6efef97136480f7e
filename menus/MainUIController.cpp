/*
 * Runs the main menu as a set of named screens shown one at a time, with panels laid over them.
 * OpenScreen finds a screen by its object name and appends it to LastVisitScreens, the history
 * that BackButtonPressed walks back, while LastMenu turns a repeated request into a no-op.
 * OpenMenu carries out commands that open a panel, a web page or a level, the last through the
 * LoadingLevel routine. The mode buttons select a mission before moving on, because the level
 * screen is filled from MissionManager's selection.
 */
#include "menus/MainUIController.h"

#include <exception>

#include "ads/CustomBannerAds.h"
#include "menus/GenericPopUp.h"
#include "menus/MenuAds.h"
#include "menus/MissionSelectionUI.h"
#include "menus/SoundController.h"
#include "menus/SoundManager.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "mission_play/StoreManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/services/application.h"
#include "platform/services/prefs.h"

namespace sable {

void MainUIController::Awake() {
    // The time scale is global, so a value left over from a level, such as 0 from a pause, would
    // otherwise stall waits counted in game time.
    Time::SetTimeScale(1.0f);
    if (!ref_MissionSelectionUI) ref_MissionSelectionUI = FindObjectOfType<MissionSelectionUI>(true);
}

void MainUIController::Start() {
    // onOffSprite is ordered music on, music off, sound on, sound off (0 to 3). MusicClicked and
    // SoundClicked rely on the same order.
    if (Image* icon = Sound.Get()) icon->sprite = onOffSprite[SoundManager::isSoundOn() ? 2 : 3];
    if (Image* icon = Music.Get()) icon->sprite = onOffSprite[SoundManager::isMusicOn() ? 0 : 1];
    if (const MissionManager* catalogue = MissionManager::Instance())
        OpenScreen(catalogue->CurrentMenu);
    else
        OpenScreen(kMainMenu);
    if (SoundManager::isSoundOn())
        if (SoundController* sound = SoundController::Instance()) sound->PlayMainMenuMusic();
    updateTotalCoinsText();
    UpdateXPText();
    RefreshMenuState();
}

void MainUIController::ButtonClickMusic() {
    // Only plays the click sound; the other button handlers call it first and it does not touch
    // the music.
    SoundHooks::PlayButtonClick();
}

void MainUIController::DisablAllScreens() {
    for (const Ref<SceneObject>& screen : MenuScreens)
        if (SceneObject* s = screen.Get()) s->SetActive(false);
}

void MainUIController::ShowOnly(SceneObject& screen) {
    DisablAllScreens();
    screen.SetActive(true);
}

void MainUIController::RefreshLevelSelection() {
    MissionSelectionUI* screen = ref_MissionSelectionUI.Get();
    const MissionManager* catalogue = MissionManager::Instance();
    if (screen && catalogue) screen->UpdateCurrentMissionUI(catalogue->GetSelectedMission());
}

void MainUIController::OpenScreen(std::string_view screen) {
    // A request for the screen already open ends here, without a sound or a second history entry.
    if (screen == LastMenu) return;
    ButtonClickMusic();
    for (const Ref<SceneObject>& ref : MenuScreens) {
        SceneObject* entry = ref.Get();
        // An unknown name matches no entry, so the current screen, LastMenu and the history stay
        // as they were.
        if (!entry || entry->name() != screen) continue;
        // Shown before the refresh (not after), so that the screen's routines can run.
        ShowOnly(*entry);
        // The main menu restarts the history and becomes its only entry, so going back from there
        // asks whether to quit.
        if (screen == kMainMenu) LastVisitScreens.clear();
        if (screen == kLevelSelection) {
            // When level selection is the first screen opened, the two screens that lead to it are
            // put in first. The history is then main menu, mission selection, level selection, and
            // Back goes through them in reverse.
            if (LastVisitScreens.empty()) {
                LastVisitScreens.emplace_back(kMainMenu);
                LastVisitScreens.emplace_back(kMissionSelection);
            }
            RefreshLevelSelection();
        } else if (screen == kWeaponsScreen) {
            if (weaponsScreenRefresh) weaponsScreenRefresh();
        }
        LastMenu = std::string(screen);
        LastVisitScreens.emplace_back(screen);
    }
}

void MainUIController::BackButtonPressed() {
    if (LastVisitScreens.size() < 2) {
        OpenMenu("QuitGamePanel");
        return;
    }
    // The last entry is the screen on show, so the one before it is the target. With main menu and
    // weapons in the history, Back shows the main menu and leaves it as the last entry.
    const std::string target = LastVisitScreens[LastVisitScreens.size() - 2];
    LastVisitScreens.pop_back();
    // Without this, LastMenu would still name the screen just left, and OpenScreen would ignore a
    // request to open it again.
    LastMenu.clear();
    ButtonClickMusic();
    for (const Ref<SceneObject>& ref : MenuScreens) {
        SceneObject* entry = ref.Get();
        if (!entry || entry->name() != target) continue;
        ShowOnly(*entry);
        if (target == kLevelSelection) RefreshLevelSelection();
    }
}

// Compares against LastMenu but does not set it, so the same panel can be opened again after it is
// closed. An unknown command only plays the click.
void MainUIController::OpenMenu(std::string_view menu) {
    if (menu == LastMenu) return;
    ButtonClickMusic();
    if (menu == "MoreGames") {
        Application::OpenURL(developerPageURL);
    } else if (menu == "RateUs") {
        Application::OpenURL(GameStorePageURL());
    } else if (menu == "Settings") {
        if (SceneObject* panel = SoundSettingPanel.Get()) panel->SetActive(true);
    } else if (menu == "Store") {
        if (SceneObject* panel = StorePanel.Get()) panel->SetActive(true);
    } else if (menu == "ExitSettings") {
        MenuAds::ShowSettingMenuAd();
        if (SceneObject* panel = SoundSettingPanel.Get()) panel->SetActive(false);
    } else if (menu == "StartGame") {
        // The flag is not cleared in this method, so a second press cannot start a second load.
        if (isLevelInLoading) return;
        isLevelInLoading = true;
        // The call returns the counter by reference, so each level start lowers the shared value
        // by one.
        --MenuAds::showAdAfter3Load();
        // Must come before LoadingLevel is started, or it would stop that routine as well.
        StopAllRoutines();
        DisablAllScreens();
        if (SceneObject* panel = LoadingPanle.Get()) panel->SetActive(true);
        StartRoutine("LoadingLevel", LoadingLevel());
    } else if (menu == "QuitGamePanel") {
        MenuAds::QuitPauseMenuAd();
        if (SceneObject* panel = ExitPanel.Get()) panel->SetActive(true);
    }
}

// Its waits use real time, so loading goes on even if the time scale is 0.
Routine MainUIController::LoadingLevel() {
    const float start = Random::Range(0.005f, 0.15f);
    if (Image* bar = loadingBar.Get()) bar->SetFillAmount(start);
    try {
        MenuAds::LevelLoadingAd();
    } catch (const std::exception& e) {
        // An ad that fails must not keep the player out of the level.
        Log::Warning(std::string("LevelLoadingAd failed: ") + e.what());
    }
    co_await WaitForSecondsRealtime(0.2f);
    const MissionManager* catalogue = MissionManager::Instance();
    const std::string scene = catalogue ? catalogue->GetSceneName() : std::string();
    // An unknown scene answers done at once, so this wait always ends.
    std::shared_ptr<AsyncOperation> load = SceneManager::LoadSceneAsync(scene);
    co_await WaitForSecondsRealtime(0.01f);
    while (!load->isDone()) {
        // Keeps the bar from moving backwards: with a start of 0.12, a progress of 0.05 leaves it
        // alone and 0.30 moves it.
        if (Image* bar = loadingBar.Get(); bar && load->progress() > start)
            bar->SetFillAmount(load->progress());
        co_await WaitForSecondsRealtime(0.01f);
    }
}

void MainUIController::SelectMission(std::size_t catalogueIndex) {
    MissionManager* catalogue = MissionManager::Instance();
    // An index beyond the catalogue keeps the previous selection, and the calling button still
    // goes on to its screen or level.
    if (!catalogue || catalogueIndex >= catalogue->TotalMissions.size()) return;
    catalogue->SetSelectedMission(catalogue->TotalMissions[catalogueIndex].MissionName);
}

// The three mode buttons use fixed positions in TotalMissions: 0 story, 1 survival, 2 endless.
// Reordering that list changes what they select.
void MainUIController::SelectAndLoadStoryMode() {
    SelectMission(0);
    OpenScreen(kLevelSelection);
}

void MainUIController::SelectAndLoadSurvivalMode() {
    SelectMission(1);
    OpenScreen(kLevelSelection);
}

void MainUIController::SelectAndLoadEndlessMode() {
    SelectMission(2);
    // Endless mode skips level selection and goes straight to loading.
    OpenMenu("StartGame");
}

void MainUIController::MusicClicked() {
    ButtonClickMusic();
    if (SoundManager::isMusicOn()) {
        if (Image* icon = Music.Get()) icon->sprite = onOffSprite[1];
        // The stored value is inverted: 1 switches music off and 0 switches it on. setSound
        // follows the same rule.
        SoundManager::setMusic(1);
        SoundHooks::StopMusic();
    } else {
        if (Image* icon = Music.Get()) icon->sprite = onOffSprite[0];
        SoundManager::setMusic(0);
        if (SoundController* sound = SoundController::Instance()) sound->PlayMainMenuMusic();
    }
}

void MainUIController::SoundClicked() {
    ButtonClickMusic();
    if (SoundManager::isSoundOn()) {
        if (Image* icon = Sound.Get()) icon->sprite = onOffSprite[3];
        SoundManager::setSound(1);
    } else {
        if (Image* icon = Sound.Get()) icon->sprite = onOffSprite[2];
        SoundManager::setSound(0);
    }
}

void MainUIController::ShowRewardVideos() {
    ButtonClickMusic();
    ShowPopUp(PopUp, "Free Cash", "WATCH VIDEO AD TO GET 500 FREE CASH", "WATCH AD",
              GenericPopUp::kActionWatchVideo, true);
}

void MainUIController::YesBtnPressed() {
    ButtonClickMusic();
    Application::Quit();
}

void MainUIController::NoBtnPressed() {
    ButtonClickMusic();
    if (SceneObject* panel = ExitPanel.Get()) panel->SetActive(false);
    // Templates are builders here, so there are no loaded assets left to release.
}

void MainUIController::PrivacyPolicyURL() {
    ButtonClickMusic();
    Application::OpenURL(privacyPolicyURL);
}

void MainUIController::ShowChartboostAd() {
    ButtonClickMusic();
    MenuAds::ShowNetworkInterstitial("Chartboost");
}
void MainUIController::ShowLumenAds() {
    ButtonClickMusic();
    MenuAds::ShowNetworkInterstitial("Lumen");
}
void MainUIController::ShowFacebookAd() {
    ButtonClickMusic();
    MenuAds::ShowNetworkInterstitial("Facebook");
}

void MainUIController::updateTotalCoinsText() {
    const StoreManager* wallet = StoreManager::Instance();
    // Without a wallet the texts show 0 rather than keeping an old number.
    const std::string coins = std::to_string(wallet ? wallet->GetTotalCoins() : 0);
    for (const Ref<Text>& ref : TotalCoins)
        if (Text* text = ref.Get()) text->text = coins;
}

void MainUIController::UpdateXPText() {
    Text* text = TotalXP.Get();
    if (!text) return;
    const StoreManager* wallet = StoreManager::Instance();
    text->text = std::to_string(wallet ? wallet->GetTotalXP() : 0);
}

// Called on start and again after the tutorial's unlock. It only disables banners; clearing the
// preference does not bring them back here.
void MainUIController::RefreshMenuState() {
    if (PlayerPrefs::GetString(prefkeys::remove_ads) == prefvalues::True)
        for (const Ref<CustomBannerAds>& banner : customBannerAds)
            if (CustomBannerAds* b = banner.Get()) b->DisableBannerAds();
    updateTotalCoinsText();
}

// Returns nullptr when there is no template or the new object holds no GenericPopUp, so callers
// that use the result must check it.
GenericPopUp* MainUIController::ShowPopUp(const Template* tmpl, std::string_view title,
                                          std::string_view msg, std::string_view buttonText,
                                          std::string_view action, bool hasExitButton) {
    if (!tmpl) return nullptr;
    SceneObject& root = Instantiate(*tmpl, &transform(), false);
    GenericPopUp* popUp = root.GetComponentInChildren<GenericPopUp>(true);
    if (popUp) popUp->SetPopUp(title, msg, buttonText, action, hasExitButton);
    return popUp;
}

std::string MainUIController::GameStorePageURL() const {
    std::string url = storeDetailsURL;
    // An unset store address stays empty instead of turning into a bare "?id=" query.
    if (url.empty()) return url;
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "id=";
    url += Application::identifier();
    return url;
}

}  // namespace sable
