// The package's weapon effects: bullet tracers and impact effects (a puff, and a bullet hole on
// hard surfaces), shown by the window's renderer through the effects feed. It sits on the
// player's weapon object, and every gun that shows its shots asks it, the soldiers' guns too.
//
// Both kinds come from fixed pools reused round a ring, so a shot allocates nothing and one
// weapon effects component never shows more than its pool holds: when the ring comes round to an
// effect still showing, that oldest one gives way.
#pragma once

#include <array>
#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/scene.h"

namespace sable {

class Collider;

class WeaponEffects : public Component {
public:
    static constexpr std::size_t kTracerPool = 32;
    static constexpr std::size_t kImpactPool = 48;  // each impact may hold a puff and a hole

    // --- settings ---
    // Metres a tracer flies when the caller gives it no distance of its own.
    float tracerRange = 120.0f;
    // Metres of a player's own tracer left undrawn at its start, so the streak does not cross the
    // player's sight right at the gun.
    float playerTracerGap = 1.5f;
    // How far an impact may lie off a tracer sent in the same frame and still end it there,
    // metres (the spread of the shot's own ray against the tracer's line).
    float impactOnTracerTolerance = 0.6f;

    // A tracer from `position` along `direction` (need not be unit length; a zero direction shows
    // nothing). It flies `distance` metres, or `tracerRange` when `distance` is zero or less,
    // and stops where an impact reported later in the same frame lies on its line.
    // `playerShot`: the player's own gun (its first metres are left out). `silenced`: a
    // suppressed gun fires no tracer round, so nothing is shown.
    void BulletTracers(Vector3 direction, Vector3 position, float distance, bool playerShot,
                       bool silenced);
    // The effects of a shot or blow striking `hitCollider` (may be null) at `point` on a surface
    // facing `normal`: a puff (blood on a character's body part, dust and a spark elsewhere)
    // and, when `bulletMark` is set and it is neither flesh nor a blade's blow
    // (`isMeleeAttack`), a bullet hole that stays a while. Ends the frame's tracer at `point`.
    void ImpactEffects(Collider* hitCollider, Vector3 point, bool bulletMark, bool isMeleeAttack,
                       Vector3 normal);

    // Effects of this component that the feed still shows. For tests and the developer overlay.
    std::size_t ShowingTracers() const;
    std::size_t ShowingImpacts() const;

private:
    struct Slot {
        std::uint32_t id = 0;  // the feed's name for it; 0 when free
        double until = 0;      // real time its showing ends
    };
    struct TracerSlot : Slot {
        Vector3 from, direction;
        float length = 0;
        std::uint64_t frame = 0;  // frame it was fired in
    };
    // Takes the next slot of a ring, ending the effect it still shows.
    template <std::size_t N, typename S>
    static S& Next(std::array<S, N>& ring, std::size_t& next);

    std::array<TracerSlot, kTracerPool> tracers_{};
    std::array<Slot, kImpactPool> impacts_{};
    std::size_t nextTracer_ = 0, nextImpact_ = 0;
    // The newest tracer, which an impact in the same frame may end early.
    TracerSlot* lastTracer_ = nullptr;
};

}  // namespace sable
