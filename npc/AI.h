// The package-flavoured tactical soldier: the same routines as EnemyAIController (NpcSoldier),
// but it drives its own animator through the integer "AnimState" (0 still, 1 walking, 2 running,
// 3 shooting, with the trigger "Attack" at each burst), fires the first-person package's NPC gun
// (NPCAttack) and takes hits through the package's CharacterDamage. It registers on the NPC
// registry's roll `Npcs` once, when it starts, and every routine it starts by name replaces a
// running one of the same name.
//
// Template (content/NpcTemplates.h): "Npc/Soldier_PackageAI".
#pragma once

#include "npc/NpcSoldier.h"
#include "platform/core/event.h"

namespace sable {

class Animator;
class CharacterDamage;
struct DamageInfo;

class AI final : public NpcSoldier {
public:
    // The soldier is removed at start when a random value in [0, 1] exceeds this.
    float randomSpawnChance = 1.0f;
    // The object that carries the animator (its own object when unset).
    Ref<SceneObject> objectWithAnims;
    // Goes straight for its target: no watch or patrol, sees it always, no range cut-off.
    bool HuntHostage = false;
    // Yaw of the animation object while moving / standing, degrees.
    float movingYaw = 0.0f, idleYaw = 0.0f;
    float yawAmt = 0.0f;

    Ref<Animator> AnimatorComponent;
    Ref<NPCAttack> NPCAttackComponent;
    Ref<CharacterDamage> CharacterDamageComponent;

    void Start() override;
    void OnEnable() override;
    void OnDisable() override;

    // Turns the animation object towards movingYaw or idleYaw, 180 degrees a second at most.
    Routine UpdateModelYaw();

protected:
    NPCList RegistryList() const override { return NPCList::Npcs; }
    void AnimStop() override;
    void AnimMoving(bool running) override;
    void AnimShootStart() override;
    void AnimShootEnd() override;
    void FireWeapon() override;
    bool RestartsRoutinesByName() const override { return true; }
    bool SpawnsIdle() const override { return HuntHostage; }
    bool AlwaysSeesTarget() const override { return HuntHostage; }
    void OnSpawned() override;
    void ChaseBeyondShootRange() override;

private:
    void OnDamaged(const DamageInfo& info);
    void OnDie();
    Subscriptions subscriptions_;
    float initialHitPoints_ = 100.0f;
};

}  // namespace sable
