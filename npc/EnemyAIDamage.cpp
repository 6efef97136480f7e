/*
 * Takes hits for a soldier and carries out its death. ApplyDamage lowers hitPoints, may make the
 * attacker the controller's target, and stores the hit in attackerPos2, attackDir2 and
 * explosionCheck for the push that follows a death. At zero it chooses by the number of rigid
 * bodies OnEnable gathered. RagDollDie raises ragdollActive and leaves it to Update to loosen the
 * bodies that ApplyForce then pushes, while Die puts deadReplacement in the soldier's place and
 * pushes that within the same call. Both take the soldier off the registry before it is disabled
 * or destroyed.
 */
#include "npc/EnemyAIDamage.h"

#include "mission_play/InGameController.h"
#include "npc/EnemyAIAttack.h"
#include "npc/EnemyAIController.h"
#include "npc/EnemyHealthBar.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/fps/ArrowObject.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/FallingObject.h"
#include "platform/fps/PlayAudioAtPosition.h"
#include "platform/fps/RemoveBody.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"

namespace sable {
namespace {

FPSPlayer* PlayerOf(const EnemyAIController* controller) {
    if (!controller || !controller->playerObj) return nullptr;
    return controller->playerObj->GetComponentInChildren<FPSPlayer>(true);
}

}  // namespace

void EnemyAIDamage::OnEnable() {
    myTransform = &gameObject();
    RemoveBodyComponent = GetComponent<RemoveBody>();
    enemyHealthBar = GetComponent<EnemyHealthBar>();
    if (EnemyHealthBar* bar = enemyHealthBar.Get()) bar->SetTotalHealth(hitPoints);
    // The remover stays off while the soldier lives; RagDollDie switches it on with bodyStayTime.
    if (removeBody)
        if (RemoveBody* remover = RemoveBodyComponent.Get()) remover->SetEnabled(false);
    if (!AIComponent) AIComponent = GetComponent<EnemyAIController>();
    // The full measure for the 65 % test in ApplyDamage, taken again at each enabling.
    initialHitPoints = hitPoints;
    // Cleared first, since enabling the soldier again would otherwise list its bodies twice.
    bodies.clear();
    for (Rigidbody* body : GetComponentsInChildren<Rigidbody>(true))
        bodies.emplace_back(body);
}

void EnemyAIDamage::ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos,
                                SceneObject* attacker, bool isPlayer, bool isExplosion,
                                Rigidbody* hitBody, float bodyForce) {
    // 1. The dead feel nothing, so a death is reported once.
    if (hitPoints <= 0.0f) return;
    EnemyAIController* controller = AIComponent.Get();
    const float now = Time::time();

    // 2. Turning on the attacker.
    if (controller && !controller->damaged && !controller->huntPlayer &&
        hitPoints / initialHitPoints < 0.65f && attacker && !isExplosion) {
        // The share of hit points is tested before this hit is taken off. With 100 points, a first
        // hit of 40 still sees 1.0 and turns nobody; the next one sees 0.6 and does. `damaged`
        // then keeps later hits from changing the target until the controller clears it.
        if (isPlayer) {
            if (!controller->ignoreFriendlyFire) {
                controller->target = controller->playerObj.Get();
                // The body is preferred to playerObj because the controller's TargetIsPlayerBody
                // compares the target with exactly this object.
                if (FPSBodyController* body = controller->FPSWalker.Get())
                    controller->target = &body->gameObject();
                controller->targetEyeHeight = 0.25f * controller->PlayerCapsuleHeight();
                controller->playerAttacked = true;
                // A soldier left here from an earlier fight would make AttackTarget drop the
                // player as soon as that soldier was disabled.
                controller->TargetAIComponent.Reset();
                controller->damaged = true;
            }
        } else if (auto* other = attacker->GetComponent<EnemyAIController>();
                   other && other->factionNum != controller->factionNum) {
            controller->target = attacker;
            controller->TargetAIComponent = other;
            controller->targetEyeHeight = other->eyeHeight;
            controller->damaged = true;
        }
    }

    // 3. Hit points; a knife in the back costs 32 times the damage.
    if (hitPoints - damage > 0.0f) {
        const Weapon* held = nullptr;
        if (controller)
            if (const WeaponSwitcher* switcher = controller->PlayerWeaponsComponent.Get())
                held = switcher->CurrentWeapon();
        // Either sign of a melee weapon will do: a swing delay of its own, or a gun being used to
        // strike at this moment.
        const bool swing = held && (held->swingDelay > 0.0f || held->meleeActive);
        if (controller && controller->playerIsBehind && swing) {
            // This branch is reached only if the plain damage would not kill. With 100 points and
            // a damage of 5, the stab takes 160, and the result of -60 is raised to 0 below, so
            // the hit goes on to the death steps.
            hitPoints -= 32.0f * damage;
            if (sloMoBackstab)
                if (FPSPlayer* player = PlayerOf(controller))
                    player->StartBulletTime(sloMoBackstabTime);
        } else {
            hitPoints -= damage;
        }
    } else {
        hitPoints = 0.0f;
    }
    if (hitPoints < 0.0f) hitPoints = 0.0f;

    // 4, 5.
    if (EnemyHealthBar* bar = enemyHealthBar.Get()) bar->ShowHealthbar(hitPoints);
    // Stored before the death steps, because Die reads these fields directly and ApplyForce reads
    // them after its wait.
    explosionCheck = isExplosion;
    attackerPos2 = attackerPos;
    attackDir2 = attackDir;
    // For the next 6 s this widens the controller's attack range sixfold (see RangeAndCollisions).
    if (controller) controller->attackedTime = now;

    if (hitPoints > 0.0f) return;
    // 6. Death.
    if (EnemyHealthBar* bar = enemyHealthBar.Get()) bar->DestroyHealthBar();
    if (InGameController* game = InGameController::Instance()) game->EnemyDead(isSpecialEnemy);
    onDie.Invoke();
    if (controller)
        if (AudioSource* voice = controller->vocalFx.Get()) voice->Stop();
    if (isPlayer && Random::value() <= sloMoDeathChance)
        if (FPSPlayer* player = PlayerOf(controller)) player->StartBulletTime(sloMoDeathTime);
    if (bodies.size() <= 1)
        Die();
    else if (!ragdollActive)
        RagDollDie(hitBody, bodyForce);
}

