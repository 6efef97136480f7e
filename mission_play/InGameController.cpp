/*
 * Sets up a level scene, relays deaths to the mission's flow and ends the level once, as won or
 * failed. Awake gathers the scene's parts, connects the player and lists the usable weapons; Start
 * then reads the selected mission and prepares its flow. Weapon changes go through the switcher,
 * run as one named routine here. UnlockedWeapons and UnlockedWeaponsIndex are parallel lists, and
 * currentWeaponIndex is a position in them, except while isRPGLoaded is true, when it holds a
 * switcher index.
 */
#include "mission_play/InGameController.h"

#include <string>

#include "menus/WeaponsStoreController.h"
#include "mission_play/Analytics.h"
#include "mission_play/InGameTutorial.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "mission_play/StoreManager.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/NPCRegistry.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/services/prefs.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

constexpr std::string_view kRocketLauncher = "RPGLauncher";
constexpr std::string_view kUnarmed = "!Unarmed";
constexpr std::string_view kMissionWaves = "Mission_1";
constexpr std::string_view kMissionTyped = "Mission_2";
constexpr std::string_view kTypedLevelPrefix = "Mission_2_";
// The package player asks for the medikit hint below this many hit points.
constexpr float kMediPackHintBelow = 70.0f;
// The switch this controller runs, so that a newer request can end a pending one.
constexpr std::string_view kSelectRoutine = "SelectWeapon";

void SetActiveIfSet(const Ref<SceneObject>& object, bool active) {
    if (SceneObject* o = object.Get()) o->SetActive(active);
}

// The first live component of the scene carrying the mix-in F, inactive objects included.
template <class F>
Component* FindFlowCarrier() {
    // Casts from the mix-in to the component that carries it, the form in which the flow is kept;
    // TypedLevelFlow and WaveLevelFlow cast back. Finding nothing gives null, as dynamic_cast of a
    // null pointer does.
    return dynamic_cast<Component*>(FindObjectOfType<F>(true));
}

}  // namespace

// --- creation --------------------------------------------------------------------------------

void InGameController::Awake() {
    Service::Claim(this);
    TotalHeadShot = 0;

    // References that are already set win; the searches only fill the empty ones.
    if (!ref_InGameUIController)
        ref_InGameUIController = FindObjectOfType<InGameUIController>(true);
    if (!_levelManagerOld) _levelManagerOld = FindFlowCarrier<WaveFlow>();
    if (!NPCMgr) NPCMgr = NPCRegistry::Instance();
    if (!ref_PlayerWeapon) {
        WeaponSwitcher* switcher =
            Player ? Player->GetComponentInChildren<WeaponSwitcher>(true) : nullptr;
        ref_PlayerWeapon = switcher ? switcher : FindObjectOfType<WeaponSwitcher>(true);
    }
    // Done before the weapon set-up, which returns early when there is no switcher: the player's
    // death must still fail the level.
    ConnectPlayer();

    SoundHooks::PlayInGameMusic();
    SetActiveIfSet(TimeObject, false);

    WeaponSwitcher* switcher = ref_PlayerWeapon.Get();
    if (!switcher) return;
    // The switcher fills its list at its own Awake, which may come after this one.
    switcher->CollectWeapons();
    // The store's stored values: the equipped weapon starts in hand, every owned one is usable.
    const std::string equipped = WeaponsStoreController::GetEquipedWeapon();
    const int count = static_cast<int>(switcher->weaponOrder.size());
    // The equipped weapon is added in a pass of its own, so it comes first in the usable lists
    // whatever its switcher index. With order A, B, C, equipped C and A also owned, the index list
    // becomes 2, 0.
    for (int i = 0; i < count; ++i) {
        SceneObject* weapon = switcher->weaponOrder[static_cast<std::size_t>(i)].Get();
        if (!weapon || weapon->name() != equipped) continue;
        switcher->firstWeapon = i;
        AddUsable(*weapon, i);
    }
    for (int i = 0; i < count; ++i) {
        SceneObject* weapon = switcher->weaponOrder[static_cast<std::size_t>(i)].Get();
        // CheckIfNotAdded is true for a weapon already listed, so this skips the equipped one and
        // avoids a second entry.
        if (!weapon || CheckIfNotAdded(weapon->name())) continue;
        if (WeaponsStoreController::IsPurchased(weapon->name())) AddUsable(*weapon, i);
    }
}

