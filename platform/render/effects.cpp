#include "platform/render/effects.h"

#include <algorithm>
#include <vector>

#include "platform/core/engine.h"

namespace sable {
namespace {

// A busy firefight shows a few dozen at once, and bullet holes stay a while; beyond this the
// oldest go first.
constexpr std::size_t kMaxEffects = 512;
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

std::uint32_t nextId = 1;

std::uint32_t Add(VisualEffect effect) {
    auto& feed = Feed();
    if (feed.size() >= kMaxEffects) {
        // Headless nobody reads the feed, so what has ended piles up: clear it in one go, and
        // when the feed is still crowded let the oldest quarter go, so a full feed costs one
        // move now and then rather than one per effect.
        const double now = effect.start;
        std::erase_if(feed, [now](const VisualEffect& e) { return now < e.start || now - e.start > e.length; });
        if (feed.size() >= kMaxEffects * 3 / 4)
            feed.erase(feed.begin(), feed.begin() + static_cast<std::ptrdiff_t>(kMaxEffects / 4));
    }
    effect.id = nextId++;
    if (nextId == 0) nextId = 1;
    feed.push_back(effect);
    return effect.id;
}

VisualEffect* Find(std::uint32_t id) {
    if (id == 0) return nullptr;
    auto& feed = Feed();
    // Callers ask about what they reported last, so look from the newest end.
    for (auto it = feed.rbegin(); it != feed.rend(); ++it)
        if (it->id == id) return &*it;
    return nullptr;
}

VisualEffect Make(VisualEffect::Kind kind, Vector3 from, Vector3 to, float seconds) {
    VisualEffect e;
    e.kind = kind;
    e.from = from;
    e.to = to;
    e.start = Time::realtimeAsDouble();
    e.length = seconds;
    return e;
}

Vector3 Unit(Vector3 v) {
    const float m = v.magnitude();
    return m > 1e-6f ? v / m : Vector3::up();
}

}  // namespace

namespace VisualEffects {

std::uint32_t Tracer(Vector3 from, Vector3 to) {
    return Add(Make(VisualEffect::Kind::Tracer, from, to, kTracerSeconds));
}

void MuzzleFlash(Vector3 at) {
    Add(Make(VisualEffect::Kind::MuzzleFlash, at, at, kFlashSeconds));
}

void Explosion(Vector3 center, float radius) {
    VisualEffect e = Make(VisualEffect::Kind::Explosion, center, center, kExplosionSeconds);
    e.radius = std::max(radius, 0.0f);
    Add(e);
}

std::uint32_t Impact(Vector3 point, Vector3 normal, VisualEffect::Surface surface) {
    VisualEffect e = Make(VisualEffect::Kind::Impact, point, point, kImpactSeconds);
    e.normal = Unit(normal);
    e.surface = surface;
    return Add(e);
}

std::uint32_t Mark(Vector3 point, Vector3 normal) {
    VisualEffect e = Make(VisualEffect::Kind::Mark, point, point, kMarkSeconds);
    e.normal = Unit(normal);
    return Add(e);
}

bool EndTracerAt(std::uint32_t id, Vector3 to) {
    VisualEffect* e = Find(id);
    if (!e || e->kind != VisualEffect::Kind::Tracer) return false;
    e->to = to;
    return true;
}

void Remove(std::uint32_t id) {
    auto& feed = Feed();
    std::erase_if(feed, [id](const VisualEffect& e) { return id != 0 && e.id == id; });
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
