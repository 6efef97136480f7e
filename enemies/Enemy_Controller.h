// The brain of a scripted enemy soldier: walks waypoint paths on the navigation mesh, and in the
// combat mode patrols, answers an alert by working through its attack positions with the tactic
// codes, and fires its gun (or rocket launcher) at the player.
//
// Sits on the soldier's root object beside Enemy_Master, Enemy_Health and a NavMeshAgent. Every
// step of a walk is a timed routine run by this component; a routine ends by starting the next
// one, and Stop ends them all. One class, one file per concern: Enemy_Controller.cpp (creation
// and the frame), _Walk (paths and loop types), _Alert (alert and cover), _Gunfire (the gun).
#pragma once

#include <cstdint>
#include <deque>
#include <random>
#include <string>
#include <vector>

#include "enemies/EnemyTypes.h"
#include "enemies/Enemy_Master.h"
#include "platform/audio/audio.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/WaypointPath.h"
#include "platform/packages/WeaponLauncher.h"

namespace sable {

class Enemy_Controller : public Component {
public:
    // Number of gun audio sources the shot sounds rotate over.
    static constexpr int GunSoundCount = 5;

    // --- movement (editor values unless said otherwise) ---
    // The path being walked: the patrol path until an alert replaces it by AttackingPoints.
    Ref<WaypointPath> walkingPints;
    // The attack positions walked after an alert.
    Ref<WaypointPath> AttackingPoints;
    bool onStart = false;     // start walking walkingPints when the soldier starts
    bool moveToPath = false;  // walk to the current waypoint first; false: teleport to startPoint
    bool reverse = false;     // walk the path backwards
    int startPoint = 0;       // index of the first waypoint (clamped to the path)
    int currentPoint = 0;     // index of the waypoint being approached
    bool closeLoop = false;   // loop: walk back to the first waypoint instead of teleporting
    bool updateRotation = true;  // the agent turns the body along its path
    // One callback list per waypoint, called when the soldier stands there about to set off
    // (and for the last one at the end of a none or loop walk). Grown to the path's length.
    std::deque<Event<>> events;
    LoopType loopType = LoopType::none;
    EnemyState enemyState = EnemyState::Walking;
    bool isEnemyAert = false;          // alerted; cleared only by SetEnemytoDefualtState
    float AlertTime = 0.0f;            // game seconds between the alert and the first move
    bool EnemyPingPong = false;        // AI patrol walks back and forth
    bool PingPongWhileAttack = false;  // the alert walks the attack positions back and forth
    float WalkSpeed = 1.0f;            // agent speed when walking, m/s
    float RunningSpeed = 4.0f;         // agent speed when running or shooting, m/s
    // Minimum and maximum pause at each patrol waypoint, game seconds (two values).
    std::vector<float> PausedTime;

    // --- movement state ---
    std::vector<Ref<SceneObject>> waypoints;  // working copy of the path's waypoints
    bool repeat = false;                      // walking backwards in a back-and-forth walk
    Ref<NavMeshAgent> agent;                  // the agent on this object (found at Awake)
    std::mt19937 rand;                        // shuffles the random walk (seeded at Awake)
    int rndIndex = 0;                         // position in the shuffled list
    bool waiting = false;                     // the walk is paused
    Ref<Enemy_Master> enemyMaster;            // the hub on this object (found at Awake)
    Ref<SceneObject> Target;  // what the gun aims at; the object tagged "Player" when unset
    std::vector<const AudioClip*> Voices;  // voice lines, one played at random
    Ref<AudioSource> VocieSouce;           // made at Start for the voice lines

    // --- alert and cover (editor values unless said otherwise) ---
    bool isHideAndFireOnly = false;  // on alert, stay put and alternate firing and hiding
    bool onStartFiring = false;      // walk (not run) to the first attack position, firing
    bool onStartGoToCover = false;   // at the first attack position take cover first
    // Minimum and maximum time down in cover, game seconds (two values; fewer is a set-up
    // error that ends the routine using it).
    std::vector<float> AttackDelay;
    // Minimum and maximum time spent firing, game seconds (two values, as AttackDelay).
    std::vector<float> FireDelay;
    // The cyclic list of tactic codes (TacticCode); at least one entry.
    std::vector<int> Hide_And_Fire;
    int HideAndFireIndex = 0;  // position of the next code in Hide_And_Fire
    int hideAndFire = 0;       // the current tactic code
    bool WaitForAlert = true;  // the alert wait is still to be taken

    // --- gunfire (editor values unless said otherwise) ---
    bool isFiring = false;          // the per-frame gunfire is on
    float FireRate = 0.09f;         // minimum game seconds between two shots
    float TimeToFire = 0.0f;        // game seconds since the last shot
    int fireClip = 5;               // shots left in the clip; the editor value is the clip size
    int totalClip = 0;              // clip size, copied from fireClip at Start
    bool CanReload = false;         // count shots and reload when the clip is empty
    bool ReloadAnim = false;        // a reload is under way
    float ReloadDelay = 1.5f;       // game seconds a reload takes
    float reloadTime = 0.0f;        // game seconds spent in the current reload
    bool isRocketLauncher = false;  // fires rockets instead of bullets
    Ref<WeaponLauncher> RocketLauncher;      // fires one rocket per Shoot
    const Template* bulletObject = nullptr;  // the bullet; its root carries a SquadBullet
    Ref<SceneObject> bulletSpawn;            // the muzzle point
    Ref<SceneObject> BulletMuzzle;           // the muzzle flash, shown only in the frame of a shot
    float Damage = 4.0f;                     // hit points each bullet carries
    float inaccuracy = 1.0f;                 // maximum spread per axis, degrees
    Quaternion fireRotation;                 // direction of the last bullet
    const AudioClip* FireSound = nullptr;    // shot sound
    std::vector<Ref<AudioSource>> gunSound;  // GunSoundCount sources made at Start, used in turn
    int curFireSoundIndex = 0;               // the source for the next shot sound

