/*
 * Joins a soldier to the NPC registry and to the components beside it, and turns the base class's
 * animation and firing calls into hub events and gun calls. OnEnable registers first, then lets
 * EnableSoldier reset the shared state before the spawn routine starts. The hub and the gun are
 * references that may be empty, and a call that finds none is dropped.
 */
#include "npc/EnemyAIController.h"

#include "enemies/Enemy_Master.h"
#include "mission_play/InGameController.h"
#include "npc/EnemyAIAttack.h"
#include "npc/EnemyAIDamage.h"
#include "platform/core/random.h"

namespace sable {

void EnemyAIController::OnEnable() {
    // 1. The level's roll.
    if (InGameController* controller = InGameController::Instance()) {
        if (NPCRegistry* registry = controller->NPCMgr.Get()) NPCRegistryComponent = registry;
    } else if (SceneObject* manager = SceneObject::Find("NPC Manager")) {
        NPCRegistryComponent = manager->GetComponent<NPCRegistry>();
    }
    if (NPCRegistry* registry = NPCRegistryComponent.Get())
        registry->Register(*this, NPCList::EnemyNPCs);
    // 2 to 5.
    enemyMaster = GetComponent<Enemy_Master>();
    EnableSoldier();
    weapon = GetComponent<EnemyAIAttack>();
    damage = GetComponent<EnemyAIDamage>();
    // 6, 7.
    if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyIdle();
    // A soldier marked as spawned gets this routine from OnSpawnComplete instead.
    if (!spawned) {
        StopAllRoutines();
        Run("SpawnNPC", SpawnNPC());
    }
}

void EnemyAIController::AnimStop() {
    if (Enemy_Master* hub = enemyMaster.Get()) {
        hub->CallEventSetDisengage();
        hub->CallEventEnemyIdle();
    }
}

void EnemyAIController::AnimMoving(bool /*running*/) {
    if (Enemy_Master* hub = enemyMaster.Get()) {
        hub->CallEventSetDisengage();
        hub->CallEventEnemyWalking();
    }
}

void EnemyAIController::AnimShootStart() {
    if (Enemy_Master* hub = enemyMaster.Get()) {
        hub->CallEventEnemyEngage();
        hub->CallEventEnemyFire(true);
    }
}

void EnemyAIController::FireWeapon() {
    if (EnemyAIAttack* gun = weapon.Get()) gun->Fire();
}

// Shoot adds this pause to delayShootTime after opening fire. With a shotDuration of 1, a pistol
// pauses 0.02 to 1 s and another gun 1 to 1.75 s.
float EnemyAIController::BurstPause() const {
    if (isItPistol) return Random::Range(0.02f, shotDuration);
    return Random::Range(shotDuration, shotDuration + 0.75f);
}

}  // namespace sable
