// A record of the scene queries the game makes, in order: benchmarks replay them on bare Bullet
// to show what the queries themselves cost, and a developer can see what a frame asked. Off
// unless a log is given (then each query appends one entry; nothing is allocated otherwise).
#pragma once

#include <cstdint>
#include <vector>

#include "platform/core/math.h"

namespace sable {

struct QueryLogEntry {
    enum class Kind : std::uint8_t { Ray, RayAll, SphereCast, SphereCastAll, OverlapSphere, OverlapBox };
    Kind kind = Kind::Ray;
    Vector3 origin;     // ray and sweep start; centre of an overlap
    Vector3 direction;  // unit; the half size of an overlap box
    Quaternion orientation;  // of an overlap box
    float distance = 0;      // metres, already clamped to the world; 0 for overlaps
    float radius = 0;        // of a sweep or an overlap sphere
    int layerMask = 0;
    bool triggers = true;    // whether the query saw trigger colliders
    bool stopAtFirst = false;  // CheckSphere
};

class PhysicsQueryLog {
public:
    // Appends every query from now on to `log`; nullptr stops. The log must outlive its use.
    static void Use(std::vector<QueryLogEntry>* log) { log_ = log; }
    static std::vector<QueryLogEntry>* log() { return log_; }

private:
    static inline std::vector<QueryLogEntry>* log_ = nullptr;
};

}  // namespace sable
