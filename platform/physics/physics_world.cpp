// The physics world: membership of colliders and bodies, shapes, the sync of transforms, the
// fixed step and the contact and trigger reports.
#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstdlib>
#include <cstdlib>
#include <cstdlib>
#include <cstdlib>
#include <cstdlib>
#include <cstdlib>
#include <cstdlib>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace sable {

using namespace physics_detail;

namespace {

PhysicsSystem* g_system = nullptr;

// Contacts closer than this count as touching (Bullet keeps points a little apart as well). The
// character capsule keeps its skin width away from surfaces, so its pairs allow that much more.
constexpr float kTouchDistance = 0.005f;

float TouchDistance(const ColliderSlot& a, const ColliderSlot& b) {
    float d = kTouchDistance;
    for (const ColliderSlot* s : {&a, &b})
        if (s->owner->kind() == ColliderKind::Character)
            d = std::max(
                d, kTouchDistance + static_cast<const CharacterController*>(s->owner)->skinWidth);
    return d;
}
// Bodies slower than this (m/s, rad/s) for two seconds fall asleep.
constexpr float kSleepLinear = 0.15f;
constexpr float kSleepAngular = 0.2f;
// Round bodies meet the ground in a point or a line, where Bullet's contacts alone let a rolling
// ball or capsule gain spin on flat ground (a lone capsule went from 2 to 11 rad/s in six
// seconds; loose limbs of the fallen rolled on for the rest of a level, never falling asleep).
// A little rolling resistance, in metres (the lever of the ground's push), lets them come to rest.
constexpr float kRollingResistance = 0.005f;

// Per-second drag as the game gives it, as Bullet's per-second damping fraction at the step.
float DampingFromDrag(float drag) {
    const float dt = static_cast<float>(Engine::kFixedStep);
    const float keep = 1.0f - std::max(0.0f, drag) * dt;
    if (keep <= 0.0f) return 1.0f;
    return std::clamp(1.0f - std::pow(keep, 1.0f / dt), 0.0f, 1.0f);
}

// The step walks every component once for changed fields: fetch a few ahead, so the walk waits
// on memory once in a while rather than at every component.
// Only the lines past the component's common part hold what is compared.
constexpr std::size_t kLookAhead = 8;
template <class T>
inline void Prefetch(const T* p) {
    const char* c = reinterpret_cast<const char*>(p);
    constexpr std::size_t kFrom = sizeof(Component) & ~std::size_t{63};
    constexpr std::size_t kTo =
        std::is_same_v<T, Collider> ? sizeof(CapsuleCollider) : sizeof(Rigidbody);
    for (std::size_t at = kFrom; at < kTo; at += 64)
        __builtin_prefetch(c + at);
    __builtin_prefetch(c + kTo - 1);  // the object need not start on a line
}

template <class Slot>
void SortByListIndex(std::vector<Slot*>& v) {
    std::sort(v.begin(), v.end(),
              [](const Slot* a, const Slot* b) { return a->listIndex < b->listIndex; });
}

std::uint64_t PairKey(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

bool ShapesMayTouch(const btCollisionShape* s0, const btCollisionShape* s1) {
    if (!g_system) return true;
    const ColliderSlot* a = PhysicsSystem::SlotOfShape(s0);
    const ColliderSlot* b = PhysicsSystem::SlotOfShape(s1);
    if (!a || !b) return true;
    return g_system->PairAllowed(*a, *b);
}

// Which object pairs Bullet looks at at all. Everything cheap here: it runs for every new
// overlap of bounding boxes.
struct PairFilter final : btOverlapFilterCallback {
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
        auto* o0 = static_cast<const btCollisionObject*>(p0->m_clientObject);
        auto* o1 = static_cast<const btCollisionObject*>(p1->m_clientObject);
        if (!g_system) return false;
        return ObjectsMayPair(o0, o1);
    }

    struct Side {
        Mobility mobility = Mobility::Static;
        const ColliderSlot* slot = nullptr;  // standalone collider
        const BodySlot* body = nullptr;      // its body (the object's, or the one a trigger rides)
        std::uint32_t layers = 0;
        bool trigger = false, character = false;
    };
    static Side Describe(const btCollisionObject* o) {
        Side s;
        s.layers = static_cast<std::uint32_t>(o->getUserIndex3());
        if (o->getUserIndex() == kTagCollider) {
            s.slot = static_cast<const ColliderSlot*>(o->getUserPointer());
            s.mobility = s.slot->mobility();
            s.body = s.slot->body;
            s.trigger = s.slot->trigger;
            s.character = s.slot->owner->kind() == ColliderKind::Character;
        } else if (o->getUserIndex() == kTagBody) {
            s.body = static_cast<const BodySlot*>(o->getUserPointer());
            s.mobility = s.body->isKinematic ? Mobility::Kinematic : Mobility::Dynamic;
        }
        return s;
    }
    static bool ObjectsMayPair(const btCollisionObject* o0, const btCollisionObject* o1) {
        const Side a = Describe(o0), b = Describe(o1);
        if (!a.slot && !a.body) return false;
        if (!b.slot && !b.body) return false;
        // Something has to move; without a moving body only triggers and the character capsule
        // care about what they touch.
        if (a.mobility != Mobility::Dynamic && b.mobility != Mobility::Dynamic) {
            if (a.mobility == Mobility::Static && b.mobility == Mobility::Static) return false;
            if (!(a.trigger || b.trigger || a.character || b.character)) return false;
        }
        if (a.body && a.body == b.body) return false;  // a body's own trigger
        // Kinematic parts of one rig (the hit zones and the sensor a soldier carries, each on a
        // body of its own under the soldier) are moved together by the game: they neither push
        // nor strike one another, so their pair could only ever report itself.
        if (a.mobility == Mobility::Kinematic && b.mobility == Mobility::Kinematic && a.body &&
            b.body && a.body->isKinematic && b.body->isKinematic) {
            const Transform* pa = a.body->owner->transform().parent();
            if (pa && pa == b.body->owner->transform().parent()) return false;
        }
        // Rows of the layer matrix for each layer of one side against the other's layers.
        bool layersMeet = false;
        for (std::uint32_t bits = a.layers; bits && !layersMeet; bits &= bits - 1) {
            const int layer = __builtin_ctz(bits);
            layersMeet = (g_system->layerMatrixRow(layer) & b.layers) != 0;
        }
        if (!layersMeet) return false;
        if (a.character || b.character) {
            const Side& cc = a.character ? a : b;
            const Side& other = a.character ? b : a;
            const Transform& mine = cc.slot->owner->transform();
            const Transform& theirs =
                other.slot ? other.slot->owner->transform() : other.body->owner->transform();
            if (theirs.IsChildOf(mine)) return false;
        }
        if (a.slot && b.slot) return !g_system->Ignored(*a.slot, *b.slot);
        return true;  // compound children are filtered one by one (ShapesMayTouch)
    }
};

}  // namespace

// --- small pieces ------------------------------------------------------------------------------

namespace physics_detail {

Placement Place(const Transform& t, const Transform* stop) {
    constexpr int kMaxDepth = 64;
    const Transform* chain[kMaxDepth];
    int n = 0;
    std::uintptr_t fingerprint = 1469598103934665603ull;
    for (const Transform* c = &t; c; c = c->parent()) {
        if (n == kMaxDepth) {
            // Deeper than any real scene: fall back on the transform's own (slower) answers.
            Placement p;
            p.position = t.position();
            p.rotation = t.rotation();
            p.scale = t.lossyScale();
            p.chain = fingerprint;
            p.reachedStop = !stop || t.IsChildOf(*stop);
            return p;
        }
        chain[n++] = c;
        fingerprint = (fingerprint ^ reinterpret_cast<std::uintptr_t>(c)) * 1099511628211ull;
    }
    Placement p;
    p.chain = fingerprint;
    int start;
    if (stop) {
        int si = -1;
        for (int i = 0; i < n; ++i)
            if (chain[i] == stop) si = i;
        if (si < 0) {
            p.reachedStop = false;
            return p;
        }
        Vector3 s = Vector3::one();
        for (int i = n - 1; i >= si; --i)
            s = Vector3::Scale(s, chain[i]->localScale());
        p.position = Vector3::zero();
        p.rotation = Quaternion::identity();
        p.scale = s;
        start = si - 1;
    } else {
        const Transform* root = chain[n - 1];
        p.position = root->localPosition();
        p.rotation = root->localRotation();
        p.scale = root->localScale();
        start = n - 2;
    }
    // The same composition as Transform::position(), rotation() and lossyScale().
    for (int i = start; i >= 0; --i) {
        const Transform* c = chain[i];
        p.position = p.position + p.rotation * Vector3::Scale(p.scale, c->localPosition());
        p.rotation = p.rotation * c->localRotation();
        p.scale = Vector3::Scale(p.scale, c->localScale());
    }
    return p;
}

Mobility ColliderSlot::mobility() const {
    if (owner->kind() == ColliderKind::Character) return Mobility::Kinematic;
    if (!body) return Mobility::Static;
    return body->isKinematic ? Mobility::Kinematic : Mobility::Dynamic;
}

btTransform ColliderSlot::ShapeWorldTransform() const {
    Vector3 p = placed.position + placed.rotation * shapeOffset;
    Quaternion q =
        owner->kind() == ColliderKind::Character ? Quaternion::identity() : placed.rotation;
    return btTransform(ToBt(q), ToBt(p));
}

btTransform BodySlot::ObjectToBody(Vector3 p, Quaternion q) const {
    return btTransform(ToBt(q), ToBt(p + q * com));
}

void BodySlot::BodyToObject(const btTransform& t, Vector3& p, Quaternion& q) const {
    q = FromBt(t.getRotation()).normalized();
    p = FromBt(t.getOrigin()) - q * com;
}

}  // namespace physics_detail

