// The physics world behind platform/physics/physics.h: Bullet objects, the sync of transforms, the step
// and the contact reports. Private to the physics_*.cpp files.
#pragma once

#include <btBulletDynamicsCommon.h>

#include <array>
#include <cstdint>
#include <memory>
#include <unordered_set>
#include <utility>
#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/physics/query_trees.h"

namespace sable {

namespace physics_detail {

inline btVector3 ToBt(Vector3 v) {
    return {v.x, v.y, v.z};
}
inline Vector3 FromBt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion ToBt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}
inline Quaternion FromBt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline Vector3 Abs(Vector3 v) {
    return {std::fabs(v.x), std::fabs(v.y), std::fabs(v.z)};
}

// A transform's placement, composed up its parent chain (or up to a given ancestor).
struct Placement {
    Vector3 position;
    Quaternion rotation;
    Vector3 scale = Vector3::one();
    std::uintptr_t chain = 0;  // fingerprint of the parents walked, to notice re-parenting
    bool reachedStop = true;   // the walk met the ancestor it was asked to stop at

    bool SamePose(const Placement& o) const {
        return position == o.position && rotation == o.rotation && scale == o.scale;
    }
};

// World placement of `t` (stop == nullptr), or its placement in the frame of ancestor `stop`
// (stop's own scale applied, its rotation and position not).
Placement Place(const Transform& t, const Transform* stop = nullptr);

// What a collider's Bullet shape was built from; a change rebuilds the shape.
struct ShapeKey {
    ColliderKind kind = ColliderKind::Box;
    Vector3 center, size, scale;
    float radius = 0, height = 0;
    int direction = 1;
    std::uint32_t meshVersion = 0;
    std::size_t vertexCount = 0, indexCount = 0;
    bool convex = false;
    friend bool operator==(const ShapeKey&, const ShapeKey&) = default;
};

// userIndex of a btCollisionObject: what its user pointer is.
enum ObjectTag : int { kTagNone = 0, kTagCollider = 1, kTagBody = 2 };

// How an object moves, for the pair rules (which pairs Bullet looks at at all).
enum class Mobility : std::uint8_t { Static, Kinematic, Dynamic };

struct BodySlot;

struct ColliderSlot {
    Collider* owner = nullptr;
    std::uint32_t serial = 0;  // unique per slot, for pair keys
    std::uint32_t listIndex = 0;
    btCollisionShape* shape = nullptr;
    // Storage a triangle mesh shape points into.
    std::unique_ptr<btTriangleIndexVertexArray> meshArray;
    std::vector<btVector3> meshVertices;
    std::vector<int> meshIndices;
    // Its own object while it is not a child of a body's compound shape.
    std::unique_ptr<btCollisionObject> object;
    BodySlot* body = nullptr;  // the attached body (compound child, or a trigger riding it)
    bool inCompound = false;
    bool movedSinceStep = false;  // a non-static standalone object to keep awake for one step
                                  // (then on the system's list of them)
    int layer = 0;
    bool trigger = false;
    PhysicsMaterial material;
    ShapeKey key;
    Placement placed;  // world placement (standalone) or placement in the body's frame (child)
    bool dirty = false;  // its transform (or a parent) changed since `placed` was last checked
    Vector3 shapeOffset;                 // scaled `center`, in the collider's rotated frame
    float volume = 0;                    // for the body's centre of mass

    Mobility mobility() const;
    // The world transform of the shape (the collider's pose with its center offset).
    btTransform ShapeWorldTransform() const;
};

struct BodySlot {
    Rigidbody* owner = nullptr;
    std::uint32_t listIndex = 0;
    int depth = 0;  // in the hierarchy, for writing parents before children
    std::unique_ptr<btCompoundShape> compound;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderSlot*> children;  // compound children and riding triggers
    Vector3 com;                          // centre of mass in the object's unscaled frame
    Vector3 lossyScale = Vector3::one();
    bool massDirty = true;
    bool inWorld = false;
    // Settings as last given to Bullet.
    float mass = -1, drag = -1, angularDrag = -1;
    bool useGravity = true, isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;
    Vector3 gravity;
    PhysicsMaterial material;
    // Pose of the object's transform as last synced or written.
    Placement placed;
    bool dirty = false;  // its transform (or a parent) changed since `placed` was last checked
    Vector3 preStepLinear, preStepAngular, preStepCentre;  // for the contact reports
    bool hasMovePosition = false, hasMoveRotation = false;
    // Places on the system's short lists: looked at by the next step, dynamic, with solid
    // parts, and where it stands in the write-back order.
    bool touched = false;
    int dynamicIndex = -1, solidIndex = -1;
    std::uint32_t writeIndex = 0;
    Vector3 movePosition;
    Quaternion moveRotation;

