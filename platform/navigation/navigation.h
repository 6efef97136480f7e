// The navigation mesh of a level and the agents that walk it.
//
// The mesh is built from the level's static geometry (Physics::CollectStaticGeometry) once a
// scene has loaded, and again whenever a scene with other geometry loads; a build of the same
// geometry with the same settings is taken from a cache. NavMesh answers queries on it (nearest
// point, paths, random reachable points); NavMeshAgent moves its object along paths on it in
// the frame's system step, on the game clock, so agents stand still at time scale 0.
//
// Lengths are metres, speeds metres per second, angles degrees. y is up.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

struct StaticGeometry;  // platform/physics/physics.h
class NavigationSystem;

// How a navigation mesh is made from geometry. The defaults suit the game's soldiers.
struct NavMeshBuildSettings {
    float agentRadius = 0.4f;             // walkable area keeps this far from walls and edges [> 0]
    float agentHeight = 1.8f;             // headroom needed to walk under something [> 0]
    float agentMaxClimb = 0.4f;           // highest step walked up or down [>= 0]
    float agentMaxSlope = 45.0f;          // steepest walkable slope [0, 89]
    float cellSize = 0.2f;                // horizontal voxel size; finer is slower [> 0]
    float cellHeight = 0.1f;              // vertical voxel size [> 0]
    int tileSize = 128;                   // voxels along a tile's side [16, 1024]
    float minRegionArea = 2.0f;           // square metres; smaller walkable islands are dropped
    float mergeRegionArea = 20.0f;        // square metres; smaller regions merge into neighbours
    float maxEdgeLength = 12.0f;          // longest polygon border edge
    float maxSimplificationError = 1.3f;  // voxels a border may stray from the voxel outline
    float detailSampleDistance = 6.0f;    // voxels between height samples (0: none)
    float detailSampleMaxError = 1.0f;    // voxel heights the surface may stray from the ground
    // Which physics layers the automatic build and BuildNow take geometry from.
    int geometryLayerMask = ~0;
    // Folder where built meshes are kept between runs (made when missing); empty: memory only.
    std::string cacheFolder;
};

// What a build did. Transient.
struct NavMeshBuildResult {
    bool ok = false;
    std::string message;      // why it failed; empty on success
    bool fromCache = false;   // taken from the memory or disk cache instead of being built
    double milliseconds = 0;  // wall time of the whole call
    int tileCount = 0;        // tiles holding walkable polygons
    int polygonCount = 0;
    std::uint64_t inputHash = 0;  // of geometry and settings: the cache key
    explicit operator bool() const { return ok; }
};

// A point found on the mesh. Transient.
struct NavMeshHit {
    Vector3 position;
    Vector3 normal;
    float distance = std::numeric_limits<float>::infinity();
    int mask = 0;  // area mask of the polygon hit
    bool hit = false;
};

enum class NavMeshPathStatus {
    Complete,  // the path ends at the destination
    Partial,   // the destination cannot be reached; the path ends at the nearest reachable point
    Invalid,   // no path: not on the mesh, no mesh, or nothing near the destination
};

// A path as a list of corner points from start to end (both included).
struct NavMeshPath {
    std::vector<Vector3> corners;
    NavMeshPathStatus status = NavMeshPathStatus::Invalid;
    void Clear() {
        corners.clear();
        status = NavMeshPathStatus::Invalid;
    }
};

// The navigation mesh of the current world. Engine::Reset drops it (the process-wide build
// cache stays). Queries on an unbuilt mesh find nothing.
class NavMesh {
public:
    // The mesh has one walkable area; masks without its bit (1) find nothing.
    static constexpr int AllAreas = -1;

    // Builds the mesh from world-space triangles (three indices per triangle; either winding).
    // Replaces the current mesh; on failure the mesh is cleared and the result says why.
    static NavMeshBuildResult Build(const StaticGeometry& geometry,
                                    const NavMeshBuildSettings& settings = {});
    static NavMeshBuildResult Build(std::span<const Vector3> vertices, std::span<const int> indices,
                                    const NavMeshBuildSettings& settings = {});
    // Builds now from the static colliders of the world, with buildSettings().
    static NavMeshBuildResult BuildNow();
    // Settings of the automatic build and BuildNow (defaults after Engine::Reset).
    static void SetBuildSettings(const NavMeshBuildSettings& settings);
    static const NavMeshBuildSettings& buildSettings();
    // The result of the last build in this world (an empty failed result before any).
    static const NavMeshBuildResult& lastBuild();
    static bool IsBuilt();
    // Drops the mesh; agents leave it and snap back when a mesh appears.
    static void Clear();
    // Forgets every cached build of this process (the disk cache stays).
    static void ClearCache();
    // The folder where this user's built meshes are kept for every save to share (they hold
    // nothing personal, only the level's geometry): $XDG_CACHE_HOME/sableops when that is an
    // absolute path, else $HOME/.cache/sableops; empty (memory only) when neither is set.
    static std::string UserCacheFolder();

