/*
 * Runs a soldier as a chain of named routines that share its fields. SpawnNPC settles the
 * navigation agent and starts one duty: AttackTarget for a hunter, otherwise Patrol or StandWatch.
 * These two look for a target on each pass and wait for AttackTarget to end before going on; it in
 * turn waits for Shoot. While Shoot has attackFinished false, TravelToPoint and SearchTarget do
 * nothing, and attackTime keeps the soldier in place a little longer. RotateTowards runs beside
 * the attack and only notes a yaw, which LateUpdate applies. Commands from outside set fields that
 * the duties read on their next pass.
 */
#include "npc/NpcSoldier.h"

#include <cmath>
#include <cstring>
#include <type_traits>

#include "mission_play/InGameController.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/WaypointPath.h"
#include "platform/ui/camera.h"
#include "player/CameraControl.h"

namespace sable {
namespace {

// Compares bytes, not values: 0 and -0 count as different and a NaN equals itself. A false
// "different" only costs the work being done again.
template <class V>
bool SameBits(const V& a, const V& b) {
    static_assert(std::is_trivially_copyable_v<V>);
    return std::memcmp(&a, &b, sizeof(V)) == 0;
}

}  // namespace

// --- small helpers ----------------------------------------------------------------------------

bool NpcSoldier::TargetIsPlayerBody() const {
    const SceneObject* t = target.Get();
    const FPSBodyController* body = FPSWalker.Get();
    return t && body && t == &body->gameObject();
}

// The lean point counts as the player too, so a target set to it is not dropped as invalid.
bool NpcSoldier::TargetIsLeanPoint() const {
    const SceneObject* t = target.Get();
    const FPSBodyController* body = FPSWalker.Get();
    return t && body && t == body->leanPoint.Get();
}

// The enabled check matters because a soldier that falls as a ragdoll stays in the scene with its
// controller disabled.
bool NpcSoldier::TargetIsLiveSoldier() const {
    const NpcSoldier* other = TargetAIComponent.Get();
    return target && other && other->enabled();
}

// True only with a target set, since all three tests check for one; SearchTarget relies on this
// when it uses the target without a check.
bool NpcSoldier::TargetStillValid() const {
    return TargetIsPlayerBody() || TargetIsLeanPoint() || TargetIsLiveSoldier();
}

// The 2 m stands in when the player has no body or capsule; AimAtPlayer then aims 0.5 m above the
// target's origin.
float NpcSoldier::PlayerCapsuleHeight() const {
    if (const FPSBodyController* body = FPSWalker.Get())
        if (const CharacterController* capsule = body->controller()) return capsule->height;
    return 2.0f;
}

void NpcSoldier::AimAtPlayer() {
    if (FPSBodyController* body = FPSWalker.Get()) target = &body->gameObject();
    targetEyeHeight = 0.25f * PlayerCapsuleHeight();
}

Vector3 NpcSoldier::EyePoint() const {
    return transform().position() + upVec * eyeHeight;
}

// Without a registry the level counts as started at time 0.
float NpcSoldier::LevelStartTime() const {
    const NPCRegistry* registry = NPCRegistryComponent.Get();
    return registry ? registry->levelStartTime : 0.0f;
}

// Stopping the earlier routine of the same name keeps two copies from steering the soldier at
// once. Where RestartsRoutinesByName is false, the earlier one is not stopped here.
RoutineHandle NpcSoldier::Run(std::string_view name, Routine r) {
    if (RestartsRoutinesByName()) StopRoutine(name);
    return StartRoutine(name, std::move(r));
}

float NpcSoldier::BurstPause() const {
    return Random::Range(shotDuration, shotDuration + 0.75f);
}

// There is one voice source for taunts, replies and jokes, so a new clip cuts off the one being
// spoken.
void NpcSoldier::PlayVoice(const AudioClip* clip, float volume) {
    AudioSource* voice = vocalFx.Get();
    if (!voice || !clip) return;
    voice->clip = clip;
    voice->volume = volume;
    voice->pitch = Random::Range(0.94f, 1.0f);
    voice->spatialBlend = 1.0f;
    voice->Play();
}

// --- enabling ---------------------------------------------------------------------------------

void NpcSoldier::EnableSoldier() {
    // The choice is shared by all soldiers; each one enabled sets the same function again.
    NPCRegistry::SetClosestTargetChoice(&NpcSoldier::ClosestTargetChoice);

    if (Camera* camera = Camera::main())
        if (auto* control = camera->GetComponent<CameraControl>()) {
            playerObj = control->playerObj.Get();
            if (SceneObject* weapons = control->weaponObj.Get())
                PlayerWeaponsComponent = weapons->GetComponentInChildren<WeaponSwitcher>(true);
        }
    // A scene without the camera rig (a bare test level) still has a tagged player.
    if (!playerObj) playerObj = SceneObject::FindWithTag("Player");
    agent = GetComponent<NavMeshAgent>();

    upVec = Vector3::up();
    startPosition = transform().position();
    timeout = 0.0f;
    // Far enough back that the 6 s of widened range after a hit are over even at game time 0.
    attackedTime = -16.0f;
    // Makes the joke count as long finished: for a 3 s clip, -6 + 3 = -3 lies before any game
    // time, so the first reply is not held back.
    if (jokeFx) jokePlaying = -2.0f * jokeFx->length();
    // Makes RangeAndCollisions set the player's capsule to be ignored again for the colliders
    // gathered below.
    collisionState = false;
    // A soldier switched off in the middle of a burst or a turn starts afresh.
    attackFinished = true;
    turning = cancelRotate = false;

    // Made once and kept when the soldier is enabled again. Two sources let the voice and the
    // footsteps sound together.
    if (!footstepsFx || !vocalFx) {
        auto makeSource = [this](float volume) -> AudioSource& {
            AudioSource& source = gameObject().AddComponent<AudioSource>();
            source.volume = volume;
            source.spatialBlend = 1.0f;
            source.pitch = 1.0f;
            source.dopplerLevel = 0.0f;
            source.bypassEffects = true;
            source.bypassListenerEffects = true;
            source.bypassReverbZones = true;
            // A soldier is heard only close by, fading evenly to nothing at 10 m.
            source.maxDistance = 10.0f;
            source.rolloffMode = AudioRolloffMode::Linear;
            source.playOnAwake = false;
            return source;
        };
        footstepsFx = &makeSource(footStepVol);
        vocalFx = &makeSource(vocalVol);
    }

    searchMask = NPCLayers::kSearchMask;
    if (SceneObject* player = playerObj.Get()) {
        FPSWalker = player->GetComponentInChildren<FPSBodyController>(true);
        if (!PlayerWeaponsComponent)
            PlayerWeaponsComponent = player->GetComponentInChildren<WeaponSwitcher>(true);
    }
    colliders.clear();
    for (Collider* c : GetComponentsInChildren<Collider>(true))
        colliders.emplace_back(c);
    attackRangeAmt = attackRange;
}

void NpcSoldier::LateUpdate() {
    if (!hasPendingYaw_) return;
    // Used up here, so without a new request from RotateTowards the soldier's rotation is left
    // alone.
    hasPendingYaw_ = false;
    Transform& t = transform();
    // The same yaw on a soldier still standing as it was set is no turn.
    if (appliedYawValid_ && !t.parent() && SameBits(pendingYaw_, appliedYaw_) &&
        SameBits(t.localRotation(), appliedRotation_))
        return;
    t.SetRotation(Quaternion::Euler(0.0f, pendingYaw_, 0.0f));
    appliedYaw_ = pendingYaw_;
    // Read back from the transform, so that any other code turning the soldier shows up as a
    // difference in the check above. The check is limited to soldiers without a parent, because a
    // turning parent changes the world rotation while the local one stays the same.
    appliedRotation_ = t.localRotation();
    appliedYawValid_ = true;
}

void NpcSoldier::OnSpawnComplete() {
    if (!isActiveAndEnabled()) return;
    // Whatever was started before the spawn was complete must not run beside the new duty.
    StopAllRoutines();
    Run("SpawnNPC", SpawnNPC());
}

// --- shared steps -----------------------------------------------------------------------------

void NpcSoldier::InitializeAnim() {
    // The first call sets animInit and every later one clears it, since animInitialized is not
    // reset here. PaceWait therefore gives 0 only between the first call and the second.
    if (!animInit && !animInitialized) {
        animInit = animInitialized = true;
    } else {
        animInit = false;
    }
}

// Callers turn 0 into a wait for the next frame, so the first movement is followed up at once and
// not after kPace.
float NpcSoldier::PaceWait() const {
    return animInit ? 0.0f : kPace;
}

void NpcSoldier::TravelToPoint(Vector3 position) {
    // A burst holds the soldier in place; the duty asks again on a later pass.
    if (!attackFinished) return;
    NavMeshAgent* a = agent.Get();
    if (!a || !a->enabled()) return;
    a->SetDestination(position);
    a->Resume();
    a->speed = speedAmt;
    // Comes last because SetSpeed looks at the agent's path to choose between moving and standing.
    SetSpeed(speedAmt);
}

// Chooses the animation and the step interval only; the agent's own speed is set by TravelToPoint.
// A positive speed without a path counts as standing.
void NpcSoldier::SetSpeed(float speed) {
    const NavMeshAgent* a = agent.Get();
    const bool moving = a && a->enabled() && a->hasPath();
    if (speed > walkSpeed && moving) {
        stepInterval = runStepTime;
        AnimMoving(true);
    } else if (speed > 0.0f && moving) {
        stepInterval = walkStepTime;
        AnimMoving(false);
    } else {
        stepInterval = -1.0f;
        // Standing still during a burst, or within the time attackTime adds after it, must not
        // replace the shooting animation.
        if (attackFinished && attackTime < Time::time()) AnimStop();
    }
}

void NpcSoldier::StopMoving() {
    speedAmt = 0.0f;
    if (NavMeshAgent* a = agent.Get(); a && a->enabled()) a->Stop();
    SetSpeed(0.0f);
}

// SetSpeed may already have called AnimStop under the same condition, so AnimStop has to bear
// being called twice in a row.
void NpcSoldier::StopWithEvents() {
    StopMoving();
    if (attackFinished && attackTime < Time::time()) AnimStop();
}

void NpcSoldier::SearchTarget(Vector3 /*position*/) {
    if (!attackFinished) return;
    if (!TargetStillValid()) {
        // Clearing `damaged` lets the next attacker turn the soldier again.
        damaged = false;
        timeout = 0.0f;
        return;
    }
    // AttackTarget has already sent a hunter to the player in this pass.
    if (huntPlayer) return;
    speedAmt = runSpeed;
    // Heads for where the target is now; the position passed in is not used.
    TravelToPoint(target->transform().position());
}

void NpcSoldier::RangeAndCollisions() {
    // With an attackRange of 20 and a hit at 100 s, the soldier reaches out to 120 until 106 s.
    attackRangeAmt = attackedTime + 6.0f > Time::time() ? 6.0f * attackRange : attackRange;
    if (collisionState) return;
    SceneObject* player = playerObj.Get();
    FPSBodyController* body = FPSWalker.Get();
    CharacterController* capsule = body ? body->controller() : nullptr;
    // Leaves collisionState false, so the next pass tries again once the player is there.
    if (!player || !player->activeInHierarchy() || !capsule) return;
    for (const Ref<Collider>& c : colliders)
        if (Collider* mine = c.Get()) Physics::IgnoreCollision(*mine, *capsule);
    collisionState = true;
}

// Between one and two times pickNextDestDist the speed depends on the recent past, which keeps it
// from flickering. With a distance of 3, the soldier runs at 7; at 5 it keeps its speed for 2 s
// after the last run, then walks; at 3 it stops.
void NpcSoldier::FollowPlayerStep(bool initializeAnim) {
    const SceneObject* player = playerObj.Get();
    if (!player) return;
    const Vector3 playerPos = player->transform().position();
    const float d = Vector3::Distance(transform().position(), playerPos);
    if (d > pickNextDestDist) {
        const float now = Time::time();
        if (d > 2.0f * pickNextDestDist) {
            speedAmt = runSpeed;
            lastRunTime = now;
        } else if (lastRunTime + 2.0f < now) {
            speedAmt = walkSpeed;
        }
        if (initializeAnim) InitializeAnim();
        TravelToPoint(playerPos);
    } else {
        StopWithEvents();
    }
}

// Walks the route there and back. With three waypoints the indices go 0, 1, 2, 1, 0, 1, and
// countBackwards holds the direction between calls. The route needs at least two points: with one,
// the first branch would ask for index -1, so Patrol deals with that case before calling.
SceneObject* NpcSoldier::PickNextWaypoint(SceneObject* /*currentWaypoint*/,
                                          int curWaypointNumber) {
    WaypointPath* group = waypointGroup.Get();
    if (!group) return nullptr;
    const int count = group->Count();
    if (!countBackwards) {
        if (curWaypointNumber >= count - 1) {
            countBackwards = true;
            return group->GetWaypoint(curWaypointNumber - 1);
        }
        return group->GetWaypoint(curWaypointNumber + 1);
    }
    if (curWaypointNumber <= 0) {
        countBackwards = false;
        return group->GetWaypoint(1);
    }
    return group->GetWaypoint(curWaypointNumber - 1);
}

// --- routines ---------------------------------------------------------------------------------

Routine NpcSoldier::SpawnNPC() {
    // Leaves whoever created the soldier time to set its duty fields before they are read below.
    co_await WaitForSeconds(0.1f);
    agent = GetComponent<NavMeshAgent>();
    NavMeshAgent* a = agent.Get();
    if (!a) co_return;
    a->SetEnabled(false);
    a->SetEnabled(true);
    a->speed = runSpeed;
    a->acceleration = 60.0f;
    // The agent gets one more frame to find the mesh. If it is still off it, the routine ends
    // without starting a duty, and the soldier stays where it is.
    if (!a->isOnNavMesh()) {
        co_await NextFrame();
        if (!a->isOnNavMesh()) {
            Log::Warning(std::string(kNoNavmeshMessage) + " (" + name() + ")");
            co_return;
        }
    }
    spawnTime = Time::time();
    OnSpawned();
    if (SpawnsIdle()) co_return;

    if (huntPlayer) {
        factionNum = kEnemySide;
        AimAtPlayer();
        if (SceneObject* t = target.Get())
            lastVisibleTargetPosition =
                t->transform().position() + t->transform().up() * targetEyeHeight;
        // Overwrites the setting itself, so the wide range stays even if huntPlayer is cleared
        // later.
        attackRange = 2048.0f;
        Run("AttackTarget", AttackTarget());
        speedAmt = runSpeed;
        if (SceneObject* player = playerObj.Get()) TravelToPoint(player->transform().position());
        co_return;
    }
    WaypointPath* group = waypointGroup.Get();
    // firstWaypoint counts from 1: a value of 1 means index 0, and in a group of three, 3 means
    // index 2. With 0 or 4, or with standWatch set, the soldier guards its start position instead.
    if (!standWatch && group && firstWaypoint >= 1 && firstWaypoint <= group->Count() &&
        group->GetWaypoint(firstWaypoint - 1)) {
        curWayPoint = group->GetWaypoint(firstWaypoint - 1);
        speedAmt = runSpeed;
        startPosition = transform().position();
        TravelToPoint(curWayPoint->transform().position());
        Run("Patrol", Patrol());
        co_return;
    }
    TravelToPoint(startPosition);
    Run("StandWatch", StandWatch());
}

// Guards startPosition: looks for a target, fights it to the end, then goes back to the post.
Routine NpcSoldier::StandWatch() {
    while (true) {
        if (huntPlayer) {
            // huntPlayer may be set while the soldier is on duty; going through SpawnNPC again
            // takes the hunter's branch there.
            Run("SpawnNPC", SpawnNPC());
            co_return;
        }
        RangeAndCollisions();
        CanSeeTarget();
        if ((target && targetVisible) || heardPlayer || heardTarget) {
            const RoutineHandle attack = Run("AttackTarget", AttackTarget());
            // Holds this loop until the fight is over, so the way back to the post does not
            // compete with the chase.
            co_await WaitForRoutine(attack);
        } else if (NPCRegistry* registry = NPCRegistryComponent.Get()) {
            // Only a pass with nothing to attack looks for others around it.
            registry->FindClosestTarget(gameObject(), *this, transform().position(),
                                        attackRangeAmt, factionNum);
        }
        // Shoot sets attackTime 2 s past the opening of fire; until then the soldier neither goes
        // back nor follows.
        if (attackTime < Time::time()) {
            // An ordered move comes before following the player, and is run instead of walked.
            if (!followPlayer || orderedMove) {
                if (Vector3::Distance(transform().position(), startPosition) > pickNextDestDist) {
                    speedAmt = orderedMove ? runSpeed : walkSpeed;
                    InitializeAnim();
                    TravelToPoint(startPosition);
                } else {
                    StopWithEvents();
                }
            } else {
                FollowPlayerStep(true);
            }
        }
        if (PaceWait() > 0.0f)
            co_await WaitForSeconds(PaceWait());
        else
            co_await NextFrame();
    }
}

Routine NpcSoldier::Patrol() {
    while (true) {
        if (huntPlayer) {
            Run("SpawnNPC", SpawnNPC());
            co_return;
        }
        WaypointPath* group = waypointGroup.Get();
        SceneObject* current = curWayPoint.Get();
        if (!group || !current) {
            // Without a route or a current waypoint the soldier falls back to guarding
            // startPosition.
            Run("StandWatch", StandWatch());
            co_return;
        }
        const Vector3 w = current->transform().position();
        const float d = Vector3::Distance(transform().position(), w);
        const int count = group->Count();
        // A waypoint that is in the group more than once gets its last index, and one no longer in
        // it gets 0.
        int n = 0;
        for (int i = 0; i < count; ++i)
            if (group->GetWaypoint(i) == current) n = i;

        auto endPatrol = [&] {
            speedAmt = 0.0f;
            // StandWatch returns to startPosition, so this makes the last waypoint the new post.
            startPosition = w;
            Run("StandWatch", StandWatch());
        };
        if (patrolOnce && n == count - 1) {
            if (d < pickNextDestDist) {
                endPatrol();
                co_return;
            }
        } else if (d < pickNextDestDist) {
            if (count == 1) {
                endPatrol();
                co_return;
            }
            // `w` still holds the point just reached, so the new waypoint takes effect on the next
            // pass.
            curWayPoint = PickNextWaypoint(current, n);
            // Spawned soldiers run to their first waypoint and walk the rest.
            if (spawned) walkOnPatrol = true;
        }

        RangeAndCollisions();
        CanSeeTarget();
        if ((target && targetVisible) || heardPlayer || heardTarget) {
            const RoutineHandle attack = Run("AttackTarget", AttackTarget());
            co_await WaitForRoutine(attack);
            // An attack can end at once, for instance with no target; without this wait,
            // `continue` could repeat it with no time passing.
            co_await WaitForSeconds(kPace);
            continue;
        }
        if (NPCRegistry* registry = NPCRegistryComponent.Get())
            registry->FindClosestTarget(gameObject(), *this, transform().position(),
                                        attackRangeAmt, factionNum);
        if (attackTime < Time::time()) {
            // With both orderedMove and followPlayer set, neither branch applies and the patrol
            // goes on. In StandWatch the ordered move would win.
            if (orderedMove && !followPlayer) {
                if (Vector3::Distance(transform().position(), startPosition) > pickNextDestDist) {
                    speedAmt = runSpeed;
                    TravelToPoint(startPosition);
                } else {
                    StopWithEvents();
                    // Having reached the ordered place, the soldier gives up its route and guards
                    // that place.
                    Run("StandWatch", StandWatch());
                    co_return;
                }
            } else if (followPlayer && !orderedMove) {
                FollowPlayerStep(false);
            } else {
                speedAmt = walkOnPatrol ? walkSpeed : runSpeed;
                TravelToPoint(w);
            }
        }
        co_await WaitForSeconds(kPace);
    }
}

Routine NpcSoldier::AttackTarget() {
    while (true) {
        // Gives the player a moment at the start of a level. The time is read after the wait, so
        // the timers below do not work with an old value.
        if (Time::time() < LevelStartTime() + 1.0f) co_await WaitForSeconds(1.0f);
        const float now = Time::time();
        // 2. Nothing to attack any more.
        const NpcSoldier* other = TargetAIComponent.Get();
        if (!target || (!huntPlayer && other && !other->enabled())) {
            // The hearing flags must go too, or the waiting duty would start a new attack without
            // a target on every pass.
            damaged = heardPlayer = heardTarget = false;
            timeout = 0.0f;
            TargetAIComponent.Reset();
            co_return;
        }
        // 3, 4. Voice.
        if (lastTauntTime + tauntDelay < now && Random::value() < tauntChance &&
            (alertTaunt || alertSnds.empty()) && !tauntSnds.empty()) {
            PlayVoice(tauntSnds[static_cast<std::size_t>(
                          Random::Range(0, static_cast<int>(tauntSnds.size())))],
                      tauntVol);
            lastTauntTime = now;
        }
        // Once per alert, until the target is lost and alertTaunt is cleared. Setting
        // lastTauntTime keeps a taunt from cutting the call off, and the taunts above wait for it.
        if (!alertTaunt && !alertSnds.empty()) {
            PlayVoice(alertSnds[static_cast<std::size_t>(
                          Random::Range(0, static_cast<int>(alertSnds.size())))],
                      alertVol);
            lastTauntTime = now;
            alertTaunt = true;
        }
        // 5, 6.
        const float d = Vector3::Distance(transform().position(), target->transform().position());
        if (huntPlayer) {
            InitializeAnim();
            // Taken afresh on each pass, so a hunter comes back to the player whatever the target
            // was set to.
            if (FPSBodyController* body = FPSWalker.Get()) target = &body->gameObject();
            speedAmt = runSpeed;
            if (SceneObject* player = playerObj.Get())
                TravelToPoint(player->transform().position());
        } else {
            if (heardPlayer && (TargetIsPlayerBody() || TargetIsLeanPoint())) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget(target->transform().position());
            }
            if (heardTarget) {
                InitializeAnim();
                speedAmt = runSpeed;
                SearchTarget(target->transform().position());
            }
            // Too far away: the waiting duty takes over again. After a recent hit attackRangeAmt
            // is six times as wide, so a soldier shot from afar does not give up here at once.
            if (!AlwaysSeesTarget() && d > attackRangeAmt) {
                target.Reset();
                speedAmt = walkSpeed;
                co_return;
            }
        }
        if (!target) co_return;
        // 7, 8.
        const FPSBodyController* body = FPSWalker.Get();
        // This is the point the soldier turns to and measures its aim by. A pursuer uses the
        // player's lean point, others a point targetEyeHeight above the target's origin.
        if (pursueTarget && body && body->leanPoint)
            lastVisibleTargetPosition = body->leanPoint->transform().position();
        else
            lastVisibleTargetPosition =
                target->transform().position() + target->transform().up() * targetEyeHeight;
        if (AlwaysSeesTarget())
            targetVisible = true;
        else
            CanSeeTarget();

        if (targetVisible && target) {
            // 9.
            timeout = now + 6.0f;
            if (d > shootRange) {
                if (!huntPlayer) ChaseBeyondShootRange();
            } else {
                // A turn under way follows a live target by itself and is not started over. It is
                // stopped by name here, not through Run, so that this happens whatever
                // RestartsRoutinesByName says.
                if (!turning) {
                    StopRoutine("RotateTowards");
                    StartRoutine("RotateTowards",
                                 RotateTowards(lastVisibleTargetPosition, 20.0f, 2.0f, true));
                }
                speedAmt = 0.0f;
                SetSpeed(0.0f);
                // SetSpeed does not touch the agent, so its speed is set to zero here to keep it
                // from sliding on.
                if (NavMeshAgent* a = agent.Get()) a->speed = 0.0f;
            }
            InitializeAnim();
            speedAmt = runSpeed;
            Vector3 toTarget = lastVisibleTargetPosition - EyePoint();
            // The angle is measured on the ground plane: a target straight ahead but high on a
            // roof still gives 0.
            toTarget.y = 0.0f;
            const float a = Vector3::Angle(transform().forward(), toTarget);
            if (d < shootRange && a < shootAngle) {
                if (attackFinished) {
                    const RoutineHandle burst = Run("Shoot", Shoot());
                    co_await WaitForRoutine(burst);
                } else {
                    // A burst is still running, so the soldier only holds its place and does not
                    // start a second one.
                    speedAmt = 0.0f;
                    SetSpeed(0.0f);
                    if (NavMeshAgent* agentNow = agent.Get(); agentNow && agentNow->enabled())
                        agentNow->Stop();
                }
            }
        } else if (!huntPlayer && attackFinished) {
            // 10.
            if (timeout <= now) {
                // The timeout is 6 s past the last sighting: last seen at 100 s, the target is
                // given up on the first pass from 106 s on. Clearing alertTaunt lets the next
                // sighting bring the alert call again.
                heardPlayer = heardTarget = alertTaunt = false;
                StopWithEvents();
                target.Reset();
                co_return;
            }
            InitializeAnim();
            speedAmt = runSpeed;
            SetSpeed(runSpeed);
            if (target) SearchTarget(target->transform().position());
        }
        // 11. Pace.
        if (PaceWait() > 0.0f)
            co_await WaitForSeconds(PaceWait());
        else
            co_await NextFrame();
    }
}

