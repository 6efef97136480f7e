// Components and queries of platform/physics/physics.h over the world in physics_world.cpp.
#include "platform/physics/physics.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"
#include "platform/physics/query_log.h"

namespace sable {

using namespace physics_detail;

namespace {

// Puts the global switches and the layer matrix back to their defaults when the engine resets. A
// set bit b in row a means layers a and b collide, so rows of ones let every pair of layers
// collide.
void ResetPhysicsSettings() {
    Physics::gravity = {0.0f, -9.81f, 0.0f};
    Physics::queriesHitTriggers = true;
    Physics::autoSyncTransforms = true;
    PhysicsSystem::LayerMatrix().fill(0xFFFFFFFFu);
}

// The initialiser runs for its side effect: it hooks the reset function in while the program's
// statics are set up. The bool is there to give that call a place to run.
const bool kResetHooked = [] {
    Engine::OnReset(&ResetPhysicsSettings);
    return true;
}();

// A function-local static, so the table is built on first use and does not depend on the order in
// which other statics start. Indexes not set here, such as 3, hold empty strings, which
// NameToLayer must not match.
std::array<std::string, 32>& LayerNames() {
    static std::array<std::string, 32> names = [] {
        std::array<std::string, 32> n;
        n[0] = "Default";
        n[1] = "TransparentFX";
        n[2] = "Ignore Raycast";
        n[4] = "Water";
        n[5] = "UI";
        return n;
    }();
    return names;
}

// A query's own setting wins over the global switch: Collide hits triggers whatever the switch
// says, UseGlobal follows it, and another value leaves triggers out.
bool HitTriggers(QueryTriggerInteraction q) {
    return q == QueryTriggerInteraction::Collide ||
           (q == QueryTriggerInteraction::UseGlobal && Physics::queriesHitTriggers);
}

// What a query looks at: layers, triggers, and an object to leave out.
struct QueryFilter {
    int mask = Physics::AllLayers;
    bool triggers = true;
    const btCollisionObject* exclude = nullptr;

    // The test per Bullet object, made before its shape is looked at. The user index holds the tag
    // and user index 3 a layer mask; the user pointer is read as a slot only once the tag says
    // collider. For a body this is a first sieve: the layers and triggers of its parts are left to
    // Slot.
    bool Object(const btCollisionObject* o) const {
        if (o == exclude) return false;
        const int tag = o->getUserIndex();
        if (tag != kTagCollider && tag != kTagBody) return false;
        if (!(o->getUserIndex3() & mask)) return false;
        if (tag == kTagCollider && !triggers &&
            static_cast<const ColliderSlot*>(o->getUserPointer())->trigger)
            return false;
        return true;
    }
    // The test per collider, which the parts of a body need one by one. A null slot fails, so
    // callers may pass the result of a lookup unchecked. The & 31 keeps the shift in range; layer
    // 4 gives the bit 16.
    bool Slot(const ColliderSlot* s) const {
        return s && ((1u << (s->layer & 31)) & static_cast<std::uint32_t>(mask)) &&
               (triggers || !s->trigger);
    }
};

// A hit before it becomes a RaycastHit. The fraction runs from 0 at the query's start to 1 at its
// end, so multiplying it by the query's length gives the distance.
struct RayHitRecord {
    ColliderSlot* slot;
    float fraction;
    btVector3 normal;
};

// The order hits are handed out in: nearest first, equal distances by the colliders' age, so it
// never depends on how the world happens to store them.
bool NearerOrOlder(const RayHitRecord& a, const RayHitRecord& b) {
    if (a.fraction != b.fraction) return a.fraction < b.fraction;
    return a.slot->serial < b.slot->serial;
}

// Bullet reports a compound's child by index through the shape info (sweeps).
int ChildIndex(const btCollisionWorld::LocalShapeInfo* info) {
    // -1 means no child, as when Bullet passes no shape info.
    return info ? info->m_triangleIndex : -1;
}

// Exact ray tests for the primitive shapes (Bullet's general convex cast is several times
// slower and rounds box edges by the margin). Segment from `o` along `d` (t in 0..1), in the
// shape's frame; a segment that starts inside does not hit.
bool RayBox(const btVector3& o, const btVector3& d, const btVector3& h, float& t, btVector3& n) {
    // tmin and tmax bound the part of the segment that lies between the face pairs looked at so
    // far. With o = (-3,0,0), d = (4,0,0) and half extents of 1, x gives 0.5 and 1, y and z are
    // parallel and inside, so the hit is at t = 0.5 with normal (-1,0,0).
    float tmin = 0.0f, tmax = 1.0f;
    int axis = -1;
    float sign = 0;
    bool inside = true;
    for (int i = 0; i < 3; ++i) {
        if (o[i] < -h[i] || o[i] > h[i]) inside = false;
        // Parallel to this pair of faces: the division below would blow up, and the segment either
        // stays between them for its whole length or misses the box.
        if (std::fabs(d[i]) < 1e-12f) {
            if (o[i] < -h[i] || o[i] > h[i]) return false;
            continue;
        }
        const float inv = 1.0f / d[i];
        float t0 = (-h[i] - o[i]) * inv, t1 = (h[i] - o[i]) * inv;
        float s = -1.0f;
        // Running in the negative direction, the segment enters through the +h face, so the two
        // swap and the normal turns positive.
        if (t0 > t1) {
            std::swap(t0, t1);
            s = 1.0f;
        }
        // The latest entry is the real one, and its axis tells which face was struck. Starting
        // tmin at 0 leaves out entries behind the start; a box wholly behind gets a tmax below 0
        // and fails the comparison that follows.
        if (t0 > tmin) {
            tmin = t0;
            axis = i;
            sign = s;
        }
        tmax = std::min(tmax, t1);
        if (tmin > tmax) return false;
    }
    if (inside || axis < 0) return false;
    t = tmin;
    n.setZero();
    n[axis] = sign;
    return true;
}

// Solves a t^2 + 2 b t + cc = 0 and takes the smaller root, where the segment enters. From
// (-3,0,0) along (4,0,0) to a unit ball at the origin: cc = 8, a = 16, b = -12, disc = 16, so t =
// (12 - 4) / 16 = 0.5 and the normal is (-1,0,0). A start on the surface counts as inside.
bool RaySphere(const btVector3& o, const btVector3& d, const btVector3& c, float r, float& t,
               btVector3& n) {
    const btVector3 m = o - c;
    const float cc = m.dot(m) - r * r;
    if (cc <= 0.0f) return false;  // starts inside
    const float a = d.dot(d), b = m.dot(d);
    // This also stops a segment of zero length, whose b is 0, before the division by a.
    if (b >= 0.0f) return false;  // moving away
    const float disc = b * b - a * cc;
    if (disc < 0.0f) return false;
    const float hit = (-b - std::sqrt(disc)) / a;
    if (hit < 0.0f || hit > 1.0f) return false;
    t = hit;
    n = (m + d * hit) / r;
    return true;
}

// Tests the side and the two end balls apart and keeps the earliest hit. For axis y, half 1 and r
// 0.5, a segment from (-2,0,0) along (4,0,0) gives a = 16, b = -8, c = 3.75, disc = 4 and t = (8 -
// 2) / 16 = 0.375, which is x = -0.5 on the side.
bool RayCapsule(const btVector3& o, const btVector3& d, int axis, float half, float r, float& t,
                btVector3& n) {
    // Inside: the start is within r of the core segment.
    btVector3 onAxis(0, 0, 0);
    onAxis[axis] = std::clamp(o[axis], -half, half);
    if ((o - onAxis).length2() <= r * r) return false;
    // Larger than a valid fraction, so it means no hit until a part is struck.
    float best = 2.0f;
    btVector3 bestN;
    // The side: an infinite cylinder, kept where the hit lies between the caps.
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    const float a = d[u] * d[u] + d[v] * d[v];
    // A segment that runs along the axis can enter through the caps alone, and dividing by this a
    // would fail.
    if (a > 1e-12f) {
        const float b = o[u] * d[u] + o[v] * d[v];
        const float c = o[u] * o[u] + o[v] * o[v] - r * r;
        const float disc = b * b - a * c;
        if (disc >= 0.0f) {
            const float hit = (-b - std::sqrt(disc)) / a;
            const float along = o[axis] + d[axis] * hit;
            if (hit >= 0.0f && hit <= 1.0f && along >= -half && along <= half) {
                best = hit;
                bestN.setZero();
                bestN[u] = (o[u] + d[u] * hit) / r;
                bestN[v] = (o[v] + d[v] * hit) / r;
            }
        }
    }
    // The inner half of an end ball lies within the capsule, so a hit there comes later than the
    // one on the side and loses the comparison with best. A start inside a ball has been ruled out
    // above, so RaySphere does not refuse a ball for that reason.
    for (float end : {-half, half}) {
        btVector3 c(0, 0, 0);
        c[axis] = end;
        float th;
        btVector3 nh;
        if (RaySphere(o, d, c, r, th, nh) && th < best) {
            best = th;
            bestN = nh;
        }
    }
    if (best > 1.0f) return false;
    t = best;
    n = bestN;
    return true;
}

// Nearest hit of the segment from..to on one shape placed at `pose`, below `limit`.
struct ShapeRayHit {
    float fraction;
    btVector3 normal;
};
// The primitive shapes, from what a query keeps of them (QueryLeaf's fields).
bool RayPrimitive(QueryLeaf::Kind kind, const btVector3& extents, btScalar margin, int axis,
                  const btTransform& pose, const btVector3& from, const btVector3& to,
                  float limit, ShapeRayHit& out) {
    // The pose turns and moves without scaling, so a fraction found in the shape's frame holds in
    // the world too. The direction takes the rotation but not the translation.
    const btTransform inv = pose.inverse();
    const btVector3 o = inv * from;
    const btVector3 d = inv.getBasis() * (to - from);
    float t = 0;
    btVector3 n;
    bool hit;
    if (kind == QueryLeaf::kBox) {
        // The kept extents leave out Bullet's margin. Adding it back gives the box its full size,
        // and RayBox keeps the edges sharp.
        btVector3 h = extents;
        h += btVector3(margin, margin, margin);
        hit = RayBox(o, d, h, t, n);
    } else if (kind == QueryLeaf::kSphere) {
        hit = RaySphere(o, d, btVector3(0, 0, 0), extents.x(), t, n);
    } else {
        hit = RayCapsule(o, d, axis, extents.x(), extents.y(), t, n);
    }
    // A hit exactly at the limit is refused. With a limit of 1, a shape met just at the segment's
    // end does not count.
    if (!hit || t >= limit) return false;
    out.fraction = t;
    out.normal = pose.getBasis() * n;
    return true;
}
// Packs a primitive's sizes the way a QueryLeaf holds them: a sphere's radius in x, a capsule's
// half height in x and radius in y. The packing must match RayPrimitive, since parts of bodies
// come through here while standalone primitives are tested straight from their leaf.
bool RayShape(const btCollisionObject* object, const btCollisionShape* shape,
              const btTransform& pose, const btVector3& from, const btVector3& to, float limit,
              ShapeRayHit& out) {
    switch (shape->getShapeType()) {
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(shape);
            return RayPrimitive(QueryLeaf::kBox, box->getHalfExtentsWithoutMargin(),
                                box->getMargin(), 0, pose, from, to, limit, out);
        }
        case SPHERE_SHAPE_PROXYTYPE:
            return RayPrimitive(QueryLeaf::kSphere,
                                btVector3(static_cast<const btSphereShape*>(shape)->getRadius(), 0, 0),
                                0, 0, pose, from, to, limit, out);
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* cap = static_cast<const btCapsuleShape*>(shape);
            return RayPrimitive(QueryLeaf::kCapsule,
                                btVector3(cap->getHalfHeight(), cap->getRadius(), 0), 0,
                                cap->getUpAxis(), pose, from, to, limit, out);
        }
        default:
            break;
    }
    // The remaining shapes, meshes among them, go through Bullet. Setting the closest fraction to
    // the limit beforehand lets it pass over hits beyond the best one known.
    btCollisionWorld::ClosestRayResultCallback cb(from, to);
    cb.m_closestHitFraction = limit;
    btCollisionWorld::rayTestSingle(btTransform(btQuaternion::getIdentity(), from),
                                    btTransform(btQuaternion::getIdentity(), to),
                                    const_cast<btCollisionObject*>(object), shape, pose, cb);
    if (!cb.hasHit() || cb.m_closestHitFraction >= limit) return false;
    out.fraction = cb.m_closestHitFraction;
    out.normal = cb.m_hitNormalWorld;
    return true;
}

