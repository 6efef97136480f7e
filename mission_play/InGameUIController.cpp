/*
 * Turns HUD events into changes of game state and redraws the widgets that show the result. Awake
 * restores the saved look sensitivity; Start makes the HUD reachable through the in-game
 * controller and fills the counters. The objective overlay and the grenade offer stop game time
 * with a time scale of 0, and their closing handlers set it back to 1. The end-of-level routines
 * wait in game time, then create a result screen from resources and run its sequence on this
 * component.
 */
#include "mission_play/InGameUIController.h"

#include <string>

#include "ads/UltimatePluginManager.h"
#include "enemies/Enemy_Controller.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/BaseUI.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "mission_play/StoreManager.h"
#include "platform/core/diagnostics.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/services/prefs.h"

namespace sable {
namespace {

// A reference that yields no object is skipped, so the handlers below can switch a group of pages
// without testing each one.
void SetShown(const Ref<SceneObject>& object, bool shown) {
    if (SceneObject* o = object.Get()) o->SetActive(shown);
}

}  // namespace

void InGameUIController::Awake() {
    // The true argument takes in inactive objects, so the player's parts are found even while the
    // player is switched off.
    if (!fpsLook) fpsLook = FindObjectOfType<FPSLook>(true);
    if (!fpsPlayer) fpsPlayer = FindObjectOfType<FPSPlayer>(true);

    // Writes 1.5 on the first start, so the read that follows finds a stored value.
    if (!PlayerPrefs::HasKey(prefkeys::Sensitivity))
        PlayerPrefs::SetFloat(prefkeys::Sensitivity, kDefaultSensitivity);
    const float stored = PlayerPrefs::GetFloat(prefkeys::Sensitivity);
    float sensitivity = stored;
    // Restoring the setting is not a change by the player, so the slider's listener stays quiet.
    if (Slider* bar = sensBar.Get()) {
        bar->SetValueWithoutNotify(stored);
        // Read back from the bar: if the bar limits the value to its own range, the look speed
        // still matches what the bar shows. The stored preference is left as it was.
        sensitivity = bar->value();
    }
    SetLookSensitivity(sensitivity);
}

void InGameUIController::Start() {
    InGameController* controller = InGameController::Instance();
    if (controller) controller->ref_InGameUIController = this;
    updateMediKitText();
    UpdateGrenadeText();

    // The switcher tells after every throw; the count on screen follows it.
    WeaponSwitcher* switcher = controller ? controller->ref_PlayerWeapon.Get() : nullptr;
    // Fallback for a scene without a controller, or one whose switcher reference is unset.
    if (!switcher) switcher = FindObjectOfType<WeaponSwitcher>(true);
    if (switcher) {
        // The callback captures a Ref instead of this, because the switcher may outlive the HUD; a
        // throw after that finds no HUD and does nothing.
        Ref<InGameUIController> self(this);
        switcher->onGrenadeCountChanged.Add([self](int) {
            if (InGameUIController* hud = self.Get()) hud->UpdateGrenadeText();
        });
    }
}

void InGameUIController::updateMediKitText() {
    StoreManager* store = StoreManager::Instance();
    if (!store) return;
    if (Text* text = MediKitText.Get()) text->text = std::to_string(store->GetMediKit());
}

void InGameUIController::UpdateGrenadeText() {
    // The store's reader is static: levels started without the store object count right too.
    if (Text* text = GrandeCount.Get())
        text->text = std::to_string(WeaponsStoreController::GetGrenadeCount());
}

// While shown, the bar takes the value as given: 1.5 on a bar ranging from 0 to 3 stands half
// full. Hiding it resets it to 0, so the next hold doesn't begin with the old progress.
void InGameUIController::ResouceBar(bool isActive, float value) {
    SceneObject* container = HostageRescue.Get();
    if (!container) return;
    container->SetActive(isActive);
    if (Slider* bar = rescueSlider.Get()) bar->SetValue(isActive ? value : 0.0f);
}

void InGameUIController::pauseClicked() {
    PauseMenu();
}

void InGameUIController::PauseMenu() {
    SoundHooks::PlayButtonClick();
    OpenScreen(kPausePanelPath);
    HidePackageHud(false);
    if (UltimatePluginManager* ads = UltimatePluginManager::_Instance()) ads->ShowPauseMenuAd();
    Time::SetTimeScale(0.0f);
}

void InGameUIController::RestorePlayerHealth() {
    ApplyGetMediKit();
}

// Every check comes before the medikit is spent, so a refused press costs nothing. With 70 hit
// points and 2 medikits, the wallet drops to 1 and a heal of 50 is requested; with 100 hit points
// nothing happens beyond the click.
void InGameUIController::ApplyGetMediKit() {
    SoundHooks::PlayButtonClick();
    if (!fpsPlayer) fpsPlayer = FindObjectOfType<FPSPlayer>(true);
    FPSPlayer* player = fpsPlayer.Get();
    if (!player || player->hitPoints >= kFullHealth) return;
    // A dead player is not healed, so a medikit pressed in the moments before the failed
    // screen would be spent for nothing.
    if (player->isDead()) return;
    StoreManager* store = StoreManager::Instance();
    if (!store || store->GetMediKit() <= 0) return;
    store->consumeMediKit(1);
    player->HealPlayer(kMediKitHeal);
    if (Text* text = MediKitText.Get()) text->text = std::to_string(store->GetMediKit());
}

void InGameUIController::CHANGESensitivity() {
    Slider* bar = sensBar.Get();
    if (!bar) return;
    PlayerPrefs::SetFloat(prefkeys::Sensitivity, bar->value());
    SetLookSensitivity(bar->value());
}

void InGameUIController::SetLookSensitivity(float value) {
    // Searches again if Awake found nothing, so a look controller created later still gets the
    // value.
    if (!fpsLook) fpsLook = FindObjectOfType<FPSLook>(true);
    if (FPSLook* look = fpsLook.Get()) look->sensitivity = value;
}

void InGameUIController::IsToSetAutoFire() {
    InGameController* controller = InGameController::Instance();
    if (!controller) return;
    // The controller holds the live setting and the preference is a copy of it, written on each
    // flip.
    controller->isAutoFire = !controller->isAutoFire;
    PlayerPrefs::SetString(prefkeys::isAutoFireOn, controller->isAutoFire
                                                       ? prefvalues::AutoFireOn
                                                       : prefvalues::AutoFireOff);
    SetAutoFireOnStart();
}

void InGameUIController::SetAutoFireOnStart() {
    if (AutoFireObjects.empty()) return;
    InGameController* controller = InGameController::Instance();
    // Without a controller the switch is drawn as off.
    const bool on = controller && controller->isAutoFire;
    SetShown(AutoFireObjects[0], on);
    if (AutoFireObjects.size() > 1) SetShown(AutoFireObjects[1], !on);
}

void InGameUIController::WaitForTap() {
    Time::SetTimeScale(0.0f);
    InGameController* controller = InGameController::Instance();
    const int level = controller ? controller->levelNo : 0;
    // Levels count from 0 but are shown from 1, so level 0 reads "MISSION NO 1".
    if (Text* title = Title.Get()) title->text = "MISSION NO " + std::to_string(level + 1);
    if (Text* msg = Msg.Get()) {
        if (MissionManager* catalogue = MissionManager::Instance())
            msg->text = catalogue->GetCurrentObjective(catalogue->GetSelectedMission(), level);
    }
    // Shown even when the texts could not be filled, because time is already stopped and the
    // overlay's button is what restarts it.
    SetShown(tapToPlay, true);
}

void InGameUIController::TAPTOPlay() {
    SoundHooks::PlayButtonClick();
    SetShown(tapToPlay, false);
    Time::SetTimeScale(1.0f);
}

Routine InGameUIController::LevelFailed() {
    // Done before the wait, so the soldiers stand down during the 1.5 seconds and not after them.
    ResetScriptedSoldiers();
    co_await WaitForSeconds(1.5f);
    ShowResult(kMissionFailedPath, "Failed");
}

Routine InGameUIController::MissionCompleted() {
    co_await WaitForSeconds(2.0f);
    if (MissionManager* catalogue = MissionManager::Instance()) {
        // The menu scene then reopens the level list, with the next level unlocked and chosen.
        catalogue->CurrentMenu = "LevelSelection";
        // The catalogue advances even if the result screen then can't be loaded.
        catalogue->SetNextLevel();
    }
    ShowResult(kMissionCompletedPath, "Complete");
}

void InGameUIController::OpenGrenadeVideoPanel() {
    // Both answer pages go off first, so the panel opens on its offer whichever page was showing
    // last.
    SetShown(GrenadeVideoNotAvaiblePanel, false);
    SetShown(GrenadeVideoSuccessfulPanle, false);
    SetShown(GrenadeVideoPanel, true);
    SetShown(GreadeVideoMain, true);
    HidePackageHud(false);
    Time::SetTimeScale(0.0f);
}

void InGameUIController::WatchVideoToGetGrenade() {
    SoundHooks::PlayButtonClick();
    // When a video starts, the offer page stays up until OpenVideoSuccessful replaces it.
    // Otherwise the no-video page takes its place, with time still stopped.
    if (AskForGrenadeVideo()) return;
    SetShown(GrenadeVideoSuccessfulPanle, false);
    SetShown(GreadeVideoMain, false);
    SetShown(GrenadeVideoNotAvaiblePanel, true);
}

void InGameUIController::OpenVideoSuccessful() {
    // Reads the stored count, so a granted grenade shows here only if it was stored before this
    // call.
    UpdateGrenadeText();
    SetShown(GreadeVideoMain, false);
    SetShown(GrenadeVideoNotAvaiblePanel, false);
    SetShown(GrenadeVideoSuccessfulPanle, true);
}

void InGameUIController::ResumeGameAfterVideo() {
    SoundHooks::PlayButtonClick();
    SetShown(GrenadeVideoPanel, false);
    SetShown(GreadeVideoMain, false);
    SetShown(GrenadeVideoNotAvaiblePanel, false);
    SetShown(GrenadeVideoSuccessfulPanle, false);
    HidePackageHud(true);
    Time::SetTimeScale(1.0f);
}

void InGameUIController::DistroyThis() {
    if (SceneObject* panel = currentPanel.Get()) Destroy(panel);
}

void InGameUIController::Home() {
    // The time scale is global, so a 0 left by the pause menu would carry over into the menu
    // scene.
    Time::SetTimeScale(1.0f);
    SceneManager::LoadScene("MainMenuUI");
}

SceneObject* InGameUIController::OpenScreen(std::string_view path) {
    const Template* screen = Resources::Load(path);
    // A missing template leaves currentPanel pointing at the earlier screen.
    if (!screen) return nullptr;
    Transform* parent = Canvas_Ref ? &Canvas_Ref->transform() : nullptr;
    SceneObject& panel = Instantiate(*screen, parent, false);
    // Tracks the newest screen alone; DistroyThis has to run before another one opens if the old
    // one is to be removed through it.
    currentPanel = &panel;
    return &panel;
}

void InGameUIController::ShowResult(std::string_view path, std::string_view missionStatus) {
    if (SceneObject* panel = OpenScreen(path)) {
        // The status is copied into a string of its own, since the routine can go on after this
        // call has returned and the viewed text may be gone by then.
        if (BaseUI* screen = panel->GetComponentInChildren<BaseUI>(true))
            StartRoutine(screen->GameStatusUI(std::string(missionStatus)));
        else
            SetupDiagnostics::Missing(*panel, "BaseUI in its result screen template");
    }
    HidePackageHud(false);
}

// The argument tells whether the package's HUD is visible: false hides it and true brings it back,
// the reverse of what the method's name suggests.
void InGameUIController::HidePackageHud(bool shown) {
    if (InGameController* controller = InGameController::Instance())
        controller->IsOnVexaCanvas(shown);
}

bool InGameUIController::AskForGrenadeVideo() {
    // Without an ad manager no video can start, which the panel answers with its no-video page.
    UltimatePluginManager* ads = UltimatePluginManager::_Instance();
    return ads && ads->isAnyRewardedVideoAvailable("Grenade");
}

void InGameUIController::ResetScriptedSoldiers() {
    // Inactive soldiers too: every scripted soldier of the level stands down.
    for (Enemy_Controller* soldier : FindObjectsOfType<Enemy_Controller>(true))
        soldier->SetEnemytoDefualtState();
}

}  // namespace sable
