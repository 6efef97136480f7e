// The character capsule: sweep-based move and slide, steps, slopes and ground contact.
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/physics_internal.h"

namespace sable {

using namespace physics_detail;

namespace {

// Sweeps and overlaps of the controller's capsule against what it may not pass through.
struct Mover {
    PhysicsSystem& sys;
    const ColliderSlot& self;
    const btConvexShape& shape;
    const Transform& selfTransform;
    // Gap kept to surfaces: Slide sweeps this much further than it moves and stops this far short
    // of a hit.
    float skin;
    // Smallest upward part of a normal that counts as ground. A 45 degree limit gives about 0.707,
    // so a normal with y 0.8 is floor and one with 0.6 is not.
    float walkableCos;
    float halfHeight;  // centre to the bottom of the capsule
    // May be null, in which case Slide records nothing.
    std::vector<ControllerColliderHit>* hits;
    float supportLimitY = 0;  // edges above this (world y) are not stood on: too high a step

    // The exact test, made once the collider that was hit is known. Colliders parented under the
    // controller's transform never block it, so it can carry them along.
    bool Blocks(const ColliderSlot* s) const {
        if (!s || s == &self || s->trigger) return false;
        if (!sys.LayersCollide(self.layer, s->layer) || sys.Ignored(self, *s)) return false;
        return !s->owner->transform().IsChildOf(selfTransform);
    }
    // Coarse filter on whole collision objects, run before the shapes are tested. The trigger
    // check applies to lone colliders only, as their user pointer is a slot; for bodies, Blocks
    // decides per child collider.
    bool ObjectMayBlock(const btCollisionObject* o) const {
        if (o == self.object.get()) return false;
        const int tag = o->getUserIndex();
        if (tag != kTagCollider && tag != kTagBody) return false;
        if (!(static_cast<std::uint32_t>(o->getUserIndex3()) & sys.layerMatrixRow(self.layer)))
            return false;
        return !(tag == kTagCollider &&
                 static_cast<const ColliderSlot*>(o->getUserPointer())->trigger);
    }

    struct Hit {
        bool hit = false;
        float fraction = 1;
        Vector3 normal, point;
        const ColliderSlot* slot = nullptr;
    };

    // Keeps the nearest hit that really blocks. Returning m_closestHitFraction unchanged for a
    // rejected hit leaves the search range as it was, so a blocking surface further along is still
    // found.
    struct SweepCb final : btCollisionWorld::ConvexResultCallback {
        const Mover* mover;
        btVector3 direction;
        Hit best;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return mover->ObjectMayBlock(
                static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btCollisionWorld::LocalConvexResult& r, bool inWorld) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            const ColliderSlot* s = PhysicsSystem::SlotOf(r.m_hitCollisionObject, child);
            if (!mover->Blocks(s)) return m_closestHitFraction;
            // Bullet may report the normal in the hit object's space; the direction test and Slide
            // both need it in world space.
            btVector3 n = inWorld ? r.m_hitNormalLocal
                                  : r.m_hitCollisionObject->getWorldTransform().getBasis() *
                                        r.m_hitNormalLocal;
            if (n.length2() < 1e-12f) return m_closestHitFraction;
            n.normalize();
            // Surfaces it slides along or leaves do not stop it.
            if (n.dot(direction) > -1e-4f) return m_closestHitFraction;
            if (best.hit && r.m_hitFraction >= best.fraction) return m_closestHitFraction;
            // Despite its name, m_hitPointLocal is in world space for convex sweeps, so it is not
            // transformed.
            best = {true, r.m_hitFraction, FromBt(n), FromBt(r.m_hitPointLocal), s};
            m_closestHitFraction = r.m_hitFraction;
            return r.m_hitFraction;
        }
    };

    // The capsule is swept upright, whatever the object's rotation. The returned fraction is
    // relative to the whole of `delta`, including any margin the caller added.
    Hit Sweep(Vector3 from, Vector3 delta) const {
        SweepCb cb;
        cb.mover = this;
        cb.direction = ToBt(delta.normalized());
        const btTransform a(btQuaternion::getIdentity(), ToBt(from));
        const btTransform b(btQuaternion::getIdentity(), ToBt(from + delta));
        sys.world().convexSweepTest(&shape, a, b, cb);
        return cb.best;
    }