// Whether the kept copy of a standalone collider passes the filter, as QueryFilter::Object and
// QueryFilter::Slot decide for the object and its slot.
bool Passes(const QueryFilter& f, const QueryLeaf& q) {
    // Reads copies instead of the object and its slot, so the leaf must be up to date. Both
    // callers get here after the assert on Current in their Visit.
    const auto mask = static_cast<std::uint32_t>(f.mask);
    return q.object != f.exclude && (q.objectLayers & mask) && (q.slotLayer & mask) &&
           (f.triggers || !q.trigger);
}

// Walks the query trees of the wanted layers along the ray and tests each collider it passes.
struct RayWalker {
    LayeredBroadphase* trees = nullptr;
    QueryFilter filter;
    btVector3 from, to;
    btVector3 rayDirectionInverse;
    unsigned int signs[3];
    // The segment's length, measured along the unit direction that the tree walk uses. Hit
    // fractions run from 0 to 1 over from..to instead, so the two must not be mixed.
    btScalar lambdaMax;
    // Collects hits into the vector that hits points to, which must then be set, instead of
    // keeping the nearest in best.
    bool all = false;
    bool anyHit = false;  // only whether there is a hit: the first one found ends the walk
    RayHitRecord best{nullptr, 1.0f, {}};
    std::vector<RayHitRecord>* hits = nullptr;

    // The two points must differ, as the direction is normalised; RayQuery refuses zero directions
    // and lengths before it gets here. A zero component gets a huge inverse in place of a division
    // by zero. signs[i] is 1 where the ray runs negative, which tells the box tests which side
    // comes first on that axis.
    RayWalker(const btVector3& a, const btVector3& b) : from(a), to(b) {
        btVector3 dir = (b - a).normalized();
        for (int i = 0; i < 3; ++i) {
            rayDirectionInverse[i] = dir[i] == 0.0f ? BT_LARGE_FLOAT : 1.0f / dir[i];
            signs[i] = rayDirectionInverse[i] < 0.0f;
        }
        lambdaMax = dir.dot(b - a);
    }
    // A hit as near as the best so far is still looked at: equal distances go to the older
    // collider, whatever order the walk met them in.
    float Limit() const { return all || !best.slot ? 1.0f : std::nextafter(best.fraction, 2.0f); }
    // Decides ties that Limit lets through. With a best of 0.5 from serial 7, a hit at 0.5 from
    // serial 3 replaces it, and one from serial 9 is dropped. The serial is a parameter so that a
    // leaf can pass its own copy without the new slot being read.
    void Keep(ColliderSlot* s, std::uint32_t serial, const ShapeRayHit& h) {
        if (!all && best.slot && h.fraction == best.fraction && best.slot->serial < serial)
            return;
        btVector3 n = h.normal;
        // Normals are turned to face back along the ray, also when a mesh triangle is struck from
        // behind. A zero normal is left as it is, since it cannot be normalised.
        if (n.dot(to - from) > 0) n = -n;
        if (n.length2() > 0) n.normalize();
        if (all)
            hits->push_back({s, h.fraction, n});
        else
            best = {s, h.fraction, n};
    }
    // The path for what a leaf cannot answer from its own fields: shapes such as meshes, and the
    // parts of a body. A null slot is refused by the filter.
    void Test(const btCollisionObject* o, ColliderSlot* s, const btCollisionShape* shape,
              const btTransform& pose) {
        if (!filter.Slot(s)) return;
        ShapeRayHit h;
        if (!RayShape(o, shape, pose, from, to, Limit(), h)) return;
        Keep(s, s->serial, h);
    }
    // Takes one leaf from the tree walk. A standalone primitive is answered from the leaf's own
    // fields; the rest have to read the Bullet object and its shape.
    void Visit(int data) {
        QueryLeaf& q = trees->Leaf(data);
        // Keep does not look for repeats while collecting, so a leaf met again in the same query
        // has to be stopped here, or its collider would be listed twice.
        if (!trees->FirstVisit(q)) return;
        if (q.kind != QueryLeaf::kOther) {
            assert(LayeredBroadphase::Current(q));
            if (!Passes(filter, q)) return;
            ShapeRayHit h;
            if (RayPrimitive(q.kind, q.extents, q.margin, q.axis, q.pose, from, to, Limit(), h))
                Keep(q.slot, q.serial, h);
            return;
        }
        const btCollisionObject* o = q.object;
        if (!filter.Object(o)) return;
        // The tag decides how the object may be read. A collider object points to its slot; what
        // else got through the filter is a body, whose shape is cast to a compound and tested part
        // by part.
        if (o->getUserIndex() == kTagCollider) {
            auto* s = static_cast<ColliderSlot*>(o->getUserPointer());
            Test(o, s, o->getCollisionShape(), o->getWorldTransform());
            return;
        }
        const auto* cs = static_cast<const btCompoundShape*>(o->getCollisionShape());
        for (int i = 0; i < cs->getNumChildShapes(); ++i)
            Test(o, PhysicsSystem::SlotOfShape(cs->getChildShape(i)), cs->getChildShape(i),
                 o->getWorldTransform() * cs->getChildTransform(i));
    }
    // BeginQuery comes before FirstVisit is asked about a leaf. A set bit is the index of a tree
    // to walk, and bits &= bits - 1 clears the lowest one, so 0b1010 walks tree 1 and then tree 3.
    void Walk() {
        trees->BeginQuery();
        for (std::uint64_t bits =
                 trees->TreesFor(static_cast<std::uint32_t>(filter.mask), filter.triggers);
             bits; bits &= bits - 1) {
            const QueryTree& t = trees->tree(__builtin_ctzll(bits));
            // Returning true ends the walk of this tree, and the check after it skips the trees
            // that are left. A nearest-hit query returns false throughout, because a leaf met
            // later may still be nearer.
            t.RayWalk(from, rayDirectionInverse, signs, lambdaMax, [this](int data) {
                Visit(data);
                return anyHit && best.slot;
            });
            if (anyHit && best.slot) return;
        }
    }
};

// Receives the results of Bullet's sweep of a ball. m_closestHitFraction, which is also the value
// returned, says how far the sweep still has to look: lowering it drops farther results, leaving
// it alone keeps them coming. The direction must be set before the sweep, as normals are turned
// against it.
struct SweepCallback final : btCollisionWorld::ConvexResultCallback {
    QueryFilter filter;
    bool all = false;
    btVector3 direction;
    RayHitRecord best{nullptr, 1.0f, {}};
    btVector3 bestPoint;
    std::vector<RayHitRecord>* hits = nullptr;
    std::vector<btVector3>* points = nullptr;

