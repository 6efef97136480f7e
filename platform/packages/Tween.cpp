/*
 * Runs a pool of tweens, stepped once per frame, that writes eased values to transforms or hands
 * them to a callback. Each static factory fills a Record and passes it to the pool, which stores
 * it in a slot and returns the slot's index with a generation number. Handle calls look the record
 * up again by that pair, so they keep no pointer into the pool. PostUpdate runs down the delay,
 * advances the clock, applies the eased value and frees the slot before it reports completion.
 */
#include "platform/packages/Tween.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "platform/core/engine.h"

namespace sable {

// The tween pool's side of TweenHandle.
struct TweenAccess {
    static TweenHandle Make(std::uint32_t index, std::uint32_t generation) {
        return {index, generation};
    }
};

namespace {

// A clock this close to the duration (or the end of the delay) counts as there: a tween of
// 0.5 s ends on the 30th frame of 1/60 s even though the frame steps do not add up to 0.5
// exactly.
constexpr float kEndSlack = 1e-5f;

enum class Kind { Move, MoveLocal, Scale, Value };

struct Record {
    Ref<Object> target;
    Kind kind = Kind::Value;
    Ease ease = Ease::Linear;
    TweenClock clock = TweenClock::Game;
    Vector3 from, to;
    float fromValue = 0.0f, toValue = 0.0f;
    float duration = 0.0f;
    float delayLeft = 0.0f;
    double elapsed = 0.0;
    std::function<void(float)> onUpdate;
    std::function<void()> onComplete;
    std::uint32_t generation = 0;
    bool inUse = false;
    // Set on the first step past the delay; from then on `from` is fixed and SetDelay has no
    // effect.
    bool started = false;
    bool fresh = false;  // made during this step; waits for the next frame
};

// Generations never repeat, not even across Engine::Reset, so a stale handle never names a
// newer tween.
std::uint32_t NextGeneration() {
    static std::uint32_t last = 0;
    // Skips 0 when the counter wraps, since Live takes 0 to mean no tween.
    if (++last == 0) ++last;
    return last;
}

class TweenSystem final : public EngineSystem {
public:
    static TweenSystem* Find() { return Engine::GetSystem<TweenSystem>(); }
    // Creates the system when the first tween is made. The reference is taken before the move
    // because `s` is null afterwards, while the object itself stays where it is.
    static TweenSystem& Get() {
        if (TweenSystem* s = Find()) return *s;
        auto s = std::make_unique<TweenSystem>();
        TweenSystem& ref = *s;
        Engine::AddSystem(std::move(s));
        return ref;
    }

    TweenHandle Make(Record r);
    Record* Resolve(std::uint32_t index, std::uint32_t generation) {
        if (index >= records_.size()) return nullptr;
        Record& r = records_[index];
        return r.inUse && r.generation == generation ? &r : nullptr;
    }
    // Expects a slot in use: freeing one twice would list its index twice and give two tweens the
    // same slot. The record stays in place so that the indexes in other handles keep their
    // meaning.
    void Free(std::size_t index) {
        Record& r = records_[index];
        r.inUse = false;
        r.target.Reset();
        r.onUpdate = nullptr;
        r.onComplete = nullptr;
        free_.push_back(static_cast<std::uint32_t>(index));
    }
    int Cancel(Handle target) {
        int n = 0;
        for (std::size_t i = 0; i < records_.size(); ++i) {
            if (records_[i].inUse && records_[i].target.GetHandle() == target) {
                Free(i);
                ++n;
            }
        }
        return n;
    }
    bool IsTweening(Handle target) const {
        for (const Record& r : records_)
            if (r.inUse && r.target.GetHandle() == target) return true;
        return false;
    }
    int ActiveCount() const {
        return static_cast<int>(std::count_if(records_.begin(), records_.end(),
                                              [](const Record& r) { return r.inUse; }));
    }

    void PostUpdate(float dt) override;

private:
    static void Apply(const Record& r, Object& target, float eased);

