#include "enemies/Enemy_Controller.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "enemies/Enemy_Master.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/packages/SquadBullet.h"
#include "platform/core/random.h"

namespace sable {

namespace {

constexpr std::string_view kWaypointPrefix = "Waypoint ";

// A time drawn uniformly between the two values of an editor range. Fewer than two values is a
// set-up error: throwing ends the routine that needed it, with the error in the log.
float RandomBetween(const std::vector<float>& range, const char* field) {
    if (range.size() < 2)
        throw std::invalid_argument(std::string(field) + " needs a minimum and a maximum");
    return Random::Range(range[0], range[1]);
}

// The number the random walk reads back from a waypoint's name ("Waypoint 3" -> 3).
int WaypointNumber(const SceneObject& waypoint) {
    const std::string& name = waypoint.name();
    const std::string_view digits = std::string_view(name).substr(
        name.starts_with(kWaypointPrefix) ? kWaypointPrefix.size() : name.size());
    int number = 0;
    auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size())
        throw std::invalid_argument("waypoint '" + name + "' has no number after \"Waypoint \"");
    return number;
}

}  // namespace

// --- creation and frame ----------------------------------------------------------------------

void Enemy_Controller::Awake() {
    agent = GetComponent<NavMeshAgent>();
    if (!Target) Target = SceneObject::FindWithTag("Player");
    enemyMaster = GetComponent<Enemy_Master>();
    // Seeded from the game's generator, so headless runs shuffle the same way every time.
    rand.seed(Random::Next());
}

void Enemy_Controller::Start() {
    // 1. The gun's sources (so rapid shots overlap) and the voice source.
    gunSound.clear();
    for (int i = 0; i < GunSoundCount; ++i) {
        auto& source = gameObject().AddComponent<AudioSource>();
        source.playOnAwake = false;
        source.volume = 0.8f;
        gunSound.emplace_back(&source);
    }
    auto& voice = gameObject().AddComponent<AudioSource>();
    voice.playOnAwake = false;
    VocieSouce = &voice;
    // Rockets must fly through the soldier who fires them.
    if (RocketLauncher && !RocketLauncher->owner) RocketLauncher->owner = &gameObject();
    // 2. The editor's clip value is the clip size.
    totalClip = fireClip;
    // 3.
    if (onStart) StartMove();
    // 4.
    if (agent) {
        if (enemyState == EnemyState::Walking) agent->speed = WalkSpeed;
        if (enemyState == EnemyState::Running) agent->speed = RunningSpeed;
    }
}

void Enemy_Controller::Update() {
    // Only the combat mode fights; the plain walkers neither fire nor animate through the hub.
    if (loopType != LoopType::AI) return;
    const float dt = Time::deltaTime();

    // Gunfire.
    if (!isRocketLauncher) {
        if (ReloadAnim) {
            // 1. Reloading: silent until the reload time has passed.
            SetMuzzleVisible(false);
            RaiseFire(false);
            reloadTime += dt;
            if (reloadTime > ReloadDelay) {
                ReloadAnim = false;
                reloadTime = 0.0f;
            }
        } else if (isFiring) {
            // 2. Firing: one shot whenever FireRate has passed since the last one.
            TimeToFire += dt;
            if (TimeToFire > FireRate) {
                TimeToFire = 0.0f;
                StartFiring();
                SetMuzzleVisible(true);
                if (CanReload) {
                    fireClip -= 1;
                    if (fireClip <= 0) {
                        ReloadAnim = true;
                        fireClip = totalClip;
                        if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyReload();
                    }
                }
            } else {
                SetMuzzleVisible(false);
            }
        } else {
            // 3.
            RaiseFire(false);
        }
    }
    if (!isFiring && !RocketLauncher) SetMuzzleVisible(false);

    // Posture.
    switch (enemyState) {
        case EnemyState::Walking:
            if (onStartFiring) RotateTowardTarget();
            if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyWalking();
            break;
        case EnemyState::Running:
            if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyWalking();
            break;
        case EnemyState::Shooting:
            RotateTowardTarget();
            break;
        case EnemyState::ChangePosition:
        case EnemyState::IdleState:
            break;
    }
}

// --- operations ------------------------------------------------------------------------------