    void Awake() override;
    void Start() override;
    void Update() override;

    // --- walking (Enemy_Controller_Walk.cpp) ---
    // Starts walking walkingPints from startPoint (ends every running routine first). Without
    // a path logs "<name> has no path! Please set Path Container." and does nothing more.
    void StartMove();
    // Stop; moveToPath = true; walks `path` from startPoint.
    void SetPath(WaypointPath* path);
    // Teleports to waypoint `index` (counted along the path as written, also when reversed) and
    // walks on from there: plain loop types / the AI patrol.
    void GoToWaypoint(int index);
    void AgentGoToWaypoint(int index);
    // Pauses the walk: waiting = true and the agent stops. seconds > 0 resumes by itself after
    // that many game seconds; 0 or less waits for Resume.
    void Pause(float seconds);
    // waiting = false; the agent moves again.
    void Resume();
    // Turns back on the path and walks on from where the soldier is.
    void Reverse();
    // Ends every routine of the controller; stops the agent when it is enabled.
    void Stop();
    // Stop; currentPoint = 0; teleports to the first waypoint when a path is set.
    void ResetToStart();
    // Sets the agent's speed, m/s.
    void ChangeSpeed(float speed);
    // Calls the waypoint callbacks of `index` (counted along the path as written).
    void OnWaypointChange(int index);
    // Reshuffles waypoints for the random walk, the current waypoint first; rndIndex = 0.
    void RandomizeWaypoints();
    // Routines (started by the controller itself; public so wiring and tests can read them as
    // the steps they are).
    Routine Move();
    Routine NextWaypoint();
    Routine ReachedEnd();
    Routine AgentMove();
    Routine AgentNextWaypoint();
    // Ends once the agent has arrived at its destination; logs "Fix Path Pending" every 2 s
    // while the destination cannot be reached.
    Routine WaitForDestination();

    // --- alert and cover (Enemy_Controller_Alert.cpp) ---
    // Alerts the soldier: the first call starts the alert routines, later calls change nothing.
    void GetAlert();
    // Not alerted, not firing, every routine ended, state Walking: the soldier stands still.
    // The mission-failed sequence calls it on every controller of the scene.
    void SetEnemytoDefualtState();
    // Plays one of Voices, chosen uniformly, once on VocieSouce (nothing when Voices is empty).
    void PlayRandomAudio();
    // Takes the next tactic code: hideAndFire = Hide_And_Fire[HideAndFireIndex], index cycles.
    // An empty list is a set-up error (throws; the routine calling it ends with an error).
    void StateCheck();
    // Raises EventEnemyCrouching with (code == 3).
    void CanCrouching(int code);
    Routine AgentHideAndHide();
    Routine WaitInCover();
    Routine AgentAlertBeh();

    // --- gunfire (Enemy_Controller_Gunfire.cpp) ---
    // Turns toward Target: at once on all axes for a rocket launcher, otherwise a horizontal
    // turn eased by the frame time.
    void RotateTowardTarget();
    // Fires one bullet at Target with spread (no bullet for a rocket launcher). Called by the
    // per-frame gunfire only.
    void StartFiring();

private:
    // A time drawn between the two values of an editor range (PausedTime, FireDelay,
    // AttackDelay); fewer than two values is a set-up error (throws).
    static float RandomBetween(const std::vector<float>& range, const char* field);
    // The agent, or a set-up error (thrown: the routine needing it ends with an error).
    NavMeshAgent& Agent() const;

    // Walking.
    int WaypointCount() const { return static_cast<int>(waypoints.size()); }
    Vector3 WaypointPosition(int index) const;
    void Teleport(int index);
    // What both waypoint jumps share: ends the walk, teleports to `index` (counted along the
    // path as written) and frees the agent.
    void JumpToWaypoint(int index);
    // One leg of a plain walk (patrol false) or of the AI patrol (true).
    Routine WalkOnFromWaypoint(bool patrol);
    Routine ResumeAfter(float seconds);
    void ReleaseAgent();
    // Advances currentPoint (and rndIndex for the random walk); returns where to walk.
    Vector3 ChooseNextPoint(bool walkBack);
    bool EndTestHolds() const;

    // Alert and cover.
    // Steps shared by the alert routines: duck into cover for one attack delay.
    Routine DuckForAttackDelay();
    void RaiseEngage();
    void RaiseDisengage();
    void RaiseCrouching(bool crouching);
    void Engage();

    // Gunfire.
    void UpdateGunfire(float dt);
    void SetMuzzleVisible(bool visible);
    void RaiseFire(bool isFire);
    void FireRocket();
};

}  // namespace sable