    // Finds the deepest single overlap, since Depenetrate resolves one contact per pass and then
    // tests again from the new position.
    struct OverlapCb final : btCollisionWorld::ContactResultCallback {
        const Mover* mover;
        const btCollisionObject* probe;
        Vector3 push;
        float deepest = 0;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return mover->ObjectMayBlock(
                static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btManifoldPoint& cp, const btCollisionObjectWrapper* w0, int,
                                 int i0, const btCollisionObjectWrapper* w1, int, int i1) override {
            const float depth = -cp.getDistance();
            if (depth <= 1e-4f || depth <= deepest) return 0;
            // Bullet may pass the probe as either object of the pair, so the other collider and
            // its child index are picked to match.
            const bool probeFirst = w0->getCollisionObject() == probe;
            const ColliderSlot* s = PhysicsSystem::SlotOf(
                probeFirst ? w1->getCollisionObject() : w0->getCollisionObject(),
                probeFirst ? i1 : i0);
            if (!mover->Blocks(s)) return 0;
            deepest = depth;
            // Bullet's normal points from the second object towards the first. It already leads
            // the probe out when the probe is first, and is flipped otherwise.
            push = FromBt(cp.m_normalWorldOnB) * (probeFirst ? 1.0f : -1.0f);
            return 0;
        }
    };

    // Pushes the capsule out of what it overlaps, a little per call.
    Vector3 Depenetrate(Vector3 pos) const {
        // The cap spreads a deep overlap over several moves rather than making the character jump.
        // With depth 0.01 and skin 0.02 a pass moves 0.02, leaving 0.03 for later passes; a depth
        // of 0.3 uses up the whole 0.05 at once.
        constexpr float kMaxPerCall = 0.05f, kMaxPerPass = 0.05f;
        float moved = 0;
        for (int pass = 0; pass < 4 && moved < kMaxPerCall; ++pass) {
            btCollisionObject probe;
            probe.setCollisionShape(const_cast<btConvexShape*>(&shape));
            probe.setWorldTransform(btTransform(btQuaternion::getIdentity(), ToBt(pos)));
            OverlapCb cb;
            cb.mover = this;
            cb.probe = &probe;
            sys.world().contactTest(&probe, cb);
            if (cb.deepest <= 0) break;
            const float step =
                std::min({cb.deepest + skin * 0.5f, kMaxPerPass, kMaxPerCall - moved});
            pos += cb.push.normalized() * step;
            moved += step;
        }
        return pos;
    }

    struct RayCb final : btCollisionWorld::RayResultCallback {
        const Mover* mover;
        btVector3 normal;
        bool needsCollision(btBroadphaseProxy* proxy) const override {
            return mover->ObjectMayBlock(
                static_cast<const btCollisionObject*>(proxy->m_clientObject));
        }
        btScalar addSingleResult(btCollisionWorld::LocalRayResult& r, bool inWorld) override {
            const int child = r.m_localShapeInfo ? r.m_localShapeInfo->m_triangleIndex : -1;
            if (!mover->Blocks(PhysicsSystem::SlotOf(r.m_collisionObject, child)))
                return m_closestHitFraction;
            normal = inWorld
                         ? r.m_hitNormalLocal
                         : r.m_collisionObject->getWorldTransform().getBasis() * r.m_hitNormalLocal;
            // hasHit() reads this member, so IsFloor would see no ground at all if it were not
            // set.
            m_collisionObject = r.m_collisionObject;
            m_closestHitFraction = r.m_hitFraction;
            return r.m_hitFraction;
        }
    };

    // Whether a hit below counts as standing ground. The capsule's round bottom meets the edge
    // of a step with a slanted normal; what matters is the surface just past that edge.
    bool IsFloor(const Hit& h) const {
        if (h.normal.y >= walkableCos) return true;
        // Walls and overhangs are never ground, and an edge above the step limit is refused before
        // the ray is cast.
        if (h.normal.y <= 0.0f || h.point.y > supportLimitY) return false;
        // The normal points from the surface to the capsule, so its reversed horizontal part leads
        // over the step. For radius 0.5 and an edge 0.2 above the capsule's bottom, normal.y is
        // 0.6, too steep at 45 degrees; the short ray just past the edge then meets the flat top
        // and accepts it.
        Vector3 inward{-h.normal.x, 0.0f, -h.normal.z};
        if (inward.sqrMagnitude() < 1e-8f) return false;
        inward = inward.normalized();
        const Vector3 from = h.point + inward * 0.01f + Vector3::up() * 0.05f;
        RayCb cb;
        cb.mover = this;
        const btVector3 a = ToBt(from), b = ToBt(from - Vector3::up() * 0.1f);
        sys.world().rayTest(a, b, cb);
        if (!cb.hasHit()) return false;
        btVector3 n = cb.normal;
        if (n.length2() < 1e-12f) return false;
        n.normalize();
        return std::fabs(n.y()) >= walkableCos;
    }

