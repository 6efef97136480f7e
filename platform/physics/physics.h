// Colliders, rigid bodies, triggers, the character capsule and the scene queries of the game
// world (Bullet underneath; nothing of it shows here).
//
// Units: metres, seconds, kilograms, newtons; angles in degrees unless a name says radians.
// The simulation runs on the engine's fixed step (0.02 s of game time, no substeps), so it stands
// still at time scale 0. Each fixed step, in order: colliders without a moving body and kinematic
// bodies are taken from their transforms (only those that moved), Bullet steps once, moving
// bodies write their transforms, then contact and trigger reports go out (all Enter, then Stay,
// then Exit) to every component of both objects, and to the rigid body's object as well when the
// collider sits on a child of it. Reports reach disabled components too (so they can enable
// themselves), never components of inactive or destroyed objects.
//
// Colliders take part while they are enabled on an object active in the hierarchy; a collider
// belongs to the nearest enabled Rigidbody on its object or a parent (one body, many colliders),
// otherwise it is static and follows its transform. Queries see transforms (and layers) changed
// this frame; changed collider fields (size, radius, isTrigger, material) and body settings reach
// the world at the next fixed step, or at once with Physics::SyncTransforms.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class Collider;
class Rigidbody;
class CharacterController;

namespace physics_detail {
struct ColliderSlot;
struct BodySlot;
}  // namespace physics_detail

// An axis-aligned box in world space.
struct Bounds {
    Vector3 center;
    Vector3 extents;  // half the size, never negative for a box made by the engine

    constexpr Bounds() = default;
    constexpr Bounds(Vector3 c, Vector3 size) : center(c), extents(size * 0.5f) {}
    constexpr Vector3 size() const { return extents * 2.0f; }
    constexpr Vector3 min() const { return center - extents; }
    constexpr Vector3 max() const { return center + extents; }
    // Inside or on the surface.
    bool Contains(Vector3 p) const;
    bool Intersects(const Bounds& other) const;
    // Grows the box to take in `p` (or `other`).
    void Encapsulate(Vector3 p);
    void Encapsulate(const Bounds& other);
    // The point of the box nearest to `p` (`p` itself when inside).
    Vector3 ClosestPoint(Vector3 p) const;
    float SqrDistance(Vector3 p) const;
};

// A half line: origin and unit direction (normalised on construction).
struct Ray {
    Vector3 origin;
    Vector3 direction = Vector3::forward();
    Ray() = default;
    Ray(Vector3 o, Vector3 d) : origin(o), direction(d.normalized()) {}
    Vector3 GetPoint(float distance) const { return origin + direction * distance; }
};

// Layer names (a table the content fills) and masks. A mask has bit n set for layer n.
struct LayerMask {
    static constexpr int AllLayers = ~0;

    int value = 0;
    constexpr LayerMask() = default;
    constexpr LayerMask(int v) : value(v) {}
    constexpr operator int() const { return value; }

    // The layer called `name`, or -1. Defaults: 0 "Default", 1 "TransparentFX",
    // 2 "Ignore Raycast", 4 "Water", 5 "UI"; the rest unnamed until SetLayerName.
    static int NameToLayer(std::string_view name);
    // The name of layer 0..31, or "" (also for an unnamed or out-of-range layer).
    static std::string LayerToName(int layer);
    // Names layer 0..31 (content does this at start-up; kept across Engine::Reset). An empty
    // name unnames it; out-of-range layers are refused with a warning.
    static void SetLayerName(int layer, std::string name);
    // The mask of the named layers; unknown names add nothing.
    static int GetMask(std::initializer_list<std::string_view> names);
    template <class... N>
    static int GetMask(const N&... names) {
        return GetMask({std::string_view(names)...});
    }
};

// Whether a query sees trigger colliders: as Physics::queriesHitTriggers says, never, or always.
enum class QueryTriggerInteraction { UseGlobal, Ignore, Collide };

// How Rigidbody::AddForce reads its vector: Force (N, over the fixed step), Acceleration (m/s²,
// ignores mass), Impulse (N·s, at once), VelocityChange (m/s, at once, ignores mass).
enum class ForceMode { Force, Acceleration, Impulse, VelocityChange };