// The spawner is told only of soldiers marked as spawned; one placed in the level is on the
// registry's roll alone.
void EnemyAIDamage::Unregister() {
    EnemyAIController* controller = AIComponent.Get();
    if (!controller) return;
    if (NPCRegistry* registry = controller->NPCRegistryComponent.Get())
        registry->Unregister(*controller);
    if (NPCSpawner* spawner = controller->spawner.Get(); spawner && controller->spawned)
        spawner->UnregisterSpawnedNPC(*controller);
}

// Lets the player walk through every collider under `object`, inactive ones included. Nothing is
// done while the player's body is missing or inactive.
void EnemyAIDamage::IgnorePlayer(SceneObject& object) {
    const EnemyAIController* controller = AIComponent.Get();
    const FPSBodyController* body = controller ? controller->FPSWalker.Get() : nullptr;
    CharacterController* capsule = body ? body->controller() : nullptr;
    if (!capsule || !body->gameObject().activeInHierarchy()) return;
    for (Collider* c : object.GetComponentsInChildren<Collider>(true))
        Physics::IgnoreCollision(*c, *capsule);
}

void EnemyAIDamage::RagDollDie(Rigidbody* hitBody, float bodyForce) {
    if (dieSound) {
        AudioSource& cry = gameObject().AddComponent<AudioSource>();
        cry.playOnAwake = false;
        cry.spatialBlend = 1.0f;
        cry.minDistance = 20.0f;
        cry.clip = dieSound;
        cry.Play();
        dieAudioSource = &cry;
        PlayAudioAtPosition::PlayClipAt(dieSound, transform().position());
    }
    Unregister();
    ragdollActive = true;
    EnemyAIController* controller = AIComponent.Get();
    if (controller) {
        if (EnemyAIAttack* gun = controller->weapon.Get()) {
            // Hidden before the gun is disabled, so that a flash lit by the last shot does not
            // stay on the fallen body.
            gun->HideFlash();
            gun->SetEnabled(false);
        }
        // Stops watching, patrolling, attacking and turning in one go. The push started below is
        // safe from this, as it runs on this component and not on the controller.
        controller->StopAllRoutines();
        if (NavMeshAgent* agent = controller->agent.Get()) agent->SetEnabled(false);
        // Soldiers fighting this one see the disabled controller in TargetIsLiveSoldier and
        // AttackTarget and let go of it.
        controller->SetEnabled(false);
    }
    StartRoutine(ApplyForce(Ref<Rigidbody>(hitBody), bodyForce));
    if (RemoveBody* remover = RemoveBodyComponent.Get()) {
        if (removeBody)
            remover->Enable(bodyStayTime);
        else
            remover->SetEnabled(false);
    }
}