// --- the system --------------------------------------------------------------------------------

std::array<std::uint32_t, 32>& PhysicsSystem::LayerMatrix() {
    static std::array<std::uint32_t, 32> matrix = [] {
        std::array<std::uint32_t, 32> m;
        m.fill(0xFFFFFFFFu);
        return m;
    }();
    return matrix;
}

PhysicsSystem::PhysicsSystem() : layerMatrix_(LayerMatrix()) {
    config_ = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher_ = std::make_unique<btCollisionDispatcher>(config_.get());
    // Our pair rules let kinematic and static objects meet triggers and the character capsule;
    // Bullet would print a warning the first time.
    dispatcher_->setDispatcherFlags(dispatcher_->getDispatcherFlags() |
                                    btCollisionDispatcher::CD_STATIC_STATIC_REPORTED);
    broadphase_ = std::make_unique<LayeredBroadphase>();
    solver_ = std::make_unique<btSequentialImpulseConstraintSolver>();
    world_ = std::make_unique<btDiscreteDynamicsWorld>(dispatcher_.get(), broadphase_.get(),
                                                       solver_.get(), config_.get());
    filter_ = std::make_unique<PairFilter>();
    world_->getPairCache()->setOverlapFilterCallback(filter_.get());
    // Static objects only change their boxes when we move them.
    world_->setForceUpdateAllAabbs(false);
    gravity_ = Physics::gravity;
    world_->setGravity(ToBt(gravity_));
    gCompoundChildShapePairCallback = &ShapesMayTouch;
    gCompoundCompoundChildShapePairCallback = &ShapesMayTouch;
    g_system = this;
    Transform::SetChangeListener(&OnTransformChanged, &OnTransformGone);
}

PhysicsSystem::~PhysicsSystem() {
    // Normally every component left before (Engine::Reset destroys objects first); at process
    // exit the objects may outlive us, so cut their links.
    Transform::SetChangeListener(nullptr, nullptr);
    for (Transform* t : movedTransforms_)
        t->ClearChangeMark();
    movedTransforms_.clear();
    for (ColliderSlot* s : colliders_) {
        if (s->object) world_->removeCollisionObject(s->object.get());
        UnwatchSlot(s->owner->transform(), s, nullptr);
        s->owner->slot_ = nullptr;
    }
    for (BodySlot* b : bodies_) {
        if (b->inWorld) world_->removeRigidBody(b->body.get());
        UnwatchSlot(b->owner->transform(), nullptr, b);
        b->owner->slot_ = nullptr;
    }
    for (ColliderSlot* s : colliders_) {
        DestroyShape(*s);
        delete s;
    }
    for (BodySlot* b : bodies_)
        delete b;
    colliders_.clear();
    bodies_.clear();
    gCompoundChildShapePairCallback = nullptr;
    gCompoundCompoundChildShapePairCallback = nullptr;
    world_.reset();
    if (g_system == this) g_system = nullptr;
}

PhysicsSystem* PhysicsSystem::Get() {
    return g_system;
}

PhysicsSystem& PhysicsSystem::Ensure() {
    if (!g_system) Engine::AddSystem(std::make_unique<PhysicsSystem>());
    return *g_system;
}

ColliderSlot* PhysicsSystem::SlotOfShape(const btCollisionShape* shape) {
    return shape ? static_cast<ColliderSlot*>(shape->getUserPointer()) : nullptr;
}

ColliderSlot* PhysicsSystem::SlotOf(const btCollisionObject* object, int childIndex) {
    if (!object) return nullptr;
    if (object->getUserIndex() == kTagCollider)
        return static_cast<ColliderSlot*>(object->getUserPointer());
    if (object->getUserIndex() != kTagBody) return nullptr;
    const auto* b = static_cast<const BodySlot*>(object->getUserPointer());
    const int n = b->compound->getNumChildShapes();
    if (childIndex >= 0 && childIndex < n)
        return SlotOfShape(b->compound->getChildShape(childIndex));
    if (n == 1) return SlotOfShape(b->compound->getChildShape(0));
    return nullptr;
}

// --- filters -----------------------------------------------------------------------------------

bool PhysicsSystem::Ignored(const ColliderSlot& a, const ColliderSlot& b) const {
    if (ignoredPairs_.empty()) return false;
    return ignoredPairs_.count(PairKey(a.serial, b.serial)) != 0;
}

bool PhysicsSystem::PairAllowed(const ColliderSlot& a, const ColliderSlot& b) const {
    if (&a == &b) return false;
    if (!LayersCollide(a.layer, b.layer)) return false;
    return !Ignored(a, b);
}

void PhysicsSystem::SetIgnored(ColliderSlot& a, ColliderSlot& b, bool ignore) {
    const std::uint64_t key = PairKey(a.serial, b.serial);
    const bool changed = ignore ? ignoredPairs_.insert(key).second : ignoredPairs_.erase(key) > 0;
    if (!changed) return;
    RefreshPairsOf(a);
    RefreshPairsOf(b);
}

void PhysicsSystem::RefreshPairsOf(ColliderSlot& s) {
    btCollisionObject* o = s.inCompound ? s.body->body.get() : s.object.get();
    if (!o || !o->getBroadphaseHandle()) return;
    world_->refreshBroadphaseProxy(o);
}

void PhysicsSystem::RefreshAllPairs() {
    auto& objects = world_->getCollisionObjectArray();
    for (int i = 0; i < objects.size(); ++i)
        if (objects[i]->getBroadphaseHandle()) world_->refreshBroadphaseProxy(objects[i]);
}

// --- shapes ------------------------------------------------------------------------------------

namespace {

ShapeKey MakeKey(const Collider& c, Vector3 scale, bool forBody) {
    ShapeKey k;
    k.kind = c.kind();
    k.scale = Abs(scale);
    switch (c.kind()) {
        case ColliderKind::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            k.center = b.center;
            k.size = b.size;
            break;
        }
        case ColliderKind::Sphere: {
            const auto& s = static_cast<const SphereCollider&>(c);
            k.center = s.center;
            k.radius = s.radius;
            break;
        }
        case ColliderKind::Capsule: {
            const auto& s = static_cast<const CapsuleCollider&>(c);
            k.center = s.center;
            k.radius = s.radius;
            k.height = s.height;
            k.direction = s.direction;
            break;
        }
        case ColliderKind::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            k.meshVersion = m.meshVersion();
            k.vertexCount = m.vertices.size();
            k.indexCount = m.indices.size();
            k.convex = m.convex || forBody;
            break;
        }
        case ColliderKind::Character: {
            const auto& s = static_cast<const CharacterController&>(c);
            k.center = s.center;
            k.radius = s.radius;
            k.height = s.height;
            break;
        }
    }
    return k;
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