    btTransform ObjectToBody(Vector3 p, Quaternion q) const;
    void BodyToObject(const btTransform& t, Vector3& p, Quaternion& q) const;
};

// What the physics world holds on one transform (its Transform::watchData).
struct TransformLink {
    std::vector<ColliderSlot*> colliders;
    std::vector<BodySlot*> bodies;
    Placement placed;             // its world placement as of sync pass `placedPass`
    std::uint64_t placedPass = 0;
};

// One contact point between two colliders, gathered after a step.
struct RawContact {
    std::uint64_t key;
    std::uint32_t order;
    ColliderSlot* a;  // a->serial < b->serial
    ColliderSlot* b;
    Vector3 point;
    Vector3 normalOnB;  // unit, from b towards a
    float separation;
    float impulse;
};

// A touching pair as the reports remember it across steps.
struct PairRecord {
    std::uint64_t key = 0;
    Handle colliderA, colliderB;  // the colliders (A has the smaller slot serial)
    Handle bodyA, bodyB;          // their bodies then, for routing and the Collision record
    bool trigger = false;
    std::uint32_t firstContact = 0, contactCount = 0;
    Vector3 velocityA, velocityB;  // at the first contact point
    Vector3 impulse;               // on A
};

}  // namespace physics_detail

// The physics world: created by the first collider, rigid body or query that needs it, cleared by
// Engine::Reset with the other systems.
class PhysicsSystem final : public EngineSystem {
public:
    PhysicsSystem();
    ~PhysicsSystem() override;
    PhysicsSystem(const PhysicsSystem&) = delete;
    PhysicsSystem& operator=(const PhysicsSystem&) = delete;

    // The world, or nullptr when none exists; Ensure makes one.
    static PhysicsSystem* Get();
    static PhysicsSystem& Ensure();

    void FixedStep(float dt) override;
    double libraryStepSeconds() const { return libraryStepSeconds_; }

    // --- membership (lifecycle of the components) ---
    void AddCollider(Collider& c);
    void RemoveCollider(Collider& c);
    void AddBody(Rigidbody& rb);
    void RemoveBody(Rigidbody& rb);
    // Applies the body's settings to Bullet when they changed (also before any call on it).
    void ApplyBodySettings(physics_detail::BodySlot& b);

    // --- sync ---
    // Only what moved is looked at: transforms that carry or lead to a collider or a body report
    // their changes (Transform's change feed), and those reports become the dirty lists here.
    void SyncForQuery();  // honours autoSyncTransforms; nothing to do while nothing moved
    void SyncAll();       // poses, collider fields and body settings
    void SyncPoses();     // moved transforms and layers only
    void SyncCollider(physics_detail::ColliderSlot& s);
    void SyncBody(physics_detail::BodySlot& b, bool forStep);
    void MarkMassDirty(physics_detail::BodySlot& b) {
        if (!b.massDirty) massDirtyBodies_.push_back(&b);
        b.massDirty = true;
        anyMassDirty_ = true;
    }
    // Moves a standalone collider object (the character capsule) to its transform now.
    void PlaceStandalone(physics_detail::ColliderSlot& s);

    // --- filters ---
    bool LayersCollide(int a, int b) const { return (layerMatrix_[a & 31] >> (b & 31)) & 1u; }
    bool Ignored(const physics_detail::ColliderSlot& a,
                 const physics_detail::ColliderSlot& b) const;
    bool PairAllowed(const physics_detail::ColliderSlot& a,
                     const physics_detail::ColliderSlot& b) const;
    void SetIgnored(physics_detail::ColliderSlot& a, physics_detail::ColliderSlot& b, bool ignore);
    void RefreshAllPairs();
    void RefreshPairsOf(physics_detail::ColliderSlot& s);

    // The slot of the collider hit on `object` (child `childIndex` of a compound).
    static physics_detail::ColliderSlot* SlotOf(const btCollisionObject* object, int childIndex);
    static physics_detail::ColliderSlot* SlotOfShape(const btCollisionShape* shape);

    btDiscreteDynamicsWorld& world() { return *world_; }
    physics_detail::LayeredBroadphase& queryTrees() { return *broadphase_; }
    btCollisionDispatcher& dispatcher() { return *dispatcher_; }
    std::uint32_t layerMatrixRow(int layer) const { return layerMatrix_[layer & 31]; }