// ragdollActive is the state wanted; ragdollState is true while the standing state is in force.
// Each change is therefore made once: from false/false the bodies are frozen, giving false/true.
// After RagDollDie, true/true loosens them and gives true/false, and from then on the method
// returns early.
void EnemyAIDamage::Update() {
    if (bodies.size() <= 1) return;
    if (!ragdollActive) {
        if (ragdollState) return;
        for (const Ref<Rigidbody>& b : bodies)
            if (Rigidbody* body = b.Get()) body->isKinematic = true;
        // Reached again if ragdollActive is cleared after a fall: the held gun comes back and the
        // pickup made from it is removed.
        if (SceneObject* gun = gunObj.Get()) gun->SetActive(true);
        if (SceneObject* dropped = gunInst.Get()) Destroy(dropped);
        ragdollState = true;
        return;
    }
    if (!ragdollState) return;
    // The parts turn solid below, and without this the player would be stopped by the body.
    IgnorePlayer(gameObject());
    for (const Ref<Rigidbody>& b : bodies)
        if (Rigidbody* body = b.Get()) {
            body->SetEnabled(true);
            body->isKinematic = false;
            body->useGravity = true;
            // The living hit zones are triggers; a fallen body lies on the ground.
            for (Collider* c : body->gameObject().GetComponents<Collider>())
                MakeSolid(*c);
            if (deadLayer >= 0) body->gameObject().SetLayer(deadLayer);
            // A body that is asleep would hang in the air until something touched it.
            body->WakeUp();
        }
    // A gun already switched off leaves no pickup.
    if (SceneObject* gun = gunObj.Get(); gun && gun->activeSelf()) {
        gun->SetActive(false);
        if (gunItem) {
            SceneObject& item =
                Instantiate(*gunItem, gun->transform().position(), gun->transform().rotation());
            gunInst = &item;
            // The pickup appears inside the soldier's hands; colliding with the body parts there
            // would throw both apart.
            if (Collider* itemCollider = item.GetComponentInChildren<Collider>())
                for (Collider* c : GetComponentsInChildren<Collider>(true))
                    Physics::IgnoreCollision(*c, *itemCollider);
            item.transform().Rotate(gunItemRotation);
            // Moved along the soldier's forward direction, not the pickup's, which has just been
            // turned.
            item.transform().SetPosition(item.transform().position() +
                                         transform().forward() * 0.45f);
            if (gunStayTime > 0.0f) Destroy(item, gunStayTime);
        }
    }
    ragdollState = false;
}

// Forces do not move kinematic bodies, so the wait leaves Update time to loosen them first. The
// body comes as a Ref because it may be destroyed meanwhile, in which case there is no push.
Routine EnemyAIDamage::ApplyForce(Ref<Rigidbody> hitBody, float /*force*/) {
    co_await WaitForSeconds(0.02f);
    if (explosionCheck) {
        // Measured from 2.5 m below the blast, so the push also lifts. A blast 3 m to the side at
        // the soldier's height gives an offset of 3 across and 2.5 up, which normalized is about
        // 0.77 and 0.64. Each body draws its own strength, so the limbs spread.
        const Vector3 dir =
            (transform().position() - (attackerPos2 - Vector3::up() * 2.5f)).normalized();
        for (const Ref<Rigidbody>& b : bodies)
            if (Rigidbody* body = b.Get())
                body->AddForce(dir * Random::Range(2.5f, 4.5f), ForceMode::Impulse);
    } else if (Rigidbody* body = hitBody.Get()) {
        body->AddForce(attackDir2 * attackForce, ForceMode::Impulse);
    }
}