    std::vector<Record> records_;
    std::vector<std::uint32_t> free_;
    bool stepping_ = false;
    bool anyFresh_ = false;
};

// Reuses the slot freed last before growing the pool. That slot may lie ahead of the loop in
// PostUpdate, so a tween made by a callback is marked fresh and passed over until the next frame.
TweenHandle TweenSystem::Make(Record r) {
    r.inUse = true;
    r.generation = NextGeneration();
    r.fresh = stepping_;
    anyFresh_ = anyFresh_ || stepping_;
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
        records_[index] = std::move(r);
    } else {
        index = static_cast<std::uint32_t>(records_.size());
        records_.push_back(std::move(r));
    }
    return TweenAccess::Make(index, records_[index].generation);
}

void TweenSystem::PostUpdate(float dt) {
    stepping_ = true;
    const float realDt = Time::unscaledDeltaTime();
    // Indexes, not references: callbacks may make tweens and so move the records.
    for (std::size_t i = 0; i < records_.size(); ++i) {
        Record* r = &records_[i];
        if (!r->inUse || r->fresh) continue;
        Object* target = r->target.Get();
        if (!target || target->IsDestroyPending()) {
            Free(i);
            continue;
        }
        float step = r->clock == TweenClock::Real ? realDt : dt;
        if (r->delayLeft > 0.0f) {
            // With 0.05 s left and steps of 0.02 s, the delay goes to 0.03, 0.01 and then -0.01,
            // and that last 0.01 s already counts towards the motion.
            r->delayLeft -= step;
            if (r->delayLeft > kEndSlack) continue;
            // The part of this step past the delay; rounding alone does not start the motion.
            step = -r->delayLeft > kEndSlack ? -r->delayLeft : 0.0f;
            r->delayLeft = 0.0f;
        }
        // The start value is read here and not in Make, so whatever moved the object during the
        // delay is taken into account. The cast holds because the factories for the other kinds
        // accept only a SceneObject.
        if (!r->started) {
            r->started = true;
            if (r->kind != Kind::Value) {
                Transform& t = static_cast<SceneObject*>(target)->transform();
                r->from = r->kind == Kind::Move        ? t.position()
                          : r->kind == Kind::MoveLocal ? t.localPosition()
                                                       : t.localScale();
            }
        }
        r->elapsed += step;
        // A duration of 0 or less is done at once, which also keeps it out of the division below.
        const bool done = r->duration <= 0.0f || r->elapsed >= r->duration - kEndSlack;
        const float t = done ? 1.0f : static_cast<float>(r->elapsed / r->duration);
        // onUpdate may cancel this tween and make another that takes over the slot; the saved
        // generation tells the two apart after the call.
        const std::uint32_t generation = r->generation;
        Apply(*r, *target, Tween::Evaluate(r->ease, t));
        r = &records_[i];
        if (!r->inUse || r->generation != generation || !done) continue;
        // Taken out before Free clears it. With the slot released first, the callback finds its
        // own tween inactive and may start a new one, even in this same slot.
        std::function<void()> complete = std::move(r->onComplete);
        Free(i);
        if (complete) complete();
    }
    stepping_ = false;
    // Cleared only after the loop, so that no tween made during it is stepped in the same frame.
    if (anyFresh_) {
        for (Record& r : records_)
            r.fresh = false;
        anyFresh_ = false;
    }
}

void TweenSystem::Apply(const Record& r, Object& target, float eased) {
    if (r.kind == Kind::Value) {
        // Going from 10 to 20 with `eased` at 1.1 hands over 21, past the end value.
        if (r.onUpdate) r.onUpdate(r.fromValue + (r.toValue - r.fromValue) * eased);
        return;
    }
    // Not Vector3::Lerp: the back curves leave 0..1 on purpose.
    const Vector3 v = r.from + (r.to - r.from) * eased;
    Transform& t = static_cast<SceneObject&>(target).transform();
    switch (r.kind) {
        case Kind::Move:
            t.SetPosition(v);
            break;
        case Kind::MoveLocal:
            t.SetLocalPosition(v);
            break;
        case Kind::Scale:
            t.SetLocalScale(v);
            break;
        case Kind::Value:
            break;
    }
}

TweenHandle MakeTransformTween(SceneObject& target, Kind kind, Vector3 to, float duration) {
    Record r;
    r.target = &target;
    r.kind = kind;
    r.to = to;
    r.duration = duration;
    return TweenSystem::Get().Make(std::move(r));
}

}  // namespace

// --- TweenHandle ------------------------------------------------------------------------------

namespace {
Record* Live(std::uint32_t index, std::uint32_t generation) {
    if (generation == 0) return nullptr;
    TweenSystem* s = TweenSystem::Find();
    return s ? s->Resolve(index, generation) : nullptr;
}
}  // namespace

TweenHandle& TweenHandle::SetEase(Ease ease) {
    // On a running tween the next step puts the elapsed time through the new curve, so the value
    // can jump.
    if (Record* r = Live(index_, generation_)) r->ease = ease;
    return *this;
}

