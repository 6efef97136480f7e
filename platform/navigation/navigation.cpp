// The navigation system (mesh, queries, automatic build) and the agents' movement.
#include "platform/navigation/navigation.h"

#include <DetourCommon.h>
#include <DetourNavMesh.h>
#include <DetourNavMeshQuery.h>
#include <DetourPathCorridor.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <cmath>
#include <cstring>

#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation_internal.h"
#include "platform/physics/physics.h"
#include "platform/core/random.h"

namespace sable {
namespace nd = navigation_detail;

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();
// Sizes the shared path buffer and each agent's corridor alike, so whatever findPath returns fits
// the corridor in Plan. Raise one only together with the other.
constexpr int kMaxPathPolys = 256;
// Steering needs just the next corners. When the path has more, the last one kept lacks the end
// flag, and the distance to the end has to be found another way.
constexpr int kMaxCorners = 4;
constexpr int kMaxStraightPath = 256;
// A search that uses up this pool still succeeds in Detour, but with a path that stops short,
// which Plan and CalculatePath then report as partial.
constexpr int kMaxQueryNodes = 4096;
// An agent or a query point this near the mesh counts as on it ("a few metres").
constexpr float kSnapExtents[3] = {3.0f, 3.0f, 3.0f};
// A destination this near walkable ground is reached by a complete path; farther (up to the far
// box) the path is partial, ending at the nearest point.
constexpr float kNearExtents[3] = {1.5f, 2.0f, 1.5f};
constexpr float kFarExtents[3] = {8.0f, 8.0f, 8.0f};
// Corridor shortcuts are looked for this often per agent, and this far ahead.
constexpr float kOptimizeInterval = 0.25f;
constexpr float kOptimizeRange = 12.0f;
// A teleport of the object (rather than a small push) re-places the agent from scratch.
constexpr float kFollowLimit = 2.0f;

// Detour takes points as three floats in a row, so this relies on x, y and z lying next to each
// other in Vector3.
const float* P(const Vector3& v) {
    return &v.x;
}
float* P(Vector3& v) {
    return &v.x;
}
Vector3 V(const float* p) {
    return {p[0], p[1], p[2]};
}
// Height is ignored: (3, 9, 4) lies 5 from the origin.
float Dist2D(Vector3 a, Vector3 b) {
    return std::hypot(a.x - b.x, a.z - b.z);
}

// Detour takes its random source as a bare function pointer, so this cannot be a lambda with
// captures.
float RandomFloat() {
    return Random::value();
}

// Detour objects come from Detour's own allocator and must go back through its matching free
// functions, not through delete.
struct MeshDeleter {
    void operator()(dtNavMesh* m) const { dtFreeNavMesh(m); }
};
struct QueryDeleter {
    void operator()(dtNavMeshQuery* q) const { dtFreeNavMeshQuery(q); }
};

double MillisecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// A function-level static, so buildSettings() can hand out a lasting reference without creating
// the system.
const NavMeshBuildSettings& DefaultSettings() {
    static const NavMeshBuildSettings settings;
    return settings;
}
const NavMeshBuildResult& NoBuild() {
    static const NavMeshBuildResult result{false, "not built", false, 0, 0, 0, 0};
    return result;
}

}  // namespace

// What one agent keeps between frames: its place on the mesh, its path and its motion. The
// corridor holds polygon references that mean something just for the mesh they came from, so test
// onMesh through NavigationSystem::OnMesh, which also compares the generation.
struct NavMeshAgent::State {
    // The corridor has no buffer until init, and Place resets it before any path exists.
    State() { corridor.init(kMaxPathPolys); }

    // Its first polygon is the one under the agent, which is where Plan starts its search. Without
    // a path it shrinks to that single polygon.
    dtPathCorridor corridor;
    int index = -1;                // in the system's agent list; -1 while not registered
    std::uint32_t generation = 0;  // of the mesh the agent was placed on
    bool onMesh = false;
    bool hasPath = false;
    bool planned = false;  // `target` holds the end of a planned path
    // `request` holds a destination asked for, even if planning to it failed.
    bool requested = false;
    bool stopped = false;
    bool seen = false;  // `seenAt` holds where the agent last saw or put its object
    NavMeshPathStatus status = NavMeshPathStatus::Complete;
    // Zero after reaching the end, the distance still open when stopped short by stoppingDistance,
    // infinity after a failed plan.
    float leftOver = 0;  // remaining distance while there is no path
    // `request` is the point as asked for, `target` the end actually planned to on the mesh. `pos`
    // is the ground point, while `seenAt` is the object's position, baseOffset included.
    Vector3 request, target, pos, vel, desired, seenAt;
    float corners[kMaxCorners * 3] = {};
    unsigned char cornerFlags[kMaxCorners] = {};
    dtPolyRef cornerPolys[kMaxCorners] = {};
    int cornerCount = 0;
    float optimizeTimer = 0;
    std::uint64_t stamp = 0;  // bumped whenever position or path change
    // Starts at a value the stamp does not begin with, so the first read computes the distance
    // instead of trusting an empty cache.
    mutable std::uint64_t remainingStamp = ~0ull;
    mutable float remainingCache = 0;
};