// Axes a rigid body may not move along or turn about (world axes), as bit flags.
enum class RigidbodyConstraints : int {
    None = 0,
    FreezePositionX = 1 << 1,
    FreezePositionY = 1 << 2,
    FreezePositionZ = 1 << 3,
    FreezeRotationX = 1 << 4,
    FreezeRotationY = 1 << 5,
    FreezeRotationZ = 1 << 6,
    FreezePosition = FreezePositionX | FreezePositionY | FreezePositionZ,
    FreezeRotation = FreezeRotationX | FreezeRotationY | FreezeRotationZ,
    FreezeAll = FreezePosition | FreezeRotation,
};
constexpr RigidbodyConstraints operator|(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr RigidbodyConstraints operator&(RigidbodyConstraints a, RigidbodyConstraints b) {
    return static_cast<RigidbodyConstraints>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr RigidbodyConstraints operator~(RigidbodyConstraints a) {
    return static_cast<RigidbodyConstraints>(~static_cast<int>(a) &
                                             static_cast<int>(RigidbodyConstraints::FreezeAll));
}
constexpr bool HasFlag(RigidbodyConstraints set, RigidbodyConstraints flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) == static_cast<int>(flag);
}

// Where a CharacterController's last Move touched something, as bit flags.
enum class CollisionFlags : int { None = 0, Sides = 1, Above = 2, Below = 4 };
constexpr CollisionFlags operator|(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) | static_cast<int>(b));
}
constexpr CollisionFlags operator&(CollisionFlags a, CollisionFlags b) {
    return static_cast<CollisionFlags>(static_cast<int>(a) & static_cast<int>(b));
}
constexpr bool HasFlag(CollisionFlags set, CollisionFlags flag) {
    return (static_cast<int>(set) & static_cast<int>(flag)) != 0;
}

// One hit of a ray, sphere or line cast. Transient: do not store (hold a Ref<Collider>).
struct RaycastHit {
    Collider* collider = nullptr;  // what was hit; never null in a returned hit
    Vector3 point;                 // world point of impact
    Vector3 normal;                // unit surface normal at the point, facing the caster
    float distance = 0;            // metres from the origin along the direction
    // The hit collider's body, or nullptr.
    Rigidbody* rigidbody() const;
    // The transform of the hit collider's body when it has one, else the collider's.
    Transform& transform() const;
};

// One point of a contact, seen from the object receiving the report.
struct ContactPoint {
    Vector3 point;                     // world position, between the two surfaces
    Vector3 normal;                    // unit, from the other collider towards this one
    float separation = 0;              // metres; negative while penetrating
    Collider* thisCollider = nullptr;  // the receiving side's collider
    Collider* otherCollider = nullptr;
};

// A contact report passed to OnCollisionEnter/Stay/Exit, describing the OTHER side. Transient:
// valid during the call only. On Exit `contacts` is empty.
struct Collision {
    Collider* collider = nullptr;       // the other collider
    Rigidbody* rigidbody = nullptr;     // its body, or nullptr
    SceneObject* gameObject = nullptr;  // its body's object when it has a body, else its own
    // Velocity of the other side relative to this one where they met, as it was before the
    // step that brought them together, m/s (a ball landing on the ground hears "up").
    Vector3 relativeVelocity;
    Vector3 impulse;  // push this side got from the other during the step, N·s
    std::vector<ContactPoint> contacts;

    Transform& transform() const { return gameObject->transform(); }
    int contactCount() const { return static_cast<int>(contacts.size()); }
    const ContactPoint& GetContact(int i) const { return contacts[static_cast<std::size_t>(i)]; }
};

// Surface behaviour of a collider. Bullet multiplies the two sides' values.
struct PhysicsMaterial {
    float friction = 0.6f;    // Coulomb coefficient, 0 = ice
    float bounciness = 0.0f;  // restitution, 0..1
};

// Triangles in world space, for the navigation mesh build.
struct StaticGeometry {
    std::vector<Vector3> vertices;
    // Three per triangle; for boxes, spheres and capsules Cross(v1 - v0, v2 - v0) points out of
    // the solid (so up on a floor); mesh colliders' triangles are passed on as given.
    std::vector<int> indices;
};

enum class ColliderKind : std::uint8_t { Box, Sphere, Capsule, Mesh, Character };

// Base of every collider. Enable/disable with Component::SetEnabled.
class Collider : public Component {
public:
    ~Collider() override;

    // A trigger reports overlaps (OnTriggerEnter/Stay/Exit) and stops nothing.
    bool isTrigger = false;
    // Part of the level geometry the navigation mesh is built from (Physics::
    // CollectStaticGeometry). True by default for box and mesh colliders.
    bool navigationStatic = false;
    PhysicsMaterial material;