TweenHandle& TweenHandle::SetDelay(float seconds) {
    // Replaces what is left of the delay instead of adding to it; a negative value acts like 0.
    if (Record* r = Live(index_, generation_); r && !r->started) r->delayLeft = seconds;
    return *this;
}

TweenHandle& TweenHandle::SetClock(TweenClock clock) {
    if (Record* r = Live(index_, generation_)) r->clock = clock;
    return *this;
}

TweenHandle& TweenHandle::OnComplete(std::function<void()> callback) {
    if (Record* r = Live(index_, generation_)) r->onComplete = std::move(callback);
    return *this;
}

bool TweenHandle::IsActive() const {
    return Live(index_, generation_) != nullptr;
}

void TweenHandle::Cancel() {
    if (Live(index_, generation_)) TweenSystem::Find()->Free(index_);
}

// --- Tween ------------------------------------------------------------------------------------

TweenHandle Tween::Move(SceneObject& target, Vector3 to, float duration) {
    return MakeTransformTween(target, Kind::Move, to, duration);
}

TweenHandle Tween::MoveLocal(SceneObject& target, Vector3 to, float duration) {
    return MakeTransformTween(target, Kind::MoveLocal, to, duration);
}

TweenHandle Tween::Scale(SceneObject& target, Vector3 to, float duration) {
    return MakeTransformTween(target, Kind::Scale, to, duration);
}

TweenHandle Tween::Value(Object& owner, float from, float to, float duration,
                         std::function<void(float)> onUpdate) {
    Record r;
    r.target = &owner;
    r.kind = Kind::Value;
    r.fromValue = from;
    r.toValue = to;
    r.duration = duration;
    r.onUpdate = std::move(onUpdate);
    return TweenSystem::Get().Make(std::move(r));
}

int Tween::Cancel(const Object& target) {
    TweenSystem* s = TweenSystem::Find();
    return s ? s->Cancel(target.GetHandle()) : 0;
}

bool Tween::IsTweening(const Object& target) {
    TweenSystem* s = TweenSystem::Find();
    return s && s->IsTweening(target.GetHandle());
}

int Tween::ActiveCount() {
    TweenSystem* s = TweenSystem::Find();
    return s ? s->ActiveCount() : 0;
}

float Tween::Evaluate(Ease ease, float t) {
    t = Mathf::Clamp01(t);
    constexpr float c1 = 1.70158f;  // the customary overshoot of the back curves
    constexpr float c2 = c1 * 1.525f;
    constexpr float c3 = c1 + 1.0f;
    switch (ease) {
        case Ease::Linear:
            return t;
        case Ease::EaseInQuad:
            return t * t;
        case Ease::EaseOutQuad:
            return 1.0f - (1.0f - t) * (1.0f - t);
        case Ease::EaseInOutQuad:
            // The halves meet at t = 0.5, where both formulas give 0.5; t = 0.75 gives 1 - 0.25 /
            // 2 = 0.875.
            return t < 0.5f ? 2.0f * t * t : 1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t) / 2.0f;
        case Ease::EaseInCubic:
            return t * t * t;
        case Ease::EaseOutCubic: {
            const float u = 1.0f - t;
            return 1.0f - u * u * u;
        }
        case Ease::EaseInOutCubic: {
            if (t < 0.5f) return 4.0f * t * t * t;
            const float u = 2.0f - 2.0f * t;
            return 1.0f - u * u * u / 2.0f;
        }
        case Ease::EaseInBack:
            // Dips below 0 first: t = 0.5 gives about 0.338 - 0.425 = -0.088.
            return c3 * t * t * t - c1 * t * t;
        case Ease::EaseOutBack: {
            // EaseInBack turned end for end: t = 0.5 gives u = -0.5 and about 1.088.
            const float u = t - 1.0f;
            return 1.0f + c3 * u * u * u + c1 * u * u;
        }
        case Ease::EaseInOutBack: {
            if (t < 0.5f) {
                // Each half runs a back curve on a doubled t and halves the result: t = 0.25 gives
                // u = 0.5 and about -0.1, t = 0.75 about 1.1.
                const float u = 2.0f * t;
                return u * u * ((c2 + 1.0f) * u - c2) / 2.0f;
            }
            const float u = 2.0f * t - 2.0f;
            return (u * u * ((c2 + 1.0f) * u + c2) + 2.0f) / 2.0f;
        }
    }
    return t;
}

}  // namespace sable
