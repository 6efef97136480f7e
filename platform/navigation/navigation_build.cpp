// Recast build of navigation tiles and the cache of built meshes.
#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <DetourNavMeshBuilder.h>
#include <Recast.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <list>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <utility>

#include "platform/core/log.h"
#include "platform/navigation/navigation_internal.h"

namespace sable::navigation_detail {
namespace {

// Bumped whenever the build or the file layout changes, so old cache entries stop matching.
constexpr std::uint32_t kFormatVersion = 1;
constexpr char kFileMagic[4] = {'S', 'N', 'A', 'V'};
// StoreCachedMesh drops entries from the back of the list beyond this count, so a fifth distinct
// mesh pushes out the one used longest ago.
constexpr std::size_t kMemoryCacheEntries = 4;
// 512u << 20 is 536,870,912 bytes. ReadCacheFile does not load a larger file; it treats it like a
// damaged one, and the mesh is built again.
constexpr std::uintmax_t kMaxCacheFileBytes = 512u << 20;

// Running 64-bit hash in the FNV-1a manner: xor a byte in, then multiply, so the order of the
// bytes matters. It serves both as the cache key (HashBuildInput) and as the checksum at the end
// of a cache file; changing either constant makes every existing cache file stop matching.
struct Fnv {
    std::uint64_t h = 1469598103934665603ull;
    void Bytes(const void* data, std::size_t n) {
        const auto* p = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    }
    template <class T>
    void Value(const T& v) {
        // Hashes the object's raw bytes, so T must have no padding: padding bytes may differ
        // between equal values and would change the key. The callers here pass plain numbers.
        Bytes(&v, sizeof v);
    }
};

// Keeps the first error Recast reports, for the build result's message.
class BuildContext : public rcContext {
public:
    // The base must be constructed enabled, because rcContext passes messages to doLog only while
    // logging is on. The timers are switched off again since nothing here reads them.
    BuildContext() : rcContext(true) { enableTimer(false); }
    std::string firstError;

protected:
    void doLog(const rcLogCategory category, const char* msg, const int len) override {
        if (category == RC_LOG_ERROR && firstError.empty()) firstError.assign(msg, len);
    }
};

// One tile of work: its place in the tile grid (y counts along world z) and the triangles that can
// touch it. BuildMeshData fills the jobs, and one worker consumes each.
struct TileJob {
    int x = 0, y = 0;
    std::vector<int> triangles;  // indices into the triangle list
};

// Input that all tile workers read at the same time without a lock. The pointers refer to the
// caller's spans and to vectors local to BuildMeshData, which joins its threads before those go
// away; nothing may write to them while tiles are being built.
struct Shared {
    const float* verts = nullptr;
    int vertCount = 0;
    const int* tris = nullptr;
    const unsigned char* areas = nullptr;
    // Per triangle: +1 where it is the underside of a closed solid, -1 its top, 0 otherwise.
    const signed char* solid = nullptr;
    const NavMeshBuildSettings* settings = nullptr;
    float bmin[3] = {}, bmax[3] = {};
};

// Owning wrappers so every early return frees the Recast intermediates.
template <class T, void (*Free)(T*)>
struct Owned {
    T* p;
    // The pointer may be null after a failed allocation, which is why BuildTile tests the wrapper
    // before it dereferences it.
    explicit Owned(T* ptr) : p(ptr) {}
    ~Owned() { Free(p); }
    // A copy would free the same object a second time.
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
    T& operator*() const { return *p; }
    T* operator->() const { return p; }
    explicit operator bool() const { return p != nullptr; }
};

// --- closed solids --------------------------------------------------------------------------
//
// Recast voxelises surfaces, not volumes: inside a closed box taller than an agent it finds a
// floor (the ground under the box) with headroom, a walkable island the agents could be snapped
// onto. Triangles forming closed, consistently wound surfaces (colliders of boxes, spheres,
// capsules, closed meshes) are therefore also filled column by column between their undersides
// and tops. Open surfaces (a ground plane, a single-sided roof) are left as they are.

struct WeldKey {
    // The bit patterns of a position, so welding is exact and has no tolerance. Corners that
    // differ in the last bit of one coordinate stay separate vertices; the edges between them are
    // then used by one triangle, and SolidDirections takes the surface for an open one.
    std::uint32_t x, y, z;
    friend bool operator==(const WeldKey&, const WeldKey&) = default;
};
struct WeldHash {
    // Collisions cost time but do not affect the result, because the map still compares the whole
    // key.
    std::size_t operator()(const WeldKey& k) const {
        return (static_cast<std::size_t>(k.x) * 73856093u) ^
               (static_cast<std::size_t>(k.y) * 19349663u) ^
               (static_cast<std::size_t>(k.z) * 83492791u);
    }
};
std::uint32_t Bits(float f) {
    if (f == 0.0f) f = 0.0f;  // -0 and +0 are the same place
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Finds the representative of a triangle's connected group and shortens the chain on the way by
// pointing entries at their grandparent. With 3->2->1->0, Root(3) sets parent[3] to 1, steps to 1,
// and returns 0, so the next search from 3 is shorter.
int Root(std::vector<int>& parent, int i) {
    while (parent[static_cast<std::size_t>(i)] != i) {
        int& p = parent[static_cast<std::size_t>(i)];
        p = parent[static_cast<std::size_t>(p)];
        i = p;
    }
    return i;
}

std::vector<signed char> SolidDirections(std::span<const Vector3> vertices,
                                         std::span<const int> indices) {
    // The work goes in passes that depend on each other: weld vertices, join triangles that share
    // an edge, mark groups with a bad edge as open, sum each group's signed volume, and finally
    // compare each triangle's normal with that sign. The groups must be complete before Root is
    // used to mark or sum anything.
    const std::size_t triCount = indices.size() / 3;
    // Colliders emit their own vertices; equal positions are one vertex.
    std::unordered_map<WeldKey, int, WeldHash> weld;
    weld.reserve(vertices.size());
    std::vector<int> id(vertices.size());
    for (std::size_t i = 0; i < vertices.size(); ++i) {
        const Vector3& v = vertices[i];
        // try_emplace keeps an existing entry, so every vertex gets the index of the first one at
        // its position. If vertices 2 and 9 coincide, both get id 2.
        id[i] = weld.try_emplace(WeldKey{Bits(v.x), Bits(v.y), Bits(v.z)}, static_cast<int>(i))
                    .first->second;
    }
    struct EdgeUse {
        int count = 0;    // triangles using the edge
        int balance = 0;  // a->b minus b->a: zero on a consistently wound closed surface
        int triangle = 0;
    };
    std::unordered_map<std::uint64_t, EdgeUse> edges;
    // A closed triangle surface has three edges for every two triangles, so this reserve covers it
    // without a rehash.
    edges.reserve(triCount * 2);
    std::vector<int> parent(triCount);
    for (std::size_t t = 0; t < triCount; ++t)
        parent[t] = static_cast<int>(t);
    std::vector<bool> degenerate(triCount, false);
    for (std::size_t t = 0; t < triCount; ++t) {
        const int w[3] = {id[static_cast<std::size_t>(indices[t * 3])],
                          id[static_cast<std::size_t>(indices[t * 3 + 1])],
                          id[static_cast<std::size_t>(indices[t * 3 + 2])]};
        // The test uses welded ids, so it also catches triangles whose corners are different
        // vertices at one place. Their edge from a point to itself would be counted once and would
        // mark the whole group as open.
        if (w[0] == w[1] || w[1] == w[2] || w[0] == w[2]) {
            degenerate[t] = true;
            continue;
        }
        for (int k = 0; k < 3; ++k) {
            const int a = w[k], b = w[(k + 1) % 3];
            // The smaller id goes in the upper 32 bits, so both directions of an edge share one
            // entry: 3->7 and 7->3 both give key (3 << 32) | 7.
            const std::uint64_t key = (static_cast<std::uint64_t>(std::min(a, b)) << 32) |
                                      static_cast<std::uint32_t>(std::max(a, b));
            EdgeUse& e = edges[key];
            // The first triangle on an edge is remembered; later ones are joined to its group, so
            // triangles connected through shared edges end up under one root.
            if (e.count++ == 0)
                e.triangle = static_cast<int>(t);
            else
                parent[static_cast<std::size_t>(Root(parent, static_cast<int>(t)))] =
                    Root(parent, e.triangle);
            // Neighbours wound the same way run along their common edge in opposite directions,
            // one adding 1 and the other taking 1 away. Two neighbours with opposite winding leave
            // 2 or -2 instead.
            e.balance += a < b ? 1 : -1;
        }
    }
    std::vector<bool> open(triCount, false);
    // One bad edge opens the entire connected group, not just the triangle beside it. Four uses
    // with balance 0 still pass, as when two boxes meet along an identical edge; the boxes then
    // form one group.
    for (const auto& [key, e] : edges)
        if (e.count % 2 != 0 || e.balance != 0)
            open[static_cast<std::size_t>(Root(parent, e.triangle))] = true;
    // The sign of the enclosed volume tells outward from inward winding. It is summed in double
    // around a corner of each solid, so a crate far from the origin keeps its sign.
    std::vector<double> volume(triCount, 0.0);
    auto corner = [&](std::size_t t, int k) {
        return vertices[static_cast<std::size_t>(indices[t * 3 + k])];
    };
    for (std::size_t t = 0; t < triCount; ++t) {
        if (degenerate[t]) continue;
        const auto root = static_cast<std::size_t>(Root(parent, static_cast<int>(t)));
        // Any point could serve as the origin for a closed surface. It must be the same one for
        // the whole group, hence the root's corner and not the triangle's own. For an open group
        // the sum means nothing, but those are skipped below.
        const Vector3 o = corner(root, 0);
        double p[3][3];
        for (int k = 0; k < 3; ++k) {
            const Vector3 v = corner(t, k);
            p[k][0] = static_cast<double>(v.x) - o.x;
            p[k][1] = static_cast<double>(v.y) - o.y;
            p[k][2] = static_cast<double>(v.z) - o.z;
        }
        // This determinant is six times the signed volume of the tetrahedron between the origin
        // and the triangle. For the unit corner tetrahedron measured from (0,0,0), the three faces
        // through the origin give 0 and the face (1,0,0), (0,1,0), (0,0,1) gives 1. A positive
        // total means the normals point outward.
        volume[root] += p[0][0] * (p[1][1] * p[2][2] - p[1][2] * p[2][1]) -
                        p[0][1] * (p[1][0] * p[2][2] - p[1][2] * p[2][0]) +
                        p[0][2] * (p[1][0] * p[2][1] - p[1][1] * p[2][0]);
    }
    std::vector<signed char> dir(triCount, 0);
    for (std::size_t t = 0; t < triCount; ++t) {
        const auto root = static_cast<std::size_t>(Root(parent, static_cast<int>(t)));
        // A sheet made of two coincident faces with opposite winding passes the edge test yet
        // encloses nothing, so its volume is near zero and it gets no direction.
        if (degenerate[t] || open[root] || std::fabs(volume[root]) < 1e-9) continue;
        const Vector3 a = corner(t, 0), b = corner(t, 1), c = corner(t, 2);
        const Vector3 n = Vector3::Cross(b - a, c - a);
        // Comparing with the normal's length makes the limit independent of the triangle's size,
        // and it also skips a zero normal. FillSolids divides by n.y and relies on steep triangles
        // having direction 0.
        if (std::fabs(n.y) <= 1e-6f * n.magnitude()) continue;  // upright: crosses no column
        // With outward winding a top has n.y > 0 and the volume is positive; with inward winding
        // both are negative. Either way the two tests agree on a top, which gives -1, and disagree
        // on an underside, which gives +1.
        const bool outwardUp = (n.y > 0) == (volume[root] > 0);
        dir[t] = outwardUp ? -1 : +1;
    }
    return dir;
}

// The place where the vertical line through a cell centre meets a solid's surface: the cell as x +
// z * width, the world height, and the direction from Shared::solid (+1 going up into the solid,
// -1 coming out).
struct Crossing {
    int cell;
    float y;
    signed char dir;
};

// Adds solid spans between the undersides and tops of closed solids in every column of the
// tile's field, sampled at cell centres.
void FillSolids(BuildContext& ctx, const Shared& sh, const TileJob& job, rcHeightfield& hf,
                int flagMergeThr) {
    std::vector<Crossing> crossings;
    const double cs = hf.cs;
    for (int t : job.triangles) {
        const signed char d = sh.solid[t];
        if (d == 0) continue;
        const float* v[3] = {&sh.verts[sh.tris[t * 3] * 3], &sh.verts[sh.tris[t * 3 + 1] * 3],
                             &sh.verts[sh.tris[t * 3 + 2] * 3]};
        // Counter-clockwise in the x-z plane, so "inside" is left of every edge.
        double area =
            (static_cast<double>(v[1][0]) - v[0][0]) * (static_cast<double>(v[2][2]) - v[0][2]) -
            (static_cast<double>(v[1][2]) - v[0][2]) * (static_cast<double>(v[2][0]) - v[0][0]);
        // Seen from above this triangle is a line and has no inside to test.
        if (area == 0) continue;
        const float* p[3] = {v[0], area > 0 ? v[1] : v[2], area > 0 ? v[2] : v[1]};
        const float minX = std::min({p[0][0], p[1][0], p[2][0]}),
                    maxX = std::max({p[0][0], p[1][0], p[2][0]});
        const float minZ = std::min({p[0][2], p[1][2], p[2][2]}),
                    maxZ = std::max({p[0][2], p[1][2], p[2][2]});
        // Centre x lies at bmin + (x + 0.5) * cs, hence the -0.5. Rounding outward may take in a
        // cell too many, which the inside test rejects: with 0.2 m cells and minX 1.0 m past bmin,
        // 5 - 0.5 = 4.5 gives cell 4, whose centre at 0.9 m is outside.
        const int x0 = std::max(0, static_cast<int>(std::floor((minX - hf.bmin[0]) / cs - 0.5)));
        const int x1 =
            std::min(hf.width - 1, static_cast<int>(std::ceil((maxX - hf.bmin[0]) / cs - 0.5)));
        const int z0 = std::max(0, static_cast<int>(std::floor((minZ - hf.bmin[2]) / cs - 0.5)));
        const int z1 =
            std::min(hf.height - 1, static_cast<int>(std::ceil((maxZ - hf.bmin[2]) / cs - 0.5)));
        // After clamping, the range is empty when the triangle lies beside this tile's field.
        if (x0 > x1 || z0 > z1) continue;
        const Vector3 a{v[0][0], v[0][1], v[0][2]};
        const Vector3 n = Vector3::Cross(Vector3{v[1][0], v[1][1], v[1][2]} - a,
                                         Vector3{v[2][0], v[2][1], v[2][2]} - a);
        for (int z = z0; z <= z1; ++z) {
            const double pz = hf.bmin[2] + (z + 0.5) * cs;
            for (int x = x0; x <= x1; ++x) {
                const double px = hf.bmin[0] + (x + 0.5) * cs;
                bool inside = true;
                for (int k = 0; k < 3 && inside; ++k) {
                    // Each edge is evaluated from its lexically smaller end, so two triangles
                    // sharing it see exactly opposite values, and a centre on it goes to one.
                    const float* e0 = p[k];
                    const float* e1 = p[(k + 1) % 3];
                    const bool flip = e1[0] < e0[0] || (e1[0] == e0[0] && e1[2] < e0[2]);
                    if (flip) std::swap(e0, e1);
                    double side = (static_cast<double>(e1[0]) - e0[0]) * (pz - e0[2]) -
                                  (static_cast<double>(e1[2]) - e0[2]) * (px - e0[0]);
                    if (flip) side = -side;
                    // A centre exactly on an edge counts for the triangle that runs along it
                    // unflipped. Its neighbour across the edge runs the other way and refuses it,
                    // so the crossing is recorded once. A top and an underside with the same
                    // outline decide alike, which keeps entries and exits paired.
                    inside = side > 0 || (side == 0 && !flip);
                }
                if (!inside) continue;
                // Solves the triangle's plane for the height at the cell centre. The order of the
                // corners does not matter here, because reversing it negates both the bracket and
                // n.y.
                const double y = a.y - (n.x * (px - a.x) + n.z * (pz - a.z)) / n.y;
                crossings.push_back({x + z * hf.width, static_cast<float>(y), d});
            }
        }
    }
    // Bucket by cell (a counting sort), then order the few crossings of each cell by height;
    // where an exit and an entry meet, the exit comes first.
    const std::size_t cells =
        static_cast<std::size_t>(hf.width) * static_cast<std::size_t>(hf.height);
    // Counts are stored one place up, so after the running sum cell c owns the range first[c] to
    // first[c + 1]. Counts of 2, 0 and 1 become 0, 2, 2, 3: cell 1 is empty and cell 2 holds entry
    // 2.
    std::vector<int> first(cells + 1, 0);
    for (const Crossing& c : crossings)
        ++first[static_cast<std::size_t>(c.cell) + 1];
    for (std::size_t i = 0; i < cells; ++i)
        first[i + 1] += first[i];
    std::vector<Crossing> sorted(crossings.size());
    {
        // A copy serves as the write positions, because the loop below still needs the unchanged
        // starts in first.
        std::vector<int> at(first.begin(), first.end() - 1);
        for (const Crossing& c : crossings)
            sorted[static_cast<std::size_t>(at[static_cast<std::size_t>(c.cell)]++)] = c;
    }
    const float ich = 1.0f / hf.ch;
    for (std::size_t cell = 0; cell < cells; ++cell) {
        const auto begin = sorted.begin() + first[cell];
        const auto end = sorted.begin() + first[cell + 1];
        if (begin == end) continue;
        std::sort(begin, end, [](const Crossing& l, const Crossing& r) {
            return l.y != r.y ? l.y < r.y : l.dir < r.dir;
        });
        // Depth counts the solids the column is inside, so overlapping ones become one span.
        // Entries at 0 and 1 m and exits at 2 and 3 m give depths 1, 2, 1, 0 and one span from 0
        // to 3 m. An exit with no entry before it is ignored, and an entry that is never closed
        // adds nothing.
        int depth = 0;
        float start = 0;
        for (auto it = begin; it != end; ++it) {
            if (it->dir > 0 && depth++ == 0) start = it->y;
            if (it->dir < 0 && depth > 0 && --depth == 0) {
                // The bottom rounds down and the top up, so the span covers the solid completely.
                // With a floor of 0 and 0.1 m cells, 0.25 to 1.95 m becomes 2 to 20. Limiting smin
                // to one below the maximum keeps smin + 1 a valid lower bound for smax.
                const int smin =
                    std::clamp(static_cast<int>(std::floor((start - hf.bmin[1]) * ich)), 0,
                               RC_SPAN_MAX_HEIGHT - 1);
                const int smax = std::clamp(static_cast<int>(std::ceil((it->y - hf.bmin[1]) * ich)),
                                            smin + 1, RC_SPAN_MAX_HEIGHT);
                // The filling itself is not walkable. Where its top falls within flagMergeThr of a
                // surface already rasterised, rcAddSpan keeps the larger area id of the two, so
                // the walkable top of a crate stays walkable.
                rcAddSpan(&ctx, hf, static_cast<int>(cell) % hf.width,
                          static_cast<int>(cell) / hf.width, static_cast<unsigned short>(smin),
                          static_cast<unsigned short>(smax), RC_NULL_AREA, flagMergeThr);
            }
        }
    }
}

// The tolerance absorbs float division error: a quotient that should be 2 but comes out a hair
// above it still gives 2 cells and not 3. FloorCells does the same for values a hair below a whole
// number.
int CeilCells(float v) {
    return static_cast<int>(std::ceil(v - 1e-4f));
}
int FloorCells(float v) {
    return static_cast<int>(std::floor(v + 1e-4f));
}

// Builds one tile's Detour data; an empty `out` means the tile holds nothing walkable.
bool BuildTile(const Shared& sh, TileJob& job, std::vector<unsigned char>& out,
               std::string& error) {
    const NavMeshBuildSettings& s = *sh.settings;
    BuildContext ctx;
    rcConfig cfg{};
    cfg.cs = s.cellSize;
    cfg.ch = s.cellHeight;
    cfg.walkableSlopeAngle = s.agentMaxSlope;
    // Recast wants these in voxels. Headroom and radius round up and climb rounds down, so the
    // voxel agent does not fit where the real one would not. The defaults give 1.8 / 0.1 = 18
    // cells of height, 0.4 / 0.1 = 4 of climb and 0.4 / 0.2 = 2 of radius.
    cfg.walkableHeight = CeilCells(s.agentHeight / s.cellHeight);
    cfg.walkableClimb = FloorCells(s.agentMaxClimb / s.cellHeight);
    cfg.walkableRadius = CeilCells(s.agentRadius / s.cellSize);
    cfg.maxEdgeLen = static_cast<int>(s.maxEdgeLength / s.cellSize);
    cfg.maxSimplificationError = s.maxSimplificationError;
    // Areas become cell counts: a cell of 0.2 by 0.2 m covers 0.04 square metres, so the default 2
    // square metres is about 50 cells and 20 is about 500. The casts drop any fraction.
    cfg.minRegionArea = static_cast<int>(s.minRegionArea / (s.cellSize * s.cellSize));
    cfg.mergeRegionArea = static_cast<int>(s.mergeRegionArea / (s.cellSize * s.cellSize));
    cfg.maxVertsPerPoly = DT_VERTS_PER_POLYGON;
    cfg.tileSize = s.tileSize;
    // The tile is voxelised with a margin of its neighbours' ground, so that erosion and regions
    // at its edge see what lies beyond. The defaults give 2 + 3 = 5 cells a side and a field 128 +
    // 10 = 138 wide. BuildMeshData repeats this formula when it hands out triangles; the two must
    // agree, or a tile lacks geometry in its margin.
    cfg.borderSize = cfg.walkableRadius + 3;
    cfg.width = cfg.height = cfg.tileSize + cfg.borderSize * 2;
    cfg.detailSampleDist = s.detailSampleDistance < 0.9f ? 0 : s.cellSize * s.detailSampleDistance;
    cfg.detailSampleMaxError = s.cellHeight * s.detailSampleMaxError;

    const float tileWorld = static_cast<float>(s.tileSize) * s.cellSize;
    const float border = static_cast<float>(cfg.borderSize) * s.cellSize;
    // With the grid starting at 0, a tile of 25.6 m and a border of 1 m, job.x = 1 covers 24.6 to
    // 52.2 m, of which 25.6 to 51.2 m is the tile itself.
    cfg.bmin[0] = sh.bmin[0] + static_cast<float>(job.x) * tileWorld - border;
    cfg.bmin[1] = sh.bmin[1];
    cfg.bmin[2] = sh.bmin[2] + static_cast<float>(job.y) * tileWorld - border;
    cfg.bmax[0] = sh.bmin[0] + static_cast<float>(job.x + 1) * tileWorld + border;
    cfg.bmax[1] = sh.bmax[1];
    cfg.bmax[2] = sh.bmin[2] + static_cast<float>(job.y + 1) * tileWorld + border;

    Owned<rcHeightfield, rcFreeHeightField> solid(rcAllocHeightfield());
    if (!solid || !rcCreateHeightfield(&ctx, *solid, cfg.width, cfg.height, cfg.bmin, cfg.bmax,
                                       cfg.cs, cfg.ch)) {
        error = "out of memory for the voxel field";
        return false;
    }
    std::vector<int> tris;
    std::vector<unsigned char> areas;
    tris.reserve(job.triangles.size() * 3);
    areas.reserve(job.triangles.size());
    // Recast takes a contiguous index list with one area per triangle, so the tile's share is
    // copied out. The vertices are not copied; the indices still refer to the full shared array.
    for (int t : job.triangles) {
        tris.insert(tris.end(), sh.tris + t * 3, sh.tris + t * 3 + 3);
        areas.push_back(sh.areas[t]);
    }
    if (!rcRasterizeTriangles(&ctx, sh.verts, sh.vertCount, tris.data(), areas.data(),
                              static_cast<int>(areas.size()), *solid, cfg.walkableClimb)) {
        error = "could not voxelise the geometry: " + ctx.firstError;
        return false;
    }
    // This must come after rasterising and before the filters. The filters and the compact field
    // judge the gaps between spans, and a filled solid has no gap inside that could pass for
    // headroom.
    FillSolids(ctx, sh, job, *solid, cfg.walkableClimb);
    // This pass can make low obstacles walkable, while the two after it only take walkability
    // away. It therefore runs first, so that what it adds is still checked for ledges and
    // headroom.
    rcFilterLowHangingWalkableObstacles(&ctx, cfg.walkableClimb, *solid);
    rcFilterLedgeSpans(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid);
    rcFilterWalkableLowHeightSpans(&ctx, cfg.walkableHeight, *solid);

    Owned<rcCompactHeightfield, rcFreeCompactHeightfield> chf(rcAllocCompactHeightfield());
    if (!chf ||
        !rcBuildCompactHeightfield(&ctx, cfg.walkableHeight, cfg.walkableClimb, *solid, *chf)) {
        error = "out of memory for the compact voxel field";
        return false;
    }
    // Not an error: `out` stays empty, and BuildMeshData leaves such tiles out of the mesh. The
    // same holds for the later returns of true before the tile data is made.
    if (chf->spanCount == 0) return true;
    // Erosion comes first so that regions form on the area already pulled back from walls by the
    // agent's radius. rcBuildRegions reads the distance field, so that has to exist before it.
    if (!rcErodeWalkableArea(&ctx, cfg.walkableRadius, *chf) || !rcBuildDistanceField(&ctx, *chf) ||
        !rcBuildRegions(&ctx, *chf, cfg.borderSize, cfg.minRegionArea, cfg.mergeRegionArea)) {
        error = "could not partition the walkable area: " + ctx.firstError;
        return false;
    }
    Owned<rcContourSet, rcFreeContourSet> cset(rcAllocContourSet());
    if (!cset || !rcBuildContours(&ctx, *chf, cfg.maxSimplificationError, cfg.maxEdgeLen, *cset)) {
        error = "could not trace the walkable outlines: " + ctx.firstError;
        return false;
    }
    if (cset->nconts == 0) return true;
    Owned<rcPolyMesh, rcFreePolyMesh> pmesh(rcAllocPolyMesh());
    if (!pmesh || !rcBuildPolyMesh(&ctx, *cset, cfg.maxVertsPerPoly, *pmesh)) {
        error = "could not make polygons: " + ctx.firstError;
        return false;
    }
    Owned<rcPolyMeshDetail, rcFreePolyMeshDetail> dmesh(rcAllocPolyMeshDetail());
    if (!dmesh || !rcBuildPolyMeshDetail(&ctx, *pmesh, *chf, cfg.detailSampleDist,
                                         cfg.detailSampleMaxError, *dmesh)) {
        error = "could not make the height detail: " + ctx.firstError;
        return false;
    }
    if (pmesh->npolys == 0) return true;
    // Detour indexes a tile's vertices with 16 bits and would refuse the tile. Checking here gives
    // a message that says what to change.
    if (pmesh->nverts >= 0xffff) {
        error = "a tile has too many vertices; use a smaller tile size";
        return false;
    }
    for (int i = 0; i < pmesh->npolys; ++i) {
        // The flag has to be set before the next line overwrites the area it is derived from.
        // Detour's default filter rejects polygons without a matching flag, so one left at 0
        // cannot be walked.
        pmesh->flags[i] = pmesh->areas[i] == RC_WALKABLE_AREA ? kWalkFlag : 0;
        if (pmesh->areas[i] == RC_WALKABLE_AREA) pmesh->areas[i] = 0;
    }

    dtNavMeshCreateParams params{};
    params.verts = pmesh->verts;
    params.vertCount = pmesh->nverts;
    params.polys = pmesh->polys;
    params.polyAreas = pmesh->areas;
    params.polyFlags = pmesh->flags;
    params.polyCount = pmesh->npolys;
    params.nvp = pmesh->nvp;
    params.detailMeshes = dmesh->meshes;
    params.detailVerts = dmesh->verts;
    params.detailVertsCount = dmesh->nverts;
    params.detailTris = dmesh->tris;
    params.detailTriCount = dmesh->ntris;
    // Metres here, unlike the voxel counts of the same names in cfg.
    params.walkableHeight = s.agentHeight;
    params.walkableRadius = s.agentRadius;
    params.walkableClimb = s.agentMaxClimb;
    params.tileX = job.x;
    params.tileY = job.y;
    params.tileLayer = 0;
    // These are the bounds of the polygon mesh, from which Recast has already removed the border,
    // so tiles meet edge to edge. The bounds in cfg still include it.
    rcVcopy(params.bmin, pmesh->bmin);
    rcVcopy(params.bmax, pmesh->bmax);
    params.cs = cfg.cs;
    params.ch = cfg.ch;
    params.buildBvTree = true;
    unsigned char* data = nullptr;
    int size = 0;
    if (!dtCreateNavMeshData(&params, &data, &size)) {
        error = "could not make the tile data";
        return false;
    }
    // Detour allocated the block, so it is copied into the vector and returned through dtFree.
    out.assign(data, data + size);
    dtFree(data);
    return true;
}

// Returns an empty string when the settings can be used. The explicit finite tests are needed
// because NaN makes every comparison false and would slip through the range checks.
std::string ValidateSettings(const NavMeshBuildSettings& s) {
    auto finite = [](float v) { return std::isfinite(v); };
    if (!finite(s.cellSize) || s.cellSize <= 0 || !finite(s.cellHeight) || s.cellHeight <= 0)
        return "cell size and cell height must be positive";
    if (!finite(s.agentRadius) || s.agentRadius <= 0 || !finite(s.agentHeight) ||
        s.agentHeight <= 0)
        return "agent radius and height must be positive";
    if (!finite(s.agentMaxClimb) || s.agentMaxClimb < 0) return "agent climb must be >= 0";
    if (!finite(s.agentMaxSlope) || s.agentMaxSlope < 0 || s.agentMaxSlope > 89)
        return "agent slope must lie in [0, 89] degrees";
    if (s.tileSize < 16 || s.tileSize > 1024) return "tile size must lie in [16, 1024]";
    if (!finite(s.minRegionArea) || !finite(s.mergeRegionArea) || !finite(s.maxEdgeLength) ||
        !finite(s.maxSimplificationError) || !finite(s.detailSampleDistance) ||
        !finite(s.detailSampleMaxError))
        return "settings must be finite";
    return {};
}

// --- cache ----------------------------------------------------------------------------------

std::mutex gCacheMutex;
// The most recently used mesh is at the front; gCacheMutex guards the list. Entries are shared and
// const, so a mesh that is pushed out lives on for whoever still holds it.
std::list<std::pair<std::uint64_t, std::shared_ptr<const BuiltMesh>>> gMemoryCache;

// The hash is padded to 16 hex digits: 0x1f gives navmesh-000000000000001f.bin. That is 28
// characters, which fits the buffer with its terminator.
std::filesystem::path CacheFile(const std::string& folder, std::uint64_t hash) {
    char name[40];
    std::snprintf(name, sizeof name, "navmesh-%016llx.bin", static_cast<unsigned long long>(hash));
    return std::filesystem::path(folder) / name;
}

// Appends values as their raw bytes in memory, so T must be trivially copyable and the file
// follows this machine's byte order and struct layout.
class Writer {
public:
    std::vector<unsigned char> bytes;
    template <class T>
    void Value(const T& v) {
        const auto* p = reinterpret_cast<const unsigned char*>(&v);
        bytes.insert(bytes.end(), p, p + sizeof v);
    }
    void Bytes(const std::vector<unsigned char>& b) {
        bytes.insert(bytes.end(), b.begin(), b.end());
    }
};

class Reader {
public:
    Reader(const unsigned char* p, std::size_t n) : p_(p), n_(n) {}
    template <class T>
    bool Value(T& v) {
        // at_ never exceeds n_, so this subtraction cannot wrap, whereas at_ plus a huge size read
        // from a file could. A failed read leaves the position unchanged.
        if (n_ - at_ < sizeof v) return false;
        std::memcpy(&v, p_ + at_, sizeof v);
        at_ += sizeof v;
        return true;
    }
    bool Bytes(std::vector<unsigned char>& out, std::size_t n) {
        if (n_ - at_ < n) return false;
        out.assign(p_ + at_, p_ + at_ + n);
        at_ += n;
        return true;
    }
    bool AtEnd() const { return at_ == n_; }

private:
    const unsigned char* p_;
    std::size_t n_;
    std::size_t at_ = 0;
};

// Layout: magic, format version, hash, mesh parameters, polygon count, tile count, each tile as a
// size followed by its bytes, then a checksum. Deserialise reads in the same order; a change to
// one needs the same change in the other and a new kFormatVersion.
std::vector<unsigned char> Serialise(std::uint64_t hash, const BuiltMesh& mesh) {
    Writer w;
    w.bytes.insert(w.bytes.end(), kFileMagic, kFileMagic + 4);
    w.Value(kFormatVersion);
    w.Value(hash);
    w.Value(mesh.params);
    w.Value(static_cast<std::int32_t>(mesh.polygonCount));
    w.Value(static_cast<std::uint32_t>(mesh.tiles.size()));
    for (const auto& tile : mesh.tiles) {
        w.Value(static_cast<std::uint32_t>(tile.size()));
        w.Bytes(tile);
    }
    Fnv sum;
    // The sum covers everything written so far, so it must be taken before it is appended itself.
    sum.Bytes(w.bytes.data(), w.bytes.size());
    w.Value(sum.h);
    // A member of a local is not moved implicitly; without std::move the whole buffer would be
    // copied.
    return std::move(w.bytes);
}

// nullptr when the bytes are not a whole, matching cache file.
std::shared_ptr<BuiltMesh> Deserialise(std::uint64_t hash,
                                       const std::vector<unsigned char>& bytes) {
    constexpr std::size_t kTrailer = sizeof(std::uint64_t);
    // The size test comes first: it makes the comparison of four bytes valid and keeps the
    // subtraction of the trailer below from wrapping.
    if (bytes.size() < 4 + kTrailer || std::memcmp(bytes.data(), kFileMagic, 4) != 0)
        return nullptr;
    Fnv sum;
    sum.Bytes(bytes.data(), bytes.size() - kTrailer);
    std::uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + bytes.size() - kTrailer, kTrailer);
    if (stored != sum.h) return nullptr;
    Reader r(bytes.data() + 4, bytes.size() - 4 - kTrailer);
    std::uint32_t version = 0, tileCount = 0;
    std::uint64_t fileHash = 0;
    std::int32_t polys = 0;
    auto mesh = std::make_shared<BuiltMesh>();
    // Reads stop at the first failure. The hash inside the file is compared as well as the one in
    // its name, so a renamed file is not taken for another level's mesh.
    if (!r.Value(version) || version != kFormatVersion || !r.Value(fileHash) || fileHash != hash ||
        !r.Value(mesh->params) || !r.Value(polys) || !r.Value(tileCount))
        return nullptr;
    mesh->polygonCount = polys;
    for (std::uint32_t i = 0; i < tileCount; ++i) {
        std::uint32_t size = 0;
        std::vector<unsigned char> tile;
        // The minimum size guarantees that the header copy below stays within the tile.
        if (!r.Value(size) || size < sizeof(dtMeshHeader) || !r.Bytes(tile, size)) return nullptr;
        dtMeshHeader header;
        std::memcpy(&header, tile.data(), sizeof header);
        if (header.magic != DT_NAVMESH_MAGIC || header.version != DT_NAVMESH_VERSION)
            return nullptr;
        mesh->tiles.push_back(std::move(tile));
    }
    // Bytes left over after the last tile mean the counts do not describe the file, so it is
    // rejected.
    return r.AtEnd() ? mesh : nullptr;
}

std::shared_ptr<const BuiltMesh> ReadCacheFile(std::uint64_t hash, const std::string& folder) {
    std::error_code ec;
    const auto path = CacheFile(folder, hash);
    const auto size = std::filesystem::file_size(path, ec);
    if (ec) return nullptr;  // not cached yet
    std::vector<unsigned char> bytes;
    // A file over the limit leaves `bytes` empty, as does a failed read, and both end in the
    // warning below and a null result.
    if (size <= kMaxCacheFileBytes) {
        bytes.resize(static_cast<std::size_t>(size));
        std::ifstream in(path, std::ios::binary);
        if (!in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(size)))
            bytes.clear();
    }
    auto mesh = bytes.empty() ? nullptr : Deserialise(hash, bytes);
    if (!mesh)
        Log::Warning("Navigation cache file " + path.string() +
                     " is damaged or from another version; building the mesh again");
    return mesh;
}

void WriteCacheFile(std::uint64_t hash, const BuiltMesh& mesh, const std::string& folder) {
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    const auto path = CacheFile(folder, hash);
    // The temporary file sits in the same folder, so the rename stays within one file system.
    auto tmp = path;
    tmp += ".tmp";
    const auto bytes = Serialise(hash, mesh);
    {
        // The inner scope closes the stream before the rename. If the file could not be opened,
        // the stream is already in a failed state and the flush test below reports it.
        std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out.flush()) {
            Log::Warning("Could not write the navigation cache file " + tmp.string());
            std::filesystem::remove(tmp, ec);
            return;
        }
    }
    // The rename makes a reader see either the old file or the whole new one.
    std::filesystem::rename(tmp, path, ec);
    if (ec) {
        Log::Warning("Could not write the navigation cache file " + path.string() + ": " +
                     ec.message());
        std::filesystem::remove(tmp, ec);
    }
}

}  // namespace

