/*
 * Copies the scene's colliders and rigid bodies into a Bullet world, steps that world, and answers
 * logged physics queries against it. The constructor reads the scene once, giving each Rigidbody
 * one compound body and then adding the remaining colliders as plain collision objects; nothing is
 * written back to the scene afterwards. Step advances the world by one fixed step, and Replay
 * turns a log entry into a ray, sweep or contact test. The queries choose objects by the layer
 * stored in Bullet's user index and by the trigger flag, both set while the world is built.
 */
#include "bench/bullet_floor.h"

#include <btBulletDynamicsCommon.h>

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace sable::bench {

namespace {

btVector3 Bt(Vector3 v) {
    return {v.x, v.y, v.z};
}
btQuaternion Bt(Quaternion q) {
    return {q.x, q.y, q.z, q.w};
}

// The collider's shape at its object's scale, and the offset of its centre.
btCollisionShape* MakeShape(const Collider& c, Vector3& centre) {
    // Bullet shapes here carry no scale of their own, so the world scale is baked into their
    // dimensions. Absolute values keep extents and radii from going negative on a mirrored object.
    const Vector3 s = c.transform().lossyScale();
    const Vector3 a{std::fabs(s.x), std::fabs(s.y), std::fabs(s.z)};
    switch (c.kind()) {
        case ColliderKind::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            centre = Vector3::Scale(a, b.center);
            // btBoxShape takes half extents: a size of (2, 4, 6) at scale 1 becomes (1, 2, 3).
            return new btBoxShape(Bt(Vector3::Scale(a, b.size) * 0.5f));
        }
        case ColliderKind::Sphere: {
            const auto& b = static_cast<const SphereCollider&>(c);
            centre = Vector3::Scale(a, b.center);
            // A sphere cannot stretch, so the largest axis decides: radius 0.5 at scale (1, 3, 2)
            // gives 1.5.
            return new btSphereShape(b.radius * std::max({a.x, a.y, a.z}));
        }
        case ColliderKind::Capsule: {
            const auto& b = static_cast<const CapsuleCollider&>(c);
            centre = Vector3::Scale(a, b.center);
            const float r = b.radius * std::max(a.x, a.z);
            // The height includes both caps, while Bullet wants only the part between them. Radius
            // 0.5 and height 2 give a middle of 1; a height of 0.5 is raised to 1, leaving a
            // middle of 0, which is a ball rather than a negative length.
            const float h = std::max(b.height * a.y, 2 * r);
            if (b.direction == 0) return new btCapsuleShapeX(r, h - 2 * r);
            if (b.direction == 2) return new btCapsuleShapeZ(r, h - 2 * r);
            return new btCapsuleShape(r, h - 2 * r);
        }
        case ColliderKind::Character: {
            const auto& b = static_cast<const CharacterController&>(c);
            centre = Vector3::Scale(a, b.center);
            const float r = b.radius * std::max(a.x, a.z);
            const float h = std::max(b.height * a.y, 2 * r);
            return new btCapsuleShape(r, h - 2 * r);
        }
        case ColliderKind::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            centre = Vector3::zero();
            // The mesh becomes the convex hull of its vertices, so hollows are filled in. The
            // false passed to addPoint puts off the bounds update, which makes the recalcLocalAabb
            // call after the loop necessary.
            auto* hull = new btConvexHullShape();
            for (Vector3 v : m.vertices)
                hull->addPoint(Bt(Vector3::Scale(a, v)), false);
            hull->recalcLocalAabb();
            return hull;
        }
    }
    // Reached only for a kind outside the cases above. An empty shape gives the caller a valid
    // pointer that collides with nothing.
    return new btEmptyShape();
}

// Queries look at layers through the object's user index (the broadphase groups keep Bullet's
// own rule: static and kinematic objects are not paired with each other).
bool Wanted(const btBroadphaseProxy* p, int mask, bool triggers) {
    auto* o = static_cast<const btCollisionObject*>(p->m_clientObject);
    // The layer picks one bit of the mask: layer 8 passes when bit 8 (0x100) is set. The & 31
    // keeps the shift within the 32 bits.
    if (!((1u << (o->getUserIndex() & 31)) & static_cast<unsigned>(mask))) return false;
    return triggers || !(o->getCollisionFlags() & btCollisionObject::CF_NO_CONTACT_RESPONSE);
}

