// The per-layer query trees of platform/physics/query_trees.h.
#include "platform/physics/query_trees.h"

#include <algorithm>
#include <cassert>
#include <cstring>

#include "platform/physics/physics_internal.h"

namespace sable::physics_detail {

namespace {

// As Bullet's broadphase: a moving leaf is given this much room so that it is re-inserted
// only now and then.
constexpr btScalar kLeafMargin = 0.05f;

bool IsTriggerObject(const btCollisionObject& o) {
    return (o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

btDbvtVolume Union(const btDbvtVolume& a, const btDbvtVolume& b) {
    btDbvtVolume u;
    Merge(a, b, u);
    return u;
}

// Half the surface of a box: what a node costs a walk, roughly.
btScalar Cost(const btDbvtVolume& v) {
    const btVector3 e = v.Lengths();
    return e.x() * e.y() + e.y() * e.z() + e.z() * e.x();
}

}  // namespace

// --- QueryTree -----------------------------------------------------------------------------------

int QueryTree::Allocate() {
    if (free_ >= 0) {
        const int n = free_;
        free_ = at(n).parent;
        at(n) = Node{};
        return n;
    }
    nodes_.emplace_back();
    return static_cast<int>(nodes_.size() - 1);
}

void QueryTree::Free(int node) {
    at(node).child[0] = -2;  // neither leaf nor inner: a free node
    at(node).parent = free_;
    free_ = node;
}

int QueryTree::Insert(const btDbvtVolume& box, int data) {
    const int leaf = Allocate();
    at(leaf).volume = box;
    at(leaf).data = data;
    InsertLeaf(leaf);
    return leaf;
}

void QueryTree::Remove(int leaf) {
    RemoveLeaf(leaf);
    Free(leaf);
}

void QueryTree::Update(int leaf, btDbvtVolume box, btScalar margin) {
    if (at(leaf).volume.Contain(box)) return;
    box.Expand(btVector3(margin, margin, margin));
    RemoveLeaf(leaf);
    at(leaf).volume = box;
    InsertLeaf(leaf);
}

void QueryTree::Refit(int node) {
    Node& n = at(node);
    n.volume = Union(at(n.child[0]).volume, at(n.child[1]).volume);
    n.data = 1 + std::max(height(n.child[0]), height(n.child[1]));
}

// The sibling is chosen by the growth of the boxes on the way down (the surface heuristic of
// the usual dynamic trees), and the path back up is kept balanced by rotations.
void QueryTree::InsertLeaf(int leaf) {
    at(leaf).parent = -1;
    if (root_ < 0) {
        root_ = leaf;
        return;
    }
    const btDbvtVolume box = at(leaf).volume;
    int index = root_;
    while (!at(index).leaf()) {
        const Node& n = at(index);
        const btScalar area = Cost(n.volume);
        const btScalar combined = Cost(Union(n.volume, box));
        const btScalar here = 2 * combined;
        const btScalar inherited = 2 * (combined - area);
        btScalar down[2];
        for (int i = 0; i < 2; ++i) {
            const Node& c = at(n.child[i]);
            const btScalar grown = Cost(Union(c.volume, box));
            down[i] = (c.leaf() ? grown : grown - Cost(c.volume)) + inherited;
        }
        if (here < down[0] && here < down[1]) break;
        index = down[0] < down[1] ? n.child[0] : n.child[1];
    }
    const int sibling = index;
    const int oldParent = at(sibling).parent;
    const int parent = Allocate();
    at(parent).parent = oldParent;
    at(parent).child[0] = sibling;
    at(parent).child[1] = leaf;
    at(sibling).parent = parent;
    at(leaf).parent = parent;
    if (oldParent < 0) {
        root_ = parent;
    } else {
        Node& op = at(oldParent);
        op.child[op.child[0] == sibling ? 0 : 1] = parent;
    }
    for (int i = parent; i >= 0; i = at(i).parent) {
        i = Balance(i);
        Refit(i);
    }
}

void QueryTree::RemoveLeaf(int leaf) {
    if (leaf == root_) {
        root_ = -1;
        return;
    }
    const int parent = at(leaf).parent;
    const int grand = at(parent).parent;
    const int sibling = at(parent).child[0] == leaf ? at(parent).child[1] : at(parent).child[0];
    Free(parent);
    at(leaf).parent = -1;
    if (grand < 0) {
        root_ = sibling;
        at(sibling).parent = -1;
        return;
    }
    Node& g = at(grand);
    g.child[g.child[0] == parent ? 0 : 1] = sibling;
    at(sibling).parent = grand;
    for (int i = grand; i >= 0; i = at(i).parent) {
        i = Balance(i);
        Refit(i);
    }
}

// One rotation at `a` when one side is two levels deeper than the other; returns the node now
// in a's place.
int QueryTree::Balance(int a) {
    if (at(a).leaf() || at(a).data < 2) return a;
    const int b = at(a).child[0], c = at(a).child[1];
    const int balance = height(c) - height(b);
    if (balance > 1 || balance < -1) {
        // The higher child `up` rises to a's place; a keeps the lower and one of up's children.
        const bool right = balance > 1;
        const int up = right ? c : b;
        const int f = at(up).child[0], g = at(up).child[1];
        at(up).child[0] = a;
        at(up).parent = at(a).parent;
        at(a).parent = up;
        if (at(up).parent >= 0) {
            Node& p = at(at(up).parent);
            p.child[p.child[0] == a ? 0 : 1] = up;
        } else {
            root_ = up;
        }
        const int keep = height(f) > height(g) ? f : g;
        const int give = keep == f ? g : f;
        at(up).child[1] = keep;
        at(a).child[right ? 1 : 0] = give;
        at(give).parent = a;
        Refit(a);
        Refit(up);
        return up;
    }
    return a;
}

// --- LayeredBroadphase ---------------------------------------------------------------------------

std::uint64_t LayeredBroadphase::TreesOf(const btCollisionObject& o) {
    const auto layers = static_cast<std::uint32_t>(o.getUserIndex3());
    const int kind = IsTriggerObject(o) ? 1 : 0;
    std::uint64_t trees = 0;
    for (std::uint32_t bits = layers; bits; bits &= bits - 1)
        trees |= std::uint64_t{1} << (2 * __builtin_ctz(bits) + kind);
    return trees;
}

// What a query needs of the object as it is now: its pose always, and for a standalone collider
// of a primitive shape what the tests read of the slot and the shape.
void LayeredBroadphase::Take(QueryLeaf& q, const btCollisionObject& o) {
    q.pose = o.getWorldTransform();
    q.object = &o;
    q.objectLayers = static_cast<std::uint32_t>(o.getUserIndex3());
    q.kind = QueryLeaf::kOther;
    q.slot = nullptr;
    if (o.getUserIndex() != kTagCollider) return;
    auto* s = static_cast<ColliderSlot*>(o.getUserPointer());
    q.slot = s;
    q.slotLayer = 1u << (s->layer & 31);
    q.trigger = s->trigger;
    q.serial = s->serial;
    const btCollisionShape* shape = o.getCollisionShape();
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(shape);
            q.kind = QueryLeaf::kBox;
            q.extents = box->getHalfExtentsWithoutMargin();
            q.margin = box->getMargin();
            break;
        }
        case SPHERE_SHAPE_PROXYTYPE:
            q.kind = QueryLeaf::kSphere;
            q.extents = btVector3(static_cast<const btSphereShape*>(shape)->getRadius(), 0, 0);
            break;
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* cap = static_cast<const btCapsuleShape*>(shape);
            q.kind = QueryLeaf::kCapsule;
            q.axis = static_cast<std::uint8_t>(cap->getUpAxis());
            q.extents = btVector3(cap->getHalfHeight(), cap->getRadius(), 0);
            break;
        }
        default:
            break;
    }
}

