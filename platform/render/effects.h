// Short-lived sights of the fight that have no scene object of their own: tracers of hitscan
// shots, muzzle flashes, explosions, and the puffs and marks where bullets strike. The game
// reports them as they happen; the window's renderer draws them for a moment. Headless, nothing
// reads them and the feed only keeps its last few entries, so reporting costs next to nothing.
#pragma once

#include <cstdint>
#include <span>

#include "platform/core/math.h"

namespace sable {

struct VisualEffect {
    enum class Kind : std::uint8_t { Tracer, MuzzleFlash, Explosion, Impact, Mark };
    // What an impact struck: it throws dust and sparks, or blood.
    enum class Surface : std::uint8_t { Hard, Flesh };
    Kind kind = Kind::Tracer;
    Vector3 from;       // tracer start, flash, explosion or impact centre
    Vector3 to;         // tracer end
    float radius = 0;   // explosion's full radius, metres
    double start = 0;   // Time::realtimeAsDouble() when it happened
    float length = 0;   // seconds it stays
    Vector3 normal;     // impacts and marks: the struck surface's outward normal (unit)
    Surface surface = Surface::Hard;
    std::uint32_t id = 0;  // names it for EndTracerAt and Remove; never 0
};

namespace VisualEffects {
// How long each kind stays, seconds.
inline constexpr float kTracerSeconds = 0.08f;
inline constexpr float kImpactSeconds = 0.35f;
inline constexpr float kMarkSeconds = 8.0f;

// A bullet's path from the muzzle to where it stopped (its hit or its range).
std::uint32_t Tracer(Vector3 from, Vector3 to);
void MuzzleFlash(Vector3 at);
// An explosion, drawn as a sphere growing to `radius` metres and fading.
void Explosion(Vector3 center, float radius);
// The puff where a bullet or blade struck a surface facing `normal`.
std::uint32_t Impact(Vector3 point, Vector3 normal, VisualEffect::Surface surface);
// A bullet hole left on a surface facing `normal`; it stays kMarkSeconds.
std::uint32_t Mark(Vector3 point, Vector3 normal);
// Moves the end of tracer `id`, while it still shows (a bullet that stopped short of where the
// tracer was sent). False when it has gone or `id` is no tracer.
bool EndTracerAt(std::uint32_t id, Vector3 to);
// Takes effect `id` off the feed now, if it still shows.
void Remove(std::uint32_t id);
// The effects still showing at real time `now`, oldest first. Transient: do not store.
std::span<const VisualEffect> Live(double now);
// Forgets every effect (Engine::Reset).
void Clear();
}  // namespace VisualEffects

}  // namespace sable
