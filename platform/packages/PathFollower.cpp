/*
 * Walks an object along a copied list of waypoint positions, one pass at a time. A pass lays out
 * points_ and a table of cumulative distances; Update adds to travelled_, Place turns that
 * distance into a position, and RaiseDue announces the waypoints it has covered. At the end of the
 * table EndPass stops the walk or lays out the next pass. Listeners run in the middle of this and
 * may stop, pause or restart the walk, so RaiseDue and EndPass report whether the same walk still
 * goes on before Update continues.
 */
#include "platform/packages/PathFollower.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace sable {
namespace {

// Table samples per spline segment: keeps the speed along sharp bends within about 2 %.
constexpr int kSplineSamples = 64;
// Distances this close count as reached, so rounding never leaves a waypoint unannounced.
constexpr float kReachSlack = 1e-4f;
// A lead-in shorter than this is dropped: the object already stands on the first waypoint.
constexpr float kMinLeadIn = 1e-3f;
// Ends of path handled within one Update (a short looping path at a high speed).
constexpr int kMaxPassesPerUpdate = 4;

}  // namespace

void PathFollower::Start() {
    if (onStart) StartMove();
}

void PathFollower::StartMove() {
    // Also changes walk_, so when a listener restarts the walk, the Update that called it sees its
    // own walk as over and returns.
    Stop();
    currentPoint_ = -1;
    WaypointPath* path = pathContainer.Get();
    waypointPositions_.clear();
    if (path) {
        const int n = path->Count();
        waypointPositions_.reserve(static_cast<std::size_t>(n));
        // Missing waypoints take no index: with the second of four gone, the third is announced as
        // 1.
        for (int i = 0; i < n; ++i)
            if (SceneObject* w = path->GetWaypoint(i))
                waypointPositions_.push_back(w->transform().position());
    }
    if (waypointPositions_.empty()) {
        Log::Warning(gameObject().name() + " has no path to follow.");
        return;
    }

    const std::size_t n = waypointPositions_.size();
    points_.reserve(n + 1);
    cumulative_.reserve(n * kSplineSamples + 1);
    points_.clear();
    const Vector3 here = transform().position();
    offset_ = 0;
    if (moveToPath && Vector3::Distance(here, waypointPositions_[0]) > kMinLeadIn) {
        points_.push_back(here);
        offset_ = 1;
    }
    points_.insert(points_.end(), waypointPositions_.begin(), waypointPositions_.end());
    forward_ = true;
    // With a lead-in, point 0 is the starting place and is never announced. Otherwise waypoint 0
    // is due at distance 0 and is raised by Update, not here.
    nextEvent_ = static_cast<std::size_t>(offset_);
    travelled_ = 0.0f;
    BuildTable();
    moving_ = true;
    Place();
}

void PathFollower::SetPath(WaypointPath* path) {
    Stop();
    pathContainer = path;
    // Set after Stop, which clears it; a later Stop therefore cancels the start.
    pendingStart_ = true;
}

void PathFollower::Stop() {
    moving_ = false;
    paused_ = false;
    pauseLeft_ = 0.0f;
    pendingStart_ = false;
    ++walk_;
}

void PathFollower::Pause(float seconds) {
    paused_ = true;
    pauseLeft_ = seconds > 0.0f ? seconds : 0.0f;
}

void PathFollower::Resume() {
    paused_ = false;
    pauseLeft_ = 0.0f;
}

void PathFollower::Update() {
    if (pendingStart_) StartMove();
    if (!moving_) return;
    const float dt = Time::deltaTime();
    if (paused_) {
        if (pauseLeft_ <= 0.0f) return;  // until Resume
        pauseLeft_ -= dt;
        if (pauseLeft_ > 0.0f) return;
        Resume();
    }

    const std::uint32_t walk = walk_;
    if (!RaiseDue(walk)) return;  // the first waypoint of a walk placed on it
    if (dt <= 0.0f) return;       // frozen game time: not even a zero-length lap goes round
    float step = std::max(speed, 0.0f) * dt;
    // Distance left at the end of a pass carries into the next: with total_ 10, travelled_ 9 and a
    // step of 3, 2 remain. What is left after the last permitted pass is dropped.
    for (int pass = 0; pass < kMaxPassesPerUpdate; ++pass) {
        const float room = total_ - travelled_;
        if (step >= room) {
            travelled_ = total_;
            step -= room;
        } else {
            travelled_ += step;
            step = 0.0f;
        }
        Place();
        if (!RaiseDue(walk)) return;
        if (travelled_ < total_ || nextEvent_ < points_.size()) return;
        if (!EndPass(walk)) return;
        if (!RaiseDue(walk)) return;
        // A path of zero length uses up no step, so it gets one lap per Update.
        if (step <= 0.0f || total_ <= 0.0f) return;
    }
}

bool PathFollower::RaiseDue(std::uint32_t walk) {
    const std::size_t n = waypointPositions_.size();
    const std::size_t s = static_cast<std::size_t>(samplesPerSegment_);
    // Point k sits at table entry k * s, since a segment adds s entries after the initial 0: with
    // 64 samples, point 2 is entry 128.
    while (nextEvent_ < points_.size() && cumulative_[nextEvent_ * s] <= travelled_ + kReachSlack) {
        // Advanced before the listeners run, so a waypoint whose listener pauses the walk is not
        // announced again after Resume.
        const std::size_t k = nextEvent_++;
        // A backward pass holds the waypoints reversed: with n = 4, point 1 is waypoint 2.
        const int index =
            static_cast<int>(forward_ ? k - static_cast<std::size_t>(offset_) : n - 1 - k);
        currentPoint_ = index;
        if (static_cast<std::size_t>(index) < events.size())
            events[static_cast<std::size_t>(index)].Invoke();
        if (!Continues(walk)) return false;
        onWaypointReached.Invoke(index);
        if (!Continues(walk)) return false;
    }
    return true;
}

