/*
 * Runs a typed level from its record. SetIntialReference counts and hides the wave groups, then
 * shows the first one unless a start target is set, in which case StartLevel shows it. From there
 * EnemyDead drives the level: each death lowers the level's count and the wave's count, and may
 * complete the mission or open the next wave. Walking on, freezing the body and clearing squad
 * targets are delayed calls made by name, so Awake must have registered them first. Body contacts
 * take a separate path, from the player's body to the bomb or hostage touched.
 */
#include "mission_play/_LevelManager.h"

#include <cstddef>
#include <string>

#include "enemies/Enemy_Controller.h"
#include "mission_play/BombController.h"
#include "mission_play/HostageController.h"
#include "mission_play/InGameUIController.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/NPCRegistry.h"
#include "platform/packages/SquadController.h"
#include "player/InputControl.h"

namespace sable {
namespace {

// Each name is used twice, for the registration in Awake and for the Invoke that schedules the
// call, so both sides must use these constants.
constexpr std::string_view kDelayedWalk = "MovePlayerFirstTimeWithDelay";
constexpr std::string_view kDelayedTargetClear = "removeTacticalEnemiesWithDelay";
constexpr std::string_view kDelayedFreeze = "FreezePlayerBody";
constexpr std::string_view kHostageTag = "Hostage";

// Returns a copy rather than a reference, which also makes it work for std::vector<bool>, whose
// elements cannot be bound to a bool reference.
template <class T>
T EntryAt(const std::vector<T>& entries, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= entries.size()) return T{};
    return entries[static_cast<std::size_t>(index)];
}

// WaveGroup hands its index on unchecked, so the range test here is what protects StartLevel once
// currentWave has passed the last wave.
SceneObject* RefAt(const std::vector<Ref<SceneObject>>& refs, int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= refs.size()) return nullptr;
    return refs[static_cast<std::size_t>(index)].Get();
}

void SetActiveIfSet(SceneObject* object, bool active) {
    if (object) object->SetActive(active);
}

// Looks the body up on every call and keeps no pointer. The scene-wide search is used only when no
// player is set; a player without a body gives that lookup's own result.
FPSBodyController* PlayerBody() {
    InGameController* controller = InGameController::Instance();
    SceneObject* player = controller ? controller->Player.Get() : nullptr;
    if (player) return player->GetComponentInChildren<FPSBodyController>(true);
    return FindObjectOfType<FPSBodyController>(true);
}

}  // namespace

void _LevelManager::Awake() {
    RegisterInvokable(std::string(kDelayedWalk), &_LevelManager::MovePlayerFirstTimeWithDelay);
    RegisterInvokable(std::string(kDelayedTargetClear),
                      &_LevelManager::removeTacticalEnemiesWithDelay);
    RegisterInvokable(std::string(kDelayedFreeze), &_LevelManager::FreezePlayerBody);
}

void _LevelManager::OnEnable() {
    // The body reports what it touches on every physics step; a bomb or a hostage among it hears
    // of it for as long as the contact lasts.
    if (FPSBodyController* body = PlayerBody())
        subscriptions_ += body->onBodyContact.Subscribe(this, &_LevelManager::OnPlayerContact);
}

// Pairs with OnEnable, which subscribes anew each time; without the reset, a second enable would
// deliver every contact twice.
void _LevelManager::OnDisable() {
    subscriptions_.Reset();
}

void _LevelManager::OnPlayerContact(SceneObject& other, bool touching) {
    if (BombController* bomb = other.GetComponent<BombController>())
        bomb->PlayerEnterToDefuse(touching);
    // The tag is tested before the component, so a HostageController on an object without the tag
    // gets no contact reports.
    if (other.CompareTag(kHostageTag))
        if (HostageController* hostage = other.GetComponent<HostageController>())
            hostage->PlayerEnterToRescue(touching);
}

void _LevelManager::Start() {
    // An input controller that is already set is kept; the lookup only fills an empty reference.
    if (PlayerInput) return;
    InGameController* controller = InGameController::Instance();
    SceneObject* player = controller ? controller->Player.Get() : nullptr;
    InputControl* input = player ? player->GetComponentInChildren<InputControl>(true) : nullptr;
    PlayerInput = input ? input : FindObjectOfType<InputControl>(true);
}