bool LayeredBroadphase::Current(const QueryLeaf& q) {
    QueryLeaf now = q;
    Take(now, *q.object);
    auto same = [](const btVector3& a, const btVector3& b) {
        return a.x() == b.x() && a.y() == b.y() && a.z() == b.z();
    };
    const btMatrix3x3& b0 = q.pose.getBasis();
    const btMatrix3x3& b1 = now.pose.getBasis();
    return same(q.pose.getOrigin(), now.pose.getOrigin()) && same(b0[0], b1[0]) &&
           same(b0[1], b1[1]) && same(b0[2], b1[2]) && q.kind == now.kind &&
           q.slot == now.slot && q.objectLayers == now.objectLayers &&
           (q.kind == QueryLeaf::kOther ||
            (same(q.extents, now.extents) && q.slotLayer == now.slotLayer &&
             q.trigger == now.trigger && q.axis == now.axis && q.margin == now.margin));
}

void LayeredBroadphase::File(int index, const btVector3& aabbMin, const btVector3& aabbMax) {
    Record& r = records_[static_cast<std::size_t>(index)];
    QueryLeaf& q = leaves_[static_cast<std::size_t>(index)];
    r.trees = TreesOf(*q.object);
    r.leaves.clear();
    q.multi = __builtin_popcountll(r.trees) > 1;
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (std::uint64_t bits = r.trees; bits; bits &= bits - 1) {
        const int t = __builtin_ctzll(bits);
        r.leaves.emplace_back(t, trees_[static_cast<std::size_t>(t)].Insert(box, index));
    }
}

void LayeredBroadphase::Unfile(Record& r) {
    for (const auto& [t, leaf] : r.leaves)
        trees_[static_cast<std::size_t>(t)].Remove(leaf);
    r.leaves.clear();
    r.trees = 0;
    r.stale = 0;  // its entries in the stale lists are passed over
}

void LayeredBroadphase::Refresh(int tree) {
    const std::uint64_t bit = std::uint64_t{1} << tree;
    QueryTree& t = trees_[static_cast<std::size_t>(tree)];
    std::vector<int>& stale = stale_[static_cast<std::size_t>(tree)];
    for (int index : stale) {
        Record& r = records_[static_cast<std::size_t>(index)];
        if (!(r.stale & bit)) continue;
        r.stale &= ~bit;
        for (const auto& [lt, leaf] : r.leaves)
            if (lt == tree) t.Update(leaf, btDbvtVolume::FromMM(r.aabbMin, r.aabbMax), kLeafMargin);
    }
    stale.clear();
}