bool PathFollower::EndPass(std::uint32_t walk) {
    const std::size_t n = waypointPositions_.size();
    if (loopType == PathLoopType::none) {
        // Cleared before the event, so a listener can start a new walk and have it last.
        moving_ = false;
        onPathEnd.Invoke();
        return false;
    }
    points_.clear();
    offset_ = 0;
    if (loopType == PathLoopType::loop) {
        forward_ = true;
        if (closeLoop && n > 1) {
            // The closing stretch starts on the last waypoint, already announced, so offset_ skips
            // it.
            points_.push_back(waypointPositions_.back());
            offset_ = 1;
        }
        points_.insert(points_.end(), waypointPositions_.begin(), waypointPositions_.end());
        nextEvent_ = static_cast<std::size_t>(offset_);  // jumping lands on waypoint 0 at once
    } else {  // pingPong: the turning waypoint was announced as the pass ended
        forward_ = !forward_;
        if (forward_)
            points_.insert(points_.end(), waypointPositions_.begin(), waypointPositions_.end());
        else
            points_.insert(points_.end(), waypointPositions_.rbegin(), waypointPositions_.rend());
        nextEvent_ = 1;
    }
    travelled_ = 0.0f;
    BuildTable();
    Place();
    // Raised once the next pass is in place, so a listener that pauses here resumes at its start.
    onPathEnd.Invoke();
    return Continues(walk);
}

void PathFollower::BuildTable() {
    const std::size_t m = points_.size();
    // Two points with straight extensions give a straight line anyway, so one sample per segment
    // is enough.
    samplesPerSegment_ = pathType == PathType::CatmullRom && m > 2 ? kSplineSamples : 1;
    cumulative_.clear();
    cumulative_.push_back(0.0f);
    float acc = 0.0f;
    for (std::size_t i = 0; i + 1 < m; ++i) {
        Vector3 prev = points_[i];
        for (int j = 1; j <= samplesPerSegment_; ++j) {
            const Vector3 p = j == samplesPerSegment_
                                  ? points_[i + 1]
                                  : Eval(i, static_cast<float>(j) / samplesPerSegment_, nullptr);
            acc += Vector3::Distance(prev, p);
            cumulative_.push_back(acc);
            prev = p;
        }
    }
    total_ = acc;
}

Vector3 PathFollower::Eval(std::size_t i, float t, Vector3* tangent) const {
    const Vector3 p1 = points_[i], p2 = points_[i + 1];
    if (samplesPerSegment_ == 1) {
        if (tangent) *tangent = p2 - p1;
        return p1 + (p2 - p1) * t;
    }
    // Uniform Catmull-Rom; the ends extend the first and last segments straight on.
    const Vector3 p0 = i > 0 ? points_[i - 1] : p1 * 2.0f - p2;
    const Vector3 p3 = i + 2 < points_.size() ? points_[i + 2] : p2 * 2.0f - p1;
    const Vector3 a = p1 * 2.0f;
    const Vector3 b = p2 - p0;
    const Vector3 c = p0 * 2.0f - p1 * 5.0f + p2 * 4.0f - p3;
    const Vector3 d = p1 * 3.0f - p0 - p2 * 3.0f + p3;
    // Derivative by t, not of unit length; Place uses it as a direction.
    if (tangent) *tangent = (b + c * (2.0f * t) + d * (3.0f * t * t)) * 0.5f;
    return (a + b * t + c * (t * t) + d * (t * t * t)) * 0.5f;
}

Vector3 PathFollower::Sample(float distance, Vector3* tangent) const {
    if (points_.size() < 2) {
        if (tangent) *tangent = {};
        return points_.empty() ? transform().position() : points_[0];
    }
    const float d = std::clamp(distance, 0.0f, total_);
    // Finds the table interval holding d. For a straight path with table 0, 4, 10 and d = 7, j
    // becomes 1 and f 0.5, halfway along segment 1.
    auto it = std::upper_bound(cumulative_.begin(), cumulative_.end(), d);
    std::size_t j = static_cast<std::size_t>(it - cumulative_.begin());
    // At d = total_ the search runs off the end; the clamp picks the last interval, where f comes
    // out as 1.
    j = std::clamp<std::size_t>(j == 0 ? 0 : j - 1, 0, cumulative_.size() - 2);
    const float length = cumulative_[j + 1] - cumulative_[j];
    const float f = length > 0.0f ? (d - cumulative_[j]) / length : 0.0f;
    const std::size_t s = static_cast<std::size_t>(samplesPerSegment_);
    const float t = (static_cast<float>(j % s) + f) / static_cast<float>(s);
    return Eval(j / s, t, tangent);
}

void PathFollower::Place() {
    Vector3 tangent;
    transform().SetPosition(Sample(travelled_, &tangent));
    // A lone point or coinciding points give a zero tangent, which has no direction, so the
    // rotation is kept.
    if (orientToPath && tangent.sqrMagnitude() > 1e-8f)
        transform().SetRotation(Quaternion::LookRotation(tangent));
}

}  // namespace sable