void InGameController::Start() {
    // Must come before the level-start report, because levelNo is taken from the catalogue in
    // here.
    SetInitialReference();
    GameAnalytics::LumenAnalyticsScreenVisit("InGameScreen");
    GameAnalytics::LumenAnalytics_LevelStart(levelNo);
}

void InGameController::OnDestroy() {
    DisconnectPlayer();
}

void InGameController::ConnectPlayer() {
    // A player under the Player object is preferred to one found anywhere in the scene; inactive
    // ones count in both searches.
    FPSPlayer* player = Player ? Player->GetComponentInChildren<FPSPlayer>(true) : nullptr;
    if (!player) player = FindObjectOfType<FPSPlayer>(true);
    player_ = player;
    if (!player) return;
    playerSubscriptions_ +=
        player->onHitPointsBelowOne.Subscribe(this, &InGameController::LevelFailed);
    playerSubscriptions_ += player->onDamaged.Subscribe(this, &InGameController::OnPlayerDamaged);
    // Held weakly: the player may outlive this controller by a frame while the scene goes.
    player->autoFireSource = [self = Ref<InGameController>(this)] {
        const InGameController* controller = self.Get();
        return controller && controller->isAutoFire;
    };
}

// The subscriptions are dropped even if the player is already gone; only clearing its auto-fire
// source needs a live player.
void InGameController::DisconnectPlayer() {
    playerSubscriptions_.Reset();
    FPSPlayer* player = player_.Get();
    if (!player) return;
    player->autoFireSource = nullptr;
}

void InGameController::OnPlayerDamaged(float hitPointsLeft) {
    // The hint is for hits that leave from 1 up to just under 70 points: 69 asks for it, 70 does
    // not. Below 1, the player's other event leads to LevelFailed instead.
    if (hitPointsLeft < 1.0f || hitPointsLeft >= kMediPackHintBelow) return;
    const StoreManager* wallet = StoreManager::Instance();
    if (!wallet || wallet->GetMediKit() < 1) return;
    if (!GameTutorail) GameTutorail = FindObjectOfType<InGameTutorial>(true);
    InGameTutorial* tutorial = GameTutorail.Get();
    FPSPlayer* player = player_.Get();
    if (!tutorial || !player) return;
    // The hint is the player's own request, so it runs on the player.
    tutorial->StopAllRoutines();
    player->StartRoutine(
        tutorial->OpenThisPanel(std::string(prefkeys::TutorialPanelMediPack), 0.0f));
}

// --- set-up ----------------------------------------------------------------------------------

void InGameController::SetInitialReference() {
    // levelNo counts from 0. Without a catalogue, levelNo and SelectedMission keep the values they
    // had.
    if (const MissionManager* catalogue = MissionManager::Instance()) {
        levelNo = catalogue->SelectedLevel;
        SelectedMission = catalogue->GetSelectedMission();
    }
    // Hidden first, so that a mission matching neither name below leaves the joystick off; only
    // the typed mission shows it.
    SetActiveIfSet(JoyStick, false);
    if (CanvasGroup* controls = GameControls.Get()) controls->gameObject().SetActive(true);

    if (SelectedMission == kMissionWaves) {
        SetActiveIfSet(JoyStick, false);
        if (WaveFlow* flow = WaveLevelFlow()) flow->SetInitialReferences();
    } else if (SelectedMission == kMissionTyped) {
        SetActiveIfSet(JoyStick, true);
        // Level resources are numbered from 1: levelNo 4 loads "Mission_2_5".
        const std::string path = std::string(kTypedLevelPrefix) + std::to_string(levelNo + 1);
        if (const Template* level = Resources::Load(path)) {
            SceneObject& levelObj = Instantiate(*level);
            currentLevelObj = &levelObj;
            if (auto* flow = levelObj.GetComponent<TypedFlow>()) {
                _levelManager = dynamic_cast<Component*>(flow);
                // The player is moved to the level's marker before the flow's own set-up runs.
                // Without a marker or a Player object it stays where the scene put it.
                if (Transform* marker = flow->GetPlayerPos(); marker && Player)
                    Player->transform().SetPositionAndRotation(marker->position(),
                                                               marker->rotation());
                flow->SetIntialReference();
            }
        }
    }

    // Has to follow the instantiation above, since the required gun is a setting of the level just
    // created.
    if (TypedFlow* flow = TypedLevelFlow(); flow && flow->isRequiredSpeceficGun)
        OverridePlayerWeapon(flow->requiredGunName);

    // The player's autoFireSource reads this field whenever it is called, so a later change needs
    // no new connection.
    isAutoFire = PlayerPrefs::GetString(prefkeys::isAutoFireOn) == prefvalues::AutoFireOn;
    if (InGameUIController* hud = ref_InGameUIController.Get()) hud->SetAutoFireOnStart();
    UpdateTotalEnemyText(TotalEnemyLeft);
}