// Owns the mesh of the world and moves the agents. Created on demand; Engine::Reset drops it.
class NavigationSystem final : public EngineSystem {
public:
    // Null when no system exists; calls that must not create one, such as disabling an agent, go
    // through here.
    static NavigationSystem* Find() { return Engine::GetSystem<NavigationSystem>(); }
    static NavigationSystem& Ensure() {
        if (NavigationSystem* s = Find()) return *s;
        auto system = std::make_unique<NavigationSystem>();
        // Taken before the move below empties the pointer. The object itself stays where it is, so
        // the reference and the event subscriptions remain good.
        NavigationSystem& ref = *system;
        // Engine::Reset clears the scene events along with the systems, so a new system
        // subscribes afresh.
        SceneManager::sceneBuilt().Add(&ref, &NavigationSystem::OnSceneBuilt);
        SceneManager::sceneLoaded().Add(&ref, &NavigationSystem::OnSceneLoaded);
        Engine::AddSystem(std::move(system));
        return ref;
    }
    // The system, with the automatic build done if one is due; for queries.
    static NavigationSystem& Ready() {
        NavigationSystem& s = Ensure();
        if (s.autoBuildDue_) s.AutoBuild();
        return s;
    }

    NavigationSystem() {
        // Polygons without the walk flag are invisible to the searches and moves that use this
        // filter.
        filter_.setIncludeFlags(nd::kWalkFlag);
        filter_.setExcludeFlags(0);
    }

    void PostUpdate(float dt) override {
        // Comes before the dt test, so a due build still happens while time stands still.
        if (autoBuildDue_) AutoBuild();
        // Stepping needs a usable mesh: following a moved object queries it without a further
        // check.
        if (dt <= 0 || !HasMesh()) return;
        for (NavMeshAgent* agent : agents_)
            StepAgent(*agent, dt);
    }

    // False also while a stale mesh is still held. Build looks at query_ directly instead, so it
    // can take that mesh back into use.
    bool HasMesh() const { return query_ != nullptr && !stale_; }

    // --- building --------------------------------------------------------------------------

    NavMeshBuildResult Build(std::span<const Vector3> vertices, std::span<const int> indices,
                             const NavMeshBuildSettings& settings) {
        // Takes the cheapest of three ways: keep the mesh in place if the input hash matches,
        // install tile data from the cache, or build fresh data and store it. Failure goes through
        // Fail, which leaves no mesh at all, not even the previous one.
        const auto start = std::chrono::steady_clock::now();
        // An explicit build settles a pending automatic one; otherwise the next update would
        // replace its result with a mesh of the world.
        autoBuildDue_ = false;
        NavMeshBuildResult r;
        r.inputHash = nd::HashBuildInput(vertices, indices, settings);
        if (query_ && r.inputHash == meshHash_) {
            // Same geometry as the mesh in place (a level loaded again): keep it and the agents.
            stale_ = false;
            // A failed build also drops the mesh, so with a mesh in place and a matching hash
            // lastBuild_ describes that mesh, and its counts carry over.
            r = lastBuild_;
            r.fromCache = true;
            r.milliseconds = MillisecondsSince(start);
            // The generation has not changed, so agents already placed keep their paths. Only
            // those registered while the mesh was stale still need a place.
            PlaceWaitingAgents();
            return lastBuild_ = r;
        }
        std::shared_ptr<const nd::BuiltMesh> built =
            nd::FindCachedMesh(r.inputHash, settings.cacheFolder);
        r.fromCache = built != nullptr;
        if (!built) {
            auto fresh = std::make_shared<nd::BuiltMesh>();
            std::string error;
            if (!nd::BuildMeshData(vertices, indices, settings, *fresh, error))
                return Fail(std::move(r), std::move(error), start);
            nd::StoreCachedMesh(r.inputHash, fresh, settings.cacheFolder);
            built = std::move(fresh);
        }
        if (std::string error = Install(*built); !error.empty())
            return Fail(std::move(r), std::move(error), start);
        // Recorded only after a successful install, so a matching hash stands for a mesh that is
        // really there.
        meshHash_ = r.inputHash;
        r.ok = true;
        r.tileCount = static_cast<int>(built->tiles.size());
        r.polygonCount = built->polygonCount;
        // Measured before the agents are moved over, so the time covers making the mesh and not
        // their re-placing and re-planning.
        r.milliseconds = MillisecondsSince(start);
        lastBuild_ = r;
        // Must follow the install: it puts the agents on the new mesh and plans their paths again
        // with the new query.
        MeshChanged();
        return r;
    }

    NavMeshBuildResult BuildFromWorld() {
        StaticGeometry geometry;
        Physics::CollectStaticGeometry(geometry, settings_.geometryLayerMask);
        return Build(geometry.vertices, geometry.indices, settings_);
    }

    void ClearMesh() {
        // After a clear the world stays without a mesh until a build is asked for or a scene is
        // loaded.
        autoBuildDue_ = false;
        stale_ = false;
        // The query points into the mesh, so it goes first.
        query_.reset();
        mesh_.reset();
        meshHash_ = 0;
        // With no mesh left this takes each registered agent off it and drops its path; their
        // objects stay where they are.
        MeshChanged();
    }

    // --- agents ----------------------------------------------------------------------------

    void Register(NavMeshAgent& a) {
        NavMeshAgent::State& s = *a.state_;
        // Registering twice changes nothing. The index doubles as the agent's slot in the list, so
        // a second entry would break removal.
        if (s.index >= 0) return;
        s.index = static_cast<int>(agents_.size());
        agents_.push_back(&a);
        s.onMesh = false;
        // Forgets where the object was last seen, so the first placement writes its position
        // without comparing.
        s.seen = false;
        // Without a usable mesh the agent waits; the end of a later build places it.
        if (HasMesh()) PlaceFromObject(a);
    }
    // Removes in constant time by moving the last agent into the gap, so the stepping order can
    // change. With four agents, removing slot 1 puts the fourth there and sets its index to 1.
    void Unregister(NavMeshAgent& a) {
        NavMeshAgent::State& s = *a.state_;
        if (s.index < 0) return;
        NavMeshAgent* last = agents_.back();
        agents_[static_cast<std::size_t>(s.index)] = last;
        last->state_->index = s.index;
        agents_.pop_back();
        // Must come last: the moved agent takes its index from this one, and when the agent is
        // itself the last entry both are the same state.
        s.index = -1;
    }