    // Refuses an object before the costly sweep against its shape. A body may pass on the strength
    // of one part, which is why addSingleResult filters the struck collider again.
    bool needsCollision(btBroadphaseProxy* proxy) const override {
        return filter.Object(static_cast<const btCollisionObject*>(proxy->m_clientObject));
    }
    btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r,
                             bool normalInWorldSpace) override {
        // For a body, the child index is what tells which of its colliders was struck.
        ColliderSlot* s =
            PhysicsSystem::SlotOf(r.m_hitCollisionObject, ChildIndex(r.m_localShapeInfo));
        if (!filter.Slot(s)) return m_closestHitFraction;
        // What the ball overlaps where it starts is not a hit.
        if (r.m_hitFraction <= 0.0f) return m_closestHitFraction;
        btVector3 n = normalInWorldSpace ? r.m_hitNormalLocal
                                         : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                               r.m_hitNormalLocal;
        if (n.dot(direction) > 0) n = -n;
        if (n.length2() > 0) n.normalize();
        if (all) {
            // A collider can report more than once, for example for several triangles of a mesh.
            // The nearest report is kept, so a collider appears once in the list. The entries of
            // hits and points belong together by index and have to change together.
            for (std::size_t i = 0; i < hits->size(); ++i) {
                if ((*hits)[i].slot != s) continue;
                if (r.m_hitFraction < (*hits)[i].fraction) {
                    (*hits)[i] = {s, r.m_hitFraction, n};
                    (*points)[i] = r.m_hitPointLocal;
                }
                return m_closestHitFraction;
            }
            hits->push_back({s, r.m_hitFraction, n});
            points->push_back(r.m_hitPointLocal);
            // The limit stays where it is, so that colliders behind this one are still reported.
            return m_closestHitFraction;
        }
        if (best.slot && r.m_hitFraction >= best.fraction) return m_closestHitFraction;
        best = {s, r.m_hitFraction, n};
        // Despite its name, the point is in world space here, as in Bullet's own closest-hit
        // callback for sweeps, so it needs no transform.
        bestPoint = r.m_hitPointLocal;
        m_closestHitFraction = r.m_hitFraction;
        return r.m_hitFraction;
    }
};

// A ball's touch with a box, ball or capsule, decided the way Bullet's own contact test decides
// it (shapes with rounded margins; touching means no more than 0.1 mm apart, two balls must
// meet), without its general convex machinery. -1 when the shape is not one of those.
constexpr float kTouchGap = 1e-4f;

// Must name the same shapes as the switch in BallTouches. BallTouchesPart asks here first, before
// it spends work on poses and boxes.
bool BallTestable(const btCollisionShape* shape) {
    const int type = shape->getShapeType();
    return type == SPHERE_SHAPE_PROXYTYPE || type == BOX_SHAPE_PROXYTYPE ||
           type == CAPSULE_SHAPE_PROXYTYPE;
}

// Compares the distance from the ball's centre to the shape's core with the sum of radius, margin
// and gap. For a box with core half extent 0.46 and margin 0.04 and a ball of radius 0.5, reach is
// 1.0001; a centre at 1.46 on x is 1.0 from the core, so they touch.
int BallTouches(const btVector3& centre, float radius, const btCollisionShape* shape,
                const btTransform& pose) {
    switch (shape->getShapeType()) {
        case SPHERE_SHAPE_PROXYTYPE: {
            const float other = static_cast<const btSphereShape*>(shape)->getRadius();
            return (centre - pose.getOrigin()).length() <= radius + other ? 1 : 0;
        }
        case BOX_SHAPE_PROXYTYPE: {
            const auto* box = static_cast<const btBoxShape*>(shape);
            const btVector3& core = box->getHalfExtentsWithoutMargin();
            const btVector3 local = pose.invXform(centre);
            // Clamping to the core leaves a centre inside it where it is, giving distance 0 and so
            // a touch. Measuring from the core, not from the outer faces, is what rounds the
            // corners by the margin.
            btVector3 nearest = local;
            nearest.setMax(-core);
            nearest.setMin(core);
            const float reach = radius + box->getMargin() + kTouchGap;
            return (local - nearest).length2() <= reach * reach ? 1 : 0;
        }
        case CAPSULE_SHAPE_PROXYTYPE: {
            const auto* cap = static_cast<const btCapsuleShape*>(shape);
            const int axis = cap->getUpAxis();
            const float half = cap->getHalfHeight();
            const btVector3 local = pose.invXform(centre);
            btVector3 nearest(0, 0, 0);
            nearest[axis] = std::clamp(local[axis], -half, half);
            const float reach = radius + cap->getRadius() + kTouchGap;
            return (local - nearest).length2() <= reach * reach ? 1 : 0;
        }
        default:
            return -1;
    }
}

struct OverlapWalker;

// Bullet's contact points for one object, as its contact test hands them on.
struct TouchResult final : btManifoldResult {
    // Both pointers must outlive this object, which lasts for one BulletTest call.
    OverlapWalker* walker;
    const btCollisionObject* probe;
    TouchResult(const btCollisionObjectWrapper* a, const btCollisionObjectWrapper* b,
                OverlapWalker* w, const btCollisionObject* p)
        : btManifoldResult(a, b), walker(w), probe(p) {}
    void addContactPoint(const btVector3&, const btVector3&, btScalar depth) override;
};

// Walks the query trees of the wanted layers around the query shape and collects the colliders
// it touches, object by object.
struct OverlapWalker {
    PhysicsSystem* sys = nullptr;
    LayeredBroadphase* trees = nullptr;
    QueryFilter filter;
    btCollisionObject* probe = nullptr;
    btVector3 lo, hi;      // the query shape's box
    bool ball = false;     // the query is a ball (of `radius` around `centre`)
    float radius = 0;
    btVector3 centre;
    // For a yes or no answer. The walk ends after the first object with a find, and that object
    // may still have added several of its colliders.
    bool stopAtFirst = false;
    bool done = false;
    // What was found, with the object it was found on; one object's finds stand together.
    struct Found {
        Collider* collider;
        const btCollisionObject* object;
    };
    std::vector<Found>* found = nullptr;
    std::size_t objectStart = 0;  // where the current object's finds begin

    // A collider can bring many contact points, so repeats are dropped. Searching from objectStart
    // is enough, since an object's finds stand together, and it keeps the search short when many
    // objects have been found.
    void Add(ColliderSlot* s, const btCollisionObject* o) {
        if (!filter.Slot(s)) return;
        for (std::size_t i = objectStart; i < found->size(); ++i)
            if ((*found)[i].collider == s->owner) return;
        found->push_back({s->owner, o});
    }
    // Bullet's own contact test of the query against one object.
    void BulletTest(const btCollisionObject* o) {
        // The last two arguments, both -1, say that neither side is a part of a larger shape. When
        // Bullet goes into a compound, it passes on the index of the child, which TouchResult
        // uses.
        btCollisionObjectWrapper ob0(nullptr, probe->getCollisionShape(), probe,
                                     probe->getWorldTransform(), -1, -1);
        btCollisionObjectWrapper ob1(nullptr, o->getCollisionShape(), o, o->getWorldTransform(),
                                     -1, -1);
        btCollisionDispatcher& dispatcher = sys->dispatcher();
        // Closest-point algorithms also report pairs that are close without overlapping, which the
        // touch gap relies on. No manifold is given, as the contacts go to TouchResult and are not
        // stored.
        btCollisionAlgorithm* algorithm =
            dispatcher.findAlgorithm(&ob0, &ob1, nullptr, BT_CLOSEST_POINT_ALGORITHMS);
        if (!algorithm) return;
        TouchResult result(&ob0, &ob1, this, probe);
        algorithm->processCollision(&ob0, &ob1, sys->world().getDispatchInfo(), &result);
        // The algorithm was built in memory owned by the dispatcher, so its destructor is called
        // by hand and the memory handed back. The order matters: after the second call the object
        // is gone.
        algorithm->~btCollisionAlgorithm();
        dispatcher.freeCollisionAlgorithm(algorithm);
    }
    // The ball against the one part of a body, as Bullet's compound test sees it: first by the
    // part's box in the body's frame and in the world, then by the shapes. -1: not a shape the
    // ball test knows.
    int BallTouchesPart(const btCollisionObject* o, const btCompoundShape& cs) {
        // Reads child 0 alone, so the compound must have exactly one; Visit checks that before
        // calling.
        const btCollisionShape* child = cs.getChildShape(0);
        if (!BallTestable(child)) return -1;
        const btTransform& bodyPose = o->getWorldTransform();
        // The two box tests do not know the touch gap, so they can refuse a ball that BallTouches
        // would accept at less than 0.1 mm. They are therefore part of the answer and not just a
        // shortcut.
        const btTransform ballInBody = bodyPose.inverse() * probe->getWorldTransform();
        btVector3 localLo, localHi;
        probe->getCollisionShape()->getAabb(ballInBody, localLo, localHi);
        // The accessor is not const, though nothing is changed through it. Without a tree in the
        // compound there is no node, and the test in the body's frame is left out.
        const btDbvtNode* node = const_cast<btCompoundShape&>(cs).getChildList()[0].m_node;
        if (node && !Intersect(node->volume, btDbvtVolume::FromMM(localLo, localHi))) return 0;
        const btTransform pose = bodyPose * cs.getChildTransform(0);
        btVector3 childLo, childHi;
        child->getAabb(pose, childLo, childHi);
        if (!TestAabbAgainstAabb2(childLo, childHi, lo, hi)) return 0;
        return BallTouches(centre, radius, child, pose);
    }
    // The ball against a standalone collider of a primitive shape, from what the trees keep of
    // it: BallTouches' answer without reading the object, its slot or its shape.
    void BallVisit(const QueryLeaf& q) {
        // Needs a primitive leaf that is up to date. For a sphere extents.x is the radius; for a
        // capsule x is half the core's length and y the radius; for a box they are the half
        // extents without the margin.
        if (!Passes(filter, q)) return;
        objectStart = found->size();
        if (q.kind == QueryLeaf::kSphere) {
            // Written as a negated <=, so that a distance that is not a number counts as no touch.
            if (!((centre - q.pose.getOrigin()).length() <= radius + q.extents.x())) return;
        } else {
            const btVector3 local = q.pose.invXform(centre);
            btVector3 nearest;
            float reach;
            // The same sums as in BallTouches. A change to one has to be made in the other, or a
            // standalone collider and a part of a body would give different answers for the same
            // position.
            if (q.kind == QueryLeaf::kBox) {
                nearest = local;
                nearest.setMax(-q.extents);
                nearest.setMin(q.extents);
                reach = radius + q.margin + kTouchGap;
            } else {
                nearest.setValue(0, 0, 0);
                nearest[q.axis] = std::clamp(local[q.axis], -q.extents.x(), q.extents.x());
                reach = radius + q.extents.y() + kTouchGap;
            }
            if (!((local - nearest).length2() <= reach * reach)) return;
        }
        // No search for repeats: a leaf of this kind holds a single collider, and Visit has
        // already refused leaves seen before.
        found->push_back({q.slot->owner, q.object});
        if (stopAtFirst) done = true;
    }
    // Picks the cheapest test that fits. A ball against a standalone primitive uses the leaf, a
    // ball against other single colliders and bodies of one part tries the ball tests, and the
    // rest go to Bullet: box queries, bodies of several parts and shapes the ball tests do not
    // know.
    void Visit(int data) {
        if (done) return;
        QueryLeaf& q = trees->Leaf(data);
        if (!trees->FirstVisit(q)) return;
        if (ball && q.kind != QueryLeaf::kOther) {
            assert(LayeredBroadphase::Current(q));
            BallVisit(q);
            return;
        }
        const btCollisionObject* o = q.object;
        if (!filter.Object(o)) return;
        objectStart = found->size();
        int touches = -1;
        ColliderSlot* slot = nullptr;
        if (ball) {
            if (o->getUserIndex() == kTagCollider) {
                slot = static_cast<ColliderSlot*>(o->getUserPointer());
                if (!filter.Slot(slot)) return;
                touches = BallTouches(centre, radius, o->getCollisionShape(), o->getWorldTransform());
            } else if (const auto* cs = static_cast<const btCompoundShape*>(o->getCollisionShape());
                       cs->getNumChildShapes() == 1) {
                slot = PhysicsSystem::SlotOfShape(cs->getChildShape(0));
                if (!filter.Slot(slot)) return;
                touches = BallTouchesPart(o, *cs);
            }
        }
        // -1 means undecided, not missed, so Bullet has to settle it. There Add filters the
        // colliders one by one, while on the ball path the slot was filtered before the test.
        if (touches < 0)
            BulletTest(o);
        else if (touches > 0)
            Add(slot, o);
        if (stopAtFirst && !found->empty()) done = true;
    }
    // lo and hi must be set beforehand, as they choose the leaves. Once done is set, the callback
    // ends the walk of the current tree and the loop condition skips the other trees.
    void Walk() {
        trees->BeginQuery();
        const btDbvtVolume box = btDbvtVolume::FromMM(lo, hi);
        for (std::uint64_t bits =
                 trees->TreesFor(static_cast<std::uint32_t>(filter.mask), filter.triggers);
             bits && !done; bits &= bits - 1) {
            const QueryTree& t = trees->tree(__builtin_ctzll(bits));
            t.BoxWalk(box, [this](int data) {
                Visit(data);
                return done;
            });
        }
    }
};

