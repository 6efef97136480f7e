// The main tactical soldier: walks the navigation mesh standing watch or patrolling, senses the
// player and soldiers of other factions, turns, closes in and fires bursts (see NpcSoldier for
// the routines). It tells its enemy hub Enemy_Master what it does, so the scripted enemies'
// Enemy_Animation animates it; it fires through EnemyAIAttack and takes hits through
// EnemyAIDamage, both on its own object. It is on the NPC registry's roll `EnemyNPCs`.
//
// Templates (content/NpcTemplates.h): "Npc/Soldier_AI_Rifle", "Npc/Soldier_AI_Rocket". Set
// `factionNum`, `huntPlayer`, `standWatch` or `waypointGroup` right after instantiating (before
// the soldier's spawn routine runs, 0.1 s later).
#pragma once

#include "npc/NpcSoldier.h"

namespace sable {

class Enemy_Master;
class EnemyAIAttack;
class EnemyAIDamage;

class EnemyAIController final : public NpcSoldier {
public:
    Ref<Enemy_Master> enemyMaster;
    Ref<EnemyAIAttack> weapon;
    Ref<EnemyAIDamage> damage;

    void OnEnable() override;

protected:
    NPCList RegistryList() const override { return NPCList::EnemyNPCs; }
    void AnimStop() override;
    void AnimMoving(bool running) override;
    void AnimShootStart() override;
    void FireWeapon() override;
    float BurstPause() const override;
};

}  // namespace sable
