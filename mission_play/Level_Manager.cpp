/*
 * Runs a level as a chain of enemy waves. SetInitialReferences picks the level, counts its
 * soldiers and starts wave 0; EnemyDead then counts each wave down, and an emptied wave starts the
 * next or, after the last, completes the mission. Level totals live in the in-game controller, the
 * wave counters here. Each wave start runs optional steps for vehicles, alerts and the player's
 * walk, steered by the level's flags and per-wave arrays. Counts come from the children of a wave
 * group, so each direct child has to be one soldier reporting one death.
 */
#include "mission_play/Level_Manager.h"

#include <cstddef>
#include <string>

#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Health.h"
#include "mission_play/InGameTutorial.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/PrefKeys.h"
#include "platform/core/diagnostics.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/packages/PathFollower.h"
#include "platform/packages/WaypointPath.h"
#include "platform/services/prefs.h"
#include "player/CameraControl.h"
#include "player/InputControl.h"

namespace sable {
namespace {

// Awake registers the method under this text and WalkOnCheck invokes it by the same text, so the
// two must stay equal.
constexpr std::string_view kDelayedWalk = "MovePlayerFirstTimeWithDelay";
// The first walk waits for the level to settle (the objective overlay, the first frames).
constexpr float kFirstWalkDelay = 1.5f;
// The walk-on hint belongs to the mission's first level, when its second wave starts.
constexpr int kHintLevel = 0;
constexpr int kHintWave = 1;
// A vehicle entry of exactly this value holds the wave's soldiers back until the vehicle has
// come in.
constexpr int kVahicleOnlyEntry = 1;

// Per-wave editor arrays are often left shorter than the waves: a missing entry counts as 0.
int EntryAt(const std::vector<int>& entries, int wave) {
    // With three waves and the entries {0, 1}, wave 2 reads as 0 and its step stays off.
    if (wave < 0 || static_cast<std::size_t>(wave) >= entries.size()) return 0;
    return entries[static_cast<std::size_t>(wave)];
}

// Gives nullptr both for an index outside the list and for an unset entry, so callers handle the
// two cases with one test.
template <class T>
T* RefAt(const std::vector<Ref<T>>& refs, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= refs.size()) return nullptr;
    return refs[static_cast<std::size_t>(index)].Get();
}

// Counts direct children alone: three soldiers put under one extra parent object would count as
// one.
int ChildCount(const SceneObject* group) {
    return group ? static_cast<int>(group->transform().childCount()) : 0;
}

void SetActiveIfSet(SceneObject* object, bool active) {
    if (object) object->SetActive(active);
}

}  // namespace

void Level_Manager::Awake() {
    RegisterInvokable(std::string(kDelayedWalk), &Level_Manager::MovePlayerFirstTimeWithDelay);
    FindReferences();
    SetActiveIfSet(MoveArrowButton.Get(), false);
}

// Fills just the references still unset, so editor values win and repeated calls do no harm. The
// player's own children are tried before the whole scene.
void Level_Manager::FindReferences() {
    if (!PlayerInput) {
        InputControl* input =
            PlayerObject ? PlayerObject->GetComponentInChildren<InputControl>(true) : nullptr;
        PlayerInput = input ? input : FindObjectOfType<InputControl>(true);
    }
    if (!ref_InGameUIController)
        ref_InGameUIController = FindObjectOfType<InGameUIController>(true);
    if (!playerCamera_) {
        CameraControl* camera =
            PlayerObject ? PlayerObject->GetComponentInChildren<CameraControl>(true) : nullptr;
        playerCamera_ = camera ? camera : FindObjectOfType<CameraControl>(true);
    }
}

void Level_Manager::ReportMissing(const std::string& what) {
    SetupDiagnostics::Missing(gameObject(), what);
}

// The level's content as the scene laid it out: an empty reference here is a mistake in the
// scene, which the steps needing it skip.
void Level_Manager::ReportMissingMarkers(const Level& level) {
    const std::string of = " of level " + std::to_string(CurrentLevelNO);
    if (!level.CurrentLevel) ReportMissing("CurrentLevel" + of);
    if (!level.PlayerStartPos) ReportMissing("PlayerStartPos" + of);
    for (std::size_t w = 0; w < level.Enemies.size(); ++w)
        if (!level.Enemies[w]) ReportMissing("wave group " + std::to_string(w) + of);
    for (std::size_t p = 0; p < level.PlayerPos.size(); ++p)
        if (!level.PlayerPos[p]) ReportMissing("PlayerPos " + std::to_string(p) + of);
    if (level.isPlayerOnVahicle && !level.VahicleMover) ReportMissing("VahicleMover" + of);
    if (level.isEnemyVahicleDroper && !level.EnemyVahilce) ReportMissing("EnemyVahilce" + of);
}

// Stamps the camera with the time of a move that didn't come from walking. Code here that places
// or reparents the player calls it straight afterwards.
void Level_Manager::PlayerMovedByForce() {
    if (CameraControl* camera = playerCamera_.Get()) camera->movingTime = Time::time();
}