// depth is the gap between the surfaces and is negative where they overlap, so this drops pairs
// more than the touch gap apart. The base version works on a manifold, and BulletTest supplies
// none.
void TouchResult::addContactPoint(const btVector3&, const btVector3&, btScalar depth) {
    if (depth > kTouchGap) return;
    // Bullet may handle a pair in swapped order, so the query's side is looked up by its object.
    // The index on the other side names the child when that object is a body.
    const bool probeFirst = m_body0Wrap->getCollisionObject() == probe;
    const btCollisionObject* other =
        probeFirst ? m_body1Wrap->getCollisionObject() : m_body0Wrap->getCollisionObject();
    ColliderSlot* s = PhysicsSystem::SlotOf(other, probeFirst ? m_index1 : m_index0);
    if (s) walker->Add(s, other);
}

// Puts the finds in the order Bullet's own broadphase walk would have met their objects (the
// order the game has always seen), keeping each object's finds as they came.
void InWalkOrder(const std::vector<OverlapWalker::Found>& found, std::vector<Collider*>& out) {
    struct Group {
        const btCollisionObject* object;
        std::size_t begin, end;
    };
    static std::vector<Group> groups;  // reused: queries run on the main thread only
    groups.clear();
    // Neighbouring finds on the same object form a half-open range: finds on A, A, B become [0,2)
    // and [2,3). If B is walked before A, the output is B's collider and then A's two, in the
    // order they were found.
    for (std::size_t i = 0; i < found.size(); ++i)
        if (groups.empty() || groups.back().object != found[i].object)
            groups.push_back({found[i].object, i, i + 1});
        else
            groups.back().end = i + 1;
    if (groups.size() > 1)
        std::sort(groups.begin(), groups.end(), [](const Group& a, const Group& b) {
            return WalkedBefore(*a.object, *b.object);
        });
    for (const Group& g : groups)
        for (std::size_t i = g.begin; i < g.end; ++i)
            out.push_back(found[i].collider);
}

// A query of infinite (or huge) length ends where the world ends, which keeps Bullet's
// fractions precise.
float ClampLength(PhysicsSystem& sys, Vector3 origin, float maxDistance) {
    // The distance to the centre of the world's box plus half its diagonal reaches past the box
    // from wherever the origin is, and 1 is added as slack. For a cube of side 200 and an origin
    // 10 from its centre that is 10 + 173.2 + 1 = 184.2, the length an infinite ray is cut to.
    btVector3 lo, hi;
    sys.world().getBroadphase()->getBroadphaseAabb(lo, hi);
    const Vector3 centre = FromBt((lo + hi) * 0.5f);
    const float reach =
        Vector3::Distance(origin, centre) + FromBt(hi - lo).magnitude() * 0.5f + 1.0f;
    if (!(maxDistance < reach)) return reach;  // also catches NaN and infinity
    return maxDistance;
}

// The world ready for a query, or nullptr when there is nothing to hit.
PhysicsSystem* QueryWorld() {
    // Get may give null, which callers have to check. The sync comes before the trees are read,
    // since it may change what they hold.
    PhysicsSystem* sys = PhysicsSystem::Get();
    if (sys) sys->SyncForQuery();
    return sys;
}

// The caller supplies the point because rays work it out from the fraction, while sweeps take the
// contact point from Bullet. For a sweep the point therefore does not lie distance along the line
// from the origin: distance is how far the ball's centre moved.
RaycastHit MakeHit(const RayHitRecord& r, Vector3 point, float distance) {
    RaycastHit h;
    h.collider = r.slot->owner;
    h.point = point;
    h.normal = FromBt(r.normal);
    h.distance = distance;
    return h;
}

// Tells the query log (when one listens) of a ray or sphere cast as it is about to run.
void LogCast(QueryLogEntry::Kind kind, Vector3 origin, Vector3 dir, float length, float radius,
             int mask, QueryTriggerInteraction q) {
    // The entry records the query as it will run: direction normalised, length already clamped and
    // the trigger setting resolved to yes or no. Without a listener the cost is this one check.
    auto* log = PhysicsQueryLog::log();
    if (!log) return;
    QueryLogEntry e;
    e.kind = kind;
    e.origin = origin;
    e.direction = dir;
    e.distance = length;
    e.radius = radius;
    e.layerMask = mask;
    e.triggers = HitTriggers(q);
    log->push_back(e);
}

// One path for three kinds of query. With all it gathers the hits and sorts them, with out it
// finds the nearest, and with neither it stops at the first hit the walk meets, near or far.
bool RayQuery(Vector3 origin, Vector3 direction, float maxDistance, int mask,
              QueryTriggerInteraction q, RaycastHit* out, std::vector<RaycastHit>* all) {
    // Cleared ahead of the early returns, so a refused query does not leave the hits of an earlier
    // one behind.
    if (all) all->clear();
    PhysicsSystem* sys = QueryWorld();
    const Vector3 dir = direction.normalized();
    // Written as !(x > 0) so that a maxDistance that is not a number is refused along with zero
    // and negative ones. An infinite one passes and is cut by ClampLength.
    if (!sys || dir.sqrMagnitude() == 0.0f || !(maxDistance > 0.0f)) return false;
    const float length = ClampLength(*sys, origin, maxDistance);
    LogCast(all ? QueryLogEntry::Kind::RayAll : QueryLogEntry::Kind::Ray, origin, dir, length, 0.0f,
            mask, q);
    const btVector3 from = ToBt(origin), to = ToBt(origin + dir * length);
    RayWalker cb(from, to);
    cb.trees = &sys->queryTrees();
    cb.filter.mask = mask;
    cb.filter.triggers = HitTriggers(q);
    static std::vector<RayHitRecord> hits;  // reused: queries run on the main thread only
    hits.clear();
    if (all) {
        cb.all = true;
        cb.hits = &hits;
    }
    cb.anyHit = !all && !out;
    cb.Walk();
    if (all) {
        // The walk meets hits in tree order, so nearest first has to be made here.
        std::sort(hits.begin(), hits.end(), NearerOrOlder);
        // A fraction is a share of the clamped length, not of maxDistance: with a length of 50, a
        // fraction of 0.2 is a distance of 10.
        for (const RayHitRecord& h : hits)
            all->push_back(MakeHit(h, origin + dir * (length * h.fraction), length * h.fraction));
        return !all->empty();
    }
    // On a miss out is left as it was, so the caller has to look at the result before the hit.
    if (!cb.best.slot) return false;
    if (out)
        *out =
            MakeHit(cb.best, origin + dir * (length * cb.best.fraction), length * cb.best.fraction);
    return true;
}