InGameController::TypedFlow* InGameController::TypedLevelFlow() const {
    return dynamic_cast<TypedFlow*>(_levelManager.Get());
}

InGameController::WaveFlow* InGameController::WaveLevelFlow() const {
    return dynamic_cast<WaveFlow*>(_levelManagerOld.Get());
}

// --- deaths, counters, endings ---------------------------------------------------------------

void InGameController::EnemyDead(bool isSpecialEnemy) {
    // Only the typed flow is told whether the enemy was special; the wave flow gets a plain death.
    // The counter is redrawn afterwards, so that it shows what the flow left in TotalEnemyLeft.
    if (SelectedMission == kMissionWaves) {
        if (WaveFlow* flow = WaveLevelFlow()) flow->EnemyDead();
    } else if (TypedFlow* flow = TypedLevelFlow()) {
        flow->EnemyDead(isSpecialEnemy);
    }
    UpdateTotalEnemyText(TotalEnemyLeft);
}

void InGameController::UpdateTotalEnemyText(int targets) {
    Text* text = EnemyLeftText.Get();
    if (!text) return;
    // A count below zero is shown as 0, so -1 gives "TARGET:0".
    text->text = "TARGET:" + std::to_string(targets > 0 ? targets : 0);
}

void InGameController::UpdateTimerText(std::string_view time) {
    Text* text = TimerText.Get();
    if (!text) return;
    SetActiveIfSet(TimeObject, true);
    text->text = std::string(time);
}

void InGameController::MissionComplete() {
    // The first ending wins: MissionComplete and LevelFailed test both flags and set their own
    // before starting anything, so a death after the win, or a second call, changes nothing.
    if (isGameOver || isMissionComplete) return;
    isMissionComplete = true;
    if (InGameUIController* hud = ref_InGameUIController.Get()) {
        // Clears the HUD's running routines first; the ending itself is then started on this
        // controller, not on the HUD.
        hud->StopAllRoutines();
        StartRoutine(hud->MissionCompleted());
    }
    GameAnalytics::LumenAnalytics_LevelComplete(levelNo + 1);
    GameAnalytics::LumenAnalytics_LevelComplete(SelectedMission, levelNo + 1);
}

void InGameController::LevelFailed() {
    if (isGameOver || isMissionComplete) return;
    isGameOver = true;
    if (InGameUIController* hud = ref_InGameUIController.Get()) {
        hud->StopAllRoutines();
        StartRoutine(hud->LevelFailed());
    }
    GameAnalytics::LumenAnalytics_LevelFailed(levelNo + 1);
    GameAnalytics::LumenAnalytics_LevelFailed(SelectedMission, levelNo + 1);
}

// --- begin panel and the package's HUD -------------------------------------------------------

void InGameController::ShowTargetBeforeStart() {
    SetActiveIfSet(BeginGamePanel, true);
    if (Text* text = MissionText.Get()) {
        if (const MissionManager* catalogue = MissionManager::Instance())
            text->text = catalogue->GetCurrentObjective(catalogue->GetSelectedMission(), levelNo);
    }
    SetActiveIfSet(Player, false);
    if (CanvasGroup* controls = GameControls.Get()) {
        controls->interactable = false;
        controls->SetAlpha(0.0f);
    }
    // Saves each far plane and pulls it in to 2 units while the panel is up. PreviousCamValue is
    // not grown here, so its size limits the loop: with 2 slots and 3 cameras, the third is left
    // alone. BeginGameBtnPressed must come before another call, or the saved values would become
    // 2.
    for (std::size_t i = 0; i < PreviousCamValue.size() && i < PlayerCameras.size(); ++i) {
        if (Camera* camera = PlayerCameras[i].Get()) {
            PreviousCamValue[i] = camera->farClipPlane;
            camera->farClipPlane = 2.0f;
        }
    }
}

void InGameController::BeginGameBtnPressed() {
    SetActiveIfSet(BeginGamePanel, false);
    SetActiveIfSet(Player, true);
    if (CanvasGroup* controls = GameControls.Get()) {
        controls->interactable = true;
        controls->SetAlpha(1.0f);
    }
    // Uses the same bounds as ShowTargetBeforeStart, so the cameras put back are those whose
    // planes were saved there.
    for (std::size_t i = 0; i < PreviousCamValue.size() && i < PlayerCameras.size(); ++i)
        if (Camera* camera = PlayerCameras[i].Get()) camera->farClipPlane = PreviousCamValue[i];
}

