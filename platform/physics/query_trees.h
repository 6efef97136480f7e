// Query trees per layer beside Bullet's broadphase. Private to the physics_*.cpp files.
#pragma once

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>
#include <btBulletCollisionCommon.h>

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace sable::physics_detail {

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
    // Once per step: the pairs as Bullet finds them, and the query trees kept in shape.
    void calculateOverlappingPairs(btDispatcher* dispatcher) override;

    // Files the object again after its layers (userIndex3) changed without a new proxy.
    void Refile(btCollisionObject& object);

    // The trees a query on `layerMask` must walk (bit n for tree n), leaving out empty ones.
    std::uint64_t TreesFor(std::uint32_t layerMask, bool triggers) const;
    // Tree `index` with the latest boxes of its objects, ready to walk.
    const btDbvt& tree(int index) {
        if (!stale_[static_cast<std::size_t>(index)].empty()) Refresh(index);
        return trees_[static_cast<std::size_t>(index)];
    }

    // Starts a query: every object is reported to it once, however many of its trees it walks.
    void BeginQuery() { ++stamp_; }
    // True the first time the object of `leaf` is met since BeginQuery.
    bool FirstVisit(const btDbvtNode* leaf) {
        Record& r = records_[static_cast<std::size_t>(leaf->dataAsInt)];
        if (r.stamp == stamp_) return false;
        r.stamp = stamp_;
        return true;
    }
    btCollisionObject* ObjectOf(const btDbvtNode* leaf) const {
        return records_[static_cast<std::size_t>(leaf->dataAsInt)].object;
    }

private:
    struct Record {
        btCollisionObject* object = nullptr;
        std::uint64_t trees = 0;
        std::uint64_t stale = 0;  // trees whose leaf of this object has an old box
        std::uint64_t stamp = 0;
        std::vector<std::pair<int, btDbvtNode*>> leaves;  // (tree, leaf)
    };
    static std::uint64_t TreesOf(const btCollisionObject& o);
    void File(Record& r, int index, const btVector3& aabbMin, const btVector3& aabbMax);
    void Unfile(Record& r);
    void Refresh(int tree);

    std::array<btDbvt, kTrees> trees_;
    // Per tree, the objects that moved since it was last walked: a tree no query wants (the
    // hit zones, for the soldiers' own shots) costs nothing however much they move.
    std::array<std::vector<int>, kTrees> stale_;
    std::vector<Record> records_;
    std::vector<int> freeRecords_;
    std::uint64_t stamp_ = 0;
};

// Whether Bullet's own broadphase walks (its box and ray tests) meet `a` before `b`: the dynamic
// set before the fixed one, and within a tree the second child of a node before the first.
// Both objects must be in the world.
bool WalkedBefore(const btCollisionObject& a, const btCollisionObject& b);

}  // namespace sable::physics_detail
