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
    // Half a cache line: the box (corner 0 the lower, 1 the upper) and the two children (a
    // leaf: child0 < 0, child1 its int).
    struct alignas(32) Node {
        float box[2][3] = {{0, 0, 0}, {0, 0, 0}};
        int child0 = -1;
        int child1 = 0;
        bool leaf() const { return child0 < 0; }
    };

    bool empty() const { return root_ < 0; }
    int Insert(const btDbvtVolume& box, int data);
    void Remove(int leaf);
    // As btDbvt::update(leaf, box, margin).
    void Update(int leaf, btDbvtVolume box, btScalar margin);

    // Calls `visit(data)` for every leaf whose box the ray passes through, with Bullet's own
    // slab test (the one btDbvt::rayTestInternal makes, for a ray of no thickness), until a
    // visit returns true.
    template <class Visit>
    void RayWalk(const btVector3& from, const btVector3& inverseDirection,
                 const unsigned int signs[3], btScalar lambdaMax, Visit&& visit) const;
    // Calls `visit(data)` for every leaf whose box meets `box` (btDbvt::collideTV's test), until
    // a visit returns true.
    template <class Visit>
    void BoxWalk(const btDbvtVolume& box, Visit&& visit) const;

private:
    int Allocate();
    void Free(int node);
    void InsertLeaf(int leaf);
    void RemoveLeaf(int leaf);
    int Balance(int node);
    void Refit(int node);
    btDbvtVolume Volume(int node) const {
        const Node& n = at(node);
        return btDbvtVolume::FromMM(btVector3(n.box[0][0], n.box[0][1], n.box[0][2]),
                                    btVector3(n.box[1][0], n.box[1][1], n.box[1][2]));
    }
    void SetVolume(int node, const btDbvtVolume& v) {
        Node& n = at(node);
        for (int i = 0; i < 3; ++i) {
            n.box[0][i] = v.Mins()[i];
            n.box[1][i] = v.Maxs()[i];
        }
    }
    int& child(int node, int i) { return i == 0 ? at(node).child0 : at(node).child1; }
    int& parent(int node) { return parent_[static_cast<std::size_t>(node)]; }
    int height(int node) const {
        return at(node).leaf() ? 0 : height_[static_cast<std::size_t>(node)];
    }
    Node& at(int i) { return nodes_[static_cast<std::size_t>(i)]; }
    const Node& at(int i) const { return nodes_[static_cast<std::size_t>(i)]; }

    // The walks read `nodes_` alone; parents and heights, for the changes, stand apart.
    std::vector<Node> nodes_;
    std::vector<int> parent_;
    std::vector<int> height_;
    int root_ = -1;
    int free_ = -1;  // free nodes, chained through `parent_`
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
    std::uint64_t occupied_ = 0;  // the trees holding anything
    std::uint64_t stamp_ = 0;
};

// Whether Bullet's own broadphase walks (its box and ray tests) meet `a` before `b`: the dynamic
// set before the fixed one, and within a tree the second child of a node before the first.
// Both objects must be in the world.
bool WalkedBefore(const btCollisionObject& a, const btCollisionObject& b);

// --- walks ---------------------------------------------------------------------------------------


// btRayAabb2 for a ray of no thickness, read straight off a node's box (Bullet subtracts a zero
// thickness first, which changes no value): the same operations in the same order, so the same
// answer for every leaf.
inline bool RayMeetsBox(const QueryTree::Node& n, const btVector3& from, const btVector3& inv,
                        const unsigned int signs[3], btScalar lambdaMax) {
    btScalar tmin = (n.box[signs[0]][0] - from.getX()) * inv.getX();
    btScalar tmax = (n.box[1 - signs[0]][0] - from.getX()) * inv.getX();
    const btScalar tymin = (n.box[signs[1]][1] - from.getY()) * inv.getY();
    const btScalar tymax = (n.box[1 - signs[1]][1] - from.getY()) * inv.getY();
    if ((tmin > tymax) || (tymin > tmax)) return false;
    if (tymin > tmin) tmin = tymin;
    if (tymax < tmax) tmax = tymax;
    const btScalar tzmin = (n.box[signs[2]][2] - from.getZ()) * inv.getZ();
    const btScalar tzmax = (n.box[1 - signs[2]][2] - from.getZ()) * inv.getZ();
    if ((tmin > tzmax) || (tzmin > tmax)) return false;
    if (tzmin > tmin) tmin = tzmin;
    if (tzmax < tmax) tmax = tzmax;
    return (tmin < lambdaMax) && (tmax > btScalar(0));
}

// btDbvt's Intersect of two boxes, read off a node.
inline bool BoxMeetsBox(const QueryTree::Node& n, const btDbvtVolume& b) {
    const btVector3& mi = b.Mins();
    const btVector3& mx = b.Maxs();
#if defined(BT_USE_SSE)
    // Bullet's SSE form: rejected only by a comparison that holds.
    return !(mx.x() < n.box[0][0]) && !(n.box[1][0] < mi.x()) && !(mx.y() < n.box[0][1]) &&
           !(n.box[1][1] < mi.y()) && !(mx.z() < n.box[0][2]) && !(n.box[1][2] < mi.z());
#else
    return (n.box[0][0] <= mx.x()) && (n.box[1][0] >= mi.x()) && (n.box[0][1] <= mx.y()) &&
           (n.box[1][1] >= mi.y()) && (n.box[0][2] <= mx.z()) && (n.box[1][2] >= mi.z());
#endif
}

// The walks keep their stack on the C++ stack; a tree deeper than it holds (which its balance
// never lets happen) would go on in a vector.
class WalkStack {
public:
    explicit WalkStack(int root) { push(root); }
    bool empty() const { return size_ == 0; }
    int pop() { return data_[--size_]; }
    void push(int node) {
        if (size_ == capacity_) Grow();
        data_[size_++] = node;
    }

private:
    void Grow() {
        spill_.assign(data_, data_ + size_);
        spill_.resize(static_cast<std::size_t>(capacity_) * 2);
        data_ = spill_.data();
        capacity_ *= 2;
    }
    int local_[128];
    int* data_ = local_;
    int size_ = 0;
    int capacity_ = 128;
    std::vector<int> spill_;
};

template <class Visit>
void QueryTree::RayWalk(const btVector3& from, const btVector3& inverseDirection,
                        const unsigned int signs[3], btScalar lambdaMax, Visit&& visit) const {
    if (root_ < 0) return;
    WalkStack stack(root_);
    while (!stack.empty()) {
        const Node& n = at(stack.pop());
        if (!RayMeetsBox(n, from, inverseDirection, signs, lambdaMax)) continue;
        if (n.leaf()) {
            if (visit(n.child1)) return;
            continue;
        }
        stack.push(n.child0);
        stack.push(n.child1);
    }
}

template <class Visit>
void QueryTree::BoxWalk(const btDbvtVolume& box, Visit&& visit) const {
    if (root_ < 0) return;
    WalkStack stack(root_);
    while (!stack.empty()) {
        const Node& n = at(stack.pop());
        if (!BoxMeetsBox(n, box)) continue;
        if (n.leaf()) {
            if (visit(n.child1)) return;
            continue;
        }
        stack.push(n.child0);
        stack.push(n.child1);
    }
}

}  // namespace sable::physics_detail