void PhysicsSystem::BuildShape(ColliderSlot& s) {
    DestroyShape(s);
    const Collider& c = *s.owner;
    const bool forBody = s.body && !s.trigger;
    s.key = MakeKey(c, s.placed.scale, forBody);
    const Vector3 sc = s.key.scale;
    s.shapeOffset = Vector3::Scale(s.placed.scale, s.key.center);
    switch (c.kind()) {
        case ColliderKind::Box: {
            Vector3 half = Abs(Vector3::Scale(s.key.size, sc)) * 0.5f;
            half = {std::max(half.x, 1e-4f), std::max(half.y, 1e-4f), std::max(half.z, 1e-4f)};
            auto* box = new btBoxShape(ToBt(half));
            // The margin lies inside the box; keep it well under the smallest half size.
            const float smallest = std::min({half.x, half.y, half.z});
            // It also rounds the edges, which casts and sweeps feel: 1 cm at most.
            box->setMargin(std::clamp(0.2f * smallest, 1e-4f, 0.01f));
            s.shape = box;
            s.volume = 8.0f * half.x * half.y * half.z;
            break;
        }
        case ColliderKind::Sphere: {
            const float r = std::max(s.key.radius * std::max({sc.x, sc.y, sc.z}), 1e-4f);
            s.shape = new btSphereShape(r);
            s.volume = 4.0f / 3.0f * kPi * r * r * r;
            break;
        }
        case ColliderKind::Capsule:
        case ColliderKind::Character: {
            int axis = c.kind() == ColliderKind::Capsule ? std::clamp(s.key.direction, 0, 2) : 1;
            const float along = axis == 0 ? sc.x : axis == 1 ? sc.y : sc.z;
            const float across = axis == 0   ? std::max(sc.y, sc.z)
                                 : axis == 1 ? std::max(sc.x, sc.z)
                                             : std::max(sc.x, sc.y);
            const float r = std::max(s.key.radius * across, 1e-4f);
            const float h = std::max(s.key.height * along, 2.0f * r);
            const float cylinder = h - 2.0f * r;
            if (axis == 0)
                s.shape = new btCapsuleShapeX(r, cylinder);
            else if (axis == 1)
                s.shape = new btCapsuleShape(r, cylinder);
            else
                s.shape = new btCapsuleShapeZ(r, cylinder);
            s.volume = kPi * r * r * cylinder + 4.0f / 3.0f * kPi * r * r * r;
            break;
        }
        case ColliderKind::Mesh: {
            const auto& m = static_cast<const MeshCollider&>(c);
            s.meshVertices.clear();
            s.meshIndices.clear();
            for (Vector3 v : m.vertices)
                s.meshVertices.push_back(ToBt(Vector3::Scale(v, s.placed.scale)));
            const int nv = static_cast<int>(m.vertices.size());
            bool bad = false;
            for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
                const int a = m.indices[i], b = m.indices[i + 1], d = m.indices[i + 2];
                if (a < 0 || b < 0 || d < 0 || a >= nv || b >= nv || d >= nv) {
                    bad = true;
                    continue;
                }
                s.meshIndices.insert(s.meshIndices.end(), {a, b, d});
            }
            if (bad || m.indices.size() % 3 != 0)
                Log::Warning("MeshCollider on '" + c.gameObject().name() +
                             "': triangles with indices outside the vertex list were left out");
            btVector3 lo(0, 0, 0), hi(0, 0, 0);
            if (!s.meshVertices.empty()) {
                lo = hi = s.meshVertices[0];
                for (const btVector3& v : s.meshVertices) {
                    lo.setMin(v);
                    hi.setMax(v);
                }
            }
            const btVector3 ext = hi - lo;
            s.volume =
                std::max(ext.x(), 1e-3f) * std::max(ext.y(), 1e-3f) * std::max(ext.z(), 1e-3f);
            if (s.key.convex) {
                if (s.meshVertices.empty()) {
                    s.shape = new btEmptyShape();
                } else {
                    auto* hull = new btConvexHullShape(&s.meshVertices[0].x(),
                                                       static_cast<int>(s.meshVertices.size()),
                                                       sizeof(btVector3));
                    hull->optimizeConvexHull();
                    // The hull's margin lies outside its points: keep it thin.
                    hull->setMargin(0.005f);
                    s.shape = hull;
                }
            } else if (s.meshIndices.empty()) {
                s.shape = new btEmptyShape();
            } else {
                btIndexedMesh part;
                part.m_numTriangles = static_cast<int>(s.meshIndices.size() / 3);
                part.m_triangleIndexBase =
                    reinterpret_cast<const unsigned char*>(s.meshIndices.data());
                part.m_triangleIndexStride = 3 * sizeof(int);
                part.m_numVertices = static_cast<int>(s.meshVertices.size());
                part.m_vertexBase = reinterpret_cast<const unsigned char*>(s.meshVertices.data());
                part.m_vertexStride = sizeof(btVector3);
                part.m_indexType = PHY_INTEGER;
                part.m_vertexType = PHY_FLOAT;
                s.meshArray = std::make_unique<btTriangleIndexVertexArray>();
                s.meshArray->addIndexedMesh(part, PHY_INTEGER);
                s.shape = new btBvhTriangleMeshShape(s.meshArray.get(), true, true);
            }
            break;
        }
    }
    s.shape->setUserPointer(&s);
}

void PhysicsSystem::DestroyShape(ColliderSlot& s) {
    delete s.shape;
    s.shape = nullptr;
    s.meshArray.reset();
}

// --- membership --------------------------------------------------------------------------------

Rigidbody* PhysicsSystem::NearestBody(const Collider& c) const {
    if (c.kind() == ColliderKind::Character) return nullptr;
    for (const Transform* t = &c.transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get()); rb && rb->slot_) return rb;
    return nullptr;
}

void PhysicsSystem::AddCollider(Collider& c) {
    if (c.slot_) return;
    auto* s = new ColliderSlot;
    s->owner = &c;
    s->serial = nextSerial_++;
    s->listIndex = static_cast<std::uint32_t>(colliders_.size());
    s->layer = c.gameObject().layer();
    s->trigger = c.isTrigger;
    s->material = c.material;
    colliders_.push_back(s);
    colliderOwners_.push_back(&c);
    c.slot_ = s;
    WatchSlot(c.transform(), s, nullptr);
    Attach(*s);
}

void PhysicsSystem::RemoveCollider(Collider& c) {
    ColliderSlot* s = c.slot_;
    if (!s) return;
    Detach(*s);
    if (!ignoredPairs_.empty())
        std::erase_if(ignoredPairs_, [&](std::uint64_t k) {
            return static_cast<std::uint32_t>(k >> 32) == s->serial ||
                   static_cast<std::uint32_t>(k) == s->serial;
        });
    DestroyShape(*s);
    UnwatchSlot(c.transform(), s, nullptr);
    if (s->dirty) std::erase(dirtyColliders_, s);
    if (s->movedSinceStep) std::erase(movedColliders_, s);
    ColliderSlot* last = colliders_.back();
    colliders_[s->listIndex] = last;
    colliderOwners_[s->listIndex] = last->owner;
    last->listIndex = s->listIndex;
    colliders_.pop_back();
    colliderOwners_.pop_back();
    c.slot_ = nullptr;
    c.taken_.valid = false;
    delete s;
}

void PhysicsSystem::Detach(ColliderSlot& s) {
    if (s.inCompound)
        RemoveFromCompound(s);
    else if (s.object)
        RemoveStandalone(s);
    if (s.body) std::erase(s.body->children, &s);
    s.body = nullptr;
}

void PhysicsSystem::Attach(ColliderSlot& s) {
    Detach(s);
    Rigidbody* rb = NearestBody(*s.owner);
    BodySlot* body = rb ? rb->slot_ : nullptr;
    s.body = body;
    if (body) body->children.push_back(&s);
    // The flag as it is now: a trigger turned solid joins its body's shape.
    s.trigger = s.owner->isTrigger;
    const bool compound = body && !s.trigger;
    const Transform* stop = compound ? &body->owner->transform() : nullptr;
    s.placed = Place(s.owner->transform(), stop);
    s.layer = s.owner->gameObject().layer();
    s.material = s.owner->material;
    BuildShape(s);
    if (compound)
        AddToCompound(s, *body);
    else
        MakeStandalone(s);
    NoteTaken(s);
}

void PhysicsSystem::MakeStandalone(ColliderSlot& s) {
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(s.shape);
    o->setUserPointer(&s);
    o->setUserIndex(kTagCollider);
    o->setUserIndex3(static_cast<int>(1u << (s.layer & 31)));
    int flags = 0;
    const Mobility m = s.mobility();
    if (s.trigger) flags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
    flags |= m == Mobility::Static ? btCollisionObject::CF_STATIC_OBJECT
                                   : btCollisionObject::CF_KINEMATIC_OBJECT;
    o->setCollisionFlags(flags);
    o->setFriction(s.material.friction);
    o->setRestitution(s.material.bounciness);
    o->setWorldTransform(s.ShapeWorldTransform());
    o->setInterpolationWorldTransform(o->getWorldTransform());
    world_->addCollisionObject(o.get(), btBroadphaseProxy::DefaultFilter,
                               btBroadphaseProxy::AllFilter);
    // Active for its first step, so what it starts inside of is found.
    o->forceActivationState(ACTIVE_TAG);
    MarkMovedSinceStep(s);
    s.object = std::move(o);
    s.inCompound = false;
}

void PhysicsSystem::RemoveStandalone(ColliderSlot& s) {
    WakeTouching(s.object.get());
    world_->removeCollisionObject(s.object.get());
    s.object.reset();
}

void PhysicsSystem::AddToCompound(ColliderSlot& s, BodySlot& b) {
    const Vector3 centre = s.placed.position + s.placed.rotation * s.shapeOffset;
    b.compound->addChildShape(btTransform(ToBt(s.placed.rotation), ToBt(centre - b.com)), s.shape);
    s.inCompound = true;
    MarkMassDirty(b);
    NoteShapes(b);
    if (b.inWorld) {
        b.body->activate(true);
        world_->updateSingleAabb(b.body.get());
    }
}