// Follows RayQuery in clearing all, refusing input and clamping the length, but runs through
// Bullet's sweep over the world and SweepCallback instead of the query trees. The ball must first
// touch a collider after it has started to move; one it already overlaps is not reported.
bool SweepQuery(Vector3 origin, float radius, Vector3 direction, float maxDistance, int mask,
                QueryTriggerInteraction q, RaycastHit* out, std::vector<RaycastHit>* all) {
    if (all) all->clear();
    PhysicsSystem* sys = QueryWorld();
    const Vector3 dir = direction.normalized();
    if (!sys || dir.sqrMagnitude() == 0.0f || !(maxDistance > 0.0f)) return false;
    const float length = ClampLength(*sys, origin, maxDistance);
    LogCast(all ? QueryLogEntry::Kind::SphereCastAll : QueryLogEntry::Kind::SphereCast, origin, dir,
            length, radius, mask, q);
    // The floor of 0.0001 turns a zero or negative radius into a tiny ball instead of a degenerate
    // shape.
    btSphereShape ball(std::max(radius, 1e-4f));
    SweepCallback cb;
    cb.filter.mask = mask;
    cb.filter.triggers = HitTriggers(q);
    cb.direction = ToBt(dir);
    std::vector<RayHitRecord> hits;
    std::vector<btVector3> points;
    if (all) {
        cb.all = true;
        cb.hits = &hits;
        cb.points = &points;
    }
    const btTransform from(btQuaternion::getIdentity(), ToBt(origin));
    const btTransform to(btQuaternion::getIdentity(), ToBt(origin + dir * length));
    sys->world().convexSweepTest(&ball, from, to, cb);
    if (all) {
        // Indexes are sorted, not the hits themselves: hits and points match by position, and
        // moving one list alone would pair a hit with another hit's point.
        std::vector<std::size_t> order(hits.size());
        for (std::size_t i = 0; i < order.size(); ++i)
            order[i] = i;
        std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
            return hits[a].fraction < hits[b].fraction;
        });
        for (std::size_t i : order)
            all->push_back(MakeHit(hits[i], FromBt(points[i]), length * hits[i].fraction));
        return !all->empty();
    }
    if (!cb.best.slot) return false;
    if (out) *out = MakeHit(cb.best, FromBt(cb.bestPoint), length * cb.best.fraction);
    return true;
}

// Shared by the sphere and box queries. The shape must be a btSphereShape or a btBoxShape, since
// the log casts what is not a sphere to a box. Returns the number of colliders in out.
int OverlapQuery(btConvexShape& shape, const btTransform& pose, int mask, QueryTriggerInteraction q,
                 std::vector<Collider*>& out, bool stopAtFirst) {
    out.clear();
    PhysicsSystem* sys = QueryWorld();
    if (!sys) return 0;
    if (auto* log = PhysicsQueryLog::log()) {
        QueryLogEntry e;
        e.origin = FromBt(pose.getOrigin());
        e.orientation = FromBt(pose.getRotation());
        if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
            e.kind = QueryLogEntry::Kind::OverlapSphere;
            e.radius = static_cast<const btSphereShape&>(shape).getRadius();
        } else {
            // A box has no direction, so that field carries its half extents, margin included.
            e.kind = QueryLogEntry::Kind::OverlapBox;
            e.direction = FromBt(static_cast<const btBoxShape&>(shape).getHalfExtentsWithMargin());
        }
        e.layerMask = mask;
        e.triggers = HitTriggers(q);
        e.stopAtFirst = stopAtFirst;
        log->push_back(e);
    }
    // This object is not added to the world. It is the query's side of the pair in BulletTest, and
    // its address is how TouchResult tells the two sides apart.
    btCollisionObject probe;
    probe.setCollisionShape(&shape);
    probe.setWorldTransform(pose);
    static std::vector<OverlapWalker::Found> found;  // reused: main thread only
    found.clear();
    OverlapWalker w;
    w.sys = sys;
    w.trees = &sys->queryTrees();
    w.filter.mask = mask;
    w.filter.triggers = HitTriggers(q);
    w.probe = &probe;
    shape.getAabb(pose, w.lo, w.hi);
    // A ball unlocks the quick tests in Visit. For a box the flag stays false, and each object
    // that passes the filter goes through Bullet's contact test.
    if (shape.getShapeType() == SPHERE_SHAPE_PROXYTYPE) {
        w.ball = true;
        w.radius = static_cast<const btSphereShape&>(shape).getRadius();
        w.centre = pose.getOrigin();
    }
    w.stopAtFirst = stopAtFirst;
    w.found = &found;
    w.Walk();
    InWalkOrder(found, out);
    return static_cast<int>(out.size());
}

}  // namespace

// --- Bounds ------------------------------------------------------------------------------------

bool Bounds::Contains(Vector3 p) const {
    // The borders belong to the box.
    const Vector3 lo = min(), hi = max();
    return p.x >= lo.x && p.x <= hi.x && p.y >= lo.y && p.y <= hi.y && p.z >= lo.z && p.z <= hi.z;
}

bool Bounds::Intersects(const Bounds& o) const {
    // Boxes that share just a face, an edge or a corner count as intersecting; a gap on one axis
    // is enough to part them.
    const Vector3 a0 = min(), a1 = max(), b0 = o.min(), b1 = o.max();
    return a0.x <= b1.x && a1.x >= b0.x && a0.y <= b1.y && a1.y >= b0.y && a0.z <= b1.z &&
           a1.z >= b0.z;
}

void Bounds::Encapsulate(Vector3 p) {
    // Works on corners, because centre and extents both change when one side moves. A box around 0
    // with extents of 1 that takes in (3,0,0) runs from -1 to 3 on x, so its centre becomes 1 and
    // its extent 2 there.
    Vector3 lo = min(), hi = max();
    lo = {std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z)};
    hi = {std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z)};
    center = (lo + hi) * 0.5f;
    extents = (hi - lo) * 0.5f;
}

void Bounds::Encapsulate(const Bounds& o) {
    // Two opposite corners span the whole of the other box, so taking in both of them covers it.
    Encapsulate(o.min());
    Encapsulate(o.max());
}

Vector3 Bounds::ClosestPoint(Vector3 p) const {
    // A point inside comes back unchanged, which makes SqrDistance 0 there.
    const Vector3 lo = min(), hi = max();
    return {std::clamp(p.x, lo.x, hi.x), std::clamp(p.y, lo.y, hi.y), std::clamp(p.z, lo.z, hi.z)};
}

float Bounds::SqrDistance(Vector3 p) const {
    return (ClosestPoint(p) - p).sqrMagnitude();
}

// --- LayerMask ---------------------------------------------------------------------------------

int LayerMask::NameToLayer(std::string_view name) {
    // Unnamed layers hold empty strings, so without this check an empty name would match the first
    // of them.
    if (name.empty()) return -1;
    const auto& names = LayerNames();
    // If two layers share a name, the lower number wins.
    for (int i = 0; i < 32; ++i)
        if (names[static_cast<std::size_t>(i)] == name) return i;
    return -1;
}

std::string LayerMask::LayerToName(int layer) {
    // Gives an empty string, the same answer as for a layer without a name.
    if (layer < 0 || layer > 31) return {};
    return LayerNames()[static_cast<std::size_t>(layer)];
}

void LayerMask::SetLayerName(int layer, std::string name) {
    if (layer < 0 || layer > 31) {
        Log::Warning("LayerMask::SetLayerName: layer " + std::to_string(layer) +
                     " is outside 0..31; name '" + name + "' ignored");
        return;
    }
    LayerNames()[static_cast<std::size_t>(layer)] = std::move(name);
}

int LayerMask::GetMask(std::initializer_list<std::string_view> names) {
    int mask = 0;
    for (std::string_view n : names) {
        // A name that matches no layer adds nothing, so a misspelt one just goes missing from the
        // mask. With the default names, Water and UI are layers 4 and 5 and give 16 + 32 = 48.
        const int layer = NameToLayer(n);
        if (layer >= 0) mask |= 1 << layer;
    }
    return mask;
}

// --- RaycastHit --------------------------------------------------------------------------------

Rigidbody* RaycastHit::rigidbody() const {
    return collider ? collider->attachedRigidbody() : nullptr;
}

// With a body this is the body's transform, which may belong to an ancestor of the object that was
// hit. The collider is dereferenced without a check, so this needs the result of a successful
// query.
Transform& RaycastHit::transform() const {
    if (Rigidbody* rb = rigidbody()) return rb->transform();
    return collider->transform();
}

// --- Collider ----------------------------------------------------------------------------------

Collider::~Collider() {
    // Taken out before the memory goes, so that the system keeps no pointer to a dead collider.
    // The system may be gone by now, hence the check on Get.
    if (slot_)
        if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->RemoveCollider(*this);
}

void Collider::OnEnable() {
    PhysicsSystem::Ensure().AddCollider(*this);
}

void Collider::OnDisable() {
    if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->RemoveCollider(*this);
}

Rigidbody* Collider::attachedRigidbody() const {
    // A character controller reports no body, even when it stands below a Rigidbody.
    if (kind_ == ColliderKind::Character) return nullptr;
    // While the collider takes part, its slot knows the body, or that there is none. Otherwise the
    // parents are searched for the nearest Rigidbody that is enabled and not about to be
    // destroyed.
    if (slot_) return slot_->body ? slot_->body->owner : nullptr;
    for (const Transform* t = &transform(); t; t = t->parent())
        for (const auto& comp : t->gameObject().components())
            if (auto* rb = dynamic_cast<Rigidbody*>(comp.get());
                rb && rb->enabled() && !rb->IsDestroyPending())
                return rb;
    return nullptr;
}

