// Query trees per layer beside Bullet's broadphase. Private to the physics_*.cpp files.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace sable::physics_detail {

struct ColliderSlot;

// A bounding-box tree whose nodes live in one array and name each other by index, so a walk
// reads a few hundred kilobytes in a row instead of nodes strewn over the heap among everything
// else. Leaves carry an int. A leaf's box follows the rule of Bullet's btDbvt exactly (inserted
// as given; on an update kept while it still contains the new box, else the new box grown by
// the margin), so which leaves a ray or box meets does not depend on the tree's shape: inner
// boxes are the exact union of their children's.
class QueryTree {
public:
    struct Node {
        btDbvtVolume volume = btDbvtVolume::FromMM(btVector3(0, 0, 0), btVector3(0, 0, 0));
        int parent = -1;
        int child[2] = {-1, -1};  // child[0] < 0: a leaf
        int data = 0;             // a leaf's int; for inner nodes the height of the subtree
        bool leaf() const { return child[0] < 0; }
    };

    bool empty() const { return root_ < 0; }
    int Insert(const btDbvtVolume& box, int data);
    void Remove(int leaf);
    // As btDbvt::update(leaf, box, margin).
    void Update(int leaf, btDbvtVolume box, btScalar margin);

    // Calls `visit(data)` for every leaf whose box the ray passes through, with Bullet's own
    // slab test (the one btDbvt::rayTestInternal makes, for a ray of no thickness).
    template <class Visit>
    void RayWalk(const btVector3& from, const btVector3& inverseDirection,
                 const unsigned int signs[3], btScalar lambdaMax, Visit&& visit) const;
    // Calls `visit(data)` for every leaf whose box meets `box` (btDbvt::collideTV's test).
    template <class Visit>
    void BoxWalk(const btDbvtVolume& box, Visit&& visit) const;

private:
    int Allocate();
    void Free(int node);
    void InsertLeaf(int leaf);
    void RemoveLeaf(int leaf);
    int Balance(int node);
    void Refit(int node);
    int height(int node) const { return nodes_[static_cast<std::size_t>(node)].leaf() ? 0 : nodes_[static_cast<std::size_t>(node)].data; }
    Node& at(int i) { return nodes_[static_cast<std::size_t>(i)]; }
    const Node& at(int i) const { return nodes_[static_cast<std::size_t>(i)]; }

    std::vector<Node> nodes_;
    int root_ = -1;
    int free_ = -1;  // free nodes, chained through `parent`
};

// What a ray or ball test needs of a standalone collider of a primitive shape, kept next to
// its neighbours in one array so that a query reads these two cache lines alone (not the
// object, its slot and its shape, each somewhere else on the heap) until it has a hit. Taken
// when the object gets its proxy and whenever its box is set, which the world does after every
// move of such an object; the layers, the trigger setting and the shape only change with a new
// proxy. Objects of other kinds (bodies, meshes) keep only their pointer here.
struct alignas(64) QueryLeaf {
    enum Kind : std::uint8_t { kOther, kBox, kSphere, kCapsule };
    btTransform pose = btTransform::getIdentity();  // the object's world transform
    // Box: half extents without margin; sphere: (radius); capsule: (half height, radius).
    btVector3 extents{0, 0, 0};
    const btCollisionObject* object = nullptr;
    ColliderSlot* slot = nullptr;  // for a standalone collider
    std::uint64_t stamp = 0;       // of the last query that met the object
    std::uint32_t objectLayers = 0;  // the object's userIndex3
    std::uint32_t slotLayer = 0;     // bit of the slot's layer
    std::uint32_t serial = 0;        // the slot's serial
    float margin = 0;                // box
    Kind kind = kOther;              // kOther: read the object itself
    std::uint8_t axis = 1;           // capsule
    bool trigger = false;            // the slot is a trigger
    bool multi = false;              // filed in more than one tree

    // The box's half extents as btBoxShape::getHalfExtentsWithMargin gives them.
    btVector3 BoxWithMargin() const {
        btVector3 h = extents;
        h += btVector3(margin, margin, margin);
        return h;
    }
};
static_assert(sizeof(QueryLeaf) == 128);

// Bullet's broadphase, plus a bounding-box tree for every layer and kind (solid or trigger)
// holding the world's objects on it, kept in step by the very calls that keep the broadphase in
// step (an object is created, moved, re-filed or removed). A scene query walks only the trees
// its mask and trigger setting want, so what it costs does not grow with what lies on other
// layers: a crowd's own hit zones across every shot and inside every look-around. Bullet's own
// tree is left as it always was, and with it the pairs and the order its walks meet objects in.
//
// An object is filed under every layer its userIndex3 names (a body's compound holds the layers
// of its children) and under "trigger" when it has no contact response. Leaves may be larger
// than the objects' boxes (they move less often so), never smaller, and take the boxes of moved
// objects when a query is about to walk them.
class LayeredBroadphase final : public btDbvtBroadphase {
public:
    static constexpr int kTrees = 64;  // layer * 2, plus 1 for triggers
    static constexpr int LayerOfTree(int tree) { return tree >> 1; }

    LayeredBroadphase() = default;
    ~LayeredBroadphase() override = default;
    LayeredBroadphase(const LayeredBroadphase&) = delete;
    LayeredBroadphase& operator=(const LayeredBroadphase&) = delete;

    btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax,
                                   int shapeType, void* userPtr, int collisionFilterGroup,
                                   int collisionFilterMask, btDispatcher* dispatcher) override;
    void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
    void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
                 btDispatcher* dispatcher) override;

    // Files the object again after its layers (userIndex3) changed without a new proxy.
    void Refile(btCollisionObject& object);

    // The trees a query on `layerMask` must walk (bit n for tree n), leaving out empty ones.
    std::uint64_t TreesFor(std::uint32_t layerMask, bool triggers) const;
    // Tree `index` with the latest boxes of its objects, ready to walk.
    const QueryTree& tree(int index) {
        if (!stale_[static_cast<std::size_t>(index)].empty()) Refresh(index);
        return trees_[static_cast<std::size_t>(index)];
    }

    // Starts a query: every object is reported to it once, however many of its trees it walks.
    void BeginQuery() { ++stamp_; }
    // The object a leaf of the trees stands for (its data), and what it keeps of it.
    QueryLeaf& Leaf(int data) { return leaves_[static_cast<std::size_t>(data)]; }
    // True the first time the object of a leaf is met since BeginQuery.
    bool FirstVisit(QueryLeaf& q) const {
        if (!q.multi) return true;
        if (q.stamp == stamp_) return false;
        q.stamp = stamp_;
        return true;
    }
    // Debug builds: whether the kept copy still matches the object (a missed update).
    static bool Current(const QueryLeaf& q);

private:
    struct Record {
        btVector3 aabbMin{0, 0, 0}, aabbMax{0, 0, 0};  // the box the world last gave the object
        std::uint64_t trees = 0;
        std::uint64_t stale = 0;  // trees whose leaf of this object has an old box
        std::vector<std::pair<int, int>> leaves;  // (tree, leaf)
    };
    static std::uint64_t TreesOf(const btCollisionObject& o);
    static void Take(QueryLeaf& q, const btCollisionObject& o);
    void File(int index, const btVector3& aabbMin, const btVector3& aabbMax);
    void Unfile(Record& r);
    void Refresh(int tree);

    std::array<QueryTree, kTrees> trees_;
    // Per tree, the objects that moved since it was last walked: a tree no query wants (the
    // hit zones, for the soldiers' own shots) costs nothing however much they move.
    std::array<std::vector<int>, kTrees> stale_;
    std::vector<Record> records_;
    std::vector<QueryLeaf> leaves_;  // beside records_, by the same index
    std::vector<int> freeRecords_;
    std::uint64_t stamp_ = 0;
};

// Whether Bullet's own broadphase walks (its box and ray tests) meet `a` before `b`: the dynamic
// set before the fixed one, and within a tree the second child of a node before the first.
// Both objects must be in the world.
bool WalkedBefore(const btCollisionObject& a, const btCollisionObject& b);

// --- walks ---------------------------------------------------------------------------------------

namespace query_tree_detail {
// The walks' stack, reused: queries run on the main thread only.
inline std::vector<int>& Stack() {
    static std::vector<int> stack;
    return stack;
}
}  // namespace query_tree_detail

// btRayAabb2 for a ray of no thickness, read straight off a node's box (Bullet subtracts a zero
// thickness first, which changes no value): the same operations in the same order, so the same
// answer for every leaf, without the detour through a local array.
inline bool RayMeetsBox(const btDbvtVolume& v, const btVector3& from, const btVector3& inv,
                        const unsigned int signs[3], btScalar lambdaMax) {
    const btVector3& mi = v.Mins();
    const btVector3& mx = v.Maxs();
    btScalar tmin = ((signs[0] ? mx : mi).getX() - from.getX()) * inv.getX();
    btScalar tmax = ((signs[0] ? mi : mx).getX() - from.getX()) * inv.getX();
    const btScalar tymin = ((signs[1] ? mx : mi).getY() - from.getY()) * inv.getY();
    const btScalar tymax = ((signs[1] ? mi : mx).getY() - from.getY()) * inv.getY();
    if ((tmin > tymax) || (tymin > tmax)) return false;
    if (tymin > tmin) tmin = tymin;
    if (tymax < tmax) tmax = tymax;
    const btScalar tzmin = ((signs[2] ? mx : mi).getZ() - from.getZ()) * inv.getZ();
    const btScalar tzmax = ((signs[2] ? mi : mx).getZ() - from.getZ()) * inv.getZ();
    if ((tmin > tzmax) || (tzmin > tmax)) return false;
    if (tzmin > tmin) tmin = tzmin;
    if (tzmax < tmax) tmax = tzmax;
    return (tmin < lambdaMax) && (tmax > btScalar(0));
}

template <class Visit>
void QueryTree::RayWalk(const btVector3& from, const btVector3& inverseDirection,
                        const unsigned int signs[3], btScalar lambdaMax, Visit&& visit) const {
    if (root_ < 0) return;
    std::vector<int>& stack = query_tree_detail::Stack();
    const std::size_t base = stack.size();  // a visit may start a walk of its own
    stack.push_back(root_);
    while (stack.size() > base) {
        const Node& n = at(stack.back());
        stack.pop_back();
        if (!RayMeetsBox(n.volume, from, inverseDirection, signs, lambdaMax)) continue;
        if (n.leaf()) {
            visit(n.data);
            continue;
        }
        stack.push_back(n.child[0]);
        stack.push_back(n.child[1]);
    }
}

template <class Visit>
void QueryTree::BoxWalk(const btDbvtVolume& box, Visit&& visit) const {
    if (root_ < 0) return;
    std::vector<int>& stack = query_tree_detail::Stack();
    const std::size_t base = stack.size();
    stack.push_back(root_);
    while (stack.size() > base) {
        const Node& n = at(stack.back());
        stack.pop_back();
        if (!Intersect(n.volume, box)) continue;
        if (n.leaf()) {
            visit(n.data);
            continue;
        }
        __builtin_prefetch(&at(n.child[0]));
        __builtin_prefetch(&at(n.child[1]));
        stack.push_back(n.child[0]);
        stack.push_back(n.child[1]);
    }
}

}  // namespace sable::physics_detail
