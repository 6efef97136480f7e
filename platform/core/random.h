// The game's one seeded random generator. The same seed gives the same sequence on every
// machine and compiler (our own generator and mappings, not the standard distributions).
#pragma once

#include <cstdint>

#include "platform/core/math.h"

namespace sable {

class Random {
public:
    static void InitState(std::uint64_t seed);
    // The seed last given to InitState (1 at start): other seeded streams derive from it, so
    // they replay with the game without drawing from its sequence.
    static std::uint64_t seed();
    // Uniform in [0, 1].
    static float value();
    // Uniform in [min, max] (inclusive); min when max < min.
    static float Range(float min, float max);
    // Uniform integer in [min, max) (max exclusive); min when max <= min.
    static int Range(int min, int max);
    static Vector3 insideUnitSphere();
    static Vector3 onUnitSphere();
    static Vector2 insideUnitCircle();
    // Raw 32 random bits.
    static std::uint32_t Next();
};

}  // namespace sable
