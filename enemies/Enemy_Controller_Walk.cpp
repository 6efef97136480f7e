// Walking the waypoint paths: the plain loop types (none, loop, pingPong, random) and the AI
// patrol, their pauses, and the helpers that pick and reach the next waypoint.
#include "enemies/Enemy_Controller.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

#include "platform/core/log.h"

namespace sable {

namespace {

constexpr std::string_view kWaypointPrefix = "Waypoint ";

// The number the random walk reads back from a waypoint's name ("Waypoint 3" -> 3).
int WaypointNumber(const SceneObject& waypoint) {
    // A name without the prefix gives an empty digits view, and so does the bare prefix; both end
    // in the throw below. The whole rest of the name must be a number: "Waypoint 12" gives 12,
    // while "Waypoint 3b" throws because parsing stops before the end.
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

// Sets up a fresh walk and hands it to Move or AgentMove. The waypoints are copied, so that
// reversing or shuffling them leaves the path itself as written. Stop has to come before
// StartRoutine, since it ends every routine of the controller; it also holds the agent, which the
// started routine frees through ReleaseAgent.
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
        // startPoint counts along the path as written, currentPoint along the working list. With
        // five waypoints and startPoint 1, currentPoint becomes 3, which is the same waypoint in
        // the reversed list.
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
    JumpToWaypoint(index);
    StartRoutine("NextWaypoint", NextWaypoint());
}

void Enemy_Controller::AgentGoToWaypoint(int index) {
    JumpToWaypoint(index);
    StartRoutine("AgentNextWaypoint", AgentNextWaypoint());
}

// Turns the written index into a working-list index: with reverse set and five waypoints, 1
// becomes 3. The caller starts the next leg only after this returns, because Stop would end a
// routine started earlier. An index off the path throws in Teleport, when the old walk has already
// ended.
void Enemy_Controller::JumpToWaypoint(int index) {
    if (reverse) index = WaypointCount() - 1 - index;
    Stop();
    currentPoint = index;
    Teleport(index);
    // Stop held the agent; the walk goes on from here, so let it move again.
    if (agent) agent->Resume();
}

// Does not suspend the walk routine itself: the legs poll waiting, every 0.2 s in a walk and every
// 0.1 s in the alert cycle, so they go on slightly after Resume. The timer is a separate routine,
// which lets this return at once.
void Enemy_Controller::Pause(float seconds) {
    waiting = true;
    if (agent) agent->Stop();
    if (seconds > 0.0f) StartRoutine("ResumeAfter", ResumeAfter(seconds));
}

void Enemy_Controller::Resume() {
    waiting = false;
    if (agent) agent->Resume();
}

// Heads for the waypoint just left. startPoint must be an index along the path as written, because
// StartMove converts it again.
void Enemy_Controller::Reverse() {
    const bool wasReversed = reverse;
    reverse = !reverse;
    if (wasReversed) {
        std::reverse(waypoints.begin(), waypoints.end());
        // Approaching index 1 of five reversed waypoints means heading for written 3 from written
        // 4, and 5 - 1 gives 4. At index 0 the result is 5, which StartMove clamps to 4.
        startPoint = WaypointCount() - currentPoint;
    } else {
        // Approaching 3 gives 2, the waypoint behind. Approaching 0 gives -1, which StartMove
        // clamps to 0.
        startPoint = currentPoint - 1;
    }
    moveToPath = true;
    StartMove();
}

void Enemy_Controller::Stop() {
    StopAllRoutines();
    if (agent && agent->enabled()) agent->Stop();
}

// Reads the path itself, not the working list, so the soldier lands on the first waypoint as
// written. No routine is started and the agent stays held; walking again takes a call such as
// StartMove.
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

// index is a position in the working list, while events follows the path as written, hence the
// conversion: on a reversed path of five, position 4 calls list 0. An index outside events is
// ignored.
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
        // Fisher-Yates shuffle: each place from the last down to the second swaps with a random
        // place at or before it. j may equal k, which leaves the entry where it is.
        for (int k = n - 1; k >= 1; --k) {
            const int j = std::uniform_int_distribution<int>(0, k)(rand);
            std::swap(waypoints[static_cast<std::size_t>(k)],
                      waypoints[static_cast<std::size_t>(j)]);
        }
    }
    // 3. The pass goes on from where the soldier stands.
    const Ref<SceneObject> here = walkingPints->GetWaypoint(currentPoint);
    auto at = std::find(waypoints.begin(), waypoints.end(), here);
    // The waypoint stood at goes to the front because ChooseNextPoint raises rndIndex before
    // reading, so a pass starts with entry 1 and does not walk to the current place again.
    if (here && at != waypoints.end()) std::iter_swap(at, waypoints.begin());
    // 4.
    rndIndex = 0;
}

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
        // The random walk has no list order to follow yet; ReachedEnd makes the first shuffle and
        // then starts NextWaypoint.
        StartRoutine("ReachedEnd", ReachedEnd());
        co_return;
    }
    // 4.
    if (moveToPath)
        StartRoutine("NextWaypoint", NextWaypoint());
    else
        GoToWaypoint(startPoint);
    // Walking to the first waypoint holds for one start. A later StartMove teleports unless
    // SetPath, Reverse or GetAlert sets the flag again.
    moveToPath = false;
}