    bool OnMesh(const NavMeshAgent::State& s) const {
        return s.onMesh && HasMesh() && s.generation == generation_;
    }

    // Plans a path from the agent's place to `target`.
    bool Plan(NavMeshAgent& a, Vector3 target) {
        NavMeshAgent::State& s = *a.state_;
        // Stored before anything can fail, so destination() can still report it and a later mesh
        // change can plan to the point originally asked for.
        s.request = target;
        s.requested = true;
        if (!OnMesh(s)) return Fail(s);
        dtPolyRef endRef = 0;
        Vector3 end;
        bool near = true;
        // The small box decides whether the goal counts as reached. A target 5 units beyond a
        // straight edge is missed here and found by the 8-unit box below, which makes the path
        // partial.
        query_->findNearestPoly(P(target), kNearExtents, &filter_, &endRef, P(end));
        if (!endRef) {
            near = false;
            query_->findNearestPoly(P(target), kFarExtents, &filter_, &endRef, P(end));
        }
        if (!endRef) return Fail(s);
        int count = 0;
        dtStatus st = query_->findPath(s.corridor.getFirstPoly(), endRef, P(s.pos), P(end),
                                       &filter_, path_, &count, kMaxPathPolys);
        if (dtStatusFailed(st) || count == 0) return Fail(s);
        // Detour reports success even if the goal cannot be reached and returns the way to the
        // closest polygon it found, so the last polygon has to be compared.
        const bool reached = path_[count - 1] == endRef;
        // Pulls the end back onto the last polygon reached; the corridor's target must lie in its
        // final polygon.
        if (!reached) query_->closestPointOnPoly(path_[count - 1], P(end), P(end), nullptr);
        // The corridor copies the polygons, so the shared buffer is free for the next query.
        s.corridor.setCorridor(P(end), path_, count);
        s.target = end;
        s.planned = true;
        s.hasPath = true;
        s.status = reached && near ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
        s.optimizeTimer = kOptimizeInterval;
        ++s.stamp;
        // Done at once, so steeringTarget() and remainingDistance() have corners to work with
        // before the next update.
        FindCorners(s);
        return true;
    }

    bool Warp(NavMeshAgent& a, Vector3 position) {
        if (!a.isActiveAndEnabled() || !HasMesh()) return false;
        NavMeshAgent::State& s = *a.state_;
        // Place changes nothing when it fails, so a refused warp keeps the agent's position and
        // path.
        if (!Place(s, position)) return false;
        s.leftOver = 0;
        s.status = NavMeshPathStatus::Complete;
        WriteObject(a);
        return true;
    }

    void ResetPath(NavMeshAgent::State& s) {
        // Leaves `planned` and `target` alone, so destination() still gives the last planned end.
        // The velocity stays too; the following steps brake it within the acceleration limit.
        ClearPath(s);
        s.leftOver = 0;
        s.status = NavMeshPathStatus::Complete;
    }

    float Remaining(const NavMeshAgent::State& s) const {
        if (!s.hasPath) return s.leftOver;
        // Summing a long corridor is costly and callers may ask often, so the result holds until a
        // move or a path change bumps the stamp.
        if (s.remainingStamp == s.stamp) return s.remainingCache;
        float total = 0;
        const int n = s.cornerCount;
        // Only with the end flag on the last corner do the corners reach the end of the path;
        // their sum is then the whole distance.
        if (n > 0 && (s.cornerFlags[n - 1] & DT_STRAIGHTPATH_END)) {
            total = CornerDistance(s, n);
        } else if (HasMesh()) {
            // The end lies beyond the few corners kept for steering: walk the whole corridor.
            int count = 0;
            query_->findStraightPath(P(s.pos), P(s.target), s.corridor.getPath(),
                                     s.corridor.getPathCount(), straight_, nullptr, nullptr, &count,
                                     kMaxStraightPath);
            Vector3 prev = s.pos;
            for (int i = 0; i < count; ++i) {
                Vector3 c = V(&straight_[i * 3]);
                total += Vector3::Distance(prev, c);
                prev = c;
            }
        } else {
            // The path outlives its mesh while a new scene starts. The straight line is the best
            // answer without queries.
            total = Vector3::Distance(s.pos, s.target);
        }
        s.remainingStamp = s.stamp;
        s.remainingCache = total;
        return total;
    }

    // --- queries ---------------------------------------------------------------------------

    dtNavMeshQuery* query() const { return HasMesh() ? query_.get() : nullptr; }
    // `r`, cut down to what reaches the far side of the mesh from `p`: Detour visits every tile
    // slot a search box covers, so a huge box must not be passed on.
    float Reach(Vector3 p, float r) const {
        // Finds the largest distance along one axis from `p` to either side of the mesh bounds.
        // With bounds 0 to 10 on each axis, p = (2, 0, 5) and r = 1000, `far` is 10 and the result
        // 11.
        float far = 0;
        for (int k = 0; k < 3; ++k)
            far = std::max({far, std::fabs(P(p)[k] - bmin_[k]), std::fabs(P(p)[k] - bmax_[k])});
        return std::min(r, far + 1.0f);
    }
    const dtQueryFilter& filter() const { return filter_; }
    // Scratch space shared with Plan and the other queries; the next search overwrites it, so use
    // the contents before starting one.
    dtPolyRef* pathBuffer() { return path_; }
    float* straightBuffer() { return straight_; }

    NavMeshBuildSettings settings_;
    NavMeshBuildResult lastBuild_ = NoBuild();

private:
    void OnSceneBuilt(const std::string&) {
        // Agents woken while the new scene starts must not settle on the old level's mesh; they
        // wait for the build that follows the load.
        if (query_) stale_ = true;
    }
    void OnSceneLoaded(const std::string&) { AutoBuild(); }