Transform* _LevelManager::GetPlayerPos() {
    SceneObject* marker = currentLevel.playerPos.Get();
    return marker ? &marker->transform() : nullptr;
}

SceneObject* _LevelManager::WaveGroup(int wave) const {
    return RefAt(currentLevel.Enemies, wave);
}

// --- level start -------------------------------------------------------------------------------

void _LevelManager::SetIntialReference() {
    InGameController* controller = InGameController::Instance();
    // The wave counters restart here, but playerPosIndex and totalEnemeisKilled do not: they keep
    // whatever value they had before the call.
    totalWaves = currentWave = totalWaveEnemy = 0;
    if (controller) controller->TotalEnmey = controller->TotalEnemyLeft = 0;

    for (const Ref<SceneObject>& group : currentLevel.Enemies) {
        SceneObject* g = group.Get();
        if (!g) continue;
        // Counts direct children only, so a group must hold its enemies one level down and nothing
        // else. Groups with 3 and 5 children give a total of 8, and that many deaths are needed to
        // bring TotalEnemyLeft to 0.
        if (controller) controller->TotalEnmey += static_cast<int>(g->transform().childCount());
        g->SetActive(false);
    }
    if (!gameObject().activeSelf()) gameObject().SetActive(true);
    if (controller) controller->TotalEnemyLeft = controller->TotalEnmey;

    // Empty group references were skipped in the count but still take up a wave number, which
    // keeps the wave index aligned with nextWave, PlayerMove and hasRGPIn.
    totalWaves = static_cast<int>(currentLevel.Enemies.size());
    totalWaveEnemy = EntryAt(currentLevel.nextWave, 0);

    if (currentLevel.ShowTargetOnStart) {
        if (controller) controller->ShowTargetBeforeStart();
    } else {
        if (controller) SetActiveIfSet(controller->BeginGamePanel.Get(), false);
        SetActiveIfSet(WaveGroup(0), true);
    }

    if (currentLevel.ifPlayerStanding) {
        if (controller && controller->ref_InGameUIController && controller->JoyStick)
            controller->JoyStick->SetActive(false);
        Invoke(kDelayedFreeze, kStandingFreezeDelay);
    }

    WalkOnCheck(0);

    if (currentLevel.hasRGP) {
        // The running count is a copy, so handing out rockets through SetTotalRGP leaves the
        // record's allowance as it was.
        totalRGP = currentLevel.totalRGP;
        if (controller) {
            controller->SetTotalRPGForCurrentWave(totalRGP, 0);
            // A first wave without rockets also takes the launcher out of the player's hands;
            // StartNextWave only shows or hides the button.
            if (!EntryAt(currentLevel.hasRGPIn, 0)) {
                controller->ShowRPGButton(false);
                controller->SwitcherRPGToWeapon();
            }
        }
    }

    if (currentLevel.isEnemyAlertOnStart) AlertCurrentWave();
}

void _LevelManager::StartLevel() {
    SetActiveIfSet(currentLevel.ShowTargetOnStart.Get(), false);
    SetActiveIfSet(WaveGroup(currentWave), true);
    // Behind the begin panel the first wave was still hidden when the level alerted it, and a
    // hidden soldier hears nothing: the alert is given again as the wave comes out.
    if (currentLevel.isEnemyAlertOnStart && currentWave == 0) AlertCurrentWave();
}

void _LevelManager::FreezePlayerBody() {
    if (FPSBodyController* body = PlayerBody()) body->frozen = true;
}

// --- kills and waves ---------------------------------------------------------------------------