void PhysicsSystem::RemoveFromCompound(ColliderSlot& s) {
    BodySlot& b = *s.body;
    b.compound->removeChildShape(s.shape);
    s.inCompound = false;
    MarkMassDirty(b);
    NoteShapes(b);
    if (b.inWorld) {
        WakeTouching(b.body.get());
        b.body->activate(true);
        world_->updateSingleAabb(b.body.get());
    }
}

void PhysicsSystem::WakeTouching(const btCollisionObject* object) {
    const int n = dispatcher_->getNumManifolds();
    for (int i = 0; i < n; ++i) {
        btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const btCollisionObject* other = nullptr;
        if (m->getBody0() == object) other = m->getBody1();
        if (m->getBody1() == object) other = m->getBody0();
        if (other && !other->isStaticOrKinematicObject())
            const_cast<btCollisionObject*>(other)->activate(true);
    }
}

void PhysicsSystem::AddBody(Rigidbody& rb) {
    if (rb.slot_) return;
    auto* b = new BodySlot;
    b->owner = &rb;
    b->listIndex = static_cast<std::uint32_t>(bodies_.size());
    for (const Transform* t = rb.transform().parent(); t; t = t->parent())
        ++b->depth;
    b->compound = std::make_unique<btCompoundShape>(true, 0);
    b->placed = Place(rb.transform());
    b->isKinematic = rb.isKinematic;
    btRigidBody::btRigidBodyConstructionInfo info(rb.isKinematic ? 0.0f : std::max(rb.mass, 1e-6f),
                                                  nullptr, b->compound.get());
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(b);
    b->body->setUserIndex(kTagBody);
    b->body->setFlags(b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
    b->body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    b->body->setWorldTransform(b->ObjectToBody(b->placed.position, b->placed.rotation));
    b->body->setInterpolationWorldTransform(b->body->getWorldTransform());
    bodies_.push_back(b);
    bodyOwners_.push_back(&rb);
    writeOrderDirty_ = true;
    rb.slot_ = b;
    NoteMobility(*b);
    WatchSlot(rb.transform(), nullptr, b);
    ReaddBody(*b);
    // Colliders already in the world under this object now belong to it.
    for (Collider* c : rb.gameObject().GetComponentsInChildren<Collider>())
        if (c->slot_ && NearestBody(*c) == &rb) Attach(*c->slot_);
    ApplyBodySettings(*b);
}

namespace {

// Puts `b` on `list` or takes it off; each member knows its place there through `place` (-1: not
// on it). A member taken off leaves its place to the last one, so the list keeps no order.
void SetMember(std::vector<BodySlot*>& list, int BodySlot::*place, BodySlot& b, bool member) {
    if (member == (b.*place >= 0)) return;
    if (member) {
        b.*place = static_cast<int>(list.size());
        list.push_back(&b);
        return;
    }
    BodySlot* last = list.back();
    list[static_cast<std::size_t>(b.*place)] = last;
    last->*place = b.*place;
    list.pop_back();
    b.*place = -1;
}

}  // namespace

void PhysicsSystem::RemoveBody(Rigidbody& rb) {
    BodySlot* b = rb.slot_;
    if (!b) return;
    rb.slot_ = nullptr;  // NearestBody skips it from here on
    std::vector<ColliderSlot*> riders = b->children;
    for (ColliderSlot* s : riders)
        Attach(*s);
    if (b->inWorld) {
        WakeTouching(b->body.get());
        world_->removeRigidBody(b->body.get());
    }
    UnwatchSlot(rb.transform(), nullptr, b);
    if (b->dirty) std::erase(dirtyBodies_, b);
    if (b->touched) std::erase(touchedBodies_, b);
    std::erase(massDirtyBodies_, b);
    std::erase(movesPending_, b);
    SetMember(dynamicBodies_, &BodySlot::dynamicIndex, *b, false);
    SetMember(solidBodies_, &BodySlot::solidIndex, *b, false);
    BodySlot* last = bodies_.back();
    bodies_[b->listIndex] = last;
    bodyOwners_[b->listIndex] = last->owner;
    last->listIndex = b->listIndex;
    bodies_.pop_back();
    bodyOwners_.pop_back();
    writeOrderDirty_ = true;
    rb.taken_.valid = false;
    delete b;
}

void PhysicsSystem::ReaddBody(BodySlot& b) {
    if (b.inWorld) world_->removeRigidBody(b.body.get());
    b.inWorld = false;
    // A body made with mass 0 (kinematic) also carries Bullet's static flag; a body that turns
    // dynamic (a soldier's limb at its death) must lose both, and get its mass before the world
    // takes it in, or the world keeps treating it as fixed.
    int flags = b.body->getCollisionFlags() &
                ~(btCollisionObject::CF_KINEMATIC_OBJECT | btCollisionObject::CF_STATIC_OBJECT);
    if (b.isKinematic) flags |= btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags);
    if (b.isKinematic) {
        b.body->setLinearVelocity(btVector3(0, 0, 0));
        b.body->setAngularVelocity(btVector3(0, 0, 0));
    }
    UpdateMassProperties(b);
    world_->addRigidBody(b.body.get(), btBroadphaseProxy::DefaultFilter,
                         btBroadphaseProxy::AllFilter);
    b.inWorld = true;
    // Adding a dynamic body gives it the world's gravity; ours may differ (useGravity off).
    b.body->setGravity(ToBt(b.gravity));
    b.body->forceActivationState(ACTIVE_TAG);
    b.body->setDeactivationTime(0);
}

void PhysicsSystem::UpdateMassProperties(BodySlot& b) {
    b.massDirty = false;
    // Centre of mass: the colliders' centres weighted by volume.
    Vector3 sum;
    float volume = 0;
    std::uint32_t layers = 0;
    int n = 0;
    bool round = false;
    const ColliderSlot* first = nullptr;
    for (const ColliderSlot* s : b.children) {
        if (!s->inCompound) continue;
        const ColliderKind kind = s->owner->kind();
        round = round || kind == ColliderKind::Sphere || kind == ColliderKind::Capsule;
        const Vector3 centre = s->placed.position + s->placed.rotation * s->shapeOffset;
        sum += centre * s->volume;
        volume += s->volume;
        layers |= 1u << (s->layer & 31);
        ++n;
        if (!first) first = s;
    }
    Vector3 com;
    if (n > 0 && volume > 1e-12f) com = sum / volume;
    // Keep the object where it is while its body's origin moves to the new centre.
    Vector3 objP;
    Quaternion objQ;
    b.BodyToObject(b.body->getWorldTransform(), objP, objQ);
    b.com = com;
    btCompoundShape& cs = *b.compound;
    for (int i = 0; i < cs.getNumChildShapes(); ++i) {
        const ColliderSlot* s = SlotOfShape(cs.getChildShape(i));
        if (!s) continue;
        const Vector3 centre = s->placed.position + s->placed.rotation * s->shapeOffset;
        cs.updateChildTransform(i, btTransform(ToBt(s->placed.rotation), ToBt(centre - com)),
                                false);
    }
    cs.recalculateLocalAabb();
    b.body->setUserIndex3(
        static_cast<int>(layers ? layers : 1u << (b.owner->gameObject().layer() & 31)));
    broadphase_->Refile(*b.body);
    const float mass = std::max(b.owner->mass, 1e-6f);
    b.mass = b.owner->mass;
    btVector3 inertia(mass / 6.0f, mass / 6.0f, mass / 6.0f);
    if (n > 0) cs.calculateLocalInertia(mass, inertia);
    if (b.isKinematic)
        b.body->setMassProps(0.0f, btVector3(0, 0, 0));
    else
        b.body->setMassProps(mass, inertia);
    b.body->updateInertiaTensor();
    const btTransform t = b.ObjectToBody(objP, objQ);
    b.body->setWorldTransform(t);
    b.body->setInterpolationWorldTransform(t);
    if (first) {
        b.body->setFriction(first->material.friction);
        b.body->setRestitution(first->material.bounciness);
    }
    b.body->setRollingFriction(round && !b.isKinematic ? kRollingResistance : 0.0f);
    // Fast small bodies (grenades) sweep a sphere so they do not pass through thin walls.
    if (n > 0 && !b.isKinematic) {
        btVector3 lo, hi;
        cs.getAabb(btTransform::getIdentity(), lo, hi);
        const btVector3 half = (hi - lo) * 0.5f;
        const float smallest = std::min({half.x(), half.y(), half.z()});
        b.body->setCcdMotionThreshold(smallest);
        b.body->setCcdSweptSphereRadius(smallest * 0.8f);
    }
    if (b.inWorld) world_->updateSingleAabb(b.body.get());
    NoteSettings(b);
}