    void AutoBuild() {
        autoBuildDue_ = false;
        StaticGeometry geometry;
        Physics::CollectStaticGeometry(geometry, settings_.geometryLayerMask);
        // Handled before Build, so a scene without geometry ends with no mesh and no error in the
        // log.
        if (geometry.indices.empty()) {
            // A menu or an empty scene: nothing to walk on, nothing to report.
            ClearMesh();
            lastBuild_ = NoBuild();
            lastBuild_.message = "no geometry to build from";
            return;
        }
        NavMeshBuildResult r = Build(geometry.vertices, geometry.indices, settings_);
        if (!r.ok)
            Log::Error("Navigation mesh of scene '" + SceneManager::GetActiveSceneName() +
                       "' could not be built: " + r.message);
    }

    NavMeshBuildResult Fail(NavMeshBuildResult r, std::string error,
                            std::chrono::steady_clock::time_point start) {
        // Takes the agents off as well, so after a failure none goes on walking on data that no
        // longer matches the world.
        ClearMesh();
        r.ok = false;
        r.message = std::move(error);
        r.milliseconds = MillisecondsSince(start);
        return lastBuild_ = r;
    }

    // Makes a live mesh from tile data; an error message on failure.
    std::string Install(const nd::BuiltMesh& built) {
        // The old mesh goes before the new one is tried. An error returned from here therefore
        // leaves nothing installed, and Build clears the remaining state through Fail.
        query_.reset();
        mesh_.reset();
        // Held locally until everything has worked, so each early return frees a half-filled mesh.
        std::unique_ptr<dtNavMesh, MeshDeleter> mesh(dtAllocNavMesh());
        if (!mesh || dtStatusFailed(mesh->init(&built.params))) return "could not set up the mesh";
        for (const auto& tile : built.tiles) {
            // Detour writes its links into the tile data, so each mesh gets its own copy.
            auto* data =
                static_cast<unsigned char*>(dtAlloc(static_cast<int>(tile.size()), DT_ALLOC_PERM));
            if (!data) return "out of memory for the mesh";
            std::memcpy(data, tile.data(), tile.size());
            // With DT_TILE_FREE_DATA the mesh owns the buffer once addTile succeeds. On failure it
            // is still ours, hence the dtFree below.
            if (dtStatusFailed(mesh->addTile(data, static_cast<int>(tile.size()), DT_TILE_FREE_DATA,
                                             0, nullptr))) {
                dtFree(data);
                return "could not add a tile to the mesh";
            }
        }
        std::unique_ptr<dtNavMeshQuery, QueryDeleter> query(dtAllocNavMeshQuery());
        if (!query || dtStatusFailed(query->init(mesh.get(), kMaxQueryNodes)))
            return "could not set up mesh queries";
        // The bounds start inside out, so the first tile sets both ends. Reach uses them to limit
        // search boxes.
        dtVset(bmin_, kInfinity, kInfinity, kInfinity);
        dtVset(bmax_, -kInfinity, -kInfinity, -kInfinity);
        for (const auto& tile : built.tiles) {
            // Copied out instead of cast, so the header can be read whatever the alignment of the
            // tile bytes.
            dtMeshHeader header;
            std::memcpy(&header, tile.data(), sizeof header);
            dtVmin(bmin_, header.bmin);
            dtVmax(bmax_, header.bmax);
        }
        // Moving the owning pointer does not move the mesh, so the pointer the query was given
        // stays good.
        mesh_ = std::move(mesh);
        query_ = std::move(query);
        stale_ = false;
        return {};
    }

    // Every agent leaves the old mesh; on a new one each settles where its object stands and
    // walks on to its destination.
    void MeshChanged() {
        // Bumped first: Place stamps agents with the new number, and whatever still carries the
        // old one no longer counts as on the mesh.
        ++generation_;
        for (NavMeshAgent* a : agents_) {
            NavMeshAgent::State& s = *a->state_;
            // Both are read before ClearPath and the onMesh reset below wipe what they depend on.
            const bool walking = s.hasPath;
            const Vector3 from = s.onMesh ? s.pos : ObjectPoint(*a);
            ClearPath(s);
            s.onMesh = false;
            if (!HasMesh()) continue;
            if (Place(s, from)) {
                WriteObject(*a);
                // Uses the point originally asked for, not the old snapped end, so a path that was
                // partial may become complete on the new mesh.
                if (walking) Plan(*a, s.request);
            } else {
                Watch(*a);
            }
        }
    }
    void PlaceWaitingAgents() {
        for (NavMeshAgent* a : agents_)
            if (!OnMesh(*a->state_)) PlaceFromObject(*a);
    }

    static Vector3 ObjectPoint(const NavMeshAgent& a) {
        // The inverse of WriteObject: baseOffset is how far the object sits above its ground
        // point.
        return a.transform().position() - Vector3::up() * a.baseOffset;
    }
    void PlaceFromObject(NavMeshAgent& a) {
        if (Place(*a.state_, ObjectPoint(a)))
            WriteObject(a);
        else
            Watch(a);
    }
    // Off the mesh: try again once the object has been moved.
    static void Watch(NavMeshAgent& a) {
        // Remembering the spot spares a mesh search on each update: StepAgent tries again only
        // after the object has left it.
        a.state_->seenAt = a.transform().position();
        a.state_->seen = true;
    }