    enum class Pass { Up, Side, Down };

    // Moves from `pos` by `delta`, sliding along what it meets; returns where it ended.
    Vector3 Slide(Vector3 pos, Vector3 delta, Pass pass, CollisionFlags& flags, bool& landedOnFloor,
                  bool& landedSteep) const {
        // Each turn handles one surface and passes on the rest of the motion. Whatever is left
        // after four is dropped, which bounds the work in tight corners.
        for (int i = 0; i < 4; ++i) {
            const float length = delta.magnitude();
            if (length < 1e-6f) break;
            const Vector3 dir = delta / length;
            // Down passes look a little further so that standing on a floor reads as grounded.
            const float probe = pass == Pass::Down ? 2.0f * skin : 0.0f;
            const Hit h = Sweep(pos, dir * (length + skin + probe));
            if (!h.hit) {
                pos += delta;
                break;
            }
            const float reach = h.fraction * (length + skin + probe);
            // With length 0.1, skin 0.02 and a wall 0.06 ahead, the sweep is 0.12 long, reach is
            // 0.06 and travel 0.04. The lower clamp stops it backing off when already within the
            // skin; the upper one matters when the hit lies in the added margin, which still sets
            // flags.
            const float travel = std::clamp(reach - skin, 0.0f, length);
            pos += dir * travel;
            const float rest = length - travel;
            if (hits) hits->push_back({h.slot->owner, h.point, h.normal, dir, rest});
            const bool floor = pass == Pass::Down ? IsFloor(h) : h.normal.y >= walkableCos;
            if (floor)
                flags = flags | CollisionFlags::Below;
            else if (h.normal.y < -0.3f)
                flags = flags | CollisionFlags::Above;
            else
                flags = flags | CollisionFlags::Sides;
            Vector3 remaining = dir * rest;
            if (pass == Pass::Up) break;
            if (pass == Pass::Down) {
                if (floor) {
                    landedOnFloor = true;
                    break;
                }
                // Only the first contact counts as a steep landing. The slide goes on down the
                // slope and may yet reach floor, which Run lets win.
                if (i == 0) landedSteep = true;
                remaining -= h.normal * Vector3::Dot(remaining, h.normal);
            } else if (floor) {
                // Up a ramp it can walk.
                remaining -= h.normal * Vector3::Dot(remaining, h.normal);
            } else {
                // Along a wall, never up it.
                Vector3 nh{h.normal.x, 0.0f, h.normal.z};
                // Flattening the normal is what prevents climbing. Moving along +x into normal
                // (-0.8, 0.6, 0), the full normal would leave (0.36, 0.48, 0), which rises; the
                // flattened one leaves nothing.
                nh = nh.sqrMagnitude() > 1e-8f ? nh.normalized() : h.normal;
                remaining -= nh * Vector3::Dot(remaining, nh);
            }
            delta = remaining;
        }
        return pos;
    }

    struct Outcome {
        Vector3 pos;
        CollisionFlags flags = CollisionFlags::None;
        bool landedSteep = false;
    };