    // Class-wide settings kept by the physics layer (reset on Engine::Reset).
    static std::array<std::uint32_t, 32>& LayerMatrix();

private:
    friend class Collider;
    void Attach(physics_detail::ColliderSlot& s);
    void Detach(physics_detail::ColliderSlot& s);
    void BuildShape(physics_detail::ColliderSlot& s);
    void DestroyShape(physics_detail::ColliderSlot& s);
    void MakeStandalone(physics_detail::ColliderSlot& s);
    void RemoveStandalone(physics_detail::ColliderSlot& s);
    void AddToCompound(physics_detail::ColliderSlot& s, physics_detail::BodySlot& b);
    void RemoveFromCompound(physics_detail::ColliderSlot& s);
    void UpdateMassProperties(physics_detail::BodySlot& b);
    void ReaddBody(physics_detail::BodySlot& b);
    void WakeTouching(const btCollisionObject* object);
    Rigidbody* NearestBody(const Collider& c) const;
    void WriteBackBodies();
    // The change feed: moved transforms in, dirty slots out.
    static void OnTransformChanged(Transform& t);
    static void OnTransformGone(Transform& t);
    void WatchSlot(Transform& t, physics_detail::ColliderSlot* c, physics_detail::BodySlot* b);
    void UnwatchSlot(Transform& t, physics_detail::ColliderSlot* c, physics_detail::BodySlot* b);
    void TakeMoves();
    const physics_detail::Placement& WorldPlacement(const Transform& t);
    // Whether the collider's fields differ from what the world took: the quick look reads the
    // collider alone (TakenFields), the long one its slot.
    static bool FieldsChanged(const Collider& c);
    bool FieldsChangedSlow(const physics_detail::ColliderSlot& s) const;
    static void NoteTaken(physics_detail::ColliderSlot& s);
    void SyncColliderNow(physics_detail::ColliderSlot& s);
    void MarkMovedSinceStep(physics_detail::ColliderSlot& s);
    // Whether the body's settings differ from what the world gave it (its mass aside).
    static bool SettingsChanged(const Rigidbody& rb);
    static void NoteSettings(physics_detail::BodySlot& b);
    // Keep the short lists of dynamic bodies and of bodies with solid parts.
    void NoteMobility(physics_detail::BodySlot& b);
    void NoteShapes(physics_detail::BodySlot& b);
    void FlushMass();
    void CheckSkipped() const;
    void SyncBodyPose(physics_detail::BodySlot& b);
    void ApplyMoves(physics_detail::BodySlot& b);
    void GatherContacts();
    void DeliverReports();

    std::unique_ptr<btDefaultCollisionConfiguration> config_;
    std::unique_ptr<btCollisionDispatcher> dispatcher_;
    std::unique_ptr<physics_detail::LayeredBroadphase> broadphase_;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver_;
    std::unique_ptr<btDiscreteDynamicsWorld> world_;
    std::unique_ptr<btOverlapFilterCallback> filter_;

    std::vector<physics_detail::ColliderSlot*> colliders_;
    std::vector<physics_detail::BodySlot*> bodies_;
    // The components behind colliders_ and bodies_, index for index: the step's look for changed
    // fields walks these and the components, not the slots.
    std::vector<Collider*> colliderOwners_;
    std::vector<Rigidbody*> bodyOwners_;
    // Short lists, so the step looks at what can have changed: bodies handed to a call since the
    // last step (a move to make), bodies whose mass properties are due, kinematic moves to write
    // back, dynamic bodies, bodies with solid parts, and non-static colliders kept awake.
    std::vector<physics_detail::BodySlot*> touchedBodies_, massDirtyBodies_, movesPending_;
    std::vector<physics_detail::BodySlot*> dynamicBodies_, solidBodies_;
    std::vector<physics_detail::ColliderSlot*> movedColliders_;
    // Scratch lists of the step.
    std::vector<physics_detail::BodySlot*> bodyWork_;
    std::vector<physics_detail::ColliderSlot*> colliderWork_;
    std::vector<std::pair<std::uint64_t, physics_detail::ColliderSlot*>> riderWork_;
    bool inStepSync_ = false;  // the step's own sync of body settings is running
    std::vector<physics_detail::BodySlot*> writeOrder_;
    bool writeOrderDirty_ = false;
    std::uint32_t nextSerial_ = 1;
    std::array<std::uint32_t, 32>& layerMatrix_;
    std::unordered_set<std::uint64_t> ignoredPairs_;
    Vector3 gravity_;
    // Transforms that reported a change, and the slots under them still to look at (in list
    // order when synced, so the world hears of them in the order it always did).
    std::vector<Transform*> movedTransforms_;
    std::vector<Transform*> walk_;
    std::vector<physics_detail::ColliderSlot*> dirtyColliders_;
    std::vector<physics_detail::BodySlot*> dirtyBodies_;
    bool anyMassDirty_ = false;
    double libraryStepSeconds_ = 0.0;  // wall time inside Bullet's stepSimulation
    std::uint64_t syncPass_ = 0;  // counts SyncPoses calls, for TransformLink::placed
    bool inSyncPass_ = false;     // within SyncPoses: placements come from TransformLink

    // Reports: reused buffers (no allocation once they have grown).
    std::vector<physics_detail::RawContact> raw_;
    std::vector<physics_detail::PairRecord> current_, previous_;
    std::vector<ContactPoint> contactBuffer_;
    std::vector<std::uint32_t> enters_, stays_, exits_;
    std::vector<Handle> receivers_;
    Collision collision_;
};

}  // namespace sable
