// The per-layer query trees of platform/physics/query_trees.h.
#include "platform/physics/query_trees.h"

#include <cassert>

namespace sable::physics_detail {

namespace {

// As Bullet's broadphase: a moving leaf is given this much room so that it is re-inserted
// only now and then.
constexpr btScalar kLeafMargin = 0.05f;

bool IsTriggerObject(const btCollisionObject& o) {
    return (o.getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE) != 0;
}

}  // namespace

std::uint64_t LayeredBroadphase::TreesOf(const btCollisionObject& o) {
    const auto layers = static_cast<std::uint32_t>(o.getUserIndex3());
    const int kind = IsTriggerObject(o) ? 1 : 0;
    std::uint64_t trees = 0;
    for (std::uint32_t bits = layers; bits; bits &= bits - 1)
        trees |= std::uint64_t{1} << (2 * __builtin_ctz(bits) + kind);
    return trees;
}

void LayeredBroadphase::File(Record& r, int index, const btVector3& aabbMin,
                             const btVector3& aabbMax) {
    r.trees = TreesOf(*r.object);
    r.leaves.clear();
    const btDbvtVolume box = btDbvtVolume::FromMM(aabbMin, aabbMax);
    for (std::uint64_t bits = r.trees; bits; bits &= bits - 1) {
        const int t = __builtin_ctzll(bits);
        void* data = reinterpret_cast<void*>(static_cast<std::intptr_t>(index));
        r.leaves.emplace_back(t, trees_[static_cast<std::size_t>(t)].insert(box, data));
    }
}

void LayeredBroadphase::Unfile(Record& r) {
    for (const auto& [t, leaf] : r.leaves)
        trees_[static_cast<std::size_t>(t)].remove(leaf);
    r.leaves.clear();
    r.trees = 0;
    r.stale = 0;  // its entries in the stale lists are passed over
}

void LayeredBroadphase::Refresh(int tree) {
    const std::uint64_t bit = std::uint64_t{1} << tree;
    btDbvt& t = trees_[static_cast<std::size_t>(tree)];
    std::vector<int>& stale = stale_[static_cast<std::size_t>(tree)];
    for (int index : stale) {
        Record& r = records_[static_cast<std::size_t>(index)];
        if (!(r.stale & bit)) continue;
        r.stale &= ~bit;
        const btBroadphaseProxy* proxy = r.object->getBroadphaseHandle();
        for (const auto& [lt, leaf] : r.leaves)
            if (lt == tree) {
                btDbvtVolume box = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
                t.update(leaf, box, kLeafMargin);
            }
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
    }
    Record& r = records_[static_cast<std::size_t>(index)];
    r.object = object;
    r.stamp = 0;
    object->setUserIndex2(index);
    // The box Bullet's own tree starts the object with, unpadded.
    File(r, index, aabbMin, aabbMax);
    return proxy;
}

void LayeredBroadphase::destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) {
    auto* object = static_cast<btCollisionObject*>(proxy->m_clientObject);
    const int index = object->getUserIndex2();
    assert(index >= 0 && static_cast<std::size_t>(index) < records_.size() &&
           records_[static_cast<std::size_t>(index)].object == object);
    Record& r = records_[static_cast<std::size_t>(index)];
    Unfile(r);
    r.object = nullptr;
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
    for (std::uint64_t fresh = r.trees & ~r.stale; fresh; fresh &= fresh - 1)
        stale_[static_cast<std::size_t>(__builtin_ctzll(fresh))].push_back(index);
    r.stale = r.trees;
}

void LayeredBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
    btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
    // Only trees that queries walk are kept in shape; the others catch up when first walked.
    for (int i = 0; i < kTrees; ++i)
        if (trees_[static_cast<std::size_t>(i)].m_root && stale_[static_cast<std::size_t>(i)].empty())
            trees_[static_cast<std::size_t>(i)].optimizeIncremental(1);
}

void LayeredBroadphase::Refile(btCollisionObject& object) {
    const int index = object.getUserIndex2();
    if (index < 0 || !object.getBroadphaseHandle()) return;
    Record& r = records_[static_cast<std::size_t>(index)];
    if (r.trees == TreesOf(object)) return;
    Unfile(r);
    const btBroadphaseProxy* proxy = object.getBroadphaseHandle();
    File(r, index, proxy->m_aabbMin, proxy->m_aabbMax);
}

std::uint64_t LayeredBroadphase::TreesFor(std::uint32_t layerMask, bool triggers) const {
    std::uint64_t wanted = 0;
    for (std::uint32_t bits = layerMask; bits; bits &= bits - 1) {
        const int layer = __builtin_ctz(bits);
        for (int kind = 0; kind < (triggers ? 2 : 1); ++kind)
            if (trees_[static_cast<std::size_t>(2 * layer + kind)].m_root)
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