void PhysicsSystem::ApplyBodySettings(BodySlot& b) {
    const Rigidbody& rb = *b.owner;
    // A body handed to a call (a move to make, say) is looked at by the next step.
    if (!inStepSync_ && !b.touched) {
        b.touched = true;
        touchedBodies_.push_back(&b);
    }
    if (rb.isKinematic != b.isKinematic) {
        b.isKinematic = rb.isKinematic;
        NoteMobility(b);
        ReaddBody(b);
        // Riding triggers change their pair rules with the body.
        for (ColliderSlot* s : b.children)
            if (!s->inCompound && s->object) RefreshPairsOf(*s);
    }
    if (rb.mass != b.mass) b.massDirty = true;
    if (b.massDirty) UpdateMassProperties(b);
    if (rb.drag != b.drag || rb.angularDrag != b.angularDrag) {
        b.drag = rb.drag;
        b.angularDrag = rb.angularDrag;
        b.body->setDamping(DampingFromDrag(rb.drag), DampingFromDrag(rb.angularDrag));
    }
    if (rb.constraints != b.constraints) {
        b.constraints = rb.constraints;
        auto keep = [&](RigidbodyConstraints f) {
            return HasFlag(rb.constraints, f) ? 0.0f : 1.0f;
        };
        b.body->setLinearFactor(btVector3(keep(RigidbodyConstraints::FreezePositionX),
                                          keep(RigidbodyConstraints::FreezePositionY),
                                          keep(RigidbodyConstraints::FreezePositionZ)));
        b.body->setAngularFactor(btVector3(keep(RigidbodyConstraints::FreezeRotationX),
                                           keep(RigidbodyConstraints::FreezeRotationY),
                                           keep(RigidbodyConstraints::FreezeRotationZ)));
        // A frozen axis also stops at once, not only from now on.
        b.body->setLinearVelocity(b.body->getLinearVelocity() * b.body->getLinearFactor());
        b.body->setAngularVelocity(b.body->getAngularVelocity() * b.body->getAngularFactor());
    }
    const Vector3 g = rb.useGravity ? Physics::gravity : Vector3::zero();
    if (g != b.gravity || rb.useGravity != b.useGravity) {
        b.useGravity = rb.useGravity;
        b.gravity = g;
        b.body->setGravity(ToBt(g));
        if (!b.isKinematic) b.body->activate(true);
    }
    NoteSettings(b);
}

void PhysicsSystem::NoteSettings(BodySlot& b) {
    Rigidbody::TakenSettings& t = b.owner->taken_;
    t.valid = true;
    t.isKinematic = b.isKinematic;
    t.useGravity = b.useGravity;
    t.constraints = b.constraints;
    t.mass = b.mass;
    t.drag = b.drag;
    t.angularDrag = b.angularDrag;
    t.gravity = b.gravity;
}

// The negation, field for field, of what makes ApplyBodySettings act (the mass properties due
// aside, which the system keeps a list of).
bool PhysicsSystem::SettingsChanged(const Rigidbody& rb) {
    const Rigidbody::TakenSettings& t = rb.taken_;
    if (!t.valid) return true;
    const Vector3 g = rb.useGravity ? Physics::gravity : Vector3::zero();
    return rb.isKinematic != t.isKinematic || rb.mass != t.mass || rb.drag != t.drag ||
           rb.angularDrag != t.angularDrag || rb.constraints != t.constraints ||
           g != t.gravity || rb.useGravity != t.useGravity;
}

void PhysicsSystem::NoteMobility(BodySlot& b) {
    SetMember(dynamicBodies_, &BodySlot::dynamicIndex, b, !b.isKinematic);
}

void PhysicsSystem::NoteShapes(BodySlot& b) {
    SetMember(solidBodies_, &BodySlot::solidIndex, b, b.compound->getNumChildShapes() > 0);
}

void PhysicsSystem::FlushMass() {
    anyMassDirty_ = false;
    if (massDirtyBodies_.empty()) return;
    std::vector<BodySlot*> due;
    due.swap(massDirtyBodies_);
    std::sort(due.begin(), due.end(),
              [](const BodySlot* a, const BodySlot* b) { return a->listIndex < b->listIndex; });
    for (BodySlot* b : due)
        if (b->massDirty) UpdateMassProperties(*b);
    // Keep the storage for the next time.
    due.clear();
    if (massDirtyBodies_.empty()) massDirtyBodies_.swap(due);
}

// --- sync --------------------------------------------------------------------------------------

void PhysicsSystem::OnTransformChanged(Transform& t) {
    if (g_system)
        g_system->movedTransforms_.push_back(&t);
    else
        t.ClearChangeMark();
}

void PhysicsSystem::OnTransformGone(Transform& t) {
    if (g_system) std::erase(g_system->movedTransforms_, &t);
}

void PhysicsSystem::WatchSlot(Transform& t, ColliderSlot* c, BodySlot* b) {
    auto* link = static_cast<TransformLink*>(t.watchData());
    if (!link) {
        link = new TransformLink;
        t.SetWatchData(link);
    }
    if (c) link->colliders.push_back(c);
    if (b) link->bodies.push_back(b);
    t.Watch();
}

void PhysicsSystem::UnwatchSlot(Transform& t, ColliderSlot* c, BodySlot* b) {
    auto* link = static_cast<TransformLink*>(t.watchData());
    if (!link) return;
    if (c) std::erase(link->colliders, c);
    if (b) std::erase(link->bodies, b);
    t.Unwatch();
    if (link->colliders.empty() && link->bodies.empty()) {
        delete link;
        t.SetWatchData(nullptr);
    }
}

void PhysicsSystem::TakeMoves() {
    for (Transform* moved : movedTransforms_) {
        moved->ClearChangeMark();
        walk_.push_back(moved);
        while (!walk_.empty()) {
            Transform* t = walk_.back();
            walk_.pop_back();
            if (t->watchCount() == 0) continue;
            if (const auto* link = static_cast<const TransformLink*>(t->watchData())) {
                for (BodySlot* b : link->bodies)
                    if (!b->dirty) {
                        b->dirty = true;
                        dirtyBodies_.push_back(b);
                    }
                for (ColliderSlot* c : link->colliders)
                    if (!c->dirty) {
                        c->dirty = true;
                        dirtyColliders_.push_back(c);
                    }
            }
            for (std::size_t i = 0; i < t->childCount(); ++i)
                walk_.push_back(t->GetChild(i));
        }
    }
    movedTransforms_.clear();
}

// The world placement of a watched transform, worked out once per sync however many slots it
// carries (a soldier's hit zone is a body and the trigger riding it).
const Placement& PhysicsSystem::WorldPlacement(const Transform& t) {
    auto* link = static_cast<TransformLink*>(t.watchData());
    if (link->placedPass != syncPass_) {
        link->placed = Place(t);
        link->placedPass = syncPass_;
    }
    return link->placed;
}

void PhysicsSystem::SyncForQuery() {
    if (!Physics::autoSyncTransforms) return;
    if (movedTransforms_.empty() && dirtyBodies_.empty() && dirtyColliders_.empty() &&
        !anyMassDirty_)
        return;
    SyncPoses();
}

void PhysicsSystem::SyncPoses() {
    TakeMoves();
    ++syncPass_;
    // Nothing moves a transform while the pass runs, so each placement is worked out once.
    struct Pass {
        bool& open;
        explicit Pass(bool& o) : open(o) { open = true; }
        ~Pass() { open = false; }
    } pass(inSyncPass_);
    // Most of what reports a move was set to where it already stood: only what really moved is
    // synced, in list order, so the world hears of it in the order it always did.
    std::size_t kept = 0;
    for (BodySlot* b : dirtyBodies_) {
        if (!b->dirty) continue;
        b->dirty = false;
        if (!WorldPlacement(b->owner->transform()).SamePose(b->placed)) dirtyBodies_[kept++] = b;
    }
    dirtyBodies_.resize(kept);
    std::sort(dirtyBodies_.begin(), dirtyBodies_.end(),
              [](const BodySlot* a, const BodySlot* b) { return a->listIndex < b->listIndex; });
    for (BodySlot* b : dirtyBodies_)
        SyncBody(*b, false);
    dirtyBodies_.clear();
    kept = 0;
    for (ColliderSlot* sp : dirtyColliders_) {
        ColliderSlot& s = *sp;
        if (!s.dirty) continue;
        s.dirty = false;
        const Transform& t = s.owner->transform();
        Placement inBody;
        if (s.inCompound) inBody = Place(t, &s.body->owner->transform());
        const Placement& p = s.inCompound ? inBody : WorldPlacement(t);
        if (!p.reachedStop || p.chain != s.placed.chain || !p.SamePose(s.placed) ||
            s.owner->gameObject().layer() != s.layer)
            dirtyColliders_[kept++] = sp;
    }
    dirtyColliders_.resize(kept);
    std::sort(dirtyColliders_.begin(), dirtyColliders_.end(),
              [](const ColliderSlot* a, const ColliderSlot* b) {
                  return a->listIndex < b->listIndex;
              });
    for (ColliderSlot* sp : dirtyColliders_)
        SyncCollider(*sp);
    dirtyColliders_.clear();
    if (anyMassDirty_) FlushMass();
}