void EnemyAIDamage::Die() {
    const Vector3 position = transform().position();
    const Quaternion rotation = transform().rotation();
    if (dieSound) PlayAudioAtPosition::PlayClipAt(dieSound, position);
    Unregister();
    if (EnemyAIController* controller = AIComponent.Get()) {
        if (NavMeshAgent* agent = controller->agent.Get(); agent && agent->enabled())
            agent->Stop();
        controller->StopAllRoutines();
    }
    if (!deadReplacement) return;

    // Arrows stuck in the soldier stay in the level when it goes: loose, they fall and can be
    // picked up. Gathered first, as releasing one takes it out of the soldier's children.
    for (ArrowObject* arrow : GetComponentsInChildren<ArrowObject>(true))
        arrow->Release();

    SceneObject& body = Instantiate(*deadReplacement, position, rotation);
    dead = &body;
    // A dead body made without a remover gets one here, since the end of the method needs it in
    // either case.
    auto* remover = body.GetComponent<RemoveBody>();
    if (!remover) {
        remover = &body.AddComponent<RemoveBody>();
        remover->dieSounds.push_back(dieSound);
    }
    // The pose is copied before the cast below, which looks for body parts where the living
    // soldier had them.
    CopyTransformsRecurse(transform(), body.transform());
    IgnorePlayer(body);

    // The push of the fatal hit: the body part it strikes, or the whole body away from it. The
    // living soldier is still there this frame; its own parts are passed over.
    Rigidbody* struck = nullptr;
    if (attackDir2.sqrMagnitude() > 0.0f)
        for (const RaycastHit& hit : Physics::SphereCastAll(attackerPos2, 0.2f, attackDir2, 750.0f,
                                                            raymask)) {
            if (hit.collider->transform().IsChildOf(transform())) continue;
            // May be null if the collider has no rigid body. The search ends all the same, and the
            // whole body is pushed instead.
            struck = hit.rigidbody();
            break;
        }
    if (struck && attackDir2.x != 0.0f) {
        struck->AddForce(attackDir2 * 10.0f, ForceMode::Impulse);
    } else {
        for (Rigidbody* part : body.GetComponentsInChildren<Rigidbody>()) {
            if (explosionCheck) {
                const Vector3 dir =
                    (position - (attackerPos2 - Vector3::up() * 2.5f)).normalized();
                part->AddForce(dir * Random::Range(4.5f, 7.5f), ForceMode::Impulse);
            } else {
                // Normalized, so the distance of the attacker does not change the strength.
                part->AddForce((position - attackerPos2).normalized() * 10.0f,
                               ForceMode::Impulse);
            }
        }
    }
    if (removeBody)
        remover->Enable(5.0f);
    else
        remover->SetEnabled(false);

    SceneObject* gone = &gameObject();
    // With notParent set, the parent is destroyed and the soldier goes with it.
    if (notParent)
        if (Transform* parent = transform().parent()) gone = &parent->gameObject();
    Destroy(gone);
}

// The node is placed in world space before its children, because moving it afterwards would carry
// them along. Each child of `dst` takes the first child of `src` with its name; one without a
// match keeps its local pose, and nothing below it is visited.
void EnemyAIDamage::CopyTransformsRecurse(const Transform& src, Transform& dst) {
    dst.SetPosition(src.position());
    dst.SetRotation(src.rotation());
    // The two roots usually have different names, and then the dead body keeps its own active
    // state.
    if (src.gameObject().name() == dst.gameObject().name())
        dst.gameObject().SetActive(src.gameObject().activeSelf());
    for (std::size_t i = 0; i < dst.childCount(); ++i) {
        Transform* child = dst.GetChild(i);
        for (std::size_t j = 0; j < src.childCount(); ++j) {
            const Transform* from = src.GetChild(j);
            if (from->gameObject().name() == child->gameObject().name()) {
                CopyTransformsRecurse(*from, *child);
                break;
            }
        }
    }
}

}  // namespace sable