Bounds Collider::bounds() const {
    PhysicsSystem* sys = PhysicsSystem::Get();
    // Without a slot there is no shape to measure, so the answer is an empty box at the object's
    // position.
    if (!slot_ || !sys) return Bounds(transform().position(), Vector3::zero());
    sys->SyncForQuery();
    // Looked at again because the sync can change the slot that was checked above.
    if (!slot_ || !slot_->shape) return Bounds(transform().position(), Vector3::zero());
    btTransform pose;
    // A part of a body has no Bullet object of its own, so its world pose is the body's pose times
    // its place in the compound.
    if (slot_->inCompound) {
        const btCompoundShape& cs = *slot_->body->compound;
        pose = slot_->body->body->getWorldTransform();
        for (int i = 0; i < cs.getNumChildShapes(); ++i)
            if (cs.getChildShape(i) == slot_->shape) pose = pose * cs.getChildTransform(i);
    } else {
        pose = slot_->object->getWorldTransform();
    }
    btVector3 lo, hi;
    slot_->shape->getAabb(pose, lo, hi);
    return Bounds(FromBt((lo + hi) * 0.5f), FromBt(hi - lo));
}

// Works from the component's fields and transform, so apart from a mesh it needs no slot. A
// position inside the shape is its own closest point.
Vector3 Collider::ClosestPoint(Vector3 position) const {
    const Placement p = Place(transform());
    // Sizes use the scale without its sign while centres keep it: mirroring an object moves its
    // centre to the other side but must not make a size negative.
    const Vector3 s = Abs(p.scale);
    auto toLocal = [&](Vector3 centre) {
        return Quaternion::Inverse(p.rotation) * (position - centre);
    };
    switch (kind_) {
        case ColliderKind::Box: {
            const auto& b = static_cast<const BoxCollider&>(*this);
            const Vector3 centre = p.position + p.rotation * Vector3::Scale(p.scale, b.center);
            const Vector3 half = Abs(Vector3::Scale(b.size, s)) * 0.5f;
            const Vector3 l = toLocal(centre);
            const Vector3 c{std::clamp(l.x, -half.x, half.x), std::clamp(l.y, -half.y, half.y),
                            std::clamp(l.z, -half.z, half.z)};
            return centre + p.rotation * c;
        }
        case ColliderKind::Sphere: {
            const auto& sp = static_cast<const SphereCollider&>(*this);
            const Vector3 centre = p.position + p.rotation * Vector3::Scale(p.scale, sp.center);
            // The largest scale applies in all directions, so the shape stays a sphere: radius 0.5
            // under a scale of (1,2,3) becomes 1.5.
            const float r = sp.radius * std::max({s.x, s.y, s.z});
            const Vector3 d = position - centre;
            const float m = d.magnitude();
            return m <= r ? position : centre + d / m * r;
        }
        case ColliderKind::Capsule:
        case ColliderKind::Character: {
            Vector3 centre, axisDir;
            float r, h;
            if (kind_ == ColliderKind::Capsule) {
                const auto& c = static_cast<const CapsuleCollider&>(*this);
                const int axis = std::clamp(c.direction, 0, 2);
                const Vector3 local = axis == 0   ? Vector3::right()
                                      : axis == 1 ? Vector3::up()
                                                  : Vector3::forward();
                // The height follows the scale along the axis, the radius the larger of the two
                // scales across it.
                const float along = axis == 0 ? s.x : axis == 1 ? s.y : s.z;
                const float across = axis == 0   ? std::max(s.y, s.z)
                                     : axis == 1 ? std::max(s.x, s.z)
                                                 : std::max(s.x, s.y);
                centre = p.position + p.rotation * Vector3::Scale(p.scale, c.center);
                axisDir = p.rotation * local;
                r = c.radius * across;
                // A height below two radii is raised to that; the core then shrinks to a point and
                // the capsule is a ball.
                h = std::max(c.height * along, 2 * r);
            } else {
                const auto& c = static_cast<const CharacterController&>(*this);
                centre = p.position + p.rotation * Vector3::Scale(p.scale, c.center);
                // A character stays upright: its axis ignores the object's rotation, although the
                // offset of its centre follows it.
                axisDir = Vector3::up();
                r = c.radius * std::max(s.x, s.z);
                h = std::max(c.height * s.y, 2 * r);
            }
            // Half the length of the core segment between the cap centres: height 2 and radius 0.5
            // give 0.5. The nearest point on it then plays the part of a sphere's centre.
            const float half = h * 0.5f - r;
            const float t = std::clamp(Vector3::Dot(position - centre, axisDir), -half, half);
            const Vector3 onAxis = centre + axisDir * t;
            const Vector3 d = position - onAxis;
            const float m = d.magnitude();
            return m <= r ? position : onAxis + d / m * r;
        }
        case ColliderKind::Mesh:
            break;
    }
    // A mesh answers with the nearest point of its bounding box, which may lie off the surface,
    // and needs a slot to have a box of any size.
    return bounds().ClosestPoint(position);
}

// Raising the version is how a change of geometry shows; writing to vertices or indices directly
// would not raise it.
void MeshCollider::SetMesh(std::vector<Vector3> newVertices, std::vector<int> newIndices) {
    vertices = std::move(newVertices);
    indices = std::move(newIndices);
    ++meshVersion_;
}

// --- Rigidbody ---------------------------------------------------------------------------------

namespace {
// The body ready for a call (settings applied), or nullptr while it takes no part.
btRigidBody* Ready(BodySlot* slot) {
    // Calls that change a body go through here, so that settings altered on the component reach
    // Bullet before the change does. A slot is taken to mean that the system exists, which is why
    // Get is not checked.
    if (!slot) return nullptr;
    PhysicsSystem::Get()->ApplyBodySettings(*slot);
    return slot->body.get();
}
}  // namespace

Rigidbody::~Rigidbody() {
    if (slot_)
        if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->RemoveBody(*this);
}

void Rigidbody::OnEnable() {
    PhysicsSystem::Ensure().AddBody(*this);
}

void Rigidbody::OnDisable() {
    if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->RemoveBody(*this);
}

Vector3 Rigidbody::velocity() const {
    return slot_ ? FromBt(slot_->body->getLinearVelocity()) : Vector3::zero();
}

void Rigidbody::SetVelocity(Vector3 v) {
    btRigidBody* b = Ready(slot_);
    // A kinematic body takes no velocity from callers; MovePosition and MoveRotation are the way
    // to move it.
    if (!b || slot_->isKinematic) return;
    // The linear factor scales the velocity per axis, so an axis with factor 0 stays still. A
    // velocity other than zero also has to wake the body, as Bullet does not move a sleeping one;
    // setting zero does not disturb its sleep.
    b->setLinearVelocity(ToBt(v) * b->getLinearFactor());
    if (v.sqrMagnitude() > 0) b->activate(true);
}

Vector3 Rigidbody::angularVelocity() const {
    return slot_ ? FromBt(slot_->body->getAngularVelocity()) : Vector3::zero();
}

void Rigidbody::SetAngularVelocity(Vector3 w) {
    btRigidBody* b = Ready(slot_);
    if (!b || slot_->isKinematic) return;
    // The same rules as in SetVelocity, with the factor for turning.
    b->setAngularVelocity(ToBt(w) * b->getAngularFactor());
    if (w.sqrMagnitude() > 0) b->activate(true);
}

Vector3 Rigidbody::position() const {
    // Without a body in the simulation the transform is the answer. Otherwise the pose is read
    // from Bullet and converted, because Bullet places a body by its centre of mass and not by the
    // object's origin.
    if (!slot_) return transform().position();
    Vector3 p;
    Quaternion q;
    slot_->BodyToObject(slot_->body->getWorldTransform(), p, q);
    return p;
}

Quaternion Rigidbody::rotation() const {
    if (!slot_) return transform().rotation();
    Vector3 p;
    Quaternion q;
    slot_->BodyToObject(slot_->body->getWorldTransform(), p, q);
    return q;
}

Vector3 Rigidbody::worldCenterOfMass() const {
    if (!slot_) return transform().position();
    return FromBt(slot_->body->getCenterOfMassPosition());
}

Vector3 Rigidbody::GetPointVelocity(Vector3 worldPoint) const {
    if (!slot_) return Vector3::zero();
    const btRigidBody& b = *slot_->body;
    // Bullet wants the point as an offset from the centre of mass, in world axes, and returns v +
    // w x r. A body at rest but turning at (0,2,0) moves at (0,0,-2) one unit along x.
    return FromBt(b.getVelocityInLocalPoint(ToBt(worldPoint) - b.getCenterOfMassPosition()));
}

void Rigidbody::AddForce(Vector3 force, ForceMode mode) {
    btRigidBody* b = Ready(slot_);
    if (!b || slot_->isKinematic) return;
    const btVector3 f = ToBt(force);
    // The floor keeps the mass-scaled modes from multiplying by zero or a negative mass.
    const float m = std::max(mass, 1e-6f);
    // Bullet gathers forces for the next step, while impulses change the velocity at once. Bullet
    // divides by the mass, so the two modes that should ignore it multiply by it first: mass 2 and
    // a VelocityChange of 5 make an impulse of 10, which adds 5 to the speed.
    switch (mode) {
        case ForceMode::Force:
            b->applyCentralForce(f);
            break;
        case ForceMode::Acceleration:
            b->applyCentralForce(f * m);
            break;
        case ForceMode::Impulse:
            b->applyCentralImpulse(f);
            break;
        case ForceMode::VelocityChange:
            b->applyCentralImpulse(f * m);
            break;
    }
    // A sleeping body would not respond to the push, so it is woken.
    b->activate(true);
}

void Rigidbody::AddRelativeForce(Vector3 force, ForceMode mode) {
    // Turns the force from the body's axes to the world's, using the simulated rotation where
    // there is one.
    AddForce(rotation() * force, mode);
}

void Rigidbody::AddForceAtPosition(Vector3 force, Vector3 position, ForceMode mode) {
    btRigidBody* b = Ready(slot_);
    if (!b || slot_->isKinematic) return;
    const btVector3 f = ToBt(force);
    // The lever arm, from the centre of mass to the point in world axes. The longer it is across
    // the force, the more the body turns; with a zero arm the result is that of AddForce.
    const btVector3 rel = ToBt(position) - b->getCenterOfMassPosition();
    const float m = std::max(mass, 1e-6f);
    switch (mode) {
        case ForceMode::Force:
            b->applyForce(f, rel);
            break;
        case ForceMode::Acceleration:
            b->applyForce(f * m, rel);
            break;
        case ForceMode::Impulse:
            b->applyImpulse(f, rel);
            break;
        case ForceMode::VelocityChange:
            b->applyImpulse(f * m, rel);
            break;
    }
    b->activate(true);
}

