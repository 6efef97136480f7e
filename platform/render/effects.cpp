#include "platform/render/effects.h"

#include <algorithm>
#include <vector>

#include "platform/core/engine.h"

namespace sable {
namespace {

// A busy firefight shows a few dozen at once; beyond this the oldest go first.
constexpr std::size_t kMaxEffects = 256;
constexpr float kTracerSeconds = 0.08f;
constexpr float kFlashSeconds = 0.05f;
constexpr float kExplosionSeconds = 0.6f;

std::vector<VisualEffect>& Feed() {
    static std::vector<VisualEffect> feed = [] {
        std::vector<VisualEffect> v;
        v.reserve(kMaxEffects);
        return v;
    }();
    return feed;
}

void Add(const VisualEffect& effect) {
    auto& feed = Feed();
    if (feed.size() >= kMaxEffects) feed.erase(feed.begin());
    feed.push_back(effect);
}

}  // namespace

namespace VisualEffects {

void Tracer(Vector3 from, Vector3 to) {
    Add({VisualEffect::Kind::Tracer, from, to, 0, Time::realtimeAsDouble(), kTracerSeconds});
}

void MuzzleFlash(Vector3 at) {
    Add({VisualEffect::Kind::MuzzleFlash, at, at, 0, Time::realtimeAsDouble(), kFlashSeconds});
}

void Explosion(Vector3 center, float radius) {
    Add({VisualEffect::Kind::Explosion, center, center, std::max(radius, 0.0f),
         Time::realtimeAsDouble(), kExplosionSeconds});
}

std::span<const VisualEffect> Live(double now) {
    auto& feed = Feed();
    // A clock that went back (a fresh world) ends everything from before.
    std::erase_if(feed, [now](const VisualEffect& e) { return now < e.start || now - e.start > e.length; });
    return feed;
}

void Clear() {
    Feed().clear();
}

}  // namespace VisualEffects
}  // namespace sable