void Enemy_Controller::StartMove() {
    // 1. An empty path is as good as none: there is nowhere to walk to.
    if (!walkingPints || walkingPints->Count() == 0) {
        Log::Warning(gameObject().name() + " has no path! Please set Path Container.");
        return;
    }
    // 2.
    waypoints = walkingPints->waypoints;
    const int n = WaypointCount();
    // 3.
    startPoint = Mathf::Clamp(startPoint, 0, n - 1);
    // 4.
    if (reverse) {
        std::reverse(waypoints.begin(), waypoints.end());
        currentPoint = n - 1 - startPoint;
    } else {
        currentPoint = startPoint;
    }
    // 5.
    while (static_cast<int>(events.size()) < n)
        events.emplace_back();
    // 6.
    Stop();
    // 7.
    if (loopType == LoopType::AI)
        StartRoutine("AgentMove", AgentMove());
    else
        StartRoutine("Move", Move());
}

void Enemy_Controller::SetPath(WaypointPath* path) {
    Stop();
    moveToPath = true;
    walkingPints = path;
    StartMove();
}

void Enemy_Controller::GoToWaypoint(int index) {
    if (reverse) index = WaypointCount() - 1 - index;
    Stop();
    currentPoint = index;
    Teleport(index);
    // Stop held the agent; the walk goes on from here, so let it move again.
    if (agent) agent->Resume();
    StartRoutine("NextWaypoint", NextWaypoint());
}

void Enemy_Controller::AgentGoToWaypoint(int index) {
    if (reverse) index = WaypointCount() - 1 - index;
    Stop();
    currentPoint = index;
    Teleport(index);
    // Stop held the agent; the walk goes on from here, so let it move again.
    if (agent) agent->Resume();
    StartRoutine("AgentNextWaypoint", AgentNextWaypoint());
}

void Enemy_Controller::Pause(float seconds) {
    waiting = true;
    if (agent) agent->Stop();
    if (seconds > 0.0f) StartRoutine("ResumeAfter", ResumeAfter(seconds));
}

void Enemy_Controller::Resume() {
    waiting = false;
    if (agent) agent->Resume();
}

void Enemy_Controller::Reverse() {
    const bool wasReversed = reverse;
    reverse = !reverse;
    if (wasReversed) {
        std::reverse(waypoints.begin(), waypoints.end());
        startPoint = WaypointCount() - currentPoint;
    } else {
        startPoint = currentPoint - 1;
    }
    moveToPath = true;
    StartMove();
}

void Enemy_Controller::Stop() {
    StopAllRoutines();
    if (agent && agent->enabled()) agent->Stop();
}

void Enemy_Controller::ResetToStart() {
    Stop();
    currentPoint = 0;
    if (walkingPints && walkingPints->Count() > 0) {
        const Vector3 first = walkingPints->GetPosition(0);
        if (!agent || !agent->Warp(first)) transform().SetPosition(first);
    }
}

void Enemy_Controller::ChangeSpeed(float speed) {
    if (agent) agent->speed = speed;
}

void Enemy_Controller::SetEnemytoDefualtState() {
    isEnemyAert = false;
    isFiring = false;
    Stop();
    enemyState = EnemyState::Walking;
}

void Enemy_Controller::PlayRandomAudio() {
    if (Voices.empty() || !VocieSouce) return;
    const int pick = Random::Range(0, static_cast<int>(Voices.size()));
    VocieSouce->PlayOneShot(Voices[static_cast<std::size_t>(pick)]);
}

void Enemy_Controller::GetAlert() {
    // 1. Later waves and other weapons' first shots find the soldier already fighting.
    if (isEnemyAert) return;
    // 2.
    isEnemyAert = true;
    // 3.
    if (isHideAndFireOnly) {
        enemyState = EnemyState::IdleState;
        Stop();
        if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyIdle();
        StartRoutine("AgentHideAndHide", AgentHideAndHide());
        return;
    }
    // 4. A rocket cannot be fired on the move, so a launcher always runs.
    if (onStartFiring && !isRocketLauncher) {
        enemyState = EnemyState::Walking;
        ChangeSpeed(WalkSpeed);
    } else {
        enemyState = EnemyState::Running;
        ChangeSpeed(RunningSpeed);
    }
    // 5.
    Stop();
    moveToPath = true;
    walkingPints = AttackingPoints;
    StartMove();
}