// Vertex and index order count, so the same shape listed differently gets another key.
// geometryLayerMask and cacheFolder are left out because they do not change what is built from
// given triangles. A new setting that does must be added here, or a mesh built with other settings
// would be returned.
std::uint64_t HashBuildInput(std::span<const Vector3> vertices, std::span<const int> indices,
                             const NavMeshBuildSettings& s) {
    Fnv f;
    f.Value(kFormatVersion);
    f.Value(DT_NAVMESH_VERSION);
    // Hashing each length before its data fixes where the vertices end and the indices begin.
    f.Value(vertices.size());
    f.Bytes(vertices.data(), vertices.size_bytes());
    f.Value(indices.size());
    f.Bytes(indices.data(), indices.size_bytes());
    for (float v : {s.agentRadius, s.agentHeight, s.agentMaxClimb, s.agentMaxSlope, s.cellSize,
                    s.cellHeight, s.minRegionArea, s.mergeRegionArea, s.maxEdgeLength,
                    s.maxSimplificationError, s.detailSampleDistance, s.detailSampleMaxError})
        f.Value(v);
    f.Value(s.tileSize);
    return f.h;
}

bool BuildMeshData(std::span<const Vector3> vertices, std::span<const int> indices,
                   const NavMeshBuildSettings& s, BuiltMesh& out, std::string& error) {
    // The checks up to the height limit come before any real work, since the code below indexes
    // and divides without testing again. On a false return, `error` says why and `out` must not be
    // used.
    if (error = ValidateSettings(s); !error.empty()) return false;
    if (indices.empty() || vertices.empty()) {
        error = "no geometry to build from";
        return false;
    }
    if (indices.size() % 3 != 0) {
        error = "the index list is not made of triangles";
        return false;
    }
    const int vertCount = static_cast<int>(vertices.size());
    for (int i : indices) {
        if (i < 0 || i >= vertCount) {
            error = "a triangle index is out of range";
            return false;
        }
    }
    for (const Vector3& v : vertices) {
        if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z)) {
            error = "a vertex is not finite";
            return false;
        }
    }
    // Recast reads the vertices as one packed run of floats, starting at the first x.
    static_assert(sizeof(Vector3) == 3 * sizeof(float));
    Shared sh;
    sh.verts = &vertices[0].x;
    sh.vertCount = vertCount;
    sh.tris = indices.data();
    sh.settings = &s;
    rcCalcBounds(sh.verts, vertCount, sh.bmin, sh.bmax);
    // Span heights are limited to RC_SPAN_MAX_HEIGHT cells. At the default cell height of 0.1 m
    // this allows 800 m from the lowest to the highest vertex.
    if ((sh.bmax[1] - sh.bmin[1]) / s.cellHeight > 8000.0f) {
        error = "the geometry is too tall for the cell height";
        return false;
    }

    // Either winding is walkable: the level's colliders are closed solids or single-sided
    // ground, and the top of a solid decides its walkable surface either way.
    const int triCount = static_cast<int>(indices.size() / 3);
    std::vector<unsigned char> areas(static_cast<std::size_t>(triCount), RC_NULL_AREA);
    const float cosSlope = std::cos(s.agentMaxSlope * Mathf::Deg2Rad);
    for (int t = 0; t < triCount; ++t) {
        const Vector3& a = vertices[static_cast<std::size_t>(indices[t * 3])];
        const Vector3& b = vertices[static_cast<std::size_t>(indices[t * 3 + 1])];
        const Vector3& c = vertices[static_cast<std::size_t>(indices[t * 3 + 2])];
        Vector3 n = Vector3::Cross(b - a, c - a);
        float len = n.magnitude();
        // The share of y in the normal is the cosine of the slope. At the default 45 degrees the
        // limit is about 0.707: a 30 degree ramp has 0.866 and is walkable, a 60 degree one has
        // 0.5 and is not. The length test keeps triangles without area from dividing by zero.
        if (len > 1e-12f && std::fabs(n.y) / len >= cosSlope) areas[t] = RC_WALKABLE_AREA;
    }
    sh.areas = areas.data();
    const std::vector<signed char> solid = SolidDirections(vertices, indices);
    sh.solid = solid.data();

    int gw = 0, gh = 0;
    rcCalcGridSize(sh.bmin, sh.bmax, s.cellSize, &gw, &gh);
    // Rounds up so a partly filled tile counts: 300 cells at 128 per tile give (300 + 127) / 128 =
    // 3. The minimum of 1 covers geometry with no extent along an axis.
    const int tilesX = std::max(1, (gw + s.tileSize - 1) / s.tileSize);
    const int tilesY = std::max(1, (gh + s.tileSize - 1) / s.tileSize);
    const int tileBits =
        static_cast<int>(dtIlog2(dtNextPow2(static_cast<unsigned>(tilesX * tilesY))));
    // 32-bit polygon references: tile and polygon bits share 22 bits beside the salt.
    if (tileBits > 14) {
        error = "the level is too large for the tile size";
        return false;
    }
    // For 5 by 4 tiles, 20 rounds up to 32, which takes 5 bits and leaves 17, or 131072 polygons
    // per tile. At the limit of 14 tile bits, 8 remain, or 256 polygons per tile.
    const int polyBits = 22 - tileBits;

    // Each triangle goes to every tile its bounds (with the tile border) overlap.
    std::vector<TileJob> jobs(static_cast<std::size_t>(tilesX * tilesY));
    for (int y = 0; y < tilesY; ++y)
        for (int x = 0; x < tilesX; ++x)
            jobs[static_cast<std::size_t>(y * tilesX + x)] = {x, y, {}};
    const float tileWorld = static_cast<float>(s.tileSize) * s.cellSize;
    const float border = static_cast<float>(CeilCells(s.agentRadius / s.cellSize) + 3) * s.cellSize;
    for (int t = 0; t < triCount; ++t) {
        // Starts at the opposite bounds, so the first vertex replaces them.
        float minX = sh.bmax[0], maxX = sh.bmin[0], minZ = sh.bmax[2], maxZ = sh.bmin[2];
        for (int k = 0; k < 3; ++k) {
            const Vector3& v = vertices[static_cast<std::size_t>(indices[t * 3 + k])];
            minX = std::min(minX, v.x);
            maxX = std::max(maxX, v.x);
            minZ = std::min(minZ, v.z);
            maxZ = std::max(maxZ, v.z);
        }
        auto cell = [&](float v, float origin, int count) {
            // The clamp puts a point on the far edge of the level into the last tile, where the
            // division alone would give one past it.
            return std::clamp(static_cast<int>(std::floor((v - origin) / tileWorld)), 0, count - 1);
        };
        // With 25.6 m tiles and a 1 m border, a triangle from x = 20 to 25 is looked up from 19 to
        // 26 and goes to tiles 0 and 1, although it lies wholly in tile 0: it is part of tile 1's
        // margin.
        const int x0 = cell(minX - border, sh.bmin[0], tilesX);
        const int x1 = cell(maxX + border, sh.bmin[0], tilesX);
        const int z0 = cell(minZ - border, sh.bmin[2], tilesY);
        const int z1 = cell(maxZ + border, sh.bmin[2], tilesY);
        for (int z = z0; z <= z1; ++z)
            for (int x = x0; x <= x1; ++x)
                jobs[static_cast<std::size_t>(z * tilesX + x)].triangles.push_back(t);
    }

    // Both vectors have their full size before a thread starts, and a worker writes only to the
    // slots of the job it took, so the results need no lock.
    std::vector<std::vector<unsigned char>> tiles(jobs.size());
    std::vector<std::string> errors(jobs.size());
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        // The atomic counter hands each index to one worker, so a thread with quick tiles simply
        // takes more of them.
        for (std::size_t i = next++; i < jobs.size(); i = next++) {
            if (jobs[i].triangles.empty()) continue;
            // An empty message would be read as success below, and the tile would silently be
            // missing from the mesh.
            if (!BuildTile(sh, jobs[i], tiles[i], errors[i]) && errors[i].empty())
                errors[i] = "tile build failed";
        }
    };
    // Tiles are independent, so the result does not depend on how many threads build them.
    const unsigned threads =
        std::min<unsigned>(std::max(1u, std::thread::hardware_concurrency()),
                           static_cast<unsigned>(std::min<std::size_t>(jobs.size(), 8)));
    std::vector<std::thread> pool;
    // Starts at 1 because the calling thread works too: four cores and nine tiles give three extra
    // threads. hardware_concurrency may return 0, which the minimum of 1 above covers.
    for (unsigned i = 1; i < threads; ++i)
        pool.emplace_back(work);
    work();
    for (auto& t : pool)
        t.join();
    // Going by tile index reports the same error on every run, whichever thread failed first.
    for (const auto& e : errors) {
        if (!e.empty()) {
            error = e;
            return false;
        }
    }

    out = {};
    // The tile coordinates in the jobs count from this corner, so Detour must use it as the origin
    // too.
    rcVcopy(out.params.orig, sh.bmin);
    out.params.tileWidth = tileWorld;
    out.params.tileHeight = tileWorld;
    out.params.maxTiles = 1 << tileBits;
    out.params.maxPolys = 1 << polyBits;
    for (auto& tile : tiles) {
        if (tile.empty()) continue;
        // The header is copied out because the tile is just a byte buffer here.
        dtMeshHeader header;
        std::memcpy(&header, tile.data(), sizeof header);
        if (header.polyCount > out.params.maxPolys) {
            error = "a tile has too many polygons; use a smaller tile size";
            return false;
        }
        out.polygonCount += header.polyCount;
        out.tiles.push_back(std::move(tile));
    }
    if (out.tiles.empty()) {
        error = "the geometry has no walkable surface";
        return false;
    }
    return true;
}