void PhysicsSystem::SyncAll() {
    TakeMoves();
    for (BodySlot* b : dirtyBodies_)
        b->dirty = false;
    dirtyBodies_.clear();
    for (ColliderSlot* c : dirtyColliders_)
        c->dirty = false;
    dirtyColliders_.clear();
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        SyncBody(*bodies_[i], false);
    for (std::size_t i = 0; i < colliders_.size(); ++i)
        SyncCollider(*colliders_[i]);
    anyMassDirty_ = false;
    for (std::size_t i = 0; i < bodies_.size(); ++i)
        if (bodies_[i]->massDirty) UpdateMassProperties(*bodies_[i]);
    massDirtyBodies_.clear();
}

void PhysicsSystem::SyncBody(BodySlot& b, bool forStep) {
    ApplyBodySettings(b);
    SyncBodyPose(b);
    if (forStep) ApplyMoves(b);
}

void PhysicsSystem::SyncBodyPose(BodySlot& b) {
    const Transform& t = b.owner->transform();
    const Placement p = inSyncPass_ ? WorldPlacement(t) : Place(t);
    if (p.SamePose(b.placed)) return;
    b.placed = p;
    b.lossyScale = p.scale;
    const btTransform target = b.ObjectToBody(p.position, p.rotation);
    b.body->setWorldTransform(target);
    if (!b.isKinematic) {
        // Moved by the game: a teleport.
        b.body->setInterpolationWorldTransform(target);
    }
    b.body->activate(true);
    world_->updateSingleAabb(b.body.get());
}

void PhysicsSystem::ApplyMoves(BodySlot& b) {
    if (!b.isKinematic || !(b.hasMovePosition || b.hasMoveRotation)) return;
    Vector3 objP;
    Quaternion objQ;
    b.BodyToObject(b.body->getWorldTransform(), objP, objQ);
    if (b.hasMovePosition) objP = b.movePosition;
    if (b.hasMoveRotation) objQ = b.moveRotation.normalized();
    b.body->setWorldTransform(b.ObjectToBody(objP, objQ));
    b.body->activate(true);
}

// Whether a collider whose transform stood still has fields the world has not taken yet, the
// long way: against the slot. (A change of its object's layer comes through the transform's
// change feed like a move.)
namespace {

// Whether a primitive collider's shape fields differ from those last taken: `taken` is the slot's
// shape key or the copy kept in the collider, which name the fields alike. A mesh always differs
// here; it is compared by its whole key.
template <class Taken>
bool ShapeFieldsDiffer(const Collider& c, const Taken& taken) {
    switch (c.kind()) {
        case ColliderKind::Box: {
            const auto& b = static_cast<const BoxCollider&>(c);
            return !(b.center == taken.center && b.size == taken.size);
        }
        case ColliderKind::Sphere: {
            const auto& b = static_cast<const SphereCollider&>(c);
            return !(b.center == taken.center && b.radius == taken.radius);
        }
        case ColliderKind::Capsule: {
            const auto& b = static_cast<const CapsuleCollider&>(c);
            return !(b.center == taken.center && b.radius == taken.radius &&
                     b.height == taken.height && b.direction == taken.direction);
        }
        case ColliderKind::Character: {
            const auto& b = static_cast<const CharacterController&>(c);
            return !(b.center == taken.center && b.radius == taken.radius &&
                     b.height == taken.height);
        }
        case ColliderKind::Mesh:
            break;
    }
    return true;
}

}  // namespace

bool PhysicsSystem::FieldsChangedSlow(const ColliderSlot& s) const {
    const Collider& c = *s.owner;
    if (c.isTrigger != s.trigger) return true;
    if (c.material.friction != s.material.friction ||
        c.material.bounciness != s.material.bounciness)
        return true;
    const ShapeKey& k = s.key;
    if (!(Abs(s.placed.scale) == k.scale)) return true;
    if (c.kind() == ColliderKind::Mesh) return !(MakeKey(c, s.placed.scale, s.inCompound) == k);
    return ShapeFieldsDiffer(c, k);
}

// The same answer from the collider alone, against what NoteTaken left in it: this runs for
// every collider every step.
bool PhysicsSystem::FieldsChanged(const Collider& c) {
    const Collider::TakenFields& t = c.taken_;
    if (!t.valid) return !c.slot_ || Get()->FieldsChangedSlow(*c.slot_);
    if (c.isTrigger != t.trigger) return true;
    if (c.material.friction != t.material.friction ||
        c.material.bounciness != t.material.bounciness)
        return true;
    return ShapeFieldsDiffer(c, t);
}

// Copies what the slot holds of the collider's fields into the collider, for FieldsChanged.
// Called after everything that changes the slot's shape key, flag, material or scale.
void PhysicsSystem::NoteTaken(ColliderSlot& s) {
    Collider::TakenFields& t = s.owner->taken_;
    const ShapeKey& k = s.key;
    t.valid = k.kind != ColliderKind::Mesh && k.kind == s.owner->kind() &&
              Abs(s.placed.scale) == k.scale;
    t.trigger = s.trigger;
    t.material = s.material;
    t.center = k.center;
    t.size = k.size;
    t.radius = k.radius;
    t.height = k.height;
    t.direction = k.direction;
}

void PhysicsSystem::MarkMovedSinceStep(ColliderSlot& s) {
    if (!s.movedSinceStep) movedColliders_.push_back(&s);
    s.movedSinceStep = true;
}

void PhysicsSystem::SyncCollider(ColliderSlot& s) {
    SyncColliderNow(s);
    NoteTaken(s);
}

void PhysicsSystem::SyncColliderNow(ColliderSlot& s) {
    Collider& c = *s.owner;
    const Transform* stop = s.inCompound ? &s.body->owner->transform() : nullptr;
    const Placement p =
        !stop && inSyncPass_ ? WorldPlacement(c.transform()) : Place(c.transform(), stop);
    if (!p.reachedStop) {
        Attach(s);
        return;
    }
    if (p.chain != s.placed.chain) {
        Rigidbody* rb = NearestBody(c);
        if ((rb ? rb->slot_ : nullptr) != s.body) {
            Attach(s);
            return;
        }
        s.placed.chain = p.chain;
    }
    if (c.isTrigger != s.trigger) {
        Attach(s);
        return;
    }
    const int layer = c.gameObject().layer();
    if (layer != s.layer) {
        s.layer = layer;
        if (s.object) s.object->setUserIndex3(static_cast<int>(1u << (layer & 31)));
        if (s.inCompound) MarkMassDirty(*s.body);  // refreshes the body's layer set
        RefreshPairsOf(s);
    }
    if (c.material.friction != s.material.friction ||
        c.material.bounciness != s.material.bounciness) {
        s.material = c.material;
        if (s.object) {
            s.object->setFriction(s.material.friction);
            s.object->setRestitution(s.material.bounciness);
        }
        if (s.inCompound) MarkMassDirty(*s.body);
    }
    const ShapeKey key = MakeKey(c, p.scale, s.inCompound);
    const bool reshape = !(key == s.key);
    const bool moved = !p.SamePose(s.placed);
    if (!reshape && !moved) return;
    s.placed = p;
    if (reshape) {
        if (s.inCompound) {
            s.body->compound->removeChildShape(s.shape);
            BuildShape(s);
            AddToCompound(s, *s.body);
        } else {
            // The old shape (and the mesh storage it reads) stays alive until the object lets go
            // of it and the pairs cached against it are gone.
            btCollisionShape* old = s.shape;
            auto oldArray = std::move(s.meshArray);
            auto oldVertices = std::move(s.meshVertices);
            auto oldIndices = std::move(s.meshIndices);
            s.shape = nullptr;
            BuildShape(s);
            s.object->setCollisionShape(s.shape);
            RefreshPairsOf(s);
            delete old;
        }
    }
    if (s.inCompound) {
        // The body's centre of mass moves with its colliders.
        MarkMassDirty(*s.body);
        return;
    }
    s.shapeOffset = Vector3::Scale(s.placed.scale, s.key.center);
    s.object->setWorldTransform(s.ShapeWorldTransform());
    world_->updateSingleAabb(s.object.get());
    if (s.mobility() != Mobility::Static) {
        s.object->forceActivationState(ACTIVE_TAG);
        MarkMovedSinceStep(s);
    }
}

