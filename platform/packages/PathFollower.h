// Moves its object along a waypoint path on the game clock, in straight segments or along a
// Catmull-Rom spline through the waypoints, at a constant speed, and tells its listeners as
// each waypoint and the end of the path are reached. Vehicles and movers use it; the scripted
// soldiers walk their paths with the navigation agent instead.
//
// The waypoint positions are read when a walk starts (destroyed waypoints are left out); the
// follower moves in its Update, so it stands still while the time scale is 0, while it is
// disabled and while its object is inactive, and goes on from where it stood afterwards.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/packages/WaypointPath.h"
#include "platform/core/scene.h"

namespace sable {

// The shape of the walk between waypoints.
enum class PathType {
    Linear,      // straight segments
    CatmullRom,  // a smooth curve through every waypoint
};

// What happens at the end of the path.
enum class PathLoopType {
    none,      // stop at the last waypoint
    loop,      // start again from the first waypoint (walk there when closeLoop, else jump)
    pingPong,  // walk back to the first waypoint, then forward again, and so on
};

class PathFollower : public Component {
public:
    // --- settings (editor values) ---
    Ref<WaypointPath> pathContainer;
    PathType pathType = PathType::Linear;
    PathLoopType loopType = PathLoopType::none;
    // Along the path, in world units per game second (negative counts as 0).
    float speed = 5.0f;
    // Walk from where the object stands to the first waypoint when a walk starts; when false
    // the object is placed on the first waypoint at once.
    bool moveToPath = false;
    // Start walking pathContainer when the follower starts.
    bool onStart = false;
    // loop: walk from the last waypoint back to the first instead of jumping there.
    bool closeLoop = false;
    // Turn the object to face along the path as it moves.
    bool orientToPath = false;

    // --- events ---
    // Per waypoint index (editor wiring, e.g. the firing point of a vehicle): raised when that
    // waypoint is reached, before onWaypointReached. Entries may be missing or empty.
    std::deque<Event<>> events;
    // Raised with the index of each waypoint as it is reached, in walking order: the first
    // waypoint too (once arrived there, or at once when placed there), every waypoint passed
    // within one frame, and the waypoints walked back over by pingPong.
    Event<int> onWaypointReached;
    // Raised each time a walk reaches the end of the path (every lap of loop, every turn of
    // pingPong), after the last waypoint's events.
    Event<> onPathEnd;

    // --- operations ---
    // Starts walking pathContainer from its first waypoint (see moveToPath). Without a path
    // or without a live waypoint it logs a warning and stays still.
    void StartMove();
    // Stops the current walk and starts walking `path` at the follower's next Update, so that
    // settings changed in the same frame (moveToPath) apply to the new walk.
    void SetPath(WaypointPath* path);
    // Ends the walk; the object stays where it is.
    void Stop();
    // Holds the walk where it is: for `seconds` of game time when above 0, otherwise until
    // Resume.
    void Pause(float seconds = 0.0f);
    void Resume();

    // A walk is under way and not paused.
    bool IsMoving() const { return moving_ && !paused_; }
    bool isPaused() const { return paused_; }
    // Index of the last waypoint reached by the current (or last) walk; -1 before the first.
    int currentPoint() const { return currentPoint_; }

    void Start() override;
    void Update() override;

private:
    void BeginPass(bool forward, bool fromLastWaypoint);
    void BuildTable();
    Vector3 Eval(std::size_t segment, float t, Vector3* tangent) const;
    Vector3 Sample(float distance, Vector3* tangent) const;
    void Place();
    bool RaiseDue(std::uint32_t walk);
    bool EndPass(std::uint32_t walk);
    bool Continues(std::uint32_t walk) const { return walk == walk_ && moving_ && !paused_; }

    std::vector<Vector3> waypointPositions_;  // of this walk
    std::vector<Vector3> points_;             // of this pass: where it goes through, in order
    std::vector<float> cumulative_;           // distance along the pass at each table sample
    int samplesPerSegment_ = 1;
    int offset_ = 0;             // points_ index of the first waypoint on a forward pass
    bool forward_ = true;        // this pass walks the waypoints in increasing order
    std::size_t nextEvent_ = 0;  // points_ index of the next point whose events are due
    float travelled_ = 0.0f;
    float total_ = 0.0f;
    float pauseLeft_ = 0.0f;
    std::uint32_t walk_ = 0;  // changes whenever a walk starts or stops
    int currentPoint_ = -1;
    bool moving_ = false;
    bool paused_ = false;
    bool pendingStart_ = false;
};

}  // namespace sable