void Level_Manager::Update() {
    // Keyboard shortcuts: N kills the active soldiers of the current wave, and M sends the player
    // to the next marker whether or not the arrow is showing.
    if (Input::GetKeyDown(KeyCode::N)) {
        if (SceneObject* group = WaveGroup(CurrentWave)) {
            // Collected first: the last death starts the next wave while this list is walked.
            for (Enemy_Health* health : group->GetComponentsInChildren<Enemy_Health>())
                health->DestoryEnemyForTesting();
        }
    }
    if (Input::GetKeyDown(KeyCode::M)) SetPlayerDestToGo();
}

// The result points into TotalLevels, so it must not be kept across a change to that list. nullptr
// means the level number is out of range.
Level* Level_Manager::CurrentLevelData() {
    if (CurrentLevelNO < 0 || static_cast<std::size_t>(CurrentLevelNO) >= TotalLevels.size())
        return nullptr;
    return &TotalLevels[static_cast<std::size_t>(CurrentLevelNO)];
}

SceneObject* Level_Manager::WaveGroup(int wave) {
    const Level* level = CurrentLevelData();
    return level ? RefAt(level->Enemies, wave) : nullptr;
}

// --- level start -------------------------------------------------------------------------------

void Level_Manager::SetInitialReferences() {
    // Repeated because objects that were absent at Awake may exist by now.
    FindReferences();
    InGameController* controller = InGameController::Instance();
    CurrentLevelNO = controller ? controller->levelNo : 0;
    TotalWave = 0;
    CurrentWave = 0;

    // Every level object goes off first; the chosen one is switched on further down, once the
    // player is placed and the wave groups are hidden.
    for (const Level& each : TotalLevels)
        SetActiveIfSet(each.CurrentLevel.Get(), false);

    // A level number the scene has no level for starts nothing rather than reading past the
    // level list: no waves, nothing counted.
    Level* level = CurrentLevelData();
    if (!level) {
        ReportMissing("level " + std::to_string(CurrentLevelNO) + " in TotalLevels");
        return;
    }
    ReportMissingMarkers(*level);

    // Covers all waves, not just the first: groups of 3, 4 and 5 soldiers give 12.
    int soldiers = 0;
    for (const Ref<SceneObject>& group : level->Enemies)
        soldiers += ChildCount(group.Get());
    if (controller) {
        // Added to what the controller already holds, so running this set-up twice in one scene
        // would count the soldiers twice.
        controller->TotalEnemyLeft += soldiers;
        controller->TotalEnmey = controller->TotalEnemyLeft;
    }
    for (const Ref<SceneObject>& group : level->Enemies)
        SetActiveIfSet(group.Get(), false);

    SceneObject* player = PlayerObject.Get();
    if (SceneObject* start = level->PlayerStartPos.Get(); start && player) {
        player->transform().SetPositionAndRotation(start->transform().position(),
                                                   start->transform().rotation());
        PlayerMovedByForce();
    }

    TotalWave = static_cast<int>(level->Enemies.size());
    // Later waves set this counter in StartNextWave; the first has to be set here.
    CurrentWaveEnemyLeft = ChildCount(WaveGroup(0));
    SetActiveIfSet(WaveGroup(0), true);
    EnemyVahicleCheck(0);
    SetActiveIfSet(level->CurrentLevel.Get(), true);
    if (InputControl* input = PlayerInput.Get()) input->playerLastPos = nullptr;
    WalkOnCheck(0);
    RideVahicle(0);
    // The soldiers of the mission's very first wave wait for the player to open fire.
    if (CurrentLevelNO > 0) AlertCheck(0);
}

// --- kills and waves ---------------------------------------------------------------------------

void Level_Manager::EnemyDead() {
    InGameController* controller = InGameController::Instance();
    // Also drops surplus deaths: once the level's count is 0, a further report can't start a wave
    // or complete the mission again.
    if (!controller || controller->TotalEnemyLeft <= 0) return;
    controller->TotalEnemyLeft -= 1;
    controller->TotalEnemyKilled += 1;
    if (CurrentWaveEnemyLeft >= 1) CurrentWaveEnemyLeft -= 1;
    // The level total has already gone down here, so on the last counted death the controller
    // holds 0 left when MissionComplete runs. In a wave of 3, the third death takes the wave
    // counter from 1 to 0 and leads on.
    if (CurrentWaveEnemyLeft == 0) StartNextWave();
}

void Level_Manager::StartNextWave() {
    if (!CurrentLevelData()) return;
    CurrentWave += 1;
    // Waves count from 0: with 3 waves, clearing wave 2 raises CurrentWave to 3 and ends the level
    // without touching a group.
    if (CurrentWave >= TotalWave) {
        if (InGameController* controller = InGameController::Instance())
            controller->MissionComplete();
        return;
    }
    SceneObject* group = WaveGroup(CurrentWave);
    // Must come before AlertCheck, because the alert collects active soldiers only and would find
    // none in a hidden group.
    SetActiveIfSet(group, true);
    EnemyVahicleCheck(CurrentWave);
    CurrentWaveEnemyLeft = ChildCount(group);
    AlertCheck(CurrentWave);
    WalkOnCheck(CurrentWave);
    RideVahicle(CurrentWave);
}