    ColliderKind kind() const { return kind_; }
    // The nearest enabled Rigidbody on this object or a parent, or nullptr (a static collider).
    // A CharacterController never has one.
    Rigidbody* attachedRigidbody() const;
    // World-space box around the collider as the physics world holds it (synced on demand);
    // zero-sized at the object's position while the collider takes no part.
    Bounds bounds() const;
    // The point of the collider nearest to `position` (`position` itself when inside); for a
    // mesh collider, the nearest point of its bounds.
    Vector3 ClosestPoint(Vector3 position) const;

    void OnEnable() override;
    void OnDisable() override;

protected:
    explicit Collider(ColliderKind k) : kind_(k) {}
    physics_detail::ColliderSlot* slot() const { return slot_; }

private:
    friend struct physics_detail::ColliderSlot;
    friend class PhysicsSystem;
    friend class Physics;
    // The fields as the physics world last took them into its shape. Every fixed step looks at
    // every collider for changed fields; kept beside the fields, that look reads this object
    // and nothing else.
    struct TakenFields {
        bool valid = false;  // false: the world compares the long way (a mesh, a scale to take)
        bool trigger = false;
        PhysicsMaterial material;
        Vector3 center, size;
        float radius = 0, height = 0;
        int direction = 0;
    };
    ColliderKind kind_;
    TakenFields taken_;
    physics_detail::ColliderSlot* slot_ = nullptr;  // owned by the physics system
};

// A box of `size` (local units, scaled by the object) around `center`.
class BoxCollider : public Collider {
public:
    BoxCollider() : Collider(ColliderKind::Box) { navigationStatic = true; }
    Vector3 center;
    Vector3 size = Vector3::one();
};

// A ball of `radius` around `center`; the largest scale axis scales the radius.
class SphereCollider : public Collider {
public:
    SphereCollider() : Collider(ColliderKind::Sphere) {}
    Vector3 center;
    float radius = 0.5f;
};

// A capsule along local axis `direction` (0 = x, 1 = y, 2 = z); `height` is end to end, caps
// included (never less than 2 × radius).
class CapsuleCollider : public Collider {
public:
    CapsuleCollider() : Collider(ColliderKind::Capsule) {}
    Vector3 center;
    float radius = 0.5f;
    float height = 2.0f;
    int direction = 1;
};

// Triangles in local space (scaled by the object): level geometry. Set the mesh before the
// collider is enabled, or replace it with SetMesh. `convex` (and any mesh on a rigid body) is
// taken as the convex hull of the vertices.
class MeshCollider : public Collider {
public:
    MeshCollider() : Collider(ColliderKind::Mesh) { navigationStatic = true; }
    std::vector<Vector3> vertices;
    std::vector<int> indices;  // three per triangle
    bool convex = false;

    // Replaces the mesh and rebuilds the collision shape at the next sync.
    void SetMesh(std::vector<Vector3> newVertices, std::vector<int> newIndices);
    std::uint32_t meshVersion() const { return meshVersion_; }

private:
    std::uint32_t meshVersion_ = 0;
};

// Puts its object (and the colliders under it) under the physics simulation. Settings are
// fields, read at the next fixed step or call on the body; state goes through the methods.
class Rigidbody : public Component {
public:
    ~Rigidbody() override;

    float mass = 1.0f;          // kg, > 0
    float drag = 0.0f;          // linear damping, 1/s (velocity loses drag × v each second)
    float angularDrag = 0.05f;  // angular damping, 1/s
    bool useGravity = true;
    // Moved only by its transform or MovePosition/MoveRotation; pushes dynamic bodies, is not
    // pushed, gets no gravity or forces.
    bool isKinematic = false;
    RigidbodyConstraints constraints = RigidbodyConstraints::None;

    // World velocity of the body, m/s (zero for a kinematic body until it moves).
    Vector3 velocity() const;
    void SetVelocity(Vector3 v);
    // World angular velocity, radians/s.
    Vector3 angularVelocity() const;
    void SetAngularVelocity(Vector3 w);
    // Pose of the body's object (equal to its transform between steps).
    Vector3 position() const;
    Quaternion rotation() const;
    Vector3 worldCenterOfMass() const;
    // Velocity of the body's material at a world point, m/s.
    Vector3 GetPointVelocity(Vector3 worldPoint) const;