    // Puts the agent on the mesh point nearest `p`, without a path; false, changing nothing,
    // when the mesh is not within a few metres.
    bool Place(NavMeshAgent::State& s, Vector3 p) {
        dtPolyRef ref = 0;
        Vector3 nearest;
        query_->findNearestPoly(P(p), kSnapExtents, &filter_, &ref, P(nearest));
        if (!ref) return false;
        s.corridor.reset(ref, P(nearest));
        s.pos = nearest;
        // A placed agent starts at rest; speed from its former place does not carry over.
        s.vel = s.desired = Vector3::zero();
        s.onMesh = true;
        s.generation = generation_;
        // Needs pos, onMesh and the generation set first, because it resets the corridor to the
        // agent's position.
        ClearPath(s);
        return true;
    }

    // Drops the path but leaves status, leftOver and `planned` for the caller to settle, since
    // arriving, failing and resetting each want different values.
    void ClearPath(NavMeshAgent::State& s) {
        s.hasPath = false;
        s.cornerCount = 0;
        s.desired = Vector3::zero();
        // Keeps the one polygon under the agent, so it can still coast or be pushed along the mesh
        // without a path.
        if (s.onMesh && HasMesh()) s.corridor.reset(s.corridor.getFirstPoly(), P(s.pos));
        ++s.stamp;
    }

    bool Fail(NavMeshAgent::State& s) {
        ClearPath(s);
        s.planned = false;
        s.status = NavMeshPathStatus::Invalid;
        // Infinity keeps a check such as "remaining distance within stopping distance" from taking
        // a failed plan for an arrival.
        s.leftOver = kInfinity;
        return false;
    }

    void FindCorners(NavMeshAgent::State& s) {
        // Detour drops leading corners that the agent practically stands on, so a path can yield
        // none at all.
        s.cornerCount = s.corridor.findCorners(s.corners, s.cornerFlags, s.cornerPolys, kMaxCorners,
                                               query_.get(), &filter_);
    }

    // Distance from the agent along the first `n` corners.
    static float CornerDistance(const NavMeshAgent::State& s, int n) {
        float total = 0;
        Vector3 prev = s.pos;
        for (int i = 0; i < n; ++i) {
            Vector3 c = V(&s.corners[i * 3]);
            total += Vector3::Distance(prev, c);
            prev = c;
        }
        return total;
    }

    void Arrive(NavMeshAgent::State& s, bool atEnd, float left) {
        if (atEnd) {
            // The corridor moves first: ClearPath below resets it to its first polygon, which must
            // by then be the one holding the target.
            s.corridor.movePosition(P(s.target), query_.get(), &filter_);
            s.pos = s.target;
        }
        ClearPath(s);
        s.leftOver = atEnd ? 0.0f : left;
        s.vel = Vector3::zero();
    }

    void WriteObject(NavMeshAgent& a) {
        NavMeshAgent::State& s = *a.state_;
        if (!a.updatePosition) return;
        const Vector3 placed = s.pos + Vector3::up() * a.baseOffset;
        // Skips a write that would change nothing, yet still writes the first time, when no
        // position has been recorded.
        if (!s.seen || placed != s.seenAt) a.transform().SetPosition(placed);
        // Records the agent's own write, so the next step does not take it for a move made by
        // someone else.
        s.seenAt = placed;
        s.seen = true;
    }

    // The object was moved by someone else (a script, its body): the agent follows it, kept on
    // the mesh, and a teleport re-places it.
    void FollowObject(NavMeshAgent& a, Vector3 p) {
        NavMeshAgent::State& s = *a.state_;
        // Horizontal and vertical shifts are tested apart. A push of 0.5 slides the agent along
        // and keeps its path; a jump of 10 places it afresh and plans again.
        if (s.onMesh && Dist2D(p, s.pos) <= kFollowLimit &&
            std::fabs(p.y - s.pos.y) <= kFollowLimit) {
            s.corridor.movePosition(P(p), query_.get(), &filter_);
            // Read back because the corridor stops at the mesh border. If the object was pushed
            // past it, the WriteObject at the end of the step pulls it back.
            s.pos = V(s.corridor.getPos());
            ++s.stamp;
            return;
        }
        // Place clears the path, so this must be noted before it.
        const bool walking = s.hasPath;
        if (!Place(s, p)) {
            // Taken off the mesh: the agent lets go until the object comes back near it.
            ClearPath(s);
            s.onMesh = false;
            return;
        }
        WriteObject(a);
        if (walking) Plan(a, s.request);
    }