void Level_Manager::EnemyVahicleCheck(int wave) {
    const Level* level = CurrentLevelData();
    if (!level || !level->isEnemyVahicleDroper) return;
    // Any entry other than 0 sends the vehicle; the exact value matters only to AlertCheck.
    if (EntryAt(level->VahicleStartWaveNo, wave) == 0) return;
    if (PathFollower* mover = level->EnemyVahilce.Get()) mover->StartMove();
}

// With a vehicle level and the entries {0, 1, 2}, wave 0 is alerted with no vehicle, wave 1 gets
// the vehicle but no alert yet, and wave 2 gets both at once.
void Level_Manager::AlertCheck(int wave) {
    const Level* level = CurrentLevelData();
    if (!level) return;
    if (level->isEnemyVahicleDroper &&
        EntryAt(level->VahicleStartWaveNo, wave) == kVahicleOnlyEntry)
        return;
    AlertWave(wave);
}

// Skips the vehicle test, so it also reaches a wave that AlertCheck held back.
void Level_Manager::AlertEnemies() {
    AlertWave(CurrentWave);
}

void Level_Manager::AlertWave(int wave) {
    if (SceneObject* group = WaveGroup(wave))
        for (Enemy_Controller* soldier : group->GetComponentsInChildren<Enemy_Controller>())
            soldier->GetAlert();
}

void Level_Manager::RideVahicle(int wave) {
    const Level* level = CurrentLevelData();
    if (!level || !level->isPlayerOnVahicle) return;
    SceneObject* carrier = level->PlayerStartPos.Get();
    if (SceneObject* player = PlayerObject.Get(); player && carrier) {
        // The player keeps its place in the world and from then on is carried along when the start
        // marker moves. This happens even for a wave that has no path.
        player->transform().SetParent(&carrier->transform(), true);
        PlayerMovedByForce();
    }
    PathFollower* mover = level->VahicleMover.Get();
    // A wave without a path of its own leaves the vehicle where it stands.
    WaypointPath* path = RefAt(level->VahilcePath, wave);
    if (!mover || !path) return;
    mover->moveToPath = true;
    mover->SetPath(path);
}

// --- walking on --------------------------------------------------------------------------------

void Level_Manager::WalkOnCheck(int wave) {
    const Level* level = CurrentLevelData();
    if (!level || !level->isPlayerMove || EntryAt(level->PlayerMove, wave) == 0) return;

    // An index above 0 means the first walk has begun, and later ones wait for the player. With
    // PlayerMove {1, 1, 0}, wave 0 walks by itself after 1.5 seconds, wave 1 offers the arrow if
    // the hint was shown before, and wave 2 does nothing.
    if (playerPosIndex > 0) {
        if (PlayerPrefs::HasKey(prefkeys::TutorialPanelKey(prefkeys::TutorialPanelMoveForward))) {
            SetActiveIfSet(MoveArrowButton.Get(), true);
        } else if (CurrentLevelNO == kHintLevel && CurrentWave == kHintWave) {
            // The hint takes the arrow's place this one time: OpenThisPanel stores the key tested
            // above, so playing this wave again brings up the arrow.
            InGameController* controller = InGameController::Instance();
            InGameTutorial* tutorial = controller ? controller->GameTutorail.Get() : nullptr;
            if (!tutorial) tutorial = FindObjectOfType<InGameTutorial>(true);
            if (tutorial) {
                tutorial->StopAllRoutines();
                StartRoutine(
                    tutorial->OpenThisPanel(std::string(prefkeys::TutorialPanelMoveForward), 0.0f));
            }
        }
        return;
    }
    if (!level->PlayerPos.empty()) Invoke(kDelayedWalk, kFirstWalkDelay);
}

// Each successful call uses up one marker. With two markers, the first two calls walk to entries 0
// and 1; a third finds no target, returns false and leaves the index at 2.
bool Level_Manager::WalkToNextPos() {
    const Level* level = CurrentLevelData();
    SceneObject* target = level ? RefAt(level->PlayerPos, playerPosIndex) : nullptr;
    InputControl* input = PlayerInput.Get();
    if (!target || !input) return false;
    StartRoutine(input->SetNavMeshAgnetPos(target));
    // Advances as soon as the walk starts, not on arrival, so a call made during a walk already
    // aims at the following marker.
    playerPosIndex += 1;
    return true;
}

void Level_Manager::MovePlayerFirstTimeWithDelay() {
    WalkToNextPos();
}

void Level_Manager::SetPlayerDestToGo() {
    // Hidden even when no marker is left to walk to; the next wave that asks for a walk can show
    // it again.
    SetActiveIfSet(MoveArrowButton.Get(), false);
    WalkToNextPos();
}

}  // namespace sable