void InGameController::IsOnVexaCanvas(bool isOn) {
    SetActiveIfSet(VexaCanvas, isOn);
}

void InGameController::DisablePlayerLevel() {
    SetActiveIfSet(Player, false);
    SetActiveIfSet(LevelsRoot, false);
}

void InGameController::ShowRPGButton(bool /*isShow*/) {}

// --- weapons ---------------------------------------------------------------------------------

bool InGameController::CheckIfNotAdded(std::string_view weaponName) const {
    // Returns true when a usable weapon has this name, the opposite of what the method's name
    // suggests. Entries whose object is gone never match.
    for (const Ref<SceneObject>& weapon : UnlockedWeapons)
        if (const SceneObject* w = weapon.Get(); w && w->name() == weaponName) return true;
    return false;
}

void InGameController::AddUsable(SceneObject& weapon, int switcherIndex) {
    // Both lists must grow together: one position has to mean the same weapon in each.
    UnlockedWeapons.emplace_back(&weapon);
    UnlockedWeaponsIndex.push_back(switcherIndex);
}

bool InGameController::IsWeaponActive(int switcherIndex) const {
    const WeaponSwitcher* switcher = ref_PlayerWeapon.Get();
    // Negative and too large indices simply count as not active, so callers may pass the result of
    // IndexOf unchecked.
    if (!switcher || switcherIndex < 0 ||
        switcherIndex >= static_cast<int>(switcher->weaponOrder.size()))
        return false;
    const SceneObject* weapon =
        switcher->weaponOrder[static_cast<std::size_t>(switcherIndex)].Get();
    return weapon && weapon->activeSelf();
}

int InGameController::FirstActiveWeaponIndex() const {
    const WeaponSwitcher* switcher = ref_PlayerWeapon.Get();
    if (!switcher) return -1;
    for (int i = 0; i < static_cast<int>(switcher->weaponOrder.size()); ++i)
        if (IsWeaponActive(i)) return i;
    return -1;
}

void InGameController::SelectOnSwitcher(int switcherIndex) {
    WeaponSwitcher* switcher = ref_PlayerWeapon.Get();
    if (!switcher) return;
    // Two switches under way at once would each show their weapon at the end.
    StopRoutine(kSelectRoutine);
    StartRoutine(kSelectRoutine, switcher->SelectWeapon(switcherIndex));
}

void InGameController::StopWeaponSwitch() {
    // A switch can be running in two places, as the switcher's own routines and as the named one
    // here, so both are stopped.
    if (WeaponSwitcher* switcher = ref_PlayerWeapon.Get()) switcher->StopAllRoutines();
    StopRoutine(kSelectRoutine);
}

void InGameController::ReturnFromLauncher() {
    // Copied because currentWeaponIndex changes its meaning below, from switcher index back to
    // list position. With usable indices 2, 0 and weapon 0 held before, weapon 0 is selected and
    // currentWeaponIndex becomes 1.
    const int heldBefore = currentWeaponIndex;
    StopWeaponSwitch();
    SelectOnSwitcher(heldBefore);
    // currentWeaponIndex held a switcher index while the launcher was out; cycling goes on from
    // the weapon handed back, by its place among the usable weapons.
    for (std::size_t pos = 0; pos < UnlockedWeaponsIndex.size(); ++pos) {
        if (UnlockedWeaponsIndex[pos] == heldBefore) {
            currentWeaponIndex = static_cast<int>(pos);
            isCurrentWeaponSet = true;
            return;
        }
    }
    // The weapon handed back is not a usable one, so NextWeapon has to look up its starting place
    // again.
    isCurrentWeaponSet = false;
}

void InGameController::OverridePlayerWeapon(std::string_view weaponName) {
    WeaponSwitcher* switcher = ref_PlayerWeapon.Get();
    if (!switcher) return;
    const int index = switcher->IndexOf(weaponName);
    // A name the switcher does not know leaves the weapon in hand and the usable lists as they
    // were.
    if (index < 0) return;
    switcher->firstWeapon = index;
    SelectOnSwitcher(index);
    // Listed as usable too, so that cycling can come back to it.
    if (!CheckIfNotAdded(weaponName))
        AddUsable(*switcher->weaponOrder[static_cast<std::size_t>(index)], index);
}