void NpcSoldier::ChaseBeyondShootRange() {
    if (target) SearchTarget(target->transform().position());
}

// With a delayShootTime of 0.5 and a pause of 1, a burst begun at 0 fires at 0.5 and ends at 2.0.
// attackTime is then 2.5, so a duty waits until after that before it moves the soldier.
Routine NpcSoldier::Shoot() {
    speedAmt = 0.0f;
    // Blocks travel until the end of the routine. If the routine is stopped on the way, only the
    // next enabling puts this back.
    attackFinished = false;
    SetSpeed(0.0f);
    if (NavMeshAgent* a = agent.Get(); a && a->enabled()) a->Stop();
    AnimShootStart();
    co_await WaitForSeconds(delayShootTime);
    FireWeapon();
    if (cancelAttackTaunt)
        if (AudioSource* voice = vocalFx.Get()) voice->Stop();
    attackTime = Time::time() + 2.0f;
    co_await WaitForSeconds(delayShootTime + BurstPause());
    attackFinished = true;
    AnimShootEnd();
}

// Goes on until turnTimer runs out, even when the soldier already faces the point, so it keeps
// following a moving target. cancelRotate ends it early.
Routine NpcSoldier::RotateTowards(Vector3 position, float rotationSpeed, float turnTimer,
                                  bool attacking) {
    const float start = Time::time();
    SetSpeed(0.0f);
    if (NavMeshAgent* a = agent.Get(); a && a->enabled()) a->Stop();
    struct {
        bool valid = false;
        Vector3 toLook;
        Quaternion from;
        float step = 0.0f, yaw = 0.0f;
    } memo;
    while (Time::time() < start + turnTimer && !cancelRotate) {
        turning = true;
        Vector3 look;
        const FPSBodyController* body = FPSWalker.Get();
        if (pursueTarget) {
            if (body && body->leanPoint) position = body->leanPoint->transform().position();
            look = lastVisibleTargetPosition;
        } else {
            // Only an attacking turn at the player's body or a live soldier follows the target;
            // otherwise the point given at the start is kept.
            if (target && attacking && (TargetIsPlayerBody() || TargetIsLiveSoldier()))
                look = target->transform().position() + target->transform().up() * targetEyeHeight;
            else
                look = position;
            lastVisibleTargetPosition = look;
        }
        const Vector3 v = look - transform().position();
        // Only a point straight above or below leaves nothing to turn to; a target lying
        // exactly along a world axis (x or z zero) is turned to like any other.
        if (v.x == 0.0f && v.z == 0.0f) break;
        // A soldier that has come round to a target standing still turns by the same step
        // every frame: the step is worked out again only when something it depends on changed.
        const Quaternion current = transform().rotation();
        // Used as the share of the remaining angle. At a speed of 20 and a frame of 0.02 s it is
        // 0.4, so a turn of 90 degrees has 54 left after one frame and 32.4 after two.
        const float step = rotationSpeed * Time::deltaTime();
        if (!(memo.valid && SameBits(memo.toLook, v) && SameBits(memo.from, current) &&
              SameBits(memo.step, step))) {
            const Quaternion goal = Quaternion::LookRotation(Vector3{v.x, 0.0f, v.z});
            memo = {true, v, current, step, Quaternion::Slerp(current, goal, step).eulerAngles().y};
        }
        // Applied after the routines of the frame: a soldier turning between two others' sight
        // rays would make the physics world take every moved body in again for the second ray.
        pendingYaw_ = memo.yaw;
        hasPendingYaw_ = true;
        co_await NextFrame();
    }
    // A turn stopped from outside would not get here and `turning` would stay true, so callers
    // stop the routine by name only when `turning` is false.
    cancelRotate = false;
    turning = false;
}