    Outcome Run(Vector3 pos, Vector3 motion, float stepUp) {
        Outcome o;
        // Set before any sweep because IsFloor reads it, and measured from the height before the
        // step lift.
        supportLimitY = pos.y - halfHeight + stepUp + 2.0f * skin;
        bool floor = false, steep = false;
        const float rise = std::max(0.0f, motion.y) + stepUp;
        const Vector3 before = pos;
        if (rise > 0) {
            // Separate flags, so that a ceiling met only by the step lift is not reported.
            CollisionFlags upFlags = CollisionFlags::None;
            pos = Slide(pos, {0, rise, 0}, Pass::Up, upFlags, floor, steep);
            // Bumping the head counts only when the move itself went up.
            if (motion.y > 0 && HasFlag(upFlags, CollisionFlags::Above))
                o.flags = o.flags | CollisionFlags::Above;
        }
        // The height gained by the step alone, to be given back in the down pass. With motion.y
        // 0.1 and stepUp 0.3, an unhindered lift of 0.4 gives 0.3 here; a low ceiling makes it
        // smaller.
        const float climbed = std::max(0.0f, pos.y - before.y - std::max(0.0f, motion.y));
        pos = Slide(pos, {motion.x, 0, motion.z}, Pass::Side, o.flags, floor, steep);
        const float drop = std::max(0.0f, -motion.y) + climbed;
        floor = steep = false;
        pos = Slide(pos, {0, -drop, 0}, Pass::Down, o.flags, floor, steep);
        if (drop < 1e-6f) {
            // Nothing to fall: still probe the floor underfoot.
            const Hit h = Sweep(pos, {0, -3.0f * skin, 0});
            if (h.hit && IsFloor(h)) o.flags = o.flags | CollisionFlags::Below;
        }
        o.landedSteep = steep && !floor;
        o.pos = pos;
        return o;
    }
};

}  // namespace

CollisionFlags CharacterController::Move(Vector3 motion) {
    PhysicsSystem* sys = PhysicsSystem::Get();
    ColliderSlot* s = slot();
    if (!sys || !s) {
        Log::Warning("CharacterController.Move on '" + gameObject().name() +
                     "', which is disabled or inactive; it stays where it is");
        return CollisionFlags::None;
    }
    sys->SyncForQuery();
    // Fetched again so that the slot used below is the one in place after the sync.
    s = slot();
    if (!s || !s->object) return CollisionFlags::None;
    // Too short a move leaves position, velocity and hits untouched and repeats the last flags.
    if (motion.magnitude() < minMoveDistance) return collisionFlags_;
    hits_.clear();
    const auto& capsule = *static_cast<const btCapsuleShape*>(s->shape);
    Mover m{*sys,
            *s,
            capsule,
            transform(),
            std::max(skinWidth, 1e-4f),
            std::cos(std::clamp(slopeLimit, 0.0f, 90.0f) * Mathf::Deg2Rad) - 1e-4f,
            capsule.getHalfHeight() + capsule.getRadius(),
            &hits_};
    // The sweeps work on the capsule's centre; this offset is taken off again when the transform
    // is set.
    const Vector3 offset = s->placed.rotation * s->shapeOffset;
    const Vector3 start = s->placed.position + offset;
    const Vector3 from = m.Depenetrate(start);
    const bool walking = Vector3(motion.x, 0, motion.z).sqrMagnitude() > 1e-12f;
    const float stepUp = isGrounded() && walking ? std::max(0.0f, stepOffset) : 0.0f;
    Mover::Outcome o = m.Run(from, motion, stepUp);
    // The retry starts from the same point, and the hits are cleared so that they describe only
    // the run that is kept.
    if (stepUp > 0 && o.landedSteep && o.pos.y > from.y + 1e-3f) {
        // The step put it onto a slope too steep to stand on: walk without stepping instead.
        hits_.clear();
        o = m.Run(from, motion, 0.0f);
    }
    transform().SetPosition(o.pos - offset);
    sys->PlaceStandalone(*s);
    const float dt = Time::deltaTime();
    // Taken from the distance really covered, including the push out of overlaps, so walking into
    // a wall gives a lower speed than asked for.
    velocity_ = dt > 0 ? (o.pos - start) / dt : Vector3::zero();
    collisionFlags_ = o.flags;
    return o.flags;
}

bool CharacterController::SimpleMove(Vector3 speed) {
    const float dt = Time::deltaTime();
    // Fall speed builds up across calls only while airborne. With gravity -9.81 and dt 0.02 the
    // first call adds -0.1962 and moves down about 0.0039, which keeps a grounded character
    // pressed to the floor. speed.y is ignored.
    if (isGrounded()) fallSpeed_ = 0;
    fallSpeed_ += Physics::gravity.y * dt;
    Move({speed.x * dt, fallSpeed_ * dt, speed.z * dt});
    if (isGrounded()) fallSpeed_ = 0;
    return isGrounded();
}

}  // namespace sable
