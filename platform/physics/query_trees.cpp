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

// Bullet tells triggers apart only by this flag: the object is still found by overlap tests but
// pushes nothing. The flag decides which of a layer's two trees an object is filed in, so a change
// to it needs a Refile.
bool IsTriggerObject(const btCollisionObject& o) {
    return (o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

// Bullet's Merge writes to its third argument; this returns the box by value so that it can be
// used inside an expression.
btDbvtVolume Union(const btDbvtVolume& a, const btDbvtVolume& b) {
    btDbvtVolume u;
    Merge(a, b, u);
    return u;
}

// Half the surface of a box: what a node costs a walk, roughly.
btScalar Cost(const btDbvtVolume& v) {
    // Lengths gives the full edges, so a box of 1 by 2 by 3 costs 2 + 6 + 3 = 11.
    const btVector3 e = v.Lengths();
    return e.x() * e.y() + e.y() * e.z() + e.z() * e.x();
}

}  // namespace

// --- QueryTree -----------------------------------------------------------------------------------

int QueryTree::Allocate() {
    // Freed nodes form a list threaded through their parent links, with free_ as its head. The
    // next head must be read before the link is reset to -1.
    if (free_ >= 0) {
        const int n = free_;
        free_ = parent(n);
        at(n) = Node{};
        parent(n) = -1;
        height_[static_cast<std::size_t>(n)] = 0;
        return n;
    }
    // Growing may move the node storage, so references from at() must not be held across a call;
    // callers keep indices instead. The three arrays grow together and share one index.
    nodes_.emplace_back();
    parent_.push_back(-1);
    height_.push_back(0);
    return static_cast<int>(nodes_.size() - 1);
}

void QueryTree::Free(int node) {
    at(node).child0 = -2;  // neither leaf nor inner: a free node
    parent(node) = free_;
    free_ = node;
}

// The returned index names the leaf until Remove: rebalancing relinks nodes but never renumbers
// them, so callers may store it.
int QueryTree::Insert(const btDbvtVolume& box, int data) {
    const int leaf = Allocate();
    SetVolume(leaf, box);
    // A child0 of -1 marks a leaf, which leaves child1 free to carry the caller's data.
    at(leaf).child0 = -1;
    at(leaf).child1 = data;
    InsertLeaf(leaf);
    return leaf;
}

// RemoveLeaf only unlinks the leaf and frees its former parent; the leaf's own node is given back
// here.
void QueryTree::Remove(int leaf) {
    RemoveLeaf(leaf);
    Free(leaf);
}

void QueryTree::Update(int leaf, btDbvtVolume box, btScalar margin) {
    // A box still inside the stored one costs nothing. The stored box may therefore be larger than
    // the object, and a hit on it is only a candidate.
    if (Volume(leaf).Contain(box)) return;
    box.Expand(btVector3(margin, margin, margin));
    // The leaf must be unlinked with its old box and linked with the new one, since InsertLeaf
    // reads the stored volume to find a place. The index stays the same.
    RemoveLeaf(leaf);
    SetVolume(leaf, box);
    InsertLeaf(leaf);
}

// Takes box and height from the two children, which must already be up to date; so callers work
// from the bottom up. A leaf has height 0, its parent 1.
void QueryTree::Refit(int node) {
    Node& n = at(node);
    const Node& a = at(n.child0);
    const Node& b = at(n.child1);
    for (int i = 0; i < 3; ++i) {
        n.box[0][i] = std::min(a.box[0][i], b.box[0][i]);
        n.box[1][i] = std::max(a.box[1][i], b.box[1][i]);
    }
    height_[static_cast<std::size_t>(node)] = 1 + std::max(height(n.child0), height(n.child1));
}

// The sibling is chosen by the growth of the boxes on the way down (the surface heuristic of
// the usual dynamic trees), and the path back up is kept balanced by rotations.
void QueryTree::InsertLeaf(int leaf) {
    parent(leaf) = -1;
    if (root_ < 0) {
        root_ = leaf;
        return;
    }
    // A copy, not a reference: the Allocate below may move the nodes.
    const btDbvtVolume box = Volume(leaf);
    int index = root_;
    while (!at(index).leaf()) {
        const btDbvtVolume here = Volume(index);
        const btScalar area = Cost(here);
        const btScalar combined = Cost(Union(here, box));
        // Stopping here puts a new parent above this node; going down makes this node grow by
        // `inherited` whatever happens below. With a cost of 10 here and 12 combined, staying
        // costs 24 and each descent starts at 4. A leaf child whose union costs 6 gives 10, an
        // inner child growing from 8 to 9 gives 5, so the walk enters the inner child.
        const btScalar stay = 2 * combined;
        const btScalar inherited = 2 * (combined - area);
        btScalar down[2];
        for (int i = 0; i < 2; ++i) {
            const int c = child(index, i);
            const btDbvtVolume v = Volume(c);
            const btScalar grown = Cost(Union(v, box));
            // A leaf child would need a new parent of the full united size, while an inner child
            // only grows by the difference.
            down[i] = (at(c).leaf() ? grown : grown - Cost(v)) + inherited;
        }
        if (stay < down[0] && stay < down[1]) break;
        index = down[0] < down[1] ? child(index, 0) : child(index, 1);
    }
    const int sibling = index;
    const int oldParent = parent(sibling);
    const int fresh = Allocate();
    parent(fresh) = oldParent;
    at(fresh).child0 = sibling;
    at(fresh).child1 = leaf;
    parent(sibling) = fresh;
    parent(leaf) = fresh;
    if (oldParent < 0)
        root_ = fresh;
    else
        child(oldParent, child(oldParent, 0) == sibling ? 0 : 1) = fresh;
    // Every ancestor's box and height may have changed, so the walk goes right up to the root.
    // Balance can put another node in this place, and the walk goes on from that one.
    for (int i = fresh; i >= 0; i = parent(i)) {
        Refit(i);
        i = Balance(i);
    }
}

void QueryTree::RemoveLeaf(int leaf) {
    if (leaf == root_) {
        root_ = -1;
        return;
    }
    // Everything needed from `up` is read before Free, which overwrites its parent link and
    // child0.
    const int up = parent(leaf);
    const int grand = parent(up);
    const int sibling = child(up, 0) == leaf ? child(up, 1) : child(up, 0);
    Free(up);
    parent(leaf) = -1;
    if (grand < 0) {
        root_ = sibling;
        parent(sibling) = -1;
        return;
    }
    // The sibling takes the place of the freed parent, so each inner node keeps exactly two
    // children.
    child(grand, child(grand, 0) == up ? 0 : 1) = sibling;
    parent(sibling) = grand;
    for (int i = grand; i >= 0; i = parent(i)) {
        Refit(i);
        i = Balance(i);
    }
}

// One rotation at `a` when one side is two levels deeper than the other; returns the node now
// in a's place (its box and height up to date).
int QueryTree::Balance(int a) {
    // Below height 2 both children are leaves, so there is nothing to rotate.
    if (at(a).leaf() || height(a) < 2) return a;
    const int b = at(a).child0, c = at(a).child1;
    const int balance = height(c) - height(b);
    if (balance >= -1 && balance <= 1) return a;
    // The higher child `up` rises to a's place; a keeps the lower and one of up's children.
    const bool right = balance > 1;
    const int up = right ? c : b;
    const int f = at(up).child0, g = at(up).child1;
    const int above = parent(a);
    at(up).child0 = a;
    parent(up) = above;
    parent(a) = up;
    if (above >= 0)
        child(above, child(above, 0) == a ? 0 : 1) = up;
    else
        root_ = up;
    // The taller grandchild stays high and the other goes to `a`. With b of height 0, c of height
    // 2 and c's children f = 1 and g = 0, f stays and g moves: a becomes 1 and c 2, where a was 3
    // before.
    const int keep = height(f) > height(g) ? f : g;
    const int give = keep == f ? g : f;
    at(up).child1 = keep;
    child(a, right ? 1 : 0) = give;
    parent(give) = a;
    // `a` is now a child of `up`, so it has to be refitted first.
    Refit(a);
    Refit(up);
    return up;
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
    // Set before the early return and the switch, so that an object without a collider slot, or
    // with a shape not handled below, ends up as kOther.
    q.kind = QueryLeaf::kOther;
    q.slot = nullptr;
    if (o.getUserIndex() != kTagCollider) return;
    auto* s = static_cast<ColliderSlot*>(o.getUserPointer());
    q.slot = s;
    // The mask keeps the shift within 0 to 31.
    q.slotLayer = 1u << (s->layer & 31);
    q.trigger = s->trigger;
    q.serial = s->serial;
    const btCollisionShape* shape = o.getCollisionShape();
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(shape);
            q.kind = QueryLeaf::kBox;
            // The half size is stored without the margin, which is kept beside it.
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

// Tells whether the cached leaf still matches the object, by taking it afresh and comparing
// exactly, with no tolerance.
bool LayeredBroadphase::Current(const QueryLeaf& q) {
    // Starts from a copy because Take leaves some fields untouched for kOther; those then hold the
    // same values on both sides.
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

// Puts one leaf into each tree the object belongs to, with the record's index as data. The record
// must have been unfiled or be new, as its list of leaves is simply cleared.
void LayeredBroadphase::File(int index, const btVector3& aabbMin, const btVector3& aabbMax) {
    Record& r = records_[static_cast<std::size_t>(index)];
    QueryLeaf& q = leaves_[static_cast<std::size_t>(index)];
    r.trees = TreesOf(*q.object);
    r.leaves.clear();
    // An object in several trees can be met more than once by a query that walks them all.
    q.multi = __builtin_popcountll(r.trees) > 1;
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (std::uint64_t bits = r.trees; bits; bits &= bits - 1) {
        const int t = __builtin_ctzll(bits);
        r.leaves.emplace_back(t, trees_[static_cast<std::size_t>(t)].Insert(box, index));
        occupied_ |= std::uint64_t{1} << t;
    }
}

void LayeredBroadphase::Unfile(Record& r) {
    for (const auto& [t, leaf] : r.leaves) {
        trees_[static_cast<std::size_t>(t)].Remove(leaf);
        // Clearing the bit of an emptied tree lets TreesFor leave it out.
        if (trees_[static_cast<std::size_t>(t)].empty()) occupied_ &= ~(std::uint64_t{1} << t);
    }
    r.leaves.clear();
    r.trees = 0;
    r.stale = 0;  // its entries in the stale lists are passed over
}

// Brings one tree up to date with the moves since its last refresh. Until then its leaves may have
// old boxes, so this has to run before the tree is walked.
void LayeredBroadphase::Refresh(int tree) {
    const std::uint64_t bit = std::uint64_t{1} << tree;
    QueryTree& t = trees_[static_cast<std::size_t>(tree)];
    std::vector<int>& stale = stale_[static_cast<std::size_t>(tree)];
    for (int index : stale) {
        Record& r = records_[static_cast<std::size_t>(index)];
        // An index can be listed twice, if its object was unfiled, filed again and moved, or
        // belong to a record no longer in this tree. The bit is cleared at the first valid entry,
        // so the rest are skipped.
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
        // Reusing an index keeps records_ and leaves_ dense and in step; destroyProxy is what
        // returns it.
        index = freeRecords_.back();
        freeRecords_.pop_back();
    } else {
        index = static_cast<int>(records_.size());
        records_.emplace_back();
        leaves_.emplace_back();
    }
    // References are taken only after the vectors have grown, since emplace_back may move their
    // contents.
    QueryLeaf& q = leaves_[static_cast<std::size_t>(index)];
    q = QueryLeaf{};
    Take(q, *object);
    Record& r = records_[static_cast<std::size_t>(index)];
    r.aabbMin = aabbMin;
    r.aabbMax = aabbMax;
    // The object carries its record index in user index 2, where the other methods look it up;
    // nothing else may write to it while the object has a proxy.
    object->setUserIndex2(index);
    // The box Bullet's own tree starts the object with, unpadded.
    File(index, aabbMin, aabbMax);
    return proxy;
}

void LayeredBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    // The object is read from the proxy first, because the base class releases the proxy at the
    // end.
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const int index = object->getUserIndex2();
    assert(index >= 0 && static_cast<std::size_t>(index) < records_.size() &&
           leaves_[static_cast<std::size_t>(index)].object == object);
    Unfile(records_[static_cast<std::size_t>(index)]);
    leaves_[static_cast<std::size_t>(index)] = QueryLeaf{};
    freeRecords_.push_back(index);
    // With -1 a later Refile returns at once.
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
    // Only trees not yet waiting get an entry, so an object moved ten times between two queries is
    // listed once per tree and only its last box is used.
    for (std::uint64_t fresh = r.trees & ~r.stale; fresh; fresh &= fresh - 1)
        stale_[static_cast<std::size_t>(__builtin_ctzll(fresh))].push_back(index);
    r.stale = r.trees;
}

// To be called after an object's layers or trigger flag change. An object outside the world is
// ignored, as createProxy will file it.
void LayeredBroadphase::Refile(btCollisionObject& object) {
    const int index = object.getUserIndex2();
    if (index < 0 || !object.getBroadphaseHandle()) return;
    Record& r = records_[static_cast<std::size_t>(index)];
    QueryLeaf& q = leaves_[static_cast<std::size_t>(index)];
    q.objectLayers = static_cast<std::uint32_t>(object.getUserIndex3());
    if (r.trees == TreesOf(object)) return;
    Unfile(r);
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    // The proxy holds the latest box, so the pending moves that Unfile dropped are not lost.
    File(index, proxy->m_aabbMin, proxy->m_aabbMax);
}

std::uint64_t LayeredBroadphase::TreesFor(std::uint32_t layerMask, bool triggers) const {
    // Layer bit n becomes tree bits 2n (solid) and 2n + 1 (trigger).
    std::uint64_t solid = layerMask;
    // Each step halves the groups of bits and moves the upper half away, until a zero follows
    // every bit. A mask of 101 becomes 010001, which is 17; with triggers it becomes 110011, which
    // is 51. Empty trees are then masked out.
    solid = (solid | (solid << 16)) & 0x0000FFFF0000FFFFull;
    solid = (solid | (solid << 8)) & 0x00FF00FF00FF00FFull;
    solid = (solid | (solid << 4)) & 0x0F0F0F0F0F0F0F0Full;
    solid = (solid | (solid << 2)) & 0x3333333333333333ull;
    solid = (solid | (solid << 1)) & 0x5555555555555555ull;
    return (triggers ? solid | (solid << 1) : solid) & occupied_;
}

// Tells whether Bullet's own broadphase walk would reach `a` before `b`. Both must have a proxy
// from a btDbvtBroadphase, since the handles are cast without a test.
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
    // Both paths end at the root, so they are compared from the back, and the shared ancestors are
    // stripped off.
    std::size_t i = upA.size(), j = upB.size();
    while (i > 0 && j > 0 && upA[i - 1] == upB[j - 1]) {
        --i;
        --j;
    }
    if (i == 0 || j == 0 || i == upA.size()) return false;  // not in one tree: no order
    // upA[i] is the last shared ancestor and upA[i - 1] its child on a's side. For paths {a, P, R}
    // and {b, R}, i stops at 2: the parent is R, and `a` comes first if P is its second child.
    const btDbvtNode* parent = upA[i];
    return upA[i - 1] == parent->childs[1];
}

}  // namespace sable::physics_detail
