/*
 * Adapts the shared NpcSoldier routines to a soldier with its own animator, an NPCAttack gun and
 * CharacterDamage hit points. OnEnable finds these parts, subscribes to damage and death, and
 * starts the spawn routine if the soldier has not spawned yet. The base class then works through
 * the overrides here for animation, firing and the chase. Hits can change the soldier's target,
 * and death stops its routines, reports to the level and disables the component.
 */
#include "npc/AI.h"

#include <algorithm>

#include "mission_play/InGameController.h"
#include "platform/animation/animation.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/fps/CharacterDamage.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/navigation/navigation.h"

namespace sable {

void AI::Start() {
    NPCRegistry* registry = nullptr;
    if (InGameController* controller = InGameController::Instance())
        registry = controller->NPCMgr.Get();
    // The search by object name is only a fallback for a level whose controller has no registry
    // set.
    if (!registry)
        if (SceneObject* manager = SceneObject::Find("NPC Manager"))
            registry = manager->GetComponent<NPCRegistry>();
    NPCRegistryComponent = registry;
    if (registry) registry->Register(*this, NPCList::Npcs);
    agent = GetComponent<NavMeshAgent>();
    // With the default chance of 1 no value in [0, 1] is greater, so the soldier stays; with 0.3
    // about seven in ten are removed. Registration has already happened by then.
    if (Random::value() > randomSpawnChance) Destroy(gameObject());
}

void AI::OnEnable() {
    EnableSoldier();
    SceneObject* anims = objectWithAnims ? objectWithAnims.Get() : &gameObject();
    AnimatorComponent = anims->GetComponentInChildren<Animator>(true);
    if (Animator* animator = AnimatorComponent.Get()) animator->SetInteger("AnimState", 0);
    NPCAttackComponent = GetComponent<NPCAttack>();
    CharacterDamageComponent = GetComponent<CharacterDamage>();
    if (CharacterDamage* damage = CharacterDamageComponent.Get()) {
        // Taken again on every enable, so the 65 % rule in OnDamaged measures against the hit
        // points held at that moment.
        initialHitPoints_ = damage->hitPoints;
        subscriptions_ += damage->onDamaged.Subscribe(this, &AI::OnDamaged);
        subscriptions_ += damage->onDie.Subscribe(this, &AI::OnDie);
    }
    if (!spawned) {
        // Clears routines left from an earlier enable, so that only one spawn routine runs.
        StopAllRoutines();
        Run("SpawnNPC", SpawnNPC());
    }
}

void AI::OnDisable() {
    // Without this, enabling the soldier again would subscribe twice and handle each hit and death
    // twice.
    subscriptions_.Reset();
}

void AI::OnDamaged(const DamageInfo& info) {
    const CharacterDamage* damage = CharacterDamageComponent.Get();
    if (!damage) return;
    // The same turn as the main soldiers': a hit that finds it below 65 % of its hit points.
    const float before = damage->hitPoints + info.amount;
    SceneObject* attacker = info.attacker.Get();
    // The test uses the hit points from before the hit. Starting from 100, a hit of 20 that leaves
    // 40 gives 60 / 100 = 0.6 and turns the soldier; a hit of 50 that leaves 30 gives 0.8 and does
    // not. Explosions never turn it, nor does any hit while damaged is set.
    if (!damaged && !huntPlayer && before / initialHitPoints_ < 0.65f && attacker &&
        info.kind != DamageKind::Explosion) {
        if (info.fromPlayer) {
            if (!ignoreFriendlyFire) {
                AimAtPlayer();
                playerAttacked = true;
                // The player is not an NpcSoldier, so a soldier targeted earlier must be dropped
                // here.
                TargetAIComponent.Reset();
                damaged = true;
            }
        } else if (auto* other = attacker->GetComponent<NpcSoldier>();
                   other && other->factionNum != factionNum) {
            target = attacker;
            TargetAIComponent = other;
            targetEyeHeight = other->eyeHeight;
            damaged = true;
        }
    }
    // Stamped for every hit that gets this far, including those that do not change the target.
    attackedTime = Time::time();
}

void AI::OnDie() {
    if (NavMeshAgent* a = agent.Get(); a && a->enabled()) a->Stop();
    StopAllRoutines();
    if (AudioSource* voice = vocalFx.Get()) voice->Stop();
    if (NPCAttack* gun = NPCAttackComponent.Get()) gun->SetEnabled(false);
    // One report per death, as for every soldier.
    if (InGameController* game = InGameController::Instance()) game->EnemyDead(false);
    SetEnabled(false);
}

void AI::AnimStop() {
    if (Animator* animator = AnimatorComponent.Get()) animator->SetInteger("AnimState", 0);
}

void AI::AnimMoving(bool running) {
    if (Animator* animator = AnimatorComponent.Get())
        animator->SetInteger("AnimState", running ? 2 : 1);
}

void AI::AnimShootStart() {
    if (Animator* animator = AnimatorComponent.Get()) {
        animator->SetInteger("AnimState", 3);
        animator->SetTrigger("Attack");
    }
}

void AI::AnimShootEnd() {
    if (Animator* animator = AnimatorComponent.Get()) animator->SetInteger("AnimState", 0);
}

void AI::FireWeapon() {
    if (NPCAttack* gun = NPCAttackComponent.Get()) gun->Fire();
}

void AI::OnSpawned() {
    // The yaw is turned only on a separate animation object; on the soldier's own object it would
    // overwrite the soldier's facing.
    if (objectWithAnims && objectWithAnims.Get() != &gameObject())
        Run("UpdateModelYaw", UpdateModelYaw());
}

void AI::ChaseBeyondShootRange() {
    if (!HuntHostage) {
        NpcSoldier::ChaseBeyondShootRange();
        return;
    }
    // The hunt has no range limit: it runs at the target's present position however far away that
    // is, and drops the damaged state and timeout once the target is gone.
    if (target) {
        speedAmt = runSpeed;
        TravelToPoint(target->transform().position());
    } else {
        damaged = false;
        timeout = 0.0f;
    }
}

Routine AI::UpdateModelYaw() {
    while (true) {
        const float goal = stepInterval > 0.0f ? movingYaw : idleYaw;
        const float step = 180.0f * Time::deltaTime();
        // Clamping to the goal prevents overshoot. At 0.02 s a frame the step is 3.6 degrees, so
        // going from 0 to 90 takes 25 frames. Angles are compared as plain numbers, so 350 to 10
        // turns back through 340 degrees.
        yawAmt = goal > yawAmt ? std::min(goal, yawAmt + step) : std::max(goal, yawAmt - step);
        if (SceneObject* anims = objectWithAnims.Get())
            anims->transform().SetLocalRotation(Quaternion::Euler(0.0f, yawAmt, 0.0f));
        co_await NextFrame();
    }
}

}  // namespace sable