std::shared_ptr<const BuiltMesh> FindCachedMesh(std::uint64_t hash, const std::string& folder) {
    {
        std::lock_guard lock(gCacheMutex);
        for (auto it = gMemoryCache.begin(); it != gMemoryCache.end(); ++it) {
            if (it->first == hash) {
                // Moves the found entry to the front without copying it, which is what makes the
                // back of the list the least recently used.
                gMemoryCache.splice(gMemoryCache.begin(), gMemoryCache, it);
                return gMemoryCache.front().second;
            }
        }
    }
    if (folder.empty()) return nullptr;
    auto mesh = ReadCacheFile(hash, folder);
    // The empty folder stores the mesh in memory without writing the file that was just read. The
    // lock above has been released by now; StoreCachedMesh takes the same mutex, which cannot be
    // locked twice by one thread.
    if (mesh) StoreCachedMesh(hash, mesh, {});
    return mesh;
}

void StoreCachedMesh(std::uint64_t hash, std::shared_ptr<const BuiltMesh> mesh,
                     const std::string& folder) {
    // The file is written before the lock is taken, so slow disk access does not hold up other
    // users of the memory cache. With a folder given, `mesh` must not be null. A failed write only
    // logs a warning, and the mesh is still kept in memory.
    if (!folder.empty()) WriteCacheFile(hash, *mesh, folder);
    std::lock_guard lock(gCacheMutex);
    // Removing an older entry with this hash keeps each key in the list once, so a mesh stored
    // twice does not push out another.
    std::erase_if(gMemoryCache, [&](const auto& e) { return e.first == hash; });
    gMemoryCache.emplace_front(hash, std::move(mesh));
    while (gMemoryCache.size() > kMemoryCacheEntries)
        gMemoryCache.pop_back();
}

void ClearMemoryCache() {
    std::lock_guard lock(gCacheMutex);
    gMemoryCache.clear();
}

}  // namespace sable::navigation_detail
