// Timed routines: C++20 coroutines that wait and resume, run by a component.
//
//   Routine Enemy_Controller::WaitInCover() {
//       co_await WaitForSeconds(2);          // game time; frozen while the time scale is 0
//       co_await WaitForSecondsRealtime(.5); // real time; goes on while the game is frozen
//       co_await NextFrame();                // resume in the next frame's routine step
//       co_await EndOfFrame();               // resume at the end of this frame
//       co_await WaitUntil([&] { return ready; });
//       co_await AgentAlertBeh();            // run another routine to its end, then go on
//   }
//   runner.StartRoutine(WaitInCover());
//
// A Routine object is only a recipe until a component starts it; the runner then owns it.
// Starting runs it at once up to its first wait (as a call would). A routine ends when its body
// returns, when its runner's StopRoutine/StopAllRoutines ends it, when the runner's object is
// deactivated or destroyed, or when the component whose member it is has been destroyed.
// Disabling the runner component does not end it. An exception escaping the body ends the
// routine with an error in the log; the game goes on.
#pragma once

#include <coroutine>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/core/object.h"

namespace sable {

class Component;
class RoutineScheduler;
struct RoutineState;

// Identifies a started routine; reads as not running once it ended for any reason.
struct RoutineHandle {
    std::uint32_t index = 0;
    std::uint32_t generation = 0;
    bool IsRunning() const;
    explicit operator bool() const { return IsRunning(); }
    friend constexpr bool operator==(RoutineHandle, RoutineHandle) = default;
};

namespace routine_detail {
// Handle of the component whose member function the coroutine is, when it is one.
template <class Self>
Handle OwnerOf(Self& self) {
    if constexpr (std::is_base_of_v<Object, std::remove_cvref_t<Self>>)
        return static_cast<const Object&>(self).GetHandle();
    else
        return {};
}
}  // namespace routine_detail

class [[nodiscard]] Routine {
public:
    struct promise_type {
        promise_type() = default;
        // Member coroutines receive their object first: remembering it lets the scheduler end
        // the routine instead of resuming into a destroyed component.
        template <class Self, class... Rest>
        explicit promise_type(Self& self, Rest&...) : bodyOwner(routine_detail::OwnerOf(self)) {}

        Routine get_return_object() {
            return Routine(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception();  // the error goes to the routine's state

        // Whether its body is executing (on the C++ stack); when the next-frame step resumed it,
        // also whether the body then began another next-frame wait, so that the step keeps it
        // where it is in its list instead of the awaiter appending it.
        enum class Run : std::uint8_t { Idle, Resumed, ResumedByFrameStep, WaitsAgain };

        // What the next-frame step reads and writes on every resume, together at the front of
        // the frame, beside the resume address: that step never has to visit the routine's state.
        std::uint32_t frameSlot = UINT32_MAX;  // its place in the next-frame list while there
        Run run = Run::Idle;
        // The component whose member the body is is another than the runner: it may go first, so
        // each resume checks it (a runner's own members end with it).
        bool checkOwner = false;
        RoutineState* state = nullptr;  // set by the scheduler when started
        Handle bodyOwner;
        // Nothing here has a destructor (the error lives in the state), which keeps the frame's
        // own code lean on every resume.
    };
    using CoHandle = std::coroutine_handle<promise_type>;

    Routine() = default;
    Routine(Routine&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    Routine& operator=(Routine&& o) noexcept {
        if (this != &o) {
            Reset();
            h_ = std::exchange(o.h_, {});
        }
        return *this;
    }
    ~Routine() { Reset(); }

    bool IsValid() const { return static_cast<bool>(h_); }
    // Hands the coroutine to the scheduler.
    CoHandle Release() { return std::exchange(h_, {}); }

    // Awaiting a routine runs it as a child on the same runner; the awaiting routine goes on
    // when the child ends. Ending the parent ends the child too, and an error that ends the
    // child goes on in the parent, as from a call.
    bool await_ready() const noexcept { return !h_; }
    bool await_suspend(CoHandle parent);
    void await_resume();

private:
    explicit Routine(CoHandle h) : h_(h) {}
    void Reset() {
        if (h_) h_.destroy();
        h_ = {};
    }
    CoHandle h_;
    RoutineState* awaiting_ = nullptr;  // the parent, while this routine runs as its child
};

namespace routine_detail {
// The next-frame waits, the one list every waiting routine joins each frame: the awaiter
// appends to it without a call (growing it is the rare call, made last so the append stays
// lean). A routine that ends while it waits there leaves an empty entry (the scheduler clears
// the slot its promise remembers), which the frame step skips.
class FrameWaits {
public:
    FrameWaits() = default;
    FrameWaits(const FrameWaits&) = delete;
    FrameWaits& operator=(const FrameWaits&) = delete;

    void Push(Routine::CoHandle h) {
        if (size_ == capacity_) [[unlikely]]
            return PushGrowing(h);
        h.promise().frameSlot = size_;
        data_[size_++] = h;
    }
    std::uint32_t size() const { return size_; }
    Routine::CoHandle* data() { return data_; }
    Routine::CoHandle& operator[](std::uint32_t i) { return data_[i]; }
    void clear() { size_ = 0; }
    void truncate(std::uint32_t n) { size_ = n; }
    void swap(FrameWaits& o) noexcept {
        storage_.swap(o.storage_);
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
        std::swap(capacity_, o.capacity_);
    }

private:
    void PushGrowing(Routine::CoHandle h);
    std::vector<Routine::CoHandle> storage_;
    Routine::CoHandle* data_ = nullptr;
    std::uint32_t size_ = 0, capacity_ = 0;
};
inline FrameWaits* nextFrameWaits = nullptr;  // the scheduler's
}  // namespace routine_detail

// --- waits -------------------------------------------------------------------------------------

struct WaitForSeconds {
    float seconds;
    explicit WaitForSeconds(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const;
    void await_resume() const noexcept {}
};

struct WaitForSecondsRealtime {
    float seconds;
    explicit WaitForSecondsRealtime(float s) : seconds(s) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const;
    void await_resume() const noexcept {}
};

// `yield return null`: resume in the routine step of the next frame.
struct NextFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const {
        Routine::promise_type& p = h.promise();
        if (p.run == Routine::promise_type::Run::ResumedByFrameStep)
            p.run = Routine::promise_type::Run::WaitsAgain;  // the step keeps its entry
        else
            routine_detail::nextFrameWaits->Push(h);
    }
    void await_resume() const noexcept {}
};

// Resume after LateUpdate of this frame (or of the next frame, when already past that point).
struct EndOfFrame {
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h) const;
    void await_resume() const noexcept {}
};

// Checked in every frame's routine step (not at once), resumed on the first frame it holds.
struct WaitUntil {
    std::function<bool()> condition;
    explicit WaitUntil(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h);
    void await_resume() const noexcept {}
};

struct WaitWhile {
    std::function<bool()> condition;
    explicit WaitWhile(std::function<bool()> c) : condition(std::move(c)) {}
    bool await_ready() const noexcept { return false; }
    void await_suspend(Routine::CoHandle h);
    void await_resume() const noexcept {}
};

// Waits for a routine started elsewhere (by any runner) to end, for whatever reason.
struct WaitForRoutine {
    RoutineHandle target;
    explicit WaitForRoutine(RoutineHandle t) : target(t) {}
    bool await_ready() const noexcept { return !target.IsRunning(); }
    void await_suspend(Routine::CoHandle h);
    void await_resume() const noexcept {}
};

}  // namespace sable