void Rigidbody::AddTorque(Vector3 torque, ForceMode mode) {
    btRigidBody* b = Ready(slot_);
    if (!b || slot_->isKinematic) return;
    const btVector3 t = ToBt(torque);
    // Force and Impulse leave it to the inertia how much the body turns, so the same torque spins
    // a large body less. The other two ask for a given change of spin whatever the inertia.
    switch (mode) {
        case ForceMode::Force:
            b->applyTorque(t);
            break;
        case ForceMode::Impulse:
            b->applyTorqueImpulse(t);
            break;
        case ForceMode::Acceleration:
        case ForceMode::VelocityChange: {
            // These ignore the inertia: turn the wanted angular change into a torque (impulse).
            const btMatrix3x3 inertia = b->getInvInertiaTensorWorld().inverse();
            if (mode == ForceMode::Acceleration)
                b->applyTorque(inertia * t);
            else
                b->applyTorqueImpulse(inertia * t);
            break;
        }
    }
    b->activate(true);
}

void Rigidbody::AddExplosionForce(float explosionForce, Vector3 explosionPosition,
                                  float explosionRadius, float upwardsModifier, ForceMode mode) {
    if (!Ready(slot_) || slot_->isKinematic) return;
    PhysicsSystem::Get()->SyncForQuery();
    // The sync may have taken the body out, so the slot is checked again before it is used.
    if (!slot_) return;
    const Vector3 com = worldCenterOfMass();
    // Looks for the point of the body nearest to the blast, with the centre of mass as first
    // candidate and then its colliders. A blast inside a box, ball or capsule gets its own
    // position back, so the distance is about 0 and the force close to full.
    Vector3 nearest = com;
    float best = (com - explosionPosition).sqrMagnitude();
    for (const ColliderSlot* s : slot_->children) {
        if (!s->inCompound) continue;
        const Vector3 p = s->owner->ClosestPoint(explosionPosition);
        const float d = (p - explosionPosition).sqrMagnitude();
        if (d < best) {
            best = d;
            nearest = p;
        }
    }
    const float distance = std::sqrt(best);
    // A radius of zero or less means neither a limit nor a falloff.
    if (explosionRadius > 0 && distance > explosionRadius) return;
    // Falls off in a straight line: with a force of 100 and a radius of 10, a distance of 2.5
    // leaves 0.75, a push of 75, and at 10 nothing is left.
    const float falloff = explosionRadius > 0 ? 1.0f - distance / explosionRadius : 1.0f;
    // Lowering the source tips the push upwards. The distance and the falloff above still use the
    // true position.
    const Vector3 from = explosionPosition - Vector3::up() * upwardsModifier;
    Vector3 dir = (com - from).normalized();
    // The lowered source sits on the centre of mass and gives no direction, so the push goes
    // straight up.
    if (dir.sqrMagnitude() == 0) dir = Vector3::up();
    AddForceAtPosition(dir * (explosionForce * falloff), nearest, mode);
}

void Rigidbody::MovePosition(Vector3 p) {
    btRigidBody* b = Ready(slot_);
    // Outside the simulation there is just the transform to move.
    if (!b) {
        transform().SetPosition(p);
        return;
    }
    // A kinematic body does not jump: the target is kept in the slot until the system uses it. A
    // second call before then replaces the first.
    if (slot_->isKinematic) {
        slot_->hasMovePosition = true;
        slot_->movePosition = p;
        return;
    }
    // Other bodies are placed there at once. The transform is set first and the body then synced,
    // so the two do not drift apart until the next step.
    transform().SetPosition(p);
    PhysicsSystem::Get()->SyncBody(*slot_, false);
}

void Rigidbody::MoveRotation(Quaternion q) {
    // The same three cases as in MovePosition. The two targets have flags of their own, so a
    // kinematic body can be given one without the other.
    btRigidBody* b = Ready(slot_);
    if (!b) {
        transform().SetRotation(q);
        return;
    }
    if (slot_->isKinematic) {
        slot_->hasMoveRotation = true;
        slot_->moveRotation = q;
        return;
    }
    transform().SetRotation(q);
    PhysicsSystem::Get()->SyncBody(*slot_, false);
}

bool Rigidbody::IsSleeping() const {
    // A body outside the simulation does not count as sleeping.
    return slot_ && slot_->body->getActivationState() == ISLAND_SLEEPING;
}

void Rigidbody::WakeUp() {
    if (slot_) slot_->body->activate(true);
}

void Rigidbody::Sleep() {
    if (!slot_) return;
    btRigidBody& b = *slot_->body;
    // The velocities are cleared first, so that the body does not carry on with its old motion
    // when it wakes. forceActivationState also gets past states that the ordinary setter leaves
    // alone.
    b.setLinearVelocity(btVector3(0, 0, 0));
    b.setAngularVelocity(btVector3(0, 0, 0));
    b.forceActivationState(ISLAND_SLEEPING);
}

// --- Physics -----------------------------------------------------------------------------------

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    // With neither a hit nor a list to fill, RayQuery may stop at the first collider met, which
    // makes this the cheapest form.
    return RayQuery(origin, direction, maxDistance, layerMask, triggers, nullptr, nullptr);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hit, float maxDistance,
                      int layerMask, QueryTriggerInteraction triggers) {
    return RayQuery(origin, direction, maxDistance, layerMask, triggers, &hit, nullptr);
}

bool Physics::Raycast(const Ray& ray, RaycastHit& hit, float maxDistance, int layerMask,
                      QueryTriggerInteraction triggers) {
    return RayQuery(ray.origin, ray.direction, maxDistance, layerMask, triggers, &hit, nullptr);
}

std::vector<RaycastHit> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance,
                                            int layerMask, QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    RayQuery(origin, direction, maxDistance, layerMask, triggers, nullptr, &out);
    return out;
}

int Physics::RaycastNonAlloc(Vector3 origin, Vector3 direction, std::vector<RaycastHit>& results,
                             float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    // RayQuery clears results first, so the count covers this query alone. Reusing one vector
    // saves allocations once it has grown large enough.
    RayQuery(origin, direction, maxDistance, layerMask, triggers, nullptr, &results);
    return static_cast<int>(results.size());
}

bool Physics::SphereCast(Vector3 origin, float radius, Vector3 direction, RaycastHit& hit,
                         float maxDistance, int layerMask, QueryTriggerInteraction triggers) {
    return SweepQuery(origin, radius, direction, maxDistance, layerMask, triggers, &hit, nullptr);
}

std::vector<RaycastHit> Physics::SphereCastAll(Vector3 origin, float radius, Vector3 direction,
                                               float maxDistance, int layerMask,
                                               QueryTriggerInteraction triggers) {
    std::vector<RaycastHit> out;
    SweepQuery(origin, radius, direction, maxDistance, layerMask, triggers, nullptr, &out);
    return out;
}

bool Physics::Linecast(Vector3 start, Vector3 end, int layerMask,
                       QueryTriggerInteraction triggers) {
    // The length is passed apart from the direction, because RayQuery normalises the latter. Equal
    // points give a length of 0 and no hit, and a surface met exactly at the end is not counted.
    return RayQuery(start, end - start, Vector3::Distance(start, end), layerMask, triggers, nullptr,
                    nullptr);
}

bool Physics::Linecast(Vector3 start, Vector3 end, RaycastHit& hit, int layerMask,
                       QueryTriggerInteraction triggers) {
    return RayQuery(start, end - start, Vector3::Distance(start, end), layerMask, triggers, &hit,
                    nullptr);
}

std::vector<Collider*> Physics::OverlapSphere(Vector3 center, float radius, int layerMask,
                                              QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    OverlapSphereNonAlloc(center, radius, out, layerMask, triggers);
    return out;
}

int Physics::OverlapSphereNonAlloc(Vector3 center, float radius, std::vector<Collider*>& results,
                                   int layerMask, QueryTriggerInteraction triggers) {
    // Raises a zero or negative radius to 0.0001, so the query still works as a test of a point.
    btSphereShape ball(std::max(radius, 1e-4f));
    return OverlapQuery(ball, btTransform(btQuaternion::getIdentity(), ToBt(center)), layerMask,
                        triggers, results, false);
}

std::vector<Collider*> Physics::OverlapBox(Vector3 center, Vector3 halfExtents,
                                           Quaternion orientation, int layerMask,
                                           QueryTriggerInteraction triggers) {
    std::vector<Collider*> out;
    // Negative half extents count by their size, and those near zero are raised to 0.0001 so that
    // a flat box stays a valid shape.
    const Vector3 h = Abs(halfExtents);
    btBoxShape box(btVector3(std::max(h.x, 1e-4f), std::max(h.y, 1e-4f), std::max(h.z, 1e-4f)));
    // Bullet counts the margin as part of the box, so it has to stay well below the smallest half
    // extent. For (0.1, 1, 1) the smallest candidate is 0.2 * 0.1 = 0.02, which leaves a core of
    // 0.08 on x; large boxes use 0.04.
    box.setMargin(std::min({0.04f, 0.2f * std::max(h.x, 1e-4f), 0.2f * std::max(h.y, 1e-4f),
                            0.2f * std::max(h.z, 1e-4f)}));
    OverlapQuery(box, btTransform(ToBt(orientation.normalized()), ToBt(center)), layerMask,
                 triggers, out, false);
    return out;
}