void Enemy_Controller::RotateTowardTarget() {
    SceneObject* target = Target.Get();
    if (!target) return;
    const Vector3 targetPosition = target->transform().position();
    if (isRocketLauncher) {
        transform().LookAt(targetPosition);
        return;
    }
    Vector3 heading = (targetPosition - transform().position()).normalized();
    heading.y = 0.0f;
    if (heading.sqrMagnitude() < 1e-8f) return;  // straight above or below: no heading
    transform().SetRotation(Quaternion::Slerp(
        transform().rotation(), Quaternion::LookRotation(heading), Time::deltaTime() * 10.0f));
}

void Enemy_Controller::StartFiring() {
    // 1.
    RaiseFire(true);
    SceneObject* target = Target.Get();
    SceneObject* muzzle = bulletSpawn.Get();
    if (!target || !muzzle) return;  // nothing to aim at, or nowhere to fire from
    // 2.
    const Vector3 from = muzzle->transform().position();
    fireRotation = Quaternion::LookRotation(target->transform().position() - from);
    // 3.
    const float a = Random::Range(-inaccuracy, inaccuracy);
    const float b = Random::Range(-inaccuracy, inaccuracy);
    fireRotation = fireRotation * Quaternion::Euler(a, b, 0.0f);
    // 4.
    if (isRocketLauncher) return;
    // 5.
    if (bulletObject) {
        SceneObject& bullet = Instantiate(*bulletObject, from, fireRotation);
        auto* flight = bullet.GetComponent<SquadBullet>();
        if (!flight) {
            if (!reportedBadBullet_) {
                Log::Error("bullet template of '" + gameObject().name() +
                           "' has no SquadBullet: its shots do no damage");
                reportedBadBullet_ = true;
            }
            return;
        }
        flight->SetDamage(Damage);
        flight->SetShooter(&gameObject());
    }
    // 6.
    if (FireSound) {
        if (curFireSoundIndex < static_cast<int>(gunSound.size())) {
            if (AudioSource* source = gunSound[static_cast<std::size_t>(curFireSoundIndex)].Get())
                source->PlayOneShot(FireSound);
            curFireSoundIndex += 1;
        }
        if (curFireSoundIndex >= static_cast<int>(gunSound.size())) curFireSoundIndex = 0;
    }
}

void Enemy_Controller::StateCheck() {
    if (Hide_And_Fire.empty()) throw std::invalid_argument("Hide_And_Fire has no tactic code");
    if (HideAndFireIndex < 0 || HideAndFireIndex >= static_cast<int>(Hide_And_Fire.size()))
        HideAndFireIndex = 0;
    hideAndFire = Hide_And_Fire[static_cast<std::size_t>(HideAndFireIndex)];
    HideAndFireIndex += 1;
    if (HideAndFireIndex >= static_cast<int>(Hide_And_Fire.size())) HideAndFireIndex = 0;
}

void Enemy_Controller::CanCrouching(int code) {
    if (Enemy_Master* hub = enemyMaster.Get())
        hub->CallEventEnemyCrouching(code == TacticCode::CrouchFire);
}

void Enemy_Controller::OnWaypointChange(int index) {
    if (reverse) index = WaypointCount() - 1 - index;
    if (index >= 0 && index < static_cast<int>(events.size()))
        events[static_cast<std::size_t>(index)].Invoke();
}

void Enemy_Controller::RandomizeWaypoints() {
    if (!walkingPints) throw std::logic_error("the path to shuffle is gone");
    // 1.
    walkingPints->Count();  // fills the container's list from its children when empty
    waypoints = walkingPints->waypoints;
    const int n = WaypointCount();
    // 2.
    if (n > 1) {
        for (int k = n - 1; k >= 1; --k) {
            const int j = std::uniform_int_distribution<int>(0, k)(rand);
            std::swap(waypoints[static_cast<std::size_t>(k)],
                      waypoints[static_cast<std::size_t>(j)]);
        }
    }
    // 3. The pass goes on from where the soldier stands.
    const Ref<SceneObject> here = walkingPints->GetWaypoint(currentPoint);
    auto at = std::find(waypoints.begin(), waypoints.end(), here);
    if (here && at != waypoints.end()) std::iter_swap(at, waypoints.begin());
    // 4.
    rndIndex = 0;
}

// --- routines ----------------------------------------------------------------------------------