void InGameController::PlayerRPGRequest(int /*totalRockets*/, int /*maxRockets*/) {
    if (isGameOver || isMissionComplete) return;
    // The same request works as a toggle: with the launcher out, it puts back the weapon held
    // before.
    if (isRPGLoaded) {
        isRPGLoaded = false;
        ReturnFromLauncher();
        return;
    }
    WeaponSwitcher* switcher = ref_PlayerWeapon.Get();
    if (!switcher) return;
    const int launcher = switcher->IndexOf(kRocketLauncher);
    if (launcher < 0) return;
    // Mid-switch nothing is shown; the switcher still names the weapon being put away.
    const int held = FirstActiveWeaponIndex();
    // From here until ReturnFromLauncher this is a switcher index, not a list position.
    // isRPGLoaded marks that state, which is why NextWeapon checks it before doing any counting.
    currentWeaponIndex = held >= 0 ? held : switcher->currentWeapon;
    if (!CheckIfNotAdded(kRocketLauncher))
        AddUsable(*switcher->weaponOrder[static_cast<std::size_t>(launcher)], launcher);
    isRPGLoaded = true;
    // An unfinished switch would still show its own weapon at the end, next to the launcher.
    StopWeaponSwitch();
    SelectOnSwitcher(launcher);
}

void InGameController::SetTotalRPGForCurrentWave(int totalRockets, int /*maxRockets*/) {
    const WeaponSwitcher* switcher = ref_PlayerWeapon.Get();
    if (!switcher) return;
    if (Weapon* launcher = switcher->WeaponAt(switcher->IndexOf(kRocketLauncher)))
        launcher->bulletsLeft = totalRockets;
}

void InGameController::SwitcherRPGToWeapon() {
    const WeaponSwitcher* switcher = ref_PlayerWeapon.Get();
    // Acts only while the launcher is the weapon shown. If a request brought it out, NextWeapon
    // returns the earlier weapon; otherwise it cycles on from the launcher.
    if (switcher && IsWeaponActive(switcher->IndexOf(kRocketLauncher))) NextWeapon();
}

void InGameController::NextWeapon() {
    if (isRPGLoaded) {
        isRPGLoaded = false;
        ReturnFromLauncher();
        return;
    }
    // Nothing usable yet (nothing equipped or owned): there is nothing to cycle to.
    if (UnlockedWeaponsIndex.empty()) return;
    const int count = static_cast<int>(UnlockedWeaponsIndex.size());
    // The starting place is read once from the weapon shown and then kept by counting. If none is
    // shown, mid-switch for instance, the count goes on from the old value.
    if (!isCurrentWeaponSet) {
        isCurrentWeaponSet = true;
        for (int pos = 0; pos < count; ++pos)
            if (IsWeaponActive(UnlockedWeaponsIndex[static_cast<std::size_t>(pos)]))
                currentWeaponIndex = pos;
    }
    // With usable indices 2, 0, 1 and weapon 2 shown, the position goes from 0 to 1 and weapon 0
    // is selected. From position 2 it reaches 3, past the end, and wraps to 0.
    currentWeaponIndex += 1;
    // If the next weapon is already the one shown, as after a switch made outside this cycle, one
    // more step avoids selecting it again. A single usable weapon still wraps round to itself.
    if (currentWeaponIndex >= 0 && currentWeaponIndex < count &&
        IsWeaponActive(UnlockedWeaponsIndex[static_cast<std::size_t>(currentWeaponIndex)]))
        currentWeaponIndex += 1;
    if (currentWeaponIndex < 0 || currentWeaponIndex >= count) currentWeaponIndex = 0;
    SelectOnSwitcher(UnlockedWeaponsIndex[static_cast<std::size_t>(currentWeaponIndex)]);
}

void InGameController::AddAllWeapons() {
    const WeaponSwitcher* switcher = ref_PlayerWeapon.Get();
    if (!switcher) return;
    // The last three switcher entries are left out: 10 entries add at most indices 0 to 6. The
    // size is cast to int before subtracting, so with three or fewer the limit is zero or negative
    // and the loop does not run, where an unsigned size would wrap to a huge number.
    const int last = static_cast<int>(switcher->weaponOrder.size()) - 3;
    for (int i = 0; i < last; ++i) {
        SceneObject* weapon = switcher->weaponOrder[static_cast<std::size_t>(i)].Get();
        if (!weapon || weapon->name() == kUnarmed || CheckIfNotAdded(weapon->name())) continue;
        AddUsable(*weapon, i);
    }
}

}  // namespace sable