bool Physics::CheckSphere(Vector3 center, float radius, int layerMask,
                          QueryTriggerInteraction triggers) {
    std::vector<Collider*> found;
    btSphereShape ball(std::max(radius, 1e-4f));
    // Stops at the first object found, since the list is used for nothing but whether it is empty.
    return OverlapQuery(ball, btTransform(btQuaternion::getIdentity(), ToBt(center)), layerMask,
                        triggers, found, true) > 0;
}

void Physics::IgnoreLayerCollision(int layer1, int layer2, bool ignore) {
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) {
        Log::Warning("Physics::IgnoreLayerCollision: layers must be 0..31 (got " +
                     std::to_string(layer1) + ", " + std::to_string(layer2) + ")");
        return;
    }
    auto& m = PhysicsSystem::LayerMatrix();
    // One row is enough to see a change, since both rows are written together and so agree.
    const std::uint32_t before = m[static_cast<std::size_t>(layer1)];
    // A set bit means the pair collides, so ignoring clears it. Both rows have to be written to
    // keep the matrix symmetric: ignoring 8 and 9 clears bit 9 in row 8 and bit 8 in row 9.
    auto set = [&](int a, int b) {
        auto& row = m[static_cast<std::size_t>(a)];
        row = ignore ? row & ~(1u << b) : row | (1u << b);
    };
    set(layer1, layer2);
    set(layer2, layer1);
    // Calling again with the same setting skips the refresh of pairs. Without a system there are
    // no pairs to refresh, and writing the matrix is enough.
    if (m[static_cast<std::size_t>(layer1)] == before) return;
    if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->RefreshAllPairs();
}

bool Physics::GetIgnoreLayerCollision(int layer1, int layer2) {
    // Layers out of range count as not ignored. The matrix stores who collides, hence the negation
    // below.
    if (layer1 < 0 || layer1 > 31 || layer2 < 0 || layer2 > 31) return false;
    return !((PhysicsSystem::LayerMatrix()[static_cast<std::size_t>(layer1)] >> layer2) & 1u);
}

void Physics::IgnoreCollision(Collider& a, Collider& b, bool ignore) {
    // As on the familiar engine, only colliders that take part can be paired this way (and the
    // pairing ends when either stops taking part).
    PhysicsSystem* sys = PhysicsSystem::Get();
    if (!sys || !a.slot_ || !b.slot_ || &a == &b) return;
    sys->SetIgnored(*a.slot_, *b.slot_, ignore);
}

bool Physics::GetIgnoreCollision(const Collider& a, const Collider& b) {
    PhysicsSystem* sys = PhysicsSystem::Get();
    // False when either collider takes no part, even if the two were paired before.
    return sys && a.slot_ && b.slot_ && sys->Ignored(*a.slot_, *b.slot_);
}

void Physics::SyncTransforms() {
    if (PhysicsSystem* sys = PhysicsSystem::Get()) sys->SyncAll();
}

double Physics::LibraryStepSeconds() {
    const PhysicsSystem* sys = PhysicsSystem::Get();
    return sys ? sys->libraryStepSeconds() : 0.0;
}

// --- level geometry for the navigation mesh ------------------------------------------------------

namespace {

// Adds 8 corners and 12 triangles. The bits of i choose the signs of a corner, bit 0 for x, bit 1
// for y and bit 2 for z, so i = 5 is (+,-,+). TransformPoint brings in position, rotation and
// scale, so centre and size stay in local units.
void AddBox(StaticGeometry& out, const Transform& t, Vector3 center, Vector3 size) {
    // Indexes start after the vertices already present, which lets many colliders share one list.
    const int base = static_cast<int>(out.vertices.size());
    const Vector3 h = size * 0.5f;
    for (int i = 0; i < 8; ++i) {
        const Vector3 corner{(i & 1) ? h.x : -h.x, (i & 2) ? h.y : -h.y, (i & 4) ? h.z : -h.z};
        out.vertices.push_back(t.TransformPoint(center + corner));
    }
    // Faces wound so that Cross(b - a, c - a) points out of the box.
    static constexpr int kFaces[6][4] = {{0, 4, 6, 2}, {1, 3, 7, 5}, {0, 1, 5, 4},
                                         {2, 6, 7, 3}, {0, 2, 3, 1}, {4, 5, 7, 6}};
    for (const auto& f : kFaces) {
        // Splits the face along its first and third corners; both triangles keep the outward
        // winding.
        out.indices.insert(out.indices.end(), {base + f[0], base + f[1], base + f[2]});
        out.indices.insert(out.indices.end(), {base + f[0], base + f[2], base + f[3]});
    }
}

// A capsule (or a sphere, with no cylinder) as rings of latitude.
void AddCapsule(StaticGeometry& out, const Transform& t, Vector3 center, Quaternion axisTurn,
                float radius, float cylinderHalf) {
    // Each cap has 7 rows, pole and equator included, so the shape has 14 rows of 8 points: 112
    // vertices and 13 strips of 16 triangles.
    constexpr int kSegments = 8, kRings = 6;  // rings per cap, from the pole to the equator
    const int base = static_cast<int>(out.vertices.size());
    // Rows from the top pole to the bottom pole; each cap's equator is doubled for the
    // cylinder part.
    std::vector<std::pair<float, float>> rows;  // (height, ring radius)
    // The angle runs from 0 at the pole to a quarter turn at the equator. With radius 1 and
    // cylinderHalf 0.5 the first row is (1.5, 0) and the seventh about (0.5, 1).
    for (int r = 0; r <= kRings; ++r) {
        const float a = Mathf::PI * 0.5f * static_cast<float>(r) / kRings;
        rows.push_back({cylinderHalf + radius * std::cos(a), radius * std::sin(a)});
    }
    // The same angles backwards and mirrored, so the rows go on downwards. The strip between the
    // two equators is the cylinder; the triangles rely on this order.
    for (int r = kRings; r >= 0; --r) {
        const float a = Mathf::PI * 0.5f * static_cast<float>(r) / kRings;
        rows.push_back({-cylinderHalf - radius * std::cos(a), radius * std::sin(a)});
    }
    for (const auto& [y, rr] : rows)
        for (int s = 0; s < kSegments; ++s) {
            const float a = 2.0f * Mathf::PI * static_cast<float>(s) / kSegments;
            const Vector3 local{rr * std::cos(a), y, rr * std::sin(a)};
            out.vertices.push_back(t.TransformPoint(center + axisTurn * local));
        }
    const int rowCount = static_cast<int>(rows.size());
    for (int r = 0; r + 1 < rowCount; ++r)
        for (int s = 0; s < kSegments; ++s) {
            // a and b are neighbours on a ring, c and d the points below them, and the % joins the
            // last segment to the first. The points of a pole coincide, so one triangle of each
            // pair there has no area; the same goes for both triangles between the equators of a
            // sphere.
            const int a = base + r * kSegments + s, b = base + r * kSegments + (s + 1) % kSegments;
            const int c = a + kSegments, d = b + kSegments;
            out.indices.insert(out.indices.end(), {a, b, d});
            out.indices.insert(out.indices.end(), {a, d, c});
        }
}

}  // namespace

void Physics::CollectStaticGeometry(StaticGeometry& out, int layerMask) {
    for (Collider* c : FindObjectsOfType<Collider>()) {
        // Leaves out what is not marked for navigation, triggers, which do not block the way, and
        // characters. Results are added to out, which is not cleared.
        if (!c->navigationStatic || c->isTrigger || c->kind() == ColliderKind::Character) continue;
        if (!((1u << (c->gameObject().layer() & 31)) & static_cast<std::uint32_t>(layerMask)))
            continue;
        // A collider that belongs to a body can move with it, so it is no fixed part of the level.
        if (c->attachedRigidbody()) continue;
        const Transform& t = c->transform();
        switch (c->kind()) {
            case ColliderKind::Box: {
                const auto& b = static_cast<const BoxCollider&>(*c);
                AddBox(out, t, b.center, b.size);
                break;
            }
            case ColliderKind::Sphere: {
                const auto& s = static_cast<const SphereCollider&>(*c);
                AddCapsule(out, t, s.center, Quaternion::identity(), s.radius, 0.0f);
                break;
            }
            case ColliderKind::Capsule: {
                const auto& s = static_cast<const CapsuleCollider&>(*c);
                // AddCapsule builds along y, and these turns lay y along the x or z axis. Whether
                // it ends up pointing forwards or backwards makes no difference, as both ends are
                // alike.
                const Quaternion turn = s.direction == 0   ? Quaternion::Euler(0, 0, 90)
                                        : s.direction == 2 ? Quaternion::Euler(90, 0, 0)
                                                           : Quaternion::identity();
                // The height includes the caps: height 2 and radius 0.5 leave 0.5 of cylinder on
                // either side of the centre. A height below two radii gives 0, which is a sphere.
                AddCapsule(out, t, s.center, turn, s.radius,
                           std::max(0.0f, s.height * 0.5f - s.radius));
                break;
            }
            case ColliderKind::Mesh: {
                const auto& m = static_cast<const MeshCollider&>(*c);
                const int base = static_cast<int>(out.vertices.size());
                const int nv = static_cast<int>(m.vertices.size());
                // Vertices go in whole, even those no triangle uses, so that the mesh's indexes
                // need no more than base added.
                for (Vector3 v : m.vertices)
                    out.vertices.push_back(t.TransformPoint(v));
                // The bound i + 2 drops an unfinished triangle at the end. Triangles with an index
                // outside the mesh's own vertices are skipped; with base added they could point at
                // another collider's vertices or past the end of the list.
                for (std::size_t i = 0; i + 2 < m.indices.size(); i += 3) {
                    const int a = m.indices[i], b = m.indices[i + 1], d = m.indices[i + 2];
                    if (a < 0 || b < 0 || d < 0 || a >= nv || b >= nv || d >= nv) continue;
                    out.indices.insert(out.indices.end(), {base + a, base + b, base + d});
                }
                break;
            }
            case ColliderKind::Character:
                break;
        }
    }
}

}  // namespace sable
