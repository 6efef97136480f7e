/*
 * Shows tracers and impacts through the VisualEffects feed and keeps the ids it returns in two
 * fixed rings, with the real time at which each showing ends. lastTracer_ ties the two kinds
 * together: an impact can cut short the newest tracer of the same frame, so a shot's tracer has to
 * be sent before its impact. Because the times are real time, the bookkeeping runs on while game
 * time is stopped.
 */
#include "platform/fps/WeaponEffects.h"

#include <algorithm>

#include "platform/core/engine.h"
#include "platform/fps/CharacterDamage.h"
#include "platform/fps/LocationDamage.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"

namespace sable {

template <std::size_t N, typename S>
S& WeaponEffects::Next(std::array<S, N>& ring, std::size_t& next) {
    // A slot whose time has passed is taken over without a Remove. Its id goes to 0, so it counts
    // as free until the caller stores a new one.
    S& slot = ring[next];
    next = (next + 1) % N;
    if (slot.id != 0 && slot.until > Time::realtimeAsDouble()) VisualEffects::Remove(slot.id);
    slot.id = 0;
    return slot;
}

void WeaponEffects::BulletTracers(Vector3 direction, Vector3 position, float distance,
                                  bool playerShot, bool silenced) {
    const float m = direction.magnitude();
    if (silenced || !(m > 1e-6f)) return;
    const Vector3 dir = direction / m;
    const float length = distance > 0.0f ? distance : tracerRange;
    // Capped at the length, so a short player shot never gets a negative tracer: with a gap of
    // 1.5, a 1 metre shot leaves 0 metres.
    const float gap = playerShot ? std::min(playerTracerGap, length) : 0.0f;
    if (lastTracer_ && lastTracer_->frame != Time::frameCount()) lastTracer_ = nullptr;

    TracerSlot& slot = Next(tracers_, nextTracer_);
    slot.from = position + dir * gap;
    slot.direction = dir;
    slot.length = length - gap;
    slot.frame = Time::frameCount();
    slot.until = Time::realtimeAsDouble() + VisualEffects::kTracerSeconds;
    slot.id = VisualEffects::Tracer(slot.from, slot.from + dir * slot.length);
    lastTracer_ = &slot;
}

void WeaponEffects::ImpactEffects(Collider* hitCollider, Vector3 point, bool bulletMark,
                                  bool isMeleeAttack, Vector3 normal) {
    const bool flesh = hitCollider && (hitCollider->GetComponent<LocationDamage>() ||
                                       hitCollider->GetComponentInParent<CharacterDamage>());
    const double now = Time::realtimeAsDouble();

    // The shot that made this impact stopped here: so does its tracer.
    if (TracerSlot* t = lastTracer_; t && t->frame == Time::frameCount()) {
        // Projects the impact onto the tracer's line. On a tracer 50 long, an impact 20 along and
        // 0.3 to the side is within the default 0.6 tolerance and shortens it to 20; one 0.8 to
        // the side leaves it alone.
        const float along = Vector3::Dot(point - t->from, t->direction);
        const Vector3 nearest = t->from + t->direction * along;
        if (along > 0.0f && along < t->length &&
            Vector3::Distance(nearest, point) <= impactOnTracerTolerance) {
            t->length = along;
            VisualEffects::EndTracerAt(t->id, point);
        }
        lastTracer_ = nullptr;
    }

    Slot& puff = Next(impacts_, nextImpact_);
    puff.id = VisualEffects::Impact(point, normal,
                                    flesh ? VisualEffect::Surface::Flesh : VisualEffect::Surface::Hard);
    puff.until = now + VisualEffects::kImpactSeconds;
    if (bulletMark && !isMeleeAttack && !flesh) {
        // The hole takes its own slot in the same ring, so 24 marked hits on hard surfaces go once
        // round all 48.
        Slot& hole = Next(impacts_, nextImpact_);
        hole.id = VisualEffects::Mark(point, normal);
        hole.until = now + VisualEffects::kMarkSeconds;
    }
}

std::size_t WeaponEffects::ShowingTracers() const {
    const double now = Time::realtimeAsDouble();
    return static_cast<std::size_t>(std::count_if(tracers_.begin(), tracers_.end(), [now](const TracerSlot& s) {
        return s.id != 0 && s.until >= now;
    }));
}

std::size_t WeaponEffects::ShowingImpacts() const {
    const double now = Time::realtimeAsDouble();
    return static_cast<std::size_t>(std::count_if(impacts_.begin(), impacts_.end(), [now](const Slot& s) {
        return s.id != 0 && s.until >= now;
    }));
}

}  // namespace sable