    // One update of an agent, in fixed order: take in outside moves of the object, steer for a
    // wanted velocity, approach it within the acceleration limit, move along the mesh, then write
    // position and facing back to the object.
    void StepAgent(NavMeshAgent& a, float dt) {
        NavMeshAgent::State& s = *a.state_;
        if (a.updatePosition && s.seen) {
            const Vector3 now = a.transform().position();
            // The squared limit means a shift of 0.0001 units, so rounding in the transform does
            // not count as a move.
            if ((now - s.seenAt).sqrMagnitude() > 1e-8f) {
                s.seenAt = now;
                FollowObject(a, now - Vector3::up() * a.baseOffset);
            }
        }
        if (!OnMesh(s)) return;

        // Steering: towards the next corner, looking one corner ahead to round it smoothly.
        Vector3 desired;
        // Infinity means the end is not among the known corners, so neither braking nor the
        // stopping distance applies yet.
        float toEnd = kInfinity;
        if (s.hasPath) {
            s.optimizeTimer -= dt;
            // Works on the corners of the previous search and aims at the second one, so it needs
            // at least two. It shortens the corridor before the corners are looked up again.
            if (s.optimizeTimer <= 0 && s.cornerCount > 1) {
                s.optimizeTimer = kOptimizeInterval;
                s.corridor.optimizePathVisibility(&s.corners[3], kOptimizeRange, query_.get(),
                                                  &filter_);
            }
            FindCorners(s);
            const int n = s.cornerCount;
            if (n > 0 && (s.cornerFlags[n - 1] & DT_STRAIGHTPATH_END)) toEnd = CornerDistance(s, n);
            // No corner left while a path exists means the agent is practically on its end.
            if (n == 0) {
                Arrive(s, true, 0);
            } else if (toEnd <= a.stoppingDistance) {
                Arrive(s, false, toEnd);
            } else if (!s.stopped) {
                Vector3 d0 = V(&s.corners[0]) - s.pos;
                Vector3 d1 = V(&s.corners[std::min(1, n - 1) * 3]) - s.pos;
                // Steering is flat; height comes from moving along the mesh.
                d0.y = d1.y = 0;
                const float len0 = d0.magnitude();
                const float len1 = d1.magnitude();
                if (len1 > 0.001f) d1 = d1 / len1;
                // Leans away from the turn to round it in a curve. With corners at (4, 0, 0) and
                // (4, 0, 3) from the agent, d1 is (0.8, 0, 0.6) and the sum (2.4, 0, -1.2),
                // swinging wide first. With a single corner it is simply half of d0, the same
                // direction.
                Vector3 dir = (d0 - d1 * (len0 * 0.5f)).normalized();
                if (dir == Vector3::zero()) dir = d0.normalized();
                float want = std::max(0.0f, a.speed);
                // The highest speed from which the agent can still stop in the distance left: with
                // acceleration 8 and 4 units to go, sqrt(2 * 8 * 4) = 8. The branch above ensures
                // toEnd exceeds stoppingDistance, so the root is never of a negative number.
                if (a.autoBraking && toEnd < kInfinity)
                    want = std::min(want, std::sqrt(2.0f * std::max(0.0f, a.acceleration) *
                                                    (toEnd - a.stoppingDistance)));
                desired = dir * want;
            }
        }
        // Stays zero when stopped, just arrived or without a path, and the velocity below then
        // runs down to rest.
        s.desired = desired;

        Vector3 dv = desired - s.vel;
        const float maxDv = std::max(0.0f, a.acceleration) * dt;
        const float dvLen = dv.magnitude();
        // Turning and braking share this limit: acceleration 8 at a dt of 0.02 changes the
        // velocity by at most 0.16. As maxDv is not negative, the division never meets a zero
        // length.
        if (dvLen > maxDv) dv = dv * (maxDv / dvLen);
        s.vel += dv;

        // Does not ask for a path: an agent whose path was reset, or one given a velocity, still
        // coasts.
        if (s.vel.sqrMagnitude() > 1e-12f) {
            const Vector3 step = s.vel * dt;
            // If this step would reach the end, aim at the target itself, so a fast agent does not
            // overshoot and turn back.
            const bool landing = s.hasPath && toEnd <= step.magnitude();
            const Vector3 next = landing ? s.target : s.pos + step;
            s.corridor.movePosition(P(next), query_.get(), &filter_);
            s.pos = V(s.corridor.getPos());
            ++s.stamp;
            // Checked after the move, because the mesh border may have stopped the agent short; it
            // then keeps its path and tries again next step.
            if (landing && Dist2D(s.pos, s.target) < 1e-3f) Arrive(s, true, 0);
        }
        WriteObject(a);

        if (a.updateRotation) {
            const Vector3 flat{s.vel.x, 0, s.vel.z};
            // Below 0.1 units per second the direction is mostly noise, so the agent keeps its
            // facing.
            if (flat.sqrMagnitude() > 0.01f) {
                Transform& t = a.transform();
                const Quaternion current = t.rotation();
                const Quaternion goal = Quaternion::LookRotation(flat);
                if (Quaternion::Angle(current, goal) > 0)
                    t.SetRotation(Quaternion::RotateTowards(current, goal, a.angularSpeed * dt));
            }
        }
    }

    // Declared before the query, so it is destroyed after it.
    std::unique_ptr<dtNavMesh, MeshDeleter> mesh_;
    std::unique_ptr<dtNavMeshQuery, QueryDeleter> query_;
    dtQueryFilter filter_;
    float bmin_[3] = {}, bmax_[3] = {};
    std::uint64_t meshHash_ = 0;
    // Starts above the 0 of a fresh agent state, so an agent never placed cannot match.
    std::uint32_t generation_ = 1;
    bool autoBuildDue_ = true;  // a scene may already stand when the system is made
    bool stale_ = false;        // a new scene is starting; the mesh is the old level's
    std::vector<NavMeshAgent*> agents_;
    dtPolyRef path_[kMaxPathPolys] = {};
    // Mutable because Remaining, a const read, uses it as scratch space.
    mutable float straight_[kMaxStraightPath * 3] = {};
};

// --- NavMesh --------------------------------------------------------------------------------

NavMeshBuildResult NavMesh::Build(const StaticGeometry& geometry,
                                  const NavMeshBuildSettings& settings) {
    return Build(geometry.vertices, geometry.indices, settings);
}

NavMeshBuildResult NavMesh::Build(std::span<const Vector3> vertices, std::span<const int> indices,
                                  const NavMeshBuildSettings& settings) {
    return NavigationSystem::Ensure().Build(vertices, indices, settings);
}

NavMeshBuildResult NavMesh::BuildNow() {
    return NavigationSystem::Ensure().BuildFromWorld();
}

void NavMesh::SetBuildSettings(const NavMeshBuildSettings& settings) {
    // Only stored: the mesh in place stays as it is until the next build of the world.
    NavigationSystem::Ensure().settings_ = settings;
}

const NavMeshBuildSettings& NavMesh::buildSettings() {
    // Asking does not create the system. A reference into an existing one lasts only as long as
    // that system.
    NavigationSystem* s = NavigationSystem::Find();
    return s ? s->settings_ : DefaultSettings();
}

