// Short-lived sights of the fight that have no scene object of their own: tracers of the
// player's hitscan shots, muzzle flashes and explosions. The game reports them as they happen;
// the window's renderer draws them for a moment. Headless, nothing reads them and the feed only
// keeps its last few entries, so reporting costs next to nothing.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/math.h"

namespace sable {

struct VisualEffect {
    enum class Kind : std::uint8_t { Tracer, MuzzleFlash, Explosion };
    Kind kind = Kind::Tracer;
    Vector3 from;       // tracer start, flash or explosion centre
    Vector3 to;         // tracer end
    float radius = 0;   // explosion's full radius, metres
    double start = 0;   // Time::realtimeAsDouble() when it happened
    float length = 0;   // seconds it stays
};

namespace VisualEffects {
// A bullet's path from the muzzle to where it stopped (its hit or its range).
void Tracer(Vector3 from, Vector3 to);
void MuzzleFlash(Vector3 at);
// An explosion, drawn as a sphere growing to `radius` metres and fading.
void Explosion(Vector3 center, float radius);
// The effects still showing at real time `now`, oldest first. Transient: do not store.
std::span<const VisualEffect> Live(double now);
// Forgets every effect (Engine::Reset).
void Clear();
}  // namespace VisualEffects

}  // namespace sable