    // World-space force at the centre of mass; see ForceMode. Ignored on a kinematic body.
    // Wakes the body.
    void AddForce(Vector3 force, ForceMode mode = ForceMode::Force);
    // As AddForce, the vector in the body's local axes.
    void AddRelativeForce(Vector3 force, ForceMode mode = ForceMode::Force);
    // As AddForce, applied at a world point (so it also turns the body).
    void AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode = ForceMode::Force);
    // World torque, N·m (radians); ForceMode as for forces.
    void AddTorque(Vector3 torque, ForceMode mode = ForceMode::Force);
    // A blast at `explosionPosition`: the force falls off linearly from full at the centre to 0
    // at `explosionRadius` (measured to the nearest point of the body's colliders; radius 0 means
    // full force at any distance, a body beyond the radius gets nothing). The push points from
    // the centre, moved down by `upwardsModifier` metres, towards the body's centre of mass, and
    // acts at that nearest point.
    void AddExplosionForce(float explosionForce, Vector3 explosionPosition, float explosionRadius,
                           float upwardsModifier = 0.0f, ForceMode mode = ForceMode::Force);
    // Kinematic: moves there over the next fixed step (pushing what is in the way). Dynamic:
    // teleports at once.
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);

    // Asleep: at rest long enough that the world stopped simulating it until something touches
    // it, a force is added or WakeUp is called.
    bool IsSleeping() const;
    void WakeUp();
    void Sleep();

    void OnEnable() override;
    void OnDisable() override;

private:
    friend struct physics_detail::BodySlot;
    friend class PhysicsSystem;
    // The settings as the physics world last gave them to the body, beside the fields, so that
    // the fixed step's look for changed settings reads this object alone.
    struct TakenSettings {
        bool valid = false;
        bool isKinematic = false, useGravity = true;
        RigidbodyConstraints constraints = RigidbodyConstraints::None;
        float mass = 0, drag = 0, angularDrag = 0;
        Vector3 gravity;
    };
    TakenSettings taken_;
    physics_detail::BodySlot* slot_ = nullptr;  // owned by the physics system
};

// What a CharacterController's Move ran into (one entry per surface touched).
struct ControllerColliderHit {
    Collider* collider = nullptr;
    Vector3 point;          // world point of contact
    Vector3 normal;         // surface normal, facing the controller
    Vector3 moveDirection;  // unit direction of the move segment that hit
    float moveLength = 0;   // metres that segment still had to go
};

// An upright capsule that walks: Move slides along walls, climbs steps up to `stepOffset`,
// walks slopes up to `slopeLimit` and stops on floors, with sweeps against the non-trigger
// colliders on layers that collide with its layer (its own object and children excluded). It
// is not moved by the simulation: gravity is the caller's. Rigid bodies collide with it as with
// a kinematic body; rays and overlaps find it as a collider; triggers report it, and its contacts
// (within its skin width) are reported like a body's.
class CharacterController : public Collider {
public:
    CharacterController() : Collider(ColliderKind::Character) {}

    Vector3 center;                // local offset of the capsule's middle
    float radius = 0.5f;           // metres (scaled by the larger horizontal scale)
    float height = 2.0f;           // end to end, caps included (scaled by the vertical scale)
    float slopeLimit = 45.0f;      // degrees from horizontal that still count as floor
    float stepOffset = 0.3f;       // metres of ledge it steps onto while grounded
    float skinWidth = 0.01f;       // gap kept to surfaces, metres
    float minMoveDistance = 0.0f;  // moves shorter than this are skipped, metres

    // Moves by `motion` (world metres, this call) and returns where it was blocked. A capsule
    // that starts inside something is pushed out by at most 5 cm a call.
    CollisionFlags Move(Vector3 motion);
    // Moves at `speed` (world m/s, its vertical part ignored) for Time::deltaTime with gravity;
    // true when grounded afterwards.
    bool SimpleMove(Vector3 speed);

    // Standing on a floor after the last Move (Below set).
    bool isGrounded() const { return HasFlag(collisionFlags_, CollisionFlags::Below); }
    CollisionFlags collisionFlags() const { return collisionFlags_; }
    // Distance covered by the last Move over the frame's deltaTime, m/s.
    Vector3 velocity() const { return velocity_; }
    // Surfaces touched by the last Move. Transient.
    const std::vector<ControllerColliderHit>& lastHits() const { return hits_; }

private:
    CollisionFlags collisionFlags_ = CollisionFlags::None;
    Vector3 velocity_;
    float fallSpeed_ = 0.0f;  // SimpleMove's accumulated gravity, m/s
    std::vector<ControllerColliderHit> hits_;
};

// Scene queries and world settings.
class Physics {
public:
    static constexpr int AllLayers = ~0;
    static constexpr int IgnoreRaycastLayer = 1 << 2;
    static constexpr int DefaultRaycastLayers = ~IgnoreRaycastLayer;
    static constexpr float Infinity = std::numeric_limits<float>::infinity();