Routine Enemy_Controller::Move() {
    // 1.
    ReleaseAgent();
    // 2.
    if (moveToPath) {
        Agent().SetDestination(WaypointPosition(currentPoint));
        co_await WaitForDestination();
    }
    // 3.
    if (loopType == LoopType::random) {
        StartRoutine("ReachedEnd", ReachedEnd());
        co_return;
    }
    // 4.
    if (moveToPath)
        StartRoutine("NextWaypoint", NextWaypoint());
    else
        GoToWaypoint(startPoint);
    moveToPath = false;
}

Routine Enemy_Controller::NextWaypoint() {
    // 1.
    OnWaypointChange(currentPoint);
    co_await EndOfFrame();
    // 2.
    while (waiting)
        co_await WaitForSeconds(0.2f);
    // 3.
    const Vector3 target = ChooseNextPoint(loopType == LoopType::pingPong && repeat);
    // 4.
    Agent().SetDestination(target);
    co_await WaitForDestination();
    // 5.
    if (EndTestHolds())
        StartRoutine("ReachedEnd", ReachedEnd());
    else
        StartRoutine("NextWaypoint", NextWaypoint());
}

Routine Enemy_Controller::AgentMove() {
    // 1. The alert wait is taken once.
    if (isEnemyAert && WaitForAlert) {
        co_await WaitForSeconds(AlertTime);
        WaitForAlert = false;
        PlayRandomAudio();
    }
    // 2.
    if (enemyState == EnemyState::Walking) ChangeSpeed(WalkSpeed);
    if (enemyState == EnemyState::Running || enemyState == EnemyState::Shooting)
        ChangeSpeed(RunningSpeed);
    // 3.
    ReleaseAgent();
    // 4. Firing on the way belongs to the alert: a soldier still on patrol has not seen the
    // player and holds its fire.
    if (moveToPath) {
        Agent().SetDestination(WaypointPosition(currentPoint));
        if (onStartFiring && isEnemyAert) {
            if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyEngage();
            isFiring = true;
        }
        co_await WaitForDestination();
    }
    // 5.
    if (isEnemyAert) {
        if (onStartGoToCover)
            StartRoutine("WaitInCover", WaitInCover());
        else
            StartRoutine("AgentAlertBeh", AgentAlertBeh());
    } else if (moveToPath) {
        StartRoutine("AgentNextWaypoint", AgentNextWaypoint());
    } else {
        AgentGoToWaypoint(startPoint);
    }
    // 6.
    moveToPath = false;
}

Routine Enemy_Controller::AgentNextWaypoint() {
    // 1.
    OnWaypointChange(currentPoint);
    co_await EndOfFrame();
    // 2.
    Pause(RandomBetween(PausedTime, "PausedTime"));
    // 3.
    while (waiting)
        co_await WaitForSeconds(0.2f);
    // 4.
    const Vector3 target = ChooseNextPoint(EnemyPingPong && repeat);
    // 5.
    Agent().SetDestination(target);
    co_await WaitForDestination();
    // 6.
    if (EndTestHolds())
        StartRoutine("ReachedEnd", ReachedEnd());
    else
        StartRoutine("AgentNextWaypoint", AgentNextWaypoint());
}

Routine Enemy_Controller::WaitForDestination() {
    NavMeshAgent& walker = Agent();
    // 1.
    co_await EndOfFrame();
    // 2.
    while (walker.pathPending())
        co_await WaitForSeconds(0.2f);
    // 3.
    co_await EndOfFrame();
    float remaining = walker.remainingDistance();
    // 4. and 5.
    while (!std::isfinite(remaining) || remaining - walker.stoppingDistance > Mathf::Epsilon ||
           walker.pathStatus() != NavMeshPathStatus::Complete) {
        remaining = walker.remainingDistance();
        if (std::isinf(remaining)) {
            Log::Info("Fix Path Pending");
            co_await WaitForSeconds(2.0f);
        }
        co_await NextFrame();
    }
}

Routine Enemy_Controller::ReachedEnd() {
    // 1.
    Log::Info("DesReached");
    const int n = WaypointCount();
    // 2.
    switch (loopType) {
        case LoopType::none:
            OnWaypointChange(n - 1);
            co_return;
        case LoopType::loop:
            OnWaypointChange(n - 1);
            if (closeLoop) {
                Agent().SetDestination(WaypointPosition(0));
                co_await WaitForDestination();
                currentPoint = 0;
            } else {
                Teleport(0);
                currentPoint = 0;
            }
            break;
        case LoopType::random:
            RandomizeWaypoints();
            break;
        case LoopType::pingPong:
        case LoopType::AI:
            repeat = !repeat;
            break;
    }
    // 3.
    if (loopType != LoopType::AI)
        StartRoutine("NextWaypoint", NextWaypoint());
    else if (isEnemyAert)
        StartRoutine("AgentAlertBeh", AgentAlertBeh());
    else
        StartRoutine("AgentNextWaypoint", AgentNextWaypoint());
}

