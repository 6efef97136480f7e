// What the two tactical soldier controllers share: the paced routines (spawn, stand watch,
// patrol, attack, shoot, turn), the sight and hearing test, speeds and voice. The two concrete
// controllers, EnemyAIController and AI, are final and differ only in how they animate, which
// gun they fire, which roll of the NPC registry they are on and how they start (see their
// headers); this class is never put on an object by itself.
//
// The routines re-decide on a pace (0.3 s, or every frame while `animInit` is set) rather than
// every frame: one sight ray and one registry scan per pass. Three flags keep them from fighting
// over the agent: `attackFinished` (no burst under way: travel orders and chases are allowed),
// `turning` (a turn runs: the attack does not start another) and `cancelRotate` (an order ends a
// turn).
#pragma once

#include <string_view>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/fps/NPCAttack.h"
#include "platform/fps/NPCRegistry.h"
#include "platform/fps/NPCSpawner.h"
#include "platform/physics/physics.h"

namespace sable {

class Collider;
class FPSBodyController;
class NavMeshAgent;
class WaypointPath;
class WeaponSwitcher;
class Weapon;

class NpcSoldier : public Component, public NPCSpawnReceiver, public NPCAttackOwner {
public:
    // Factions: 1 the player's side, 2 hostile to the player, 3 hostile to everybody. Soldiers
    // of different factions fight each other.
    static constexpr int kPlayerSide = 1;
    static constexpr int kEnemySide = 2;
    static constexpr int kThirdSide = 3;
    // The log line of a soldier that has no navigation mesh under it.
    static constexpr std::string_view kNoNavmeshMessage =
        "<color=red>NPC can't find Navmesh:</color> Please bake Navmesh for this scene or "
        "reposition NPC closer to navmesh.";
    // Seconds between two passes of the watch, patrol and attack routines.
    static constexpr float kPace = 0.3f;

    // What a turn and a burst read on every frame (the target, its checks, the turn under way),
    // kept together at the front of the object: a crowd's soldiers then cost a cache line each
    // per frame for them, not four.
    Ref<SceneObject> target;  // the player's body, the lean point, or another soldier's root
    Ref<NpcSoldier> TargetAIComponent;
    Ref<FPSBodyController> FPSWalker;  // the player's body
    Vector3 lastVisibleTargetPosition;
    float targetEyeHeight = 0.0f;
    bool turning = false, cancelRotate = false;
    bool targetVisible = false, sightBlocked = false, playerIsBehind = false,
         pursueTarget = false;

private:
    float pendingYaw_ = 0.0f;
    bool hasPendingYaw_ = false;
    bool appliedYawValid_ = false;
    float appliedYaw_ = 0.0f;            // the yaw LateUpdate last set
    Quaternion appliedRotation_;         // and the rotation that came of it

public:
    // --- settings (template values) ---
    int factionNum = 1;
    bool huntPlayer = false;  // runs at the player from spawn, wherever the player is
    bool standWatch = false;  // stands at its start instead of patrolling
    Ref<WaypointPath> waypointGroup;  // its `waypoints` are the group's wayPoints
    int firstWaypoint = 1;            // 1-based
    bool patrolOnce = false;
    bool walkOnPatrol = true;
    float pickNextDestDist = 2.5f;  // arrival distance, metres
    float runSpeed = 6.0f;          // m/s
    float walkSpeed = 1.0f;
    float shootRange = 15.0f;    // metres under which it stops and shoots
    float attackRange = 30.0f;   // sight and target range, metres
    float listenRange = 30.0f;   // hearing range, metres
    float sneakRangeMod = 0.4f;  // share of the range a crouching player is noticed within
    float shootAngle = 3.0f;     // degrees off its facing it still fires at
    float eyeHeight = 0.4f;      // metres above its origin
    float delayShootTime = 0.35f;  // pause before and after a burst, seconds
    float shotDuration = 0.0f;     // basis of the random pause after a burst, seconds
    bool isItPistol = false;
    bool ignoreFriendlyFire = false;
    bool followOnUse = false, followPlayer = false, orderedMove = false;
    float vocalVol = 0.7f, footStepVol = 0.5f;
    std::vector<const AudioClip*> tauntSnds, alertSnds;
    float tauntDelay = 2.0f, tauntChance = 0.5f, tauntVol = 0.7f, alertVol = 0.7f;
    bool cancelAttackTaunt = false;
    const AudioClip* stayFx1 = nullptr;
    const AudioClip* stayFx2 = nullptr;
    const AudioClip* followFx1 = nullptr;
    const AudioClip* followFx2 = nullptr;
    const AudioClip* jokeFx = nullptr;
    const AudioClip* jokeFx2 = nullptr;
    int jokeActivate = 33;
    float walkStepTime = 1.0f, runStepTime = 1.0f;
    // Layers of its sight and shot rays; set to NPCLayers::kSearchMask when enabled.
    int searchMask = NPCLayers::kSearchMask;
    bool spawned = false;  // made by the package's NPC spawner