Routine Enemy_Controller::NextWaypoint() {
    return WalkOnFromWaypoint(false);
}

Routine Enemy_Controller::AgentNextWaypoint() {
    return WalkOnFromWaypoint(true);
}

// One leg of a walk: the callbacks of the waypoint reached, the patrol's pause, the walk to the
// next waypoint, and the leg after it (or the end of the path).
Routine Enemy_Controller::WalkOnFromWaypoint(bool patrol) {
    // 1.
    OnWaypointChange(currentPoint);
    // The callbacks have already run, so a plain walk whose callback called Pause is held by the
    // waiting loop below.
    co_await EndOfFrame();
    // 2. Only the AI patrol stands a while at each waypoint.
    if (patrol) Pause(RandomBetween(PausedTime, "PausedTime"));
    // 3.
    while (waiting)
        co_await WaitForSeconds(0.2f);
    // 4.
    const bool walkBack = (patrol ? EnemyPingPong : loopType == LoopType::pingPong) && repeat;
    // currentPoint moves on here, before the walk, so during the leg it names the waypoint being
    // approached.
    const Vector3 target = ChooseNextPoint(walkBack);
    // 5.
    Agent().SetDestination(target);
    co_await WaitForDestination();
    // 6.
    if (EndTestHolds())
        StartRoutine("ReachedEnd", ReachedEnd());
    else if (patrol)
        StartRoutine("AgentNextWaypoint", AgentNextWaypoint());
    else
        StartRoutine("NextWaypoint", NextWaypoint());
}

Routine Enemy_Controller::AgentMove() {
    // 1. The alert wait is taken once.
    if (isEnemyAert && WaitForAlert) {
        // The agent is still held by the Stop in StartMove, so the soldier stands still for
        // AlertTime.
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
        // Teleports to the start and begins the patrol there.
        AgentGoToWaypoint(startPoint);
    }
    // 6.
    moveToPath = false;
}

// Arrival needs a complete path and a remaining distance within stoppingDistance: with 0.5 set,
// 0.6 keeps waiting and 0.5 ends it. The distance is first read after pathPending clears, so the
// test does not judge a route still being worked out. A path that is not complete keeps the
// routine waiting even at its end.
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
            // A leg calls its waypoint's callbacks when setting off, and no leg sets off from
            // here, so the last waypoint's are called now.
            OnWaypointChange(n - 1);
            co_return;
        case LoopType::loop:
            // The next leg starts from waypoint 0, so the last waypoint's callbacks must be called
            // before leaving it.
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
            // No callbacks here: the next routine starts at this same waypoint and calls them
            // itself.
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

Routine Enemy_Controller::ResumeAfter(float seconds) {
    co_await WaitForSeconds(seconds);
    Resume();
}

Vector3 Enemy_Controller::WaypointPosition(int index) const {
    if (index < 0 || index >= WaypointCount())
        throw std::out_of_range("waypoint " + std::to_string(index) + " is not on the path");
    SceneObject* waypoint = waypoints[static_cast<std::size_t>(index)].Get();
    if (!waypoint) throw std::logic_error("waypoint " + std::to_string(index) + " is gone");
    return waypoint->transform().position();
}

void Enemy_Controller::Teleport(int index) {
    // Looked up first, so a bad index throws before the soldier has moved. The transform is set
    // directly when there is no agent or Warp fails.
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
        // From 2 this gives 1, then 0, where EndTestHolds ends the backward pass.
        currentPoint = Mathf::Clamp(currentPoint - 1, 0, n - 1);
        target = WaypointPosition(currentPoint);
    } else if (loopType == LoopType::random) {
        // A one-waypoint pass has no second entry: stay on the one there is.
        rndIndex = std::min(rndIndex + 1, n - 1);
        SceneObject* next = waypoints[static_cast<std::size_t>(rndIndex)].Get();
        if (!next) throw std::logic_error("waypoint " + std::to_string(rndIndex) + " is gone");
        // Only currentPoint is clamped; the destination comes from the waypoint object itself.
        // With five waypoints, "Waypoint 7" is walked to but recorded as 4.
        currentPoint = Mathf::Clamp(WaypointNumber(*next), 0, n - 1);
        target = next->transform().position();
    } else {
        // At the last waypoint the clamp repeats it: with five waypoints, 4 stays 4. An AI patrol
        // without EnemyPingPong therefore stays there, repeating its pause.
        currentPoint = Mathf::Clamp(currentPoint + 1, 0, n - 1);
        target = WaypointPosition(currentPoint);
    }
    return target;
}

bool Enemy_Controller::EndTestHolds() const {
    const int n = WaypointCount();
    // Three ends: the last waypoint in list order, the last entry of a shuffled pass, and the
    // first waypoint on the way back. For three waypoints back and forth, that is index 2, then
    // index 0 once repeat is set.
    return (loopType != LoopType::random && currentPoint == n - 1) || rndIndex == n - 1 ||
           (repeat && currentPoint == 0);
}

}  // namespace sable
