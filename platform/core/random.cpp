/*
 * Keeps one generator state for the whole process and turns its 32-bit draws into floats, integers
 * and vectors. InitState fills the state from a seed; after that each draw goes through Next and
 * advances it. Replaying a result therefore takes the same seed and the same calls in the same
 * order.
 */
#include "platform/core/random.h"

#include <cmath>

namespace sable {
namespace {
// xoshiro128**: small state, good quality, and fully specified, so replays match everywhere.
std::uint32_t gState[4];
std::uint64_t gSeed = 1;

std::uint32_t Rotl(std::uint32_t x, int k) {
    return (x << k) | (x >> (32 - k));
}

std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

// Without a seed the state is all zeros, from which Next would return 0 for ever.
struct Seeder {
    Seeder() { Random::InitState(1); }
} gSeeder;
}  // namespace

std::uint64_t Random::seed() {
    return gSeed;
}

void Random::InitState(std::uint64_t seed) {
    gSeed = seed;
    std::uint64_t s = seed;
    for (int i = 0; i < 4; i += 2) {
        std::uint64_t v = SplitMix(s);
        gState[i] = static_cast<std::uint32_t>(v);
        gState[i + 1] = static_cast<std::uint32_t>(v >> 32);
    }
}

std::uint32_t Random::Next() {
    std::uint32_t result = Rotl(gState[1] * 5, 7) * 9;
    std::uint32_t t = gState[1] << 9;
    gState[2] ^= gState[0];
    gState[3] ^= gState[1];
    gState[1] ^= gState[2];
    gState[0] ^= gState[3];
    gState[2] ^= t;
    gState[3] = Rotl(gState[3], 11);
    return result;
}

float Random::value() {
    // 24 bits spread over [0, 1], both ends reachable.
    return static_cast<float>(Next() >> 8) / static_cast<float>((1u << 24) - 1);
}

float Random::Range(float min, float max) {
    if (max < min) return min;
    return min + (max - min) * value();
}

int Random::Range(int min, int max) {
    // Returns without a draw, so an empty range leaves the sequence where it was.
    if (max <= min) return min;
    // For Range(-2, 3) the span is 5; a draw of 0x80000000 scales to 2, so the result is 0.
    std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min);
    // Multiply-shift: unbiased enough for game use and identical everywhere.
    return min + static_cast<int>((static_cast<std::uint64_t>(Next()) * span) >> 32);
}

Vector3 Random::insideUnitSphere() {
    for (;;) {
        // Braces fix the draw order as x, y, z. Points outside the ball are thrown away, so the
        // number of draws varies.
        Vector3 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.sqrMagnitude() <= 1.0f) return v;
    }
}

Vector3 Random::onUnitSphere() {
    for (;;) {
        Vector3 v = insideUnitSphere();
        float m = v.magnitude();
        if (m > 1e-4f) return v / m;
    }
}

Vector2 Random::insideUnitCircle() {
    for (;;) {
        Vector2 v{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
        if (v.x * v.x + v.y * v.y <= 1.0f) return v;
    }
}

}  // namespace sable