    // --- state (besides the above) ---
    Vector3 targetPos;
    float targetDistance = 0.0f;
    Vector3 targetDirection;
    std::vector<RaycastHit> hits;  // transient between passes
    bool attackHit = false;        // the last sight ray reached the target itself
    bool heardPlayer = false, heardTarget = false;
    float timeout = 0.0f;
    bool damaged = false, playerAttacked = false;
    float attackedTime = -16.0f;
    float attackTime = -16.0f;
    bool attackFinished = true;
    float speedAmt = 1.0f;
    float lastRunTime = 0.0f;
    float stepInterval = -1.0f;
    float attackRangeAmt = 30.0f;
    Vector3 startPosition;
    Ref<SceneObject> curWayPoint;
    bool countBackwards = false;
    float spawnTime = 0.0f;
    bool collisionState = false;
    bool animInit = false, animInitialized = false;
    Vector3 upVec = Vector3::up();
    float commandedTime = 0.0f, talkedTime = 0.0f;
    int jokeCount = 0;
    float jokePlaying = 0.0f, lastTauntTime = 0.0f;
    bool alertTaunt = false;

    // --- references (taken when enabled) ---
    Ref<SceneObject> playerObj;
    Ref<WeaponSwitcher> PlayerWeaponsComponent;
    Ref<NPCRegistry> NPCRegistryComponent;
    Ref<NPCSpawner> spawner;  // the spawner that made it, when spawned
    Ref<NavMeshAgent> agent;
    std::vector<Ref<Collider>> colliders;
    Ref<AudioSource> vocalFx;
    Ref<AudioSource> footstepsFx;

    // --- routines ---
    Routine SpawnNPC();
    Routine StandWatch();
    Routine Patrol();
    Routine AttackTarget();
    Routine Shoot();
    Routine RotateTowards(Vector3 position, float rotationSpeed, float turnTimer, bool attacking);

    // --- operations ---
    // The sight and hearing test: updates the target fields.
    void CanSeeTarget();
    void SearchTarget(Vector3 position);
    void TravelToPoint(Vector3 position);
    SceneObject* PickNextWaypoint(SceneObject* currentWaypoint, int curWaypointNumber);
    void SetSpeed(float speed);
    void InitializeAnim();
    void CommandNPC();
    void GoToPosition(Vector3 position, bool runToPos);
    void ChangeFaction(int factionChange);

    // The registry's closest-target rules over both rolls; installed by EnableSoldier.
    static void ClosestTargetChoice(NPCRegistry& registry, SceneObject& npcObj,
                                    Component& npcController, Vector3 myPos, float range,
                                    int myFaction);

    // The target is the player's capsule object / the player's lean point.
    bool TargetIsPlayerBody() const;
    bool TargetIsLeanPoint() const;
    // The target is a soldier whose controller is enabled.
    bool TargetIsLiveSoldier() const;
    // To aim at the player: target = the player's body, targetEyeHeight = 0.25 × its capsule
    // height.
    void AimAtPlayer();
    // The player's capsule height (2 when it has none).
    float PlayerCapsuleHeight() const;
    Vector3 EyePoint() const;
    // Whether this soldier and `other` fight each other.
    bool IsHostileTo(const NpcSoldier& other) const { return other.factionNum != factionNum; }

    // NPCSpawnReceiver
    void OnSpawnedBy(NPCSpawner& by) override {
        spawned = true;
        spawner = &by;
    }
    // A spawned soldier starts its spawn routine here rather than on its own at enable.
    void OnSpawnComplete() override;
    // NPCAttackOwner
    Vector3 AimPosition() const override { return lastVisibleTargetPosition; }
    bool TargetStillValid() const override;
    bool TargetIsSoldier() const override { return static_cast<bool>(TargetAIComponent); }
    float EyeHeightOfOwner() const override { return eyeHeight; }
    float TargetEyeHeightOfOwner() const override { return targetEyeHeight; }
    int SearchMaskOfOwner() const override { return searchMask; }

protected:
    NpcSoldier() = default;

    // Enable steps 2 to 5 shared by both variants (player, agent, sources, colliders, mask).
    void EnableSoldier();
    // Starts a routine under its name; the `AI` variant first stops a running one of that name.
    RoutineHandle Run(std::string_view name, Routine r);

    // --- variant hooks ---
    // The registry roll this variant is on and searches.
    virtual NPCList RegistryList() const = 0;
    // Stopping "with events": disengage and idle, or "AnimState" 0.
    virtual void AnimStop() = 0;
    // Moving on a path: disengage then walking, or "AnimState" 2 / 1.
    virtual void AnimMoving(bool running) = 0;
    virtual void AnimShootStart() = 0;
    virtual void AnimShootEnd() {}
    // The gun's Fire().
    virtual void FireWeapon() = 0;
    // Seconds of the pause after a burst (after delayShootTime).
    virtual float BurstPause() const;
    virtual bool RestartsRoutinesByName() const { return false; }
    // Ends SpawnNPC after spawnTime without watching or patrolling (the AI's hostage hunters).
    virtual bool SpawnsIdle() const { return false; }
    // In the attack, skips the range cut-off and the sight test (the AI's hostage hunters).
    virtual bool AlwaysSeesTarget() const { return false; }
    virtual void OnSpawned() {}
    // The attack's chase of a visible target beyond shootRange: SearchTarget.
    virtual void ChaseBeyondShootRange();

    // To stop: speed 0, agent stopped, SetSpeed(0). With events: then AnimStop when no burst is
    // under way and none was fired within the last 2 s.
    void StopMoving();
    void StopWithEvents();
    // Steps 2 and 3 of the watch: sight range after a hit, collisions with the player off once.
    void RangeAndCollisions();
    // The following case of the watch's step 6.
    void FollowPlayerStep(bool initializeAnim);
    // The pace step's wait.
    float PaceWait() const;
    // Game time the level loaded (the registry's start), 0 without a registry.
    float LevelStartTime() const;
    void PlayVoice(const AudioClip* clip, float volume);

public:
    void LateUpdate() override;
};

}  // namespace sable