Routine Enemy_Controller::AgentHideAndHide() {
    // 1. WaitForAlert stays set in this mode: every cycle starts with the alert wait.
    if (isEnemyAert && WaitForAlert) {
        co_await WaitForSeconds(AlertTime);
        PlayRandomAudio();
    }
    // 2.
    RaiseEngage();
    RaiseCrouching(false);
    enemyState = EnemyState::Shooting;
    isFiring = true;
    // 3.
    if (isRocketLauncher) {
        co_await WaitForSeconds(1.0f);
        if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyRocketLauncher();
        co_await WaitForSeconds(0.2f);
        FireRocket();
        co_await WaitForSeconds(2.0f);
    } else {
        co_await WaitForSeconds(RandomBetween(FireDelay, "FireDelay"));
    }
    // 4.
    isFiring = false;
    RaiseCrouching(true);
    co_await WaitForSeconds(0.2f);
    // 5.
    RaiseDisengage();
    enemyState = EnemyState::IdleState;
    co_await WaitForSeconds(RandomBetween(AttackDelay, "AttackDelay"));
    // 6.
    PlayRandomAudio();
    StartRoutine("AgentHideAndHide", AgentHideAndHide());
}

Routine Enemy_Controller::WaitInCover() {
    // 1.
    RaiseDisengage();
    RaiseCrouching(true);
    enemyState = EnemyState::IdleState;
    co_await WaitForSeconds(RandomBetween(AttackDelay, "AttackDelay"));
    // 2.
    PlayRandomAudio();
    StartRoutine("AgentAlertBeh", AgentAlertBeh());
}

// Crouches into cover, leaves the firing posture 0.2 s later with a voice line, and stays down
// for one attack delay.
Routine Enemy_Controller::DuckForAttackDelay() {
    enemyState = EnemyState::IdleState;
    RaiseCrouching(true);
    co_await WaitForSeconds(0.2f);
    RaiseDisengage();
    PlayRandomAudio();
    co_await WaitForSeconds(RandomBetween(AttackDelay, "AttackDelay"));
}

Routine Enemy_Controller::AgentAlertBeh() {
    // 1.
    StateCheck();
    OnWaypointChange(currentPoint);
    co_await EndOfFrame();
    // 2. Opening fire.
    if (isRocketLauncher) {
        Engage();
        PlayRandomAudio();
        co_await WaitForSeconds(1.0f);
        if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyRocketLauncher();
        co_await WaitForSeconds(0.2f);
        FireRocket();
        PlayRandomAudio();
        co_await WaitForSeconds(2.0f);
        PlayRandomAudio();
    } else {
        Pause(RandomBetween(FireDelay, "FireDelay"));
        Engage();
        PlayRandomAudio();
        while (waiting)
            co_await WaitForSeconds(0.1f);
        PlayRandomAudio();
    }
    // 3.
    isFiring = false;
    // 4. Duck, come up and fire again.
    if (hideAndFire == TacticCode::DuckAndFire) {
        // 4.1, 4.2
        co_await DuckForAttackDelay();
        // 4.3
        PlayRandomAudio();
        enemyState = EnemyState::Shooting;
        CanCrouching(hideAndFire);
        RaiseEngage();
        isFiring = true;
        // 4.4
        if (isRocketLauncher) {
            co_await WaitForSeconds(1.0f);
            PlayRandomAudio();
            if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyRocketLauncher();
            co_await WaitForSeconds(0.2f);
            FireRocket();
            co_await WaitForSeconds(2.0f);
        } else {
            PlayRandomAudio();
            co_await WaitForSeconds(RandomBetween(FireDelay, "FireDelay"));
        }
        // 4.5
        PlayRandomAudio();
        StateCheck();
        isFiring = false;
        // 4.6 A second duck in a row restarts the cycle. The fresh cycle is this soldier's only
        // alert routine: carrying on to the steps below as well would leave two cycles driving
        // one body, each switching the gun and the posture under the other.
        if (hideAndFire == TacticCode::DuckAndFire) {
            co_await DuckForAttackDelay();
            StopRoutine("AgentAlertBeh");  // this cycle too; it ends below
            StartRoutine("AgentAlertBeh", AgentAlertBeh());
            co_return;
        }
    }
    // 5. Move on.
    if (hideAndFire == TacticCode::MoveOn) {
        RaiseDisengage();
        CanCrouching(TacticCode::MoveOn);
        enemyState = EnemyState::Running;
        const Vector3 target = ChooseNextPoint(PingPongWhileAttack && repeat);
        Agent().SetDestination(target);
        PlayRandomAudio();
        co_await WaitForDestination();
    }
    // 6. Duck and wait.
    if (hideAndFire == TacticCode::DuckAndWait) {
        co_await DuckForAttackDelay();
        PlayRandomAudio();
    }
    // 7.
    PlayRandomAudio();
    if (EndTestHolds())
        StartRoutine("ReachedEnd", ReachedEnd());
    else
        StartRoutine("AgentAlertBeh", AgentAlertBeh());
}