// Overriding needsCollision replaces Bullet's own group and mask test, so a query can also reach
// static objects by layer. The defaults accept every layer and triggers too; Replay overwrites
// both before each query.
struct Filtered final : btCollisionWorld::ClosestRayResultCallback {
    bool triggers = true;
    int mask = -1;
    using ClosestRayResultCallback::ClosestRayResultCallback;
    bool needsCollision(btBroadphaseProxy* p) const override {
        return Wanted(p, mask, triggers);
    }
};
struct FilteredAll final : btCollisionWorld::AllHitsRayResultCallback {
    bool triggers = true;
    int mask = -1;
    using AllHitsRayResultCallback::AllHitsRayResultCallback;
    bool needsCollision(btBroadphaseProxy* p) const override {
        return Wanted(p, mask, triggers);
    }
};
struct FilteredSweep final : btCollisionWorld::ClosestConvexResultCallback {
    bool triggers = true;
    int mask = -1;
    using ClosestConvexResultCallback::ClosestConvexResultCallback;
    bool needsCollision(btBroadphaseProxy* p) const override {
        return Wanted(p, mask, triggers);
    }
};
// Counts contact points, not objects: Bullet calls addSingleResult for each point, so an object
// touched at several points can add more than one.
struct Overlaps final : btCollisionWorld::ContactResultCallback {
    bool triggers = true;
    int mask = -1;
    int found = 0;
    bool needsCollision(btBroadphaseProxy* p) const override {
        return Wanted(p, mask, triggers);
    }
    btScalar addSingleResult(btManifoldPoint&, const btCollisionObjectWrapper*, int, int,
                             const btCollisionObjectWrapper*, int, int) override {
        ++found;
        return 0;
    }
};

}  // namespace

struct BulletFloor::Impl {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    // Bullet keeps raw pointers, so these two lists own what the world uses. Members are destroyed
    // in reverse order, which frees the objects before the shapes they point to.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> objects;
    int bodies = 0;

    // Takes ownership of the shape and hands the pointer back. Compound children need this as
    // well, since a btCompoundShape does not delete them.
    btCollisionShape* Keep(btCollisionShape* s) {
        shapes.emplace_back(s);
        return s;
    }
    void Add(std::unique_ptr<btCollisionObject> o, int layer) {
        // Stored before the object enters the world, as Wanted reads the layer from here.
        o->setUserIndex(layer);
        if (auto* rb = btRigidBody::upcast(o.get())) {
            world.addRigidBody(rb);
        } else {
            // addRigidBody picks filter groups by itself; a plain object needs them spelled out.
            // Fixed objects get every group except the static one, so two of them never form a
            // pair.
            const bool fixed = o->isStaticOrKinematicObject();
            world.addCollisionObject(o.get(),
                                     fixed ? btBroadphaseProxy::StaticFilter
                                           : btBroadphaseProxy::DefaultFilter,
                                     fixed ? btBroadphaseProxy::AllFilter ^
                                                 btBroadphaseProxy::StaticFilter
                                           : btBroadphaseProxy::AllFilter);
        }
        objects.push_back(std::move(o));
    }
};