const NavMeshBuildResult& NavMesh::lastBuild() {
    NavigationSystem* s = NavigationSystem::Find();
    return s ? s->lastBuild_ : NoBuild();
}

bool NavMesh::IsBuilt() {
    // May run the automatic build first, so this call can take as long as a build.
    return NavigationSystem::Ready().HasMesh();
}

void NavMesh::Clear() {
    NavigationSystem::Ensure().ClearMesh();
}

std::string NavMesh::UserCacheFolder() {
    // As the XDG base directories say: a relative value is to be ignored.
    if (const char* xdg = std::getenv("XDG_CACHE_HOME"); xdg && xdg[0] == '/')
        return (std::filesystem::path(xdg) / "sableops").string();
    if (const char* home = std::getenv("HOME"); home && home[0] != '\0')
        return (std::filesystem::path(home) / ".cache" / "sableops").string();
    // Without either variable there is no folder to offer, and the result is empty.
    return {};
}

void NavMesh::ClearCache() {
    nd::ClearMemoryCache();
}

bool NavMesh::SamplePosition(Vector3 source, NavMeshHit& hit, float maxDistance, int areaMask) {
    hit = {};
    NavigationSystem& sys = NavigationSystem::Ready();
    dtNavMeshQuery* q = sys.query();
    // Written as a negation so that a NaN distance is refused along with zero and negative ones.
    // Walkable ground has just the one area, bit 0 of the mask.
    if (!q || !(areaMask & 1) || !(maxDistance > 0)) return false;
    // Detour's box search finds the nearest polygon; the distance test makes the box a ball.
    const float r = sys.Reach(source, maxDistance);
    const float extents[3] = {r, r, r};
    dtPolyRef ref = 0;
    Vector3 nearest;
    q->findNearestPoly(P(source), extents, &sys.filter(), &ref, P(nearest));
    if (!ref) return false;
    const float d = Vector3::Distance(source, nearest);
    // A box of half-size 2 reaches about 3.46 at its corners, so a point found there can still be
    // too far.
    if (d > maxDistance) return false;
    hit.position = nearest;
    hit.normal = Vector3::up();
    hit.distance = d;
    hit.mask = 1;
    hit.hit = true;
    return true;
}

bool NavMesh::CalculatePath(Vector3 source, Vector3 target, NavMeshPath& path, int areaMask) {
    // Cleared before any check, so a failed call never leaves the corners of an earlier path.
    path.Clear();
    NavigationSystem& sys = NavigationSystem::Ready();
    dtNavMeshQuery* q = sys.query();
    if (!q || !(areaMask & 1)) return false;
    const dtQueryFilter* f = &sys.filter();
    dtPolyRef startRef = 0, endRef = 0;
    Vector3 start, end;
    q->findNearestPoly(P(source), kSnapExtents, f, &startRef, P(start));
    if (!startRef) return false;
    bool near = true;
    q->findNearestPoly(P(target), kNearExtents, f, &endRef, P(end));
    if (!endRef) {
        near = false;
        q->findNearestPoly(P(target), kFarExtents, f, &endRef, P(end));
    }
    if (!endRef) return false;
    // Borrows the system's scratch buffers; the corners are copied into `path` before returning,
    // so nothing refers to them afterwards.
    dtPolyRef* polys = sys.pathBuffer();
    int count = 0;
    if (dtStatusFailed(
            q->findPath(startRef, endRef, P(start), P(end), f, polys, &count, kMaxPathPolys)) ||
        count == 0)
        return false;
    // The same test as in Plan: a search that cannot reach the goal still succeeds, and the end is
    // then moved onto the last polygon it got to.
    const bool reached = polys[count - 1] == endRef;
    if (!reached) q->closestPointOnPoly(polys[count - 1], P(end), P(end), nullptr);
    float* straight = sys.straightBuffer();
    int corners = 0;
    q->findStraightPath(P(start), P(end), polys, count, straight, nullptr, nullptr, &corners,
                        kMaxStraightPath);
    path.corners.reserve(static_cast<std::size_t>(corners));
    for (int i = 0; i < corners; ++i)
        path.corners.push_back(V(&straight[i * 3]));
    path.status = reached && near ? NavMeshPathStatus::Complete : NavMeshPathStatus::Partial;
    return true;
}

// True means the way is blocked. Without a mesh, with the area masked out or with no ground near
// the source it also returns true, and only the source position is filled in.
bool NavMesh::Raycast(Vector3 source, Vector3 target, NavMeshHit& hit, int areaMask) {
    hit = {};
    hit.position = source;
    NavigationSystem& sys = NavigationSystem::Ready();
    dtNavMeshQuery* q = sys.query();
    if (!q || !(areaMask & 1)) return true;
    const dtQueryFilter* f = &sys.filter();
    dtPolyRef startRef = 0;
    Vector3 start;
    q->findNearestPoly(P(source), kSnapExtents, f, &startRef, P(start));
    if (!startRef) return true;
    float t = 0;
    Vector3 normal;
    int visited = 0;
    q->raycast(startRef, P(start), P(target), f, &t, P(normal), sys.pathBuffer(), &visited,
               kMaxPathPolys);
    // Detour gives a huge t when the ray gets through, and otherwise the fraction travelled: t =
    // 0.25 on a ray of length 8 stops it after 2.
    const bool blocked = t <= 1.0f;
    Vector3 end = blocked ? start + (target - start) * t : target;
    // The ray runs in the horizontal plane; the stop point gets the ground's height.
    if (visited > 0) {
        float h = end.y;
        // If the height lookup fails, the height interpolated along the ray is kept.
        if (dtStatusSucceed(q->getPolyHeight(sys.pathBuffer()[visited - 1], P(end), &h))) end.y = h;
    }
    hit.position = end;
    hit.normal = blocked ? normal : Vector3::zero();
    // Measured from the snapped start, not from `source`, and without height.
    hit.distance = Dist2D(start, end);
    hit.mask = 1;
    hit.hit = blocked;
    return blocked;
}

