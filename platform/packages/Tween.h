// The tween facility: moves, scales or counts a value from where it is to a target over a
// duration, shaped by an easing curve, on the game clock (frozen while the time scale is 0) or
// on the real clock.
//
//   Tween::Scale(row, Vector3::one(), 0.5f).SetEase(Ease::EaseOutBack);
//   Tween::MoveLocal(panel, Vector3::zero(), 0.5f).SetEase(Ease::EaseOutBack).SetDelay(0.5f);
//   Tween::Value(*this, 0, 100, 2, [this](float v) { ... }).SetClock(TweenClock::Real);
//
// Tweens advance in the frame's system step (after Update and the routines, before
// LateUpdate): one made before that step of a frame takes its first step in that frame, one
// made later (LateUpdate, between frames, or in a tween's own callbacks) in the next frame. A
// tween reads its start value when it starts (after its delay) and writes the exact target on
// its last step, the one on which its clock reaches the duration. A tween whose object is
// destroyed ends quietly: no further write, no completion callback. Tweens keep running on
// inactive objects. Two tweens of the same property both write it, in no set order, so
// cancel the old one when replacing it. Steady-state steps do not allocate.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

// Easing curves over t in 0..1, each 0 at 0 and 1 at 1. The back curves overshoot (by about
// 10 % for EaseOutBack) before they settle.
enum class Ease {
    Linear,
    EaseInQuad,
    EaseOutQuad,
    EaseInOutQuad,
    EaseInCubic,
    EaseOutCubic,
    EaseInOutCubic,
    EaseInBack,
    EaseOutBack,
    EaseInOutBack,
};

enum class TweenClock {
    Game,  // game time: scaled, frozen while the time scale is 0
    Real,  // the runner's clock: goes on while the game is frozen (result screens, pauses)
};

// A started tween: set it up further right after making it, test or cancel it later. Reads as
// not active once the tween ended for any reason. Setters on an ended tween do nothing.
class TweenHandle {
public:
    TweenHandle() = default;

    TweenHandle& SetEase(Ease ease);
    // Seconds on the tween's clock before it starts; set before its first step.
    TweenHandle& SetDelay(float seconds);
    TweenHandle& SetClock(TweenClock clock);
    // Called once, after the last write, when the tween runs to its end (not when cancelled or
    // when its object is destroyed).
    TweenHandle& OnComplete(std::function<void()> callback);

    bool IsActive() const;
    // Ends the tween where it is, without completion.
    void Cancel();

    friend bool operator==(const TweenHandle&, const TweenHandle&) = default;

private:
    friend struct TweenAccess;
    TweenHandle(std::uint32_t index, std::uint32_t generation)
        : index_(index), generation_(generation) {}
    std::uint32_t index_ = 0;
    std::uint32_t generation_ = 0;  // 0 never names a tween
};

class Tween {
public:
    // World position of `target` to `to` over `duration` seconds (0 or less: one step).
    static TweenHandle Move(SceneObject& target, Vector3 to, float duration);
    // Local position (relative to the parent; a panel's place on its canvas).
    static TweenHandle MoveLocal(SceneObject& target, Vector3 to, float duration);
    // Local scale.
    static TweenHandle Scale(SceneObject& target, Vector3 to, float duration);
    // A float from `from` to `to`, handed to `onUpdate` on every step. The tween belongs to
    // `owner` (an object or component): it ends quietly when the owner is destroyed and is
    // cancelled with it.
    static TweenHandle Value(Object& owner, float from, float to, float duration,
                             std::function<void(float)> onUpdate);

    // Ends every tween of `target` where it is, without completion; returns how many.
    static int Cancel(const Object& target);
    static bool IsTweening(const Object& target);
    // Tweens under way (for tools and tests).
    static int ActiveCount();

    // The curve's value at t (t clamped to 0..1).
    static float Evaluate(Ease ease, float t);
};

}  // namespace sable