BulletFloor::BulletFloor() : impl_(std::make_unique<Impl>()) {
    Impl& w = *impl_;
    // Must come before any body is added, because addRigidBody copies the world's gravity into
    // each dynamic body.
    w.world.setGravity(Bt(Physics::gravity));
    // Objects that stand still keep their boxes (the engine's world does the same).
    w.world.setForceUpdateAllAabbs(false);
    for (Rigidbody* rb : FindObjectsOfType<Rigidbody>()) {
        auto* compound = new btCompoundShape();
        w.Keep(compound);
        const Transform& bt = rb->transform();
        const Quaternion inv = Quaternion::Inverse(bt.rotation());
        for (Collider* c : rb->gameObject().GetComponentsInChildren<Collider>()) {
            // Triggers are left to the second loop, and a collider under a nested Rigidbody
            // belongs to that body's own compound.
            if (c->isTrigger || c->attachedRigidbody() != rb || !c->enabled()) continue;
            Vector3 centre;
            btCollisionShape* shape = w.Keep(MakeShape(*c, centre));
            // Moves the shape's centre from world space into the body's frame. With an unrotated
            // body at (0, 1, 0) and a collider at (2, 1, 0) with no offset, the child sits at (2,
            // 0, 0).
            const Vector3 p = inv * (c->transform().position() +
                                     c->transform().rotation() * centre - bt.position());
            compound->addChildShape(btTransform(Bt(inv * c->transform().rotation()), Bt(p)),
                                    shape);
        }
        // Bullet treats zero mass as immovable, which suits a kinematic body.
        const float mass = rb->isKinematic ? 0.0f : rb->mass;
        btVector3 inertia(0, 0, 0);
        // Without child shapes there is nothing to derive inertia from; it stays zero, and Bullet
        // then gives the body no turning response.
        if (mass > 0 && compound->getNumChildShapes() > 0)
            compound->calculateLocalInertia(mass, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound, inertia);
        info.m_startWorldTransform = btTransform(Bt(bt.rotation()), Bt(bt.position()));
        auto body = std::make_unique<btRigidBody>(info);
        if (rb->isKinematic) {
            body->setCollisionFlags(body->getCollisionFlags() |
                                    btCollisionObject::CF_KINEMATIC_OBJECT);
            // Set before Add, since addRigidBody puts a zero-mass body to sleep unless this state
            // forbids it. Staying awake keeps its box refreshed now that the forced update is off.
            body->setActivationState(DISABLE_DEACTIVATION);
        }
        w.Add(std::move(body), rb->gameObject().layer());
        ++w.bodies;
    }
    // Static colliders, triggers and the character capsule are objects of their own.
    for (Collider* c : FindObjectsOfType<Collider>()) {
        Rigidbody* rb = c->attachedRigidbody();
        // A solid collider with a Rigidbody is already covered by the first loop; adding it again
        // would make it collide twice.
        if (rb && !c->isTrigger) continue;
        Vector3 centre;
        btCollisionShape* shape = w.Keep(MakeShape(*c, centre));
        auto o = std::make_unique<btCollisionObject>();
        o->setCollisionShape(shape);
        const Transform& t = c->transform();
        o->setWorldTransform(
            btTransform(Bt(t.rotation()), Bt(t.position() + t.rotation() * centre)));
        int flags = 0;
        if (c->isTrigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        // Objects that can move in the game are marked kinematic, the rest static. Add treats both
        // as fixed when it chooses filters.
        if (rb || c->kind() == ColliderKind::Character)
            flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
        else
            flags |= btCollisionObject::CF_STATIC_OBJECT;
        o->setCollisionFlags(flags);
        w.Add(std::move(o), c->gameObject().layer());
    }
}

// The world must let go of its raw pointers first, because the objects are destroyed before the
// world, whose destructor still visits whatever it holds.
BulletFloor::~BulletFloor() {
    for (auto& o : impl_->objects) {
        if (auto* rb = btRigidBody::upcast(o.get()))
            impl_->world.removeRigidBody(rb);
        else
            impl_->world.removeCollisionObject(o.get());
    }
}

int BulletFloor::bodies() const {
    return impl_->bodies;
}
// Includes the rigid bodies, so this is never less than bodies().
int BulletFloor::objects() const {
    return static_cast<int>(impl_->objects.size());
}

void BulletFloor::Step() {
    const auto dt = static_cast<btScalar>(Engine::kFixedStep);
    // With zero substeps Bullet runs exactly one step of the given length instead of accumulating
    // time and interpolating.
    impl_->world.stepSimulation(dt, 0, dt);
}

// Returns 1 or 0 for rays and sphere casts, the number of hits for RayAll, and the number of
// contact points for overlaps.
int BulletFloor::Replay(const QueryLogEntry& q) {
    btDiscreteDynamicsWorld& world = impl_->world;
    using Kind = QueryLogEntry::Kind;
    const btVector3 from = Bt(q.origin);
    const btVector3 to = Bt(q.origin + q.direction * q.distance);
    switch (q.kind) {
        case Kind::Ray: {
            Filtered cb(from, to);
            cb.mask = q.layerMask;
            cb.triggers = q.triggers;
            world.rayTest(from, to, cb);
            return cb.hasHit() ? 1 : 0;
        }
        case Kind::RayAll: {
            FilteredAll cb(from, to);
            cb.mask = q.layerMask;
            cb.triggers = q.triggers;
            world.rayTest(from, to, cb);
            return cb.m_collisionObjects.size();
        }
        case Kind::SphereCast:
        case Kind::SphereCastAll: {
            // The lower bound keeps a zero radius from producing a degenerate ball.
            btSphereShape ball(std::max(q.radius, 1e-4f));
            FilteredSweep cb(from, to);
            cb.mask = q.layerMask;
            cb.triggers = q.triggers;
            world.convexSweepTest(&ball, btTransform(btQuaternion::getIdentity(), from),
                                  btTransform(btQuaternion::getIdentity(), to), cb);
            return cb.hasHit() ? 1 : 0;
        }
        case Kind::OverlapSphere:
        case Kind::OverlapBox: {
            btSphereShape ball(std::max(q.radius, 1e-4f));
            // For a box overlap the entry's direction holds the half extents, not a heading.
            btBoxShape box(Bt(q.direction));
            // The probe lives only for this call and is never added to the world, so it cannot
            // affect later steps or queries.
            btCollisionObject probe;
            if (q.kind == Kind::OverlapSphere) {
                probe.setCollisionShape(&ball);
                probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), from));
            } else {
                probe.setCollisionShape(&box);
                probe.setWorldTransform(btTransform(Bt(q.orientation), from));
            }
            Overlaps cb;
            cb.mask = q.layerMask;
            cb.triggers = q.triggers;
            world.contactTest(&probe, cb);
            return cb.found;
        }
    }
    return 0;
}

}  // namespace sable::bench