// --- commands ---------------------------------------------------------------------------------

void NpcSoldier::CommandNPC() {
    if (factionNum != kPlayerSide || !followOnUse) return;
    const float now = Time::time();
    // A second press within half a second does not switch following back, but it still counts
    // towards the joke below.
    if (commandedTime + 0.5f < now) {
        // A cancel left by GoToPosition would otherwise end the turn started below before its
        // first step.
        cancelRotate = false;
        orderedMove = false;
        commandedTime = now;
        if (attackFinished && !turning) {
            if (SceneObject* player = playerObj.Get()) {
                StopRoutine("RotateTowards");
                StartRoutine("RotateTowards",
                             RotateTowards(player->transform().position(), 10.0f, 2.0f, false));
            }
        }
        const bool jokeBusy = jokeFx && jokePlaying + jokeFx->length() > now;
        auto reply = [&](const AudioClip* a, const AudioClip* b) {
            if ((!a && !b) || jokeBusy) return;
            // Falls back to whichever clip exists; with both, the choice is even.
            const AudioClip* clip = (Random::value() > 0.5f && a) || !b ? a : b;
            PlayVoice(clip, vocalVol);
        };
        if (followPlayer) {
            reply(stayFx1, stayFx2);
            // Told to stay, the soldier takes the spot it stands on as its new post.
            startPosition = transform().position();
            followPlayer = false;
        } else {
            reply(followFx1, followFx2);
            followPlayer = true;
        }
    }
    if (jokeFx) {
        // Each press within half a second of the one before adds one. With a jokeActivate of 3,
        // the fourth quick press plays the joke; a slower press sets the count back to 0.
        if (jokeCount == 0) talkedTime = now;
        if (now < talkedTime + 0.5f) {
            talkedTime = now;
            ++jokeCount;
            if (jokeCount > jokeActivate) {
                PlayVoice(Random::value() > 0.5f || !jokeFx2 ? jokeFx : jokeFx2, vocalVol);
                jokePlaying = now;
                jokeCount = 0;
            }
        } else {
            jokeCount = 0;
        }
    }
}

// Starts no movement itself: StandWatch goes to the new startPosition on a later pass, running if
// runToPos is set and walking if not. Patrol leaves its route for it only with runToPos set.
void NpcSoldier::GoToPosition(Vector3 position, bool runToPos) {
    cancelRotate = true;
    orderedMove = runToPos;
    startPosition = position;
}

void NpcSoldier::ChangeFaction(int factionChange) {
    factionNum = factionChange;
    // The old target may now be on the same side. A running AttackTarget finds none on its next
    // pass and ends.
    target.Reset();
}

}  // namespace sable