bool NavMesh::RandomReachablePoint(Vector3 center, float radius, Vector3& result) {
    NavigationSystem& sys = NavigationSystem::Ready();
    dtNavMeshQuery* q = sys.query();
    // Refuses infinite and NaN radii, which would leave the search without a usable circle.
    if (!q || !std::isfinite(radius)) return false;
    const dtQueryFilter* f = &sys.filter();
    dtPolyRef startRef = 0;
    Vector3 start;
    q->findNearestPoly(P(center), kSnapExtents, f, &startRef, P(start));
    if (!startRef) return false;
    if (radius <= 0) {
        result = start;
        return true;
    }
    // Detour picks a polygon the circle touches, then a point anywhere in it: draw again until
    // the point lies inside the circle.
    for (int attempt = 0; attempt < 16; ++attempt) {
        dtPolyRef ref = 0;
        Vector3 p;
        if (dtStatusFailed(q->findRandomPointAroundCircle(startRef, P(start), radius, f,
                                                          &RandomFloat, &ref, P(p))))
            break;
        // Measured from the centre asked for, not from the snapped start the search runs around.
        if (Dist2D(p, center) <= radius) {
            result = p;
            return true;
        }
    }
    // The fallback once the draws fail. `result` is written even when the return is false, which
    // happens if the snapped start lies outside the circle: 2 units away with a radius of 1, for
    // example.
    result = start;
    return Dist2D(start, center) <= radius;
}

// --- NavMeshAgent ---------------------------------------------------------------------------

NavMeshAgent::NavMeshAgent() : state_(std::make_unique<State>()) {}
// Defined here because State is complete only in this file, and the owning pointer needs the whole
// type to delete it.
NavMeshAgent::~NavMeshAgent() = default;

void NavMeshAgent::OnEnable() {
    NavigationSystem::Ensure().Register(*this);
}

void NavMeshAgent::OnDisable() {
    // Looks the system up without creating it, since an agent may be disabled after the engine has
    // dropped its systems.
    if (NavigationSystem* sys = NavigationSystem::Find()) sys->Unregister(*this);
    State& s = *state_;
    // Done by hand so it also works without a system. The last destination is kept, and
    // destination() goes on reporting it.
    s.onMesh = false;
    s.hasPath = false;
    s.cornerCount = 0;
    s.vel = s.desired = Vector3::zero();
    s.leftOver = 0;
    ++s.stamp;
}

bool NavMeshAgent::SetDestination(Vector3 target) {
    NavigationSystem* sys = NavigationSystem::Find();
    if (!sys || !isActiveAndEnabled()) {
        // Leaves the same signs of failure as a failed plan: invalid status, infinite distance and
        // the request remembered.
        state_->request = target;
        state_->requested = true;
        state_->status = NavMeshPathStatus::Invalid;
        state_->leftOver = kInfinity;
        return false;
    }
    return sys->Plan(*this, target);
}

Vector3 NavMeshAgent::destination() const {
    const State& s = *state_;
    // Prefers the end on the mesh, then the raw request of a failed plan, and with neither the
    // agent's own place.
    if (s.planned) return s.target;
    return s.requested ? s.request : nextPosition();
}

bool NavMeshAgent::hasPath() const {
    return state_->hasPath;
}
NavMeshPathStatus NavMeshAgent::pathStatus() const {
    return state_->status;
}

float NavMeshAgent::remainingDistance() const {
    NavigationSystem* sys = NavigationSystem::Find();
    if (!sys) return state_->hasPath ? kInfinity : state_->leftOver;
    return sys->Remaining(*state_);
}

Vector3 NavMeshAgent::desiredVelocity() const {
    return state_->desired;
}
Vector3 NavMeshAgent::velocity() const {
    return state_->vel;
}
void NavMeshAgent::SetVelocity(Vector3 v) {
    // Vertical speed is dropped because the mesh decides the height. The next step starts from
    // this value and steers it back towards the wanted velocity within the acceleration limit.
    state_->vel = {v.x, 0, v.z};
}
bool NavMeshAgent::isStopped() const {
    return state_->stopped;
}
void NavMeshAgent::SetIsStopped(bool stopped) {
    // The path is kept, so the agent brakes to rest and walks on when released.
    state_->stopped = stopped;
}

void NavMeshAgent::ResetPath() {
    if (NavigationSystem* sys = NavigationSystem::Find()) {
        sys->ResetPath(*state_);
    } else {
        state_->hasPath = false;
        state_->leftOver = 0;
        state_->status = NavMeshPathStatus::Complete;
    }
}

bool NavMeshAgent::Warp(Vector3 position) {
    NavigationSystem* sys = NavigationSystem::Find();
    return sys && sys->Warp(*this, position);
}

bool NavMeshAgent::isOnNavMesh() const {
    NavigationSystem* sys = NavigationSystem::Find();
    return sys && isActiveAndEnabled() && sys->OnMesh(*state_);
}

Vector3 NavMeshAgent::nextPosition() const {
    const State& s = *state_;
    // Off the mesh `pos` is out of date, so the object's own position is given.
    if (!s.onMesh) return transform().position();
    return s.pos + Vector3::up() * baseOffset;
}

Vector3 NavMeshAgent::steeringTarget() const {
    const State& s = *state_;
    // The first corner is the one being walked to; it dates from the last step or plan.
    if (s.hasPath && s.cornerCount > 0) return V(s.corners);
    return s.pos;
}

}  // namespace sable