    // The nearest point on the mesh within `maxDistance` of `source`; false when none.
    static bool SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance,
                               int areaMask = AllAreas);
    // A path between the points nearest to `source` and `target`; true when complete or
    // partial. `path` is filled either way (empty and Invalid when no path exists).
    static bool CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path,
                              int areaMask = AllAreas);
    // Walks a straight line over the mesh from the point nearest to `source` towards `target`;
    // true when a wall or edge stops it first (`hit` is where, with the wall's normal), false
    // when the line reaches `target` (`hit` is the end). True, with no hit, when `source` is
    // off the mesh.
    static bool Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask = AllAreas);
    // A random point on the mesh, reachable from the point nearest to `center` and within
    // `radius` of it horizontally, drawn from the engine's seeded Random. False when `center`
    // is not within a few metres of the mesh.
    static bool RandomReachablePoint(Vector3 center, float radius, Vector3& result);
};

// Walks its object over the navigation mesh to a destination, in the systems' step of the frame
// (after Update and the routines) on the game clock. Enabled on an object off the mesh, it snaps
// to the nearest point within a few metres (when the mesh appears, if there is none yet); when
// something else moves the object (a script, its body), the agent follows, kept on the mesh.
// Disabling it drops its path. Paths are computed at once, so pathPending() is always false.
// Agents do not avoid each other.
class NavMeshAgent : public Component {
public:
    NavMeshAgent();
    ~NavMeshAgent() override;

    float speed = 3.5f;             // top speed along the path
    float angularSpeed = 120.0f;    // turning rate of the body, degrees per second
    float acceleration = 8.0f;      // speeding up and braking, m/s²
    float stoppingDistance = 0.0f;  // arrives once this close to the end
    bool autoBraking = true;        // slows down so as to stop at the end
    float radius = 0.4f;            // of the body (the mesh keeps its own agent radius)
    float height = 1.8f;
    float baseOffset = 0.0f;     // the object's origin above the mesh surface
    bool updatePosition = true;  // moves the object; otherwise only nextPosition() moves
    bool updateRotation = true;  // turns the object's yaw towards its direction of travel

    // Plans a path at once to the mesh point nearest `target`. A target within 1.5 m across and
    // 2 m up or down of walkable ground it can reach gets a complete path; one farther off (up
    // to 8 m) or cut off gets a partial path, ending at the nearest point it can reach. False,
    // with pathStatus() Invalid, when the agent is not on the mesh or nothing lies near.
    bool SetDestination(Vector3 target);
    // The end of the current (or last) path; the requested point when none was planned yet.
    Vector3 destination() const;
    bool pathPending() const { return false; }
    // A path is being followed; false once arrived, after ResetPath, Warp, or a failed request.
    bool hasPath() const;
    NavMeshPathStatus pathStatus() const;
    // Distance along the path's corners to its end. Without a path: what was left on arrival
    // (at most stoppingDistance; exactly 0 for an agent that reached the end), 0 after
    // ResetPath or Warp or before any destination, +infinity after a failed request.
    float remainingDistance() const;
    // The velocity the agent wants this frame (towards its next corner, braking at the end).
    Vector3 desiredVelocity() const;
    // The velocity it moved with in the last frame (horizontal; the mesh gives the height).
    Vector3 velocity() const;
    void SetVelocity(Vector3 v);  // its vertical part is ignored
    // A stopped agent keeps its path but brakes to a halt (at `acceleration`).
    bool isStopped() const;
    void SetIsStopped(bool stopped);
    void Stop() { SetIsStopped(true); }
    void Resume() { SetIsStopped(false); }
    void ResetPath();
    // Places the agent (and its object) on the mesh point nearest `position` at once, clearing
    // its path. False, and nothing moves, when no mesh point lies within a few metres.
    bool Warp(Vector3 position);
    bool isOnNavMesh() const;
    // Where the agent places its object (mesh position + baseOffset).
    Vector3 nextPosition() const;
    // The corner the agent is heading for; its position when it has no path.
    Vector3 steeringTarget() const;

    void OnEnable() override;
    void OnDisable() override;

private:
    friend class NavigationSystem;
    struct State;
    std::unique_ptr<State> state_;
};

}  // namespace sable