btBroadphaseProxy* LayeredBroadphase::createProxy(const btVector3& aabbMin,
                                                  const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int collisionFilterGroup,
                                                  int collisionFilterMask,
                                                  btDispatcher* dispatcher) {
    btBroadphaseProxy* proxy =
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                      collisionFilterMask, dispatcher);
    auto* object = static_cast<btCollisionObject*>(userPtr);
    int index;
    if (!freeRecords_.empty()) {
        index = freeRecords_.back();
        freeRecords_.pop_back();
    } else {
        index = static_cast<int>(records_.size());
        records_.emplace_back();
        leaves_.emplace_back();
    }
    QueryLeaf& q = leaves_[static_cast<std::size_t>(index)];
    q = QueryLeaf{};
    Take(q, *object);
    Record& r = records_[static_cast<std::size_t>(index)];
    r.aabbMin = aabbMin;
    r.aabbMax = aabbMax;
    object->setUserIndex2(index);
    // The box Bullet's own tree starts the object with, unpadded.
    File(index, aabbMin, aabbMax);
    return proxy;
}

void LayeredBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const int index = object->getUserIndex2();
    assert(index >= 0 && static_cast<std::size_t>(index) < records_.size() &&
           leaves_[static_cast<std::size_t>(index)].object == object);
    Unfile(records_[static_cast<std::size_t>(index)]);
    leaves_[static_cast<std::size_t>(index)] = QueryLeaf{};
    freeRecords_.push_back(index);
    object->setUserIndex2(-1);
    btDbvtBroadphase::destroyProxy(proxy, dispatcher);
}

void LayeredBroadphase::setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin,
                                const btVector3& aabbMax, btDispatcher* dispatcher) {
    btDbvtBroadphase::setAabb(proxy, aabbMin, aabbMax, dispatcher);
    const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
    const int index = object->getUserIndex2();
    Record& r = records_[static_cast<std::size_t>(index)];
    QueryLeaf& q = leaves_[static_cast<std::size_t>(index)];
    // The world sets the box right after it moves the object: the pose is fresh here, and the
    // object and its shape are in the cache anyway.
    q.pose = object->getWorldTransform();
    r.aabbMin = aabbMin;
    r.aabbMax = aabbMax;
    for (std::uint64_t fresh = r.trees & ~r.stale; fresh; fresh &= fresh - 1)
        stale_[static_cast<std::size_t>(__builtin_ctzll(fresh))].push_back(index);
    r.stale = r.trees;
}

void LayeredBroadphase::Refile(btCollisionObject& object) {
    const int index = object.getUserIndex2();
    if (index < 0 || !object.getBroadphaseHandle()) return;
    Record& r = records_[static_cast<std::size_t>(index)];
    QueryLeaf& q = leaves_[static_cast<std::size_t>(index)];
    q.objectLayers = static_cast<std::uint32_t>(object.getUserIndex3());
    if (r.trees == TreesOf(object)) return;
    Unfile(r);
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    File(index, proxy->m_aabbMin, proxy->m_aabbMax);
}

std::uint64_t LayeredBroadphase::TreesFor(std::uint32_t layerMask, bool triggers) const {
    std::uint64_t wanted = 0;
    for (std::uint32_t bits = layerMask; bits; bits &= bits - 1) {
        const int layer = __builtin_ctz(bits);
        for (int kind = 0; kind < (triggers ? 2 : 1); ++kind)
            if (!trees_[static_cast<std::size_t>(2 * layer + kind)].empty())
                wanted |= std::uint64_t{1} << (2 * layer + kind);
    }
    return wanted;
}

bool WalkedBefore(const btCollisionObject& a, const btCollisionObject& b) {
    if (&a == &b) return false;
    const auto* pa = static_cast<const btDbvtProxy*>(a.getBroadphaseHandle());
    const auto* pb = static_cast<const btDbvtProxy*>(b.getBroadphaseHandle());
    const bool fixedA = pa->stage == btDbvtBroadphase::STAGECOUNT;
    const bool fixedB = pb->stage == btDbvtBroadphase::STAGECOUNT;
    if (fixedA != fixedB) return fixedB;  // the dynamic set is walked first
    // Paths from each leaf up to the root; the walk goes down the second child first.
    static std::vector<const btDbvtNode*> upA, upB;  // reused: queries run on the main thread
    upA.clear();
    upB.clear();
    for (const btDbvtNode* n = pa->leaf; n; n = n->parent)
        upA.push_back(n);
    for (const btDbvtNode* n = pb->leaf; n; n = n->parent)
        upB.push_back(n);
    std::size_t i = upA.size(), j = upB.size();
    while (i > 0 && j > 0 && upA[i - 1] == upB[j - 1]) {
        --i;
        --j;
    }
    if (i == 0 || j == 0 || i == upA.size()) return false;  // not in one tree: no order
    const btDbvtNode* parent = upA[i];
    return upA[i - 1] == parent->childs[1];
}

}  // namespace sable::physics_detail