Routine Enemy_Controller::ResumeAfter(float seconds) {
    co_await WaitForSeconds(seconds);
    Resume();
}

// --- helpers -----------------------------------------------------------------------------------

NavMeshAgent& Enemy_Controller::Agent() const {
    NavMeshAgent* walker = agent.Get();
    if (!walker) throw std::logic_error("'" + gameObject().name() + "' has no NavMeshAgent");
    return *walker;
}

Vector3 Enemy_Controller::WaypointPosition(int index) const {
    if (index < 0 || index >= WaypointCount())
        throw std::out_of_range("waypoint " + std::to_string(index) + " is not on the path");
    SceneObject* waypoint = waypoints[static_cast<std::size_t>(index)].Get();
    if (!waypoint) throw std::logic_error("waypoint " + std::to_string(index) + " is gone");
    return waypoint->transform().position();
}

void Enemy_Controller::Teleport(int index) {
    const Vector3 position = WaypointPosition(index);
    if (!agent || !agent->Warp(position)) transform().SetPosition(position);
}

void Enemy_Controller::ReleaseAgent() {
    NavMeshAgent& walker = Agent();
    walker.SetIsStopped(false);
    walker.updateRotation = updateRotation;
}

Vector3 Enemy_Controller::ChooseNextPoint(bool walkBack) {
    const int n = WaypointCount();
    Vector3 target;
    if (walkBack) {
        currentPoint = Mathf::Clamp(currentPoint - 1, 0, n - 1);
        target = WaypointPosition(currentPoint);
    } else if (loopType == LoopType::random) {
        // A one-waypoint pass has no second entry: stay on the one there is.
        rndIndex = std::min(rndIndex + 1, n - 1);
        SceneObject* next = waypoints[static_cast<std::size_t>(rndIndex)].Get();
        if (!next) throw std::logic_error("waypoint " + std::to_string(rndIndex) + " is gone");
        currentPoint = Mathf::Clamp(WaypointNumber(*next), 0, n - 1);
        target = next->transform().position();
    } else {
        currentPoint = Mathf::Clamp(currentPoint + 1, 0, n - 1);
        target = WaypointPosition(currentPoint);
    }
    return target;
}

bool Enemy_Controller::EndTestHolds() const {
    const int n = WaypointCount();
    return (loopType != LoopType::random && currentPoint == n - 1) || rndIndex == n - 1 ||
           (repeat && currentPoint == 0);
}

void Enemy_Controller::SetMuzzleVisible(bool visible) {
    if (SceneObject* flash = BulletMuzzle.Get(); flash && flash->activeSelf() != visible)
        flash->SetActive(visible);
}

void Enemy_Controller::RaiseFire(bool isFire) {
    if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyFire(isFire);
}

void Enemy_Controller::RaiseEngage() {
    if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyEngage();
}

void Enemy_Controller::RaiseDisengage() {
    if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventSetDisengage();
}

void Enemy_Controller::RaiseCrouching(bool crouching) {
    if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyCrouching(crouching);
}

void Enemy_Controller::Engage() {
    RaiseEngage();
    CanCrouching(hideAndFire);
    enemyState = EnemyState::Shooting;
    isFiring = true;
}

void Enemy_Controller::FireRocket() {
    if (WeaponLauncher* launcher = RocketLauncher.Get()) launcher->Shoot();
}

}  // namespace sable