void _LevelManager::EnemyDead(bool isSpecialTask) {
    // The order of the checks matters: special tasks first, then the level's last enemy, then the
    // wave. With nextWave {3, 5}, the third death brings totalWaveEnemy to 0 and wave 1 starts
    // with 5. A missing entry reads as 0, so that wave ends at its first death.
    InGameController* controller = InGameController::Instance();
    if (controller) {
        controller->TotalEnemyLeft -= 1;
        controller->TotalEnemyKilled += 1;
    }
    totalWaveEnemy -= 1;
    totalEnemeisKilled += 1;

    if (isSpecialTask && currentLevel.isSpecialTask) {
        // Counted down in the level record itself, so the record no longer holds the original
        // number of tasks afterwards.
        currentLevel.totalSpecialTask -= 1;
        // In a bomb level the count still falls, but the death goes on to the ordinary checks
        // below instead of winning.
        if (currentLevel.totalSpecialTask <= 0 && !isToDefuseBomb) {
            if (controller) controller->MissionComplete();
            DisableAllEnemies();
            return;
        }
    }

    if (controller && controller->TotalEnemyLeft <= 0) {
        // The last enemy wins only a level whose sole task is the fight.
        if (!currentLevel.isSpecialTask && !isToDefuseBomb && !currentLevel.GoToExractionPoint)
            controller->MissionComplete();
        // Returns even when the mission was not completed: with nobody left to kill there is no
        // wave to open, and the remaining task decides the level.
        return;
    }
    if (totalWaveEnemy <= 0) StartNextWave();
}

void _LevelManager::StartNextWave() {
    currentWave += 1;
    // After the last wave the counters stay as they are and nothing is shown, so further deaths
    // only lower the level's totals.
    if (currentWave >= totalWaves) return;
    // The new number replaces the old one, so nothing is carried over from the wave before.
    totalWaveEnemy = EntryAt(currentLevel.nextWave, currentWave);
    // The group has to be shown before AlertCurrentWave below, because hidden soldiers do not hear
    // the alert.
    SetActiveIfSet(WaveGroup(currentWave), true);
    WalkOnCheck(currentWave);
    if (currentLevel.hasRGP)
        if (InGameController* controller = InGameController::Instance())
            controller->ShowRPGButton(EntryAt(currentLevel.hasRGPIn, currentWave));
    AlertCurrentWave();
}

void _LevelManager::AlertCurrentWave() {
    if (SceneObject* group = WaveGroup(currentWave))
        for (Enemy_Controller* soldier : group->GetComponentsInChildren<Enemy_Controller>())
            soldier->GetAlert();
}

// --- walking on --------------------------------------------------------------------------------

void _LevelManager::WalkOnCheck(int wave) {
    if (!currentLevel.isPlayerMove || EntryAt(currentLevel.PlayerMove, wave) == 0) return;
    // Once all positions are used up, a wave marked for walking leaves the player in place.
    if (playerPosIndex >= static_cast<int>(currentLevel.PlayerPos.size())) return;
    Invoke(kDelayedWalk, kWalkDelay);
}

void _LevelManager::MovePlayerFirstTimeWithDelay() {
    SceneObject* target = RefAt(currentLevel.PlayerPos, playerPosIndex);
    InputControl* input = PlayerInput.Get();
    // Leaving here keeps playerPosIndex unchanged, so the next walking wave tries the same
    // position again.
    if (!target || !input) return;
    StartRoutine(input->SetNavMeshAgnetPos(target));
    playerPosIndex += 1;
}

// --- switching the enemies off -----------------------------------------------------------------

void _LevelManager::DisableAllEnemies() {
    // The flag is set before any work and is not cleared here, so later calls neither hide
    // soldiers again nor schedule a second clearing.
    if (isAllEnemiesDisables) return;
    isAllEnemiesDisables = true;
    NPCRegistry* registry = NPCRegistry::Instance();
    if (!registry) registry = FindObjectOfType<NPCRegistry>(true);
    if (registry) {
        // Collected first: hiding a soldier may take it off the roll while it is walked.
        std::vector<SceneObject*> soldiers;
        for (const Ref<Component>& npc : registry->EnemyNPCs)
            if (Component* c = npc.Get()) soldiers.push_back(&c->gameObject());
        for (SceneObject* soldier : soldiers)
            soldier->SetActive(false);
    }
    onEnemiesDisabled.Invoke();
    Invoke(kDelayedTargetClear, kTargetClearDelay);
}

void _LevelManager::removeTacticalEnemiesWithDelay() {
    if (SquadController* squad = SquadController::currentController()) squad->RemoveAllTargets();
    onTargetsCleared.Invoke();
}

}  // namespace sable