void PhysicsSystem::PlaceStandalone(ColliderSlot& s) {
    if (!s.object) return;
    s.placed = Place(s.owner->transform());
    s.object->setWorldTransform(s.ShapeWorldTransform());
    world_->updateSingleAabb(s.object.get());
    s.object->forceActivationState(ACTIVE_TAG);
    MarkMovedSinceStep(s);
    NoteTaken(s);
}

// --- the step ----------------------------------------------------------------------------------

void PhysicsSystem::FixedStep(float dt) {
    if (Physics::gravity != gravity_) {
        gravity_ = Physics::gravity;
        world_->setGravity(ToBt(gravity_));
    }
    // Settings of every body and fields of every collider (compares against copies kept in the
    // components themselves), poses of what moved. Only what that finds (or what moved, was
    // handed to a call or is due) is synced, in list order as a walk of every slot would.
    TakeMoves();
    bodyWork_.clear();
    for (BodySlot* b : dirtyBodies_)
        if (b->dirty) bodyWork_.push_back(b);
    for (BodySlot* b : touchedBodies_) {
        b->touched = false;
        bodyWork_.push_back(b);
    }
    touchedBodies_.clear();
    for (BodySlot* b : massDirtyBodies_)
        if (b->massDirty) bodyWork_.push_back(b);
    massDirtyBodies_.clear();
    {
        Rigidbody* const* owners = bodyOwners_.data();
        const std::size_t n = bodyOwners_.size();
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kLookAhead < n) Prefetch(owners[i + kLookAhead]);
            if (SettingsChanged(*owners[i])) bodyWork_.push_back(bodies_[i]);
        }
    }
    SortByListIndex(bodyWork_);
    bodyWork_.erase(std::unique(bodyWork_.begin(), bodyWork_.end()), bodyWork_.end());
    CheckSkipped();
    inStepSync_ = true;
    for (BodySlot* bp : bodyWork_) {
        BodySlot& b = *bp;
        ApplyBodySettings(b);
        if (b.dirty) {
            b.dirty = false;
            SyncBodyPose(b);
        }
        ApplyMoves(b);
        if (b.hasMovePosition || b.hasMoveRotation) movesPending_.push_back(&b);
    }
    inStepSync_ = false;
    bodyWork_.clear();
    dirtyBodies_.clear();
    {
        // The moved ones in list order, merged with a look at every other collider's fields.
        std::size_t kept = 0;
        for (ColliderSlot* c : dirtyColliders_)
            if (c->dirty) dirtyColliders_[kept++] = c;
        dirtyColliders_.resize(kept);
        SortByListIndex(dirtyColliders_);
        Collider* const* owners = colliderOwners_.data();
        const std::size_t n = colliderOwners_.size();
        std::size_t next = 0;
        for (std::size_t i = 0; i < n; ++i) {
            if (i + kLookAhead < n) Prefetch(owners[i + kLookAhead]);
            if (next < dirtyColliders_.size() && dirtyColliders_[next]->listIndex == i) {
                ColliderSlot& s = *dirtyColliders_[next++];
                s.dirty = false;
                SyncCollider(s);
            } else if (FieldsChanged(*owners[i])) {
                SyncCollider(*colliders_[i]);
            }
        }
    }
    dirtyColliders_.clear();
    FlushMass();
    // Contacts are reported with the velocities the bodies had when they met. A body without
    // solid parts (a hit zone's kinematic carrier) never makes such a contact.
    for (BodySlot* b : solidBodies_) {
        b->preStepLinear = FromBt(b->body->getLinearVelocity());
        b->preStepAngular = FromBt(b->body->getAngularVelocity());
        b->preStepCentre = FromBt(b->body->getCenterOfMassPosition());
    }
    const auto stepStart = std::chrono::steady_clock::now();
    world_->stepSimulation(dt, 0, dt);
    libraryStepSeconds_ +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - stepStart).count();
    WriteBackBodies();
    // Non-static objects that stood still go quiet again (their pairs keep what they had).
    SortByListIndex(movedColliders_);
    for (ColliderSlot* s : movedColliders_) {
        s->movedSinceStep = false;
        if (s->object) s->object->forceActivationState(ISLAND_SLEEPING);
    }
    movedColliders_.clear();
    // Triggers riding bodies follow them at once, so queries after the step see them there, in
    // the order of their bodies and of the bodies' children. (They stay on the dirty list, which
    // holds exactly the slots marked dirty; the next look finds them in place.)
    TakeMoves();
    riderWork_.clear();
    for (ColliderSlot* s : dirtyColliders_) {
        if (!s->dirty || s->inCompound || !s->body) continue;
        const auto& siblings = s->body->children;
        const auto at = static_cast<std::uint64_t>(
            std::find(siblings.begin(), siblings.end(), s) - siblings.begin());
        riderWork_.emplace_back((static_cast<std::uint64_t>(s->body->listIndex) << 32) | at, s);
    }
    std::sort(riderWork_.begin(), riderWork_.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [order, s] : riderWork_)
        if (!s->inCompound && s->dirty) SyncCollider(*s);
    riderWork_.clear();
    GatherContacts();
    DeliverReports();
}

// Bodies written back, in the order of the write (parents before children): the dynamic ones
// awake after the step and the kinematic ones that made a move. No other body writes anything.
void PhysicsSystem::WriteBackBodies() {
    if (writeOrderDirty_) {
        writeOrder_ = bodies_;
        for (BodySlot* b : writeOrder_) {
            b->depth = 0;
            for (const Transform* t = b->owner->transform().parent(); t; t = t->parent())
                ++b->depth;
        }
        std::stable_sort(writeOrder_.begin(), writeOrder_.end(),
                         [](const BodySlot* a, const BodySlot* b) { return a->depth < b->depth; });
        for (std::size_t i = 0; i < writeOrder_.size(); ++i)
            writeOrder_[i]->writeIndex = static_cast<std::uint32_t>(i);
        writeOrderDirty_ = false;
    }
    bodyWork_.clear();
    for (BodySlot* b : dynamicBodies_)
        if (b->body->isActive()) bodyWork_.push_back(b);
    bodyWork_.insert(bodyWork_.end(), movesPending_.begin(), movesPending_.end());
    movesPending_.clear();
    std::sort(bodyWork_.begin(), bodyWork_.end(),
              [](const BodySlot* a, const BodySlot* b) { return a->writeIndex < b->writeIndex; });
    bodyWork_.erase(std::unique(bodyWork_.begin(), bodyWork_.end()), bodyWork_.end());
    for (BodySlot* b : bodyWork_) {
        const bool moved = b->hasMovePosition || b->hasMoveRotation;
        b->hasMovePosition = b->hasMoveRotation = false;
        if (b->isKinematic ? !moved : !b->body->isActive()) continue;
        Vector3 p;
        Quaternion q;
        b->BodyToObject(b->body->getWorldTransform(), p, q);
        Transform& t = b->owner->transform();
        t.SetPosition(p);
        t.SetRotation(q);
        b->placed = Place(t);
    }
    bodyWork_.clear();
}

// What the step leaves out must be what a walk of every slot would have found nothing to do
// for. Checked in debug builds, where the tests run it on every step they take.
void PhysicsSystem::CheckSkipped() const {
#if !defined(NDEBUG) || defined(SABLE_PHYSICS_VERIFY)
    auto fail = [](const std::string& what) {
        Log::Error("physics: " + what);
        std::abort();
    };
    for (const BodySlot* b : bodies_) {
        if (std::binary_search(bodyWork_.begin(), bodyWork_.end(), b,
                               [](const BodySlot* x, const BodySlot* y) {
                                   return x->listIndex < y->listIndex;
                               }))
            continue;
        const Rigidbody& rb = *b->owner;
        const Vector3 g = rb.useGravity ? Physics::gravity : Vector3::zero();
        const bool acts = rb.isKinematic != b->isKinematic || rb.mass != b->mass ||
                          b->massDirty || rb.drag != b->drag || rb.angularDrag != b->angularDrag ||
                          rb.constraints != b->constraints || g != b->gravity ||
                          rb.useGravity != b->useGravity || b->dirty || b->hasMovePosition ||
                          b->hasMoveRotation;
        if (acts) fail("the step skipped body '" + rb.gameObject().name() + "', which had changed");
    }
    for (const ColliderSlot* s : colliders_) {
        if (FieldsChangedSlow(*s) != FieldsChanged(*s->owner))
            fail("the quick look at collider '" + s->owner->gameObject().name() +
                 "' disagrees with its slot");
        if (s->movedSinceStep != (std::find(movedColliders_.begin(), movedColliders_.end(), s) !=
                                  movedColliders_.end()))
            fail("collider '" + s->owner->gameObject().name() +
                 "' is missing from the list of those kept awake");
    }
    for (const BodySlot* b : bodies_)
        if ((b->compound->getNumChildShapes() > 0) != (b->solidIndex >= 0) ||
            (!b->isKinematic) != (b->dynamicIndex >= 0))
            fail("body '" + b->owner->gameObject().name() + "' is on the wrong short lists");
#endif
}