    // m/s², read at each fixed step. Back to (0, -9.81, 0) on Engine::Reset.
    static inline Vector3 gravity{0.0f, -9.81f, 0.0f};
    // What QueryTriggerInteraction::UseGlobal means; true (triggers are hit) after Reset.
    static inline bool queriesHitTriggers = true;
    // Queries first take moved transforms into the world (as the fixed step does). True after
    // Reset; switch off for batches of queries with nothing moving in between.
    static inline bool autoSyncTransforms = true;

    // The nearest hit along the ray within `maxDistance` on `layerMask`. `direction` need not be
    // unit length (zero: no hit). A ray starting inside a collider does not hit that collider.
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit,
                        float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(const Ray& ray, RaycastHit& hit, float maxDistance = Infinity,
                        int layerMask = DefaultRaycastLayers,
                        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider the ray passes within `maxDistance`, once each, nearest first.
    static std::vector<RaycastHit> RaycastAll(
        Vector3 origin, Vector3 direction, float maxDistance = Infinity,
        int layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // As RaycastAll into `results` (cleared first; its capacity is reused). Returns the count.
    static int RaycastNonAlloc(
        Vector3 origin, Vector3 direction, std::vector<RaycastHit>& results,
        float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // A ball of `radius` swept from `origin` along `direction`; the first collider it touches
    // within `maxDistance` (distance = how far the centre travelled). Colliders the ball already
    // overlaps at the origin are not hit.
    static bool SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                           float maxDistance = Infinity, int layerMask = DefaultRaycastLayers,
                           QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Every collider the swept ball touches, once each, nearest first.
    static std::vector<RaycastHit> SphereCastAll(
        Vector3 origin, float radius, Vector3 direction, float maxDistance = Infinity,
        int layerMask = DefaultRaycastLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Something between `start` and `end`: the nearest hit of the segment.
    static bool Linecast(Vector3 start, Vector3 end, int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    static bool Linecast(Vector3 start, Vector3 end, RaycastHit& hit,
                         int layerMask = DefaultRaycastLayers,
                         QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders touching or inside the ball, each once, in no particular order.
    static std::vector<Collider*> OverlapSphere(
        Vector3 center, float radius, int layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // As OverlapSphere into `results` (cleared first). Returns the count.
    static int OverlapSphereNonAlloc(
        Vector3 center, float radius, std::vector<Collider*>& results, int layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Colliders touching or inside the box of half size `halfExtents` turned by `orientation`.
    static std::vector<Collider*> OverlapBox(
        Vector3 center, Vector3 halfExtents, Quaternion orientation = Quaternion::identity(),
        int layerMask = AllLayers,
        QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);
    // Anything touching or inside the ball.
    static bool CheckSphere(Vector3 center, float radius, int layerMask = DefaultRaycastLayers,
                            QueryTriggerInteraction triggers = QueryTriggerInteraction::UseGlobal);

    // The layer collision matrix: colliders on the two layers (0..31) pass through each other
    // and send no reports. Queries are not affected. Back to "all collide" on Engine::Reset.
    static void IgnoreLayerCollision(int layer1, int layer2, bool ignore = true);
    static bool GetIgnoreLayerCollision(int layer1, int layer2);
    // The two colliders pass through each other (and send no reports) until un-ignored or until
    // either is disabled, deactivated or destroyed. Does nothing for a collider that takes no
    // part at the time of the call.
    static void IgnoreCollision(Collider& a, Collider& b, bool ignore = true);
    static bool GetIgnoreCollision(const Collider& a, const Collider& b);

    // Takes moved transforms, changed collider fields and body settings into the physics world
    // now (the fixed step does it anyway; queries take moved transforms while
    // autoSyncTransforms is on).
    static void SyncTransforms();

    // Wall seconds the physics library has spent in its own steps (collision detection, solving,
    // integration) since the world was made: how much of a frame is the library's own floor.
    static double LibraryStepSeconds();

    // Appends (in world space) the triangles of every enabled, non-trigger collider marked
    // navigationStatic on an object active in the hierarchy, on `layerMask`, that has no
    // Rigidbody (moving or kinematic bodies are never level geometry). Spheres and capsules are
    // approximated by a few dozen triangles. Works whether or not a fixed step has run.
    static void CollectStaticGeometry(StaticGeometry& out, int layerMask = AllLayers);
};

}  // namespace sable