// --- reports -----------------------------------------------------------------------------------

namespace {

Vector3 VelocityAt(const ColliderSlot& s, Vector3 point) {
    if (s.body && s.body->inWorld) {
        const BodySlot& b = *s.body;
        return b.preStepLinear + Vector3::Cross(b.preStepAngular, point - b.preStepCentre);
    }
    if (s.owner->kind() == ColliderKind::Character)
        return static_cast<const CharacterController*>(s.owner)->velocity();
    return Vector3::zero();
}

}  // namespace

void PhysicsSystem::GatherContacts() {
    raw_.clear();
    const int n = dispatcher_->getNumManifolds();
    std::uint32_t order = 0;
    for (int i = 0; i < n; ++i) {
        const btPersistentManifold* m = dispatcher_->getManifoldByIndexInternal(i);
        const int points = m->getNumContacts();
        if (points == 0) continue;
        // A body's compound names the child per point; other objects are one collider.
        const bool compound0 = m->getBody0()->getUserIndex() == kTagBody;
        const bool compound1 = m->getBody1()->getUserIndex() == kTagBody;
        ColliderSlot* plain0 = compound0 ? nullptr : SlotOf(m->getBody0(), -1);
        ColliderSlot* plain1 = compound1 ? nullptr : SlotOf(m->getBody1(), -1);
        for (int j = 0; j < points; ++j) {
            const btManifoldPoint& pt = m->getContactPoint(j);
            if (pt.getDistance() > kTouchDistance + 0.05f) continue;  // cheap first look
            ColliderSlot* s0 = compound0 ? SlotOf(m->getBody0(), pt.m_index0) : plain0;
            ColliderSlot* s1 = compound1 ? SlotOf(m->getBody1(), pt.m_index1) : plain1;
            if (!s0 || !s1 || s0 == s1) continue;
            if (pt.getDistance() > TouchDistance(*s0, *s1)) continue;
            const Vector3 point =
                FromBt((pt.getPositionWorldOnA() + pt.getPositionWorldOnB()) * 0.5f);
            Vector3 normal = FromBt(pt.m_normalWorldOnB);  // towards body 0
            RawContact rc;
            rc.order = order++;
            rc.point = point;
            rc.separation = pt.getDistance();
            rc.impulse = pt.getAppliedImpulse();
            if (s0->serial < s1->serial) {
                rc.a = s0;
                rc.b = s1;
            } else {
                rc.a = s1;
                rc.b = s0;
                normal = -normal;
            }
            rc.normalOnB = normal;
            rc.key = PairKey(rc.a->serial, rc.b->serial);
            raw_.push_back(rc);
        }
    }
    std::sort(raw_.begin(), raw_.end(), [](const RawContact& x, const RawContact& y) {
        return x.key != y.key ? x.key < y.key : x.order < y.order;
    });
    current_.clear();
    for (std::size_t i = 0; i < raw_.size();) {
        std::size_t j = i;
        PairRecord r;
        r.key = raw_[i].key;
        const ColliderSlot& a = *raw_[i].a;
        const ColliderSlot& b = *raw_[i].b;
        r.colliderA = a.owner->GetHandle();
        r.colliderB = b.owner->GetHandle();
        if (a.body) r.bodyA = a.body->owner->GetHandle();
        if (b.body) r.bodyB = b.body->owner->GetHandle();
        r.trigger = a.trigger || b.trigger;
        r.velocityA = VelocityAt(a, raw_[i].point);
        r.velocityB = VelocityAt(b, raw_[i].point);
        for (; j < raw_.size() && raw_[j].key == r.key; ++j)
            r.impulse += raw_[j].normalOnB * raw_[j].impulse;
        r.firstContact = static_cast<std::uint32_t>(i);
        r.contactCount = static_cast<std::uint32_t>(j - i);
        current_.push_back(r);
        i = j;
    }
    // Which pairs began, went on and ended.
    enters_.clear();
    stays_.clear();
    exits_.clear();
    std::size_t i = 0, j = 0;
    while (i < current_.size() || j < previous_.size()) {
        if (j == previous_.size() || (i < current_.size() && current_[i].key < previous_[j].key)) {
            enters_.push_back(static_cast<std::uint32_t>(i++));
        } else if (i == current_.size() || previous_[j].key < current_[i].key) {
            exits_.push_back(static_cast<std::uint32_t>(j++));
        } else {
            stays_.push_back(static_cast<std::uint32_t>(i));
            ++i;
            ++j;
        }
    }
}

namespace {

enum class Phase { Enter, Stay, Exit };

template <class T>
T* Live(Handle h) {
    return static_cast<T*>(handles::Resolve(h));
}

}  // namespace

void PhysicsSystem::DeliverReports() {
    auto deliver = [&](const PairRecord& r, Phase phase, bool withContacts) {
        Component::Report report;
        if (r.trigger)
            report = phase == Phase::Enter  ? Component::kTriggerEnter
                     : phase == Phase::Stay ? Component::kTriggerStay
                                            : Component::kTriggerExit;
        else
            report = phase == Phase::Enter  ? Component::kCollisionEnter
                     : phase == Phase::Stay ? Component::kCollisionStay
                                            : Component::kCollisionExit;
        for (int side = 0; side < 2; ++side) {
            const Handle selfH = side == 0 ? r.colliderA : r.colliderB;
            const Handle otherH = side == 0 ? r.colliderB : r.colliderA;
            const Handle selfBodyH = side == 0 ? r.bodyA : r.bodyB;
            const Handle otherBodyH = side == 0 ? r.bodyB : r.bodyA;
            // A side hears of the pair only while both colliders exist: nothing is handed a
            // destroyed collider.
            Collider* self = Live<Collider>(selfH);
            Collider* other = Live<Collider>(otherH);
            if (!self || !other) return;
            Rigidbody* selfBody = Live<Rigidbody>(selfBodyH);
            receivers_.clear();
            // The collider and its body hear nothing of their own pairs, nor does a component
            // that leaves this report to its default: plain physics objects (a crate on the
            // floor, a soldier's hit zones) stay cheap.
            auto collect = [&](const SceneObject& o) {
                for (const auto& comp : o.components()) {
                    if (!comp->Hears(report)) continue;
                    const Handle h = comp->GetHandle();
                    if (h != selfH && h != selfBodyH) receivers_.push_back(h);
                }
            };
            SceneObject& obj = self->gameObject();
            if (obj.activeInHierarchy()) collect(obj);
            if (selfBody && &selfBody->gameObject() != &obj &&
                selfBody->gameObject().activeInHierarchy())
                collect(selfBody->gameObject());
            if (receivers_.empty()) continue;
            const float sign = side == 0 ? 1.0f : -1.0f;
            if (!r.trigger) {
                collision_.relativeVelocity =
                    side == 0 ? r.velocityB - r.velocityA : r.velocityA - r.velocityB;
                collision_.impulse = r.impulse * sign;
                collision_.contacts.clear();
                if (withContacts) {
                    for (std::uint32_t k = 0; k < r.contactCount; ++k) {
                        const RawContact& rc = raw_[r.firstContact + k];
                        collision_.contacts.push_back(
                            {rc.point, rc.normalOnB * sign, rc.separation, self, other});
                    }
                }
            }
            for (std::size_t k = 0; k < receivers_.size(); ++k) {
                auto* comp = Live<Component>(receivers_[k]);
                if (!comp || !comp->gameObject().activeInHierarchy()) continue;
                // An earlier handler may have destroyed either collider or the other body.
                self = Live<Collider>(selfH);
                other = Live<Collider>(otherH);
                if (!self || !other) return;
                if (r.trigger) {
                    if (phase == Phase::Enter) comp->OnTriggerEnter(*other);
                    if (phase == Phase::Stay) comp->OnTriggerStay(*other);
                    if (phase == Phase::Exit) comp->OnTriggerExit(*other);
                    continue;
                }
                Rigidbody* otherBody = Live<Rigidbody>(otherBodyH);
                collision_.collider = other;
                collision_.rigidbody = otherBody;
                collision_.gameObject = otherBody ? &otherBody->gameObject() : &other->gameObject();
                if (phase == Phase::Enter) comp->OnCollisionEnter(collision_);
                if (phase == Phase::Stay) comp->OnCollisionStay(collision_);
                if (phase == Phase::Exit) comp->OnCollisionExit(collision_);
            }
        }
    };
    for (std::uint32_t i : enters_)
        deliver(current_[i], Phase::Enter, true);
    for (std::uint32_t i : stays_)
        deliver(current_[i], Phase::Stay, true);
    for (std::uint32_t i : exits_)
        deliver(previous_[i], Phase::Exit, false);
    previous_.swap(current_);
}

}  // namespace sable


