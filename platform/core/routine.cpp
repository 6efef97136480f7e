#include "platform/core/routine.h"

#include <algorithm>
#include <cassert>

#include "platform/core/engine_internal.h"
#include "platform/core/log.h"

namespace sable {

namespace {
RoutineScheduler& Scheduler() {
    return RoutineScheduler::Get();
}
RoutineState* StateOf(Routine::CoHandle h) {
    return h.promise().state;
}
constexpr double kTimeSlack = 1e-7;  // frame steps summed in doubles land a hair off whole values
}  // namespace

bool RoutineHandle::IsRunning() const {
    return Scheduler().IsRunning(*this);
}

void Routine::promise_type::unhandled_exception() {
    state->error = std::current_exception();
}

void routine_detail::FrameWaits::PushGrowing(Routine::CoHandle h) {
    storage_.resize(std::max<std::size_t>(64, storage_.size() * 2));
    data_ = storage_.data();
    capacity_ = static_cast<std::uint32_t>(storage_.size());
    Push(h);
}

// --- awaiters ---------------------------------------------------------------------------------

bool Routine::await_suspend(CoHandle parent) {
    awaiting_ = StateOf(parent);
    return Scheduler().StartChild(awaiting_, Release());
}

void Routine::await_resume() {
    if (!awaiting_ || !awaiting_->childError) return;
    std::rethrow_exception(std::exchange(awaiting_->childError, nullptr));
}
void WaitForSeconds::await_suspend(Routine::CoHandle h) const {
    Scheduler().WaitGameTime(StateOf(h), seconds);
}
void WaitForSecondsRealtime::await_suspend(Routine::CoHandle h) const {
    Scheduler().WaitRealTime(StateOf(h), seconds);
}
void EndOfFrame::await_suspend(Routine::CoHandle h) const {
    Scheduler().WaitEndOfFrame(StateOf(h));
}
void WaitUntil::await_suspend(Routine::CoHandle h) {
    Scheduler().WaitCondition(StateOf(h), std::move(condition), true);
}
void WaitWhile::await_suspend(Routine::CoHandle h) {
    Scheduler().WaitCondition(StateOf(h), std::move(condition), false);
}
void WaitForRoutine::await_suspend(Routine::CoHandle h) {
    Scheduler().WaitRoutine(StateOf(h), target);
}

// --- scheduler --------------------------------------------------------------------------------

RoutineScheduler::RoutineScheduler() {
    instance_ = this;
    routine_detail::nextFrameWaits = &nextFrame_;
}

RoutineState* RoutineScheduler::Allocate() {
    std::uint32_t index;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(slots_.size());
        if (index % kChunk == 0) chunks_.push_back(std::make_unique<RoutineState[]>(kChunk));
        slots_.push_back(&chunks_.back()[index % kChunk]);
        slots_.back()->index = index;
        running_.push_back(0);
    }
    RoutineState* s = slots_[index];
    s->inUse = true;
    running_[index] = s->generation;
    ++live_;
    return s;
}

void RoutineScheduler::Link(RoutineState* s) {
    RoutineState*& head = EngineAccess::RoutinesOf(*s->runner);
    s->prev = nullptr;
    s->next = head;
    if (head) head->prev = s;
    head = s;
    s->linked = true;
}

void RoutineScheduler::Unlink(RoutineState* s) {
    if (!s->linked) return;  // its runner let go of it already
    s->linked = false;
    RoutineState*& head = EngineAccess::RoutinesOf(*s->runner);
    if (s->prev) s->prev->next = s->next;
    if (s->next) s->next->prev = s->prev;
    if (head == s) head = s->next;
    s->prev = s->next = nullptr;
}

RoutineState* RoutineScheduler::Resolve(RoutineHandle h) {
    return Running(h.index, h.generation) ? slots_[h.index] : nullptr;
}

bool RoutineScheduler::IsRunning(RoutineHandle h) const {
    return Running(h.index, h.generation);
}

RoutineHandle RoutineScheduler::Start(Component& runner, std::string_view name,
                                      Routine::CoHandle co) {
    RoutineState* s = Allocate();
    s->co = co;
    s->runner = &runner;
    s->bodyOwner = co.promise().bodyOwner;
    co.promise().checkOwner = s->bodyOwner.generation != 0 && s->bodyOwner != runner.GetHandle();
    s->name.assign(name);
    co.promise().state = s;
    Link(s);
    RoutineHandle handle{s->index, s->generation};
    Resume(s);
    FlushFinished();
    return handle;
}

bool RoutineScheduler::StartChild(RoutineState* parent, Routine::CoHandle co) {
    RoutineState* child = Allocate();
    child->co = co;
    child->runner = parent->runner;
    child->bodyOwner = co.promise().bodyOwner;
    co.promise().checkOwner =
        child->bodyOwner.generation != 0 && child->bodyOwner != parent->runner->GetHandle();
    co.promise().state = child;
    Link(child);
    child->parent = parent;
    parent->child = child;
    parent->wait = RoutineState::Wait::Child;
    if (parent->killed) {
        Kill(child);
        return true;
    }
    parent->startingChild = true;
    Resume(child);
    parent->startingChild = false;
    // A child that ran to its end at once lets the parent go straight on.
    if (!parent->killed && parent->child == nullptr) {
        parent->wait = RoutineState::Wait::None;
        return false;
    }
    return true;
}

void RoutineScheduler::Resume(RoutineState* s) {
    if (s->killed) return;
    Routine::promise_type& p = s->co.promise();
    if (p.checkOwner && !handles::Resolve(s->bodyOwner)) {
        // The component whose member this routine is has gone; its body must not run again.
        Kill(s);
        return;
    }
    s->wait = RoutineState::Wait::None;
    p.run = Routine::promise_type::Run::Resumed;
    s->co.resume();
    p.run = Routine::promise_type::Run::Idle;
    AfterResume(s);
}

void RoutineScheduler::AfterResume(RoutineState* s) {
    if (s->killed) return;      // already queued by Kill; the caller's flush finishes it
    if (!s->co.done()) return;  // suspended on a wait it registered
    RoutineState* parent = s->parent;
    if (auto err = s->error) {
        if (parent && !parent->killed) {
            // Goes on in the awaiting routine, which ends with it unless it catches it.
            parent->childError = err;
        } else {
            std::string what = "unknown error";
            try {
                std::rethrow_exception(err);
            } catch (const std::exception& e) {
                what = e.what();
            } catch (...) {
            }
            Log::Error("routine" + (s->name.empty() ? std::string() : " '" + s->name + "'") +
                       " on '" + s->runner->name() + "' ended with an error: " + what);
        }
    }
    if (parent) parent->child = nullptr;
    s->parent = nullptr;
    Finish(s);
    // The awaiting routine goes on in the same frame, unless it is still inside the await
    // that started this child (it then simply does not suspend).
    if (parent && !parent->killed && !parent->startingChild) Resume(parent);
}

void RoutineScheduler::Kill(RoutineState* s) {
    if (!s || !s->inUse || s->killed) return;
    s->killed = true;
    running_[s->index] = 0;
    LeaveNextFrame(s);
    finishing_.push_back(s);
    // A parent and its child live and die together.
    if (s->child) Kill(s->child);
    if (s->parent) Kill(s->parent);
}

void RoutineScheduler::KillAllOf(Component& runner) {
    RoutineState*& head = EngineAccess::RoutinesOf(runner);
    for (RoutineState* s = head; s; s = s->next)
        Kill(s);
    // Ended routines need nothing more from their runner, and a destroyed component is freed
    // before the flush that finishes them: the runner lets go of them now, so finishing them
    // never reads its list.
    while (RoutineState* s = head) {
        head = s->next;
        s->prev = s->next = nullptr;
        s->linked = false;
    }
}

void RoutineScheduler::KillNamed(Component& runner, std::string_view name) {
    for (RoutineState* s = EngineAccess::RoutinesOf(runner); s; s = s->next)
        if (!s->killed && s->name == name) Kill(s);
}

void RoutineScheduler::FlushFinished() {
    // Finishing destroys frames, whose locals may stop more routines: the loop takes those too.
    std::size_t i = 0;
    while (i < finishing_.size()) {
        RoutineState* s = finishing_[i];
        if (s->co.promise().run != Routine::promise_type::Run::Idle || s->startingChild) {
            ++i;  // on the stack: finished by the flush that follows its Resume
            continue;
        }
        finishing_[i] = finishing_.back();
        finishing_.pop_back();
        Finish(s);
    }
}

void RoutineScheduler::Finish(RoutineState* s) {
    if (!s->inUse) return;
    LeaveNextFrame(s);
    Unlink(s);
    if (s->parent && s->parent->child == s) s->parent->child = nullptr;
    if (s->child && s->child->parent == s) s->child->parent = nullptr;
    s->parent = s->child = nullptr;
    s->inUse = false;
    running_[s->index] = 0;
    s->startingChild = false;
    s->killed = false;
    s->wait = RoutineState::Wait::None;
    s->condition = nullptr;
    s->error = nullptr;
    s->childError = nullptr;
    s->name.clear();
    s->runner = nullptr;
    if (++s->generation == 0) s->generation = 1;
    free_.push_back(s->index);
    --live_;
    auto co = std::exchange(s->co, {});
    if (co) co.destroy();
}

void RoutineScheduler::LeaveNextFrame(RoutineState* s) {
    // The slot is only a hint (the wait it names may have been resumed already): an entry is
    // this routine's wait only when it holds this very coroutine.
    const Routine::CoHandle co = s->co;
    if (!co) return;
    const std::uint32_t slot = co.promise().frameSlot;
    if (slot < nextFrame_.size() && nextFrame_[slot] == co) nextFrame_[slot] = {};
    if (slot < nextFrameSwap_.size() && nextFrameSwap_[slot] == co) nextFrameSwap_[slot] = {};
}

WaitEntry RoutineScheduler::Entry(RoutineState* s, double wake) {
    return {wake, ++seq_, W().frame, s->index, s->generation};
}

void RoutineScheduler::WaitGameTime(RoutineState* s, double seconds) {
    if (s->killed) return;
    s->wait = RoutineState::Wait::GameTime;
    gameTime_.push(Entry(s, W().time + seconds));
}

void RoutineScheduler::WaitRealTime(RoutineState* s, double seconds) {
    if (s->killed) return;
    s->wait = RoutineState::Wait::RealTime;
    realTime_.push(Entry(s, W().realtime + seconds));
}

void RoutineScheduler::WaitEndOfFrame(RoutineState* s) {
    if (s->killed) return;
    s->wait = RoutineState::Wait::EndOfFrame;
    endOfFrame_.push_back(Entry(s, 0));
}

void RoutineScheduler::WaitCondition(RoutineState* s, std::function<bool()> c, bool until) {
    if (s->killed) return;
    s->wait = until ? RoutineState::Wait::Until : RoutineState::Wait::While;
    s->condition = std::move(c);
    conditions_.push_back(Entry(s, 0));
}

void RoutineScheduler::WaitRoutine(RoutineState* s, RoutineHandle target) {
    if (s->killed) return;
    s->wait = RoutineState::Wait::Other;
    s->awaited = target;
    conditions_.push_back(Entry(s, 0));
}

void RoutineScheduler::ResumeDue() {
    const std::uint64_t frame = W().frame;
    auto due = [frame](const WaitEntry& e) { return e.frame < frame; };

    // Next-frame waits: the list every waiting routine walks each frame, so only what must be.
    // A routine that ended meanwhile left an empty entry. One that is due is resumed without a
    // visit to its state, and when it waits for the next frame again it keeps its place: the
    // list closes up behind it, as long as no other wait began during the walk (the list of
    // waits begun meanwhile is still empty). From the first one on, the walk appends instead, so
    // the order stays the order in which the waits began.
    using Run = Routine::promise_type::Run;
    nextFrameSwap_.clear();
    nextFrameSwap_.swap(nextFrame_);
    // Nothing joins this list while it is walked (waits join the other), so its entries stay put.
    Routine::CoHandle* const waits = nextFrameSwap_.data();
    const std::uint32_t dueCount = std::min(nextFrameDue_, nextFrameSwap_.size());
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < dueCount; ++i) {
        const Routine::CoHandle co = waits[i];
        if (!co) continue;
        Routine::promise_type& p = co.promise();
        if (p.checkOwner && !handles::Resolve(p.state->bodyOwner)) {
            // The component whose member this routine is has gone; its body must not run again.
            Kill(p.state);
        } else {
            // Resume's common case, written out: the body runs on to its next wait.
            p.run = Run::ResumedByFrameStep;
            co.resume();
            const Run after = p.run;
            p.run = Run::Idle;
            if (after == Run::WaitsAgain) {
                if (nextFrame_.size() == 0) {
                    if (kept != i) {  // a wait before it ended or left: close up
                        p.frameSlot = kept;
                        waits[kept] = co;
                    }
                    ++kept;
                } else {
                    nextFrame_.Push(co);
                }
            } else if (co.done()) {
                AfterResume(p.state);
            }
        }
        if (!finishing_.empty()) FlushFinished();
    }
    if (nextFrame_.size() == 0 && dueCount == nextFrameSwap_.size()) {
        // Every wait for the next frame is one the walk kept.
        nextFrameSwap_.truncate(kept);
        nextFrameSwap_.swap(nextFrame_);
    } else {
        // Behind the kept waits come the ones begun during the walk, then the ones begun in this
        // frame before its routine step (a routine started in Update), due in the next frame.
        nextFrameScratch_.assign(nextFrame_.data(), nextFrame_.data() + nextFrame_.size());
        nextFrame_.clear();
        auto rejoin = [this](Routine::CoHandle co) {
            if (co) nextFrame_.Push(co);
        };
        std::for_each(waits, waits + kept, rejoin);
        std::for_each(nextFrameScratch_.begin(), nextFrameScratch_.end(), rejoin);
        std::for_each(waits + dueCount, waits + nextFrameSwap_.size(), rejoin);
        nextFrameScratch_.clear();
    }
    nextFrameSwap_.clear();

    // Timed waits, earliest first.
    auto runHeap = [&](WakeHeap& heap, double now) {
        while (!heap.empty()) {
            const WaitEntry e = heap.top();
            if (!Current(e)) {
                heap.pop();
                continue;
            }
            if (e.wake > now + kTimeSlack || !due(e)) break;
            heap.pop();
            Resume(slots_[e.index]);
            FlushFinished();
        }
    };
    runHeap(gameTime_, W().time);
    runHeap(realTime_, W().realtime);

    // Conditions are checked once per frame.
    conditionsSwap_.clear();
    conditionsSwap_.swap(conditions_);
    for (const WaitEntry& e : conditionsSwap_) {
        if (!Current(e)) continue;
        RoutineState* s = slots_[e.index];
        bool go;
        if (s->wait == RoutineState::Wait::Other)
            go = !IsRunning(s->awaited);
        else if (!due(e))
            go = false;
        else
            go = s->condition() == (s->wait == RoutineState::Wait::Until);
        if (!Current(e)) continue;  // the condition itself may have stopped it
        if (!go) {
            conditions_.push_back(e);
            continue;
        }
        s->condition = nullptr;
        Resume(s);
        FlushFinished();
    }
}

void RoutineScheduler::ResumeEndOfFrame() {
    endOfFrameSwap_.clear();
    endOfFrameSwap_.swap(endOfFrame_);
    for (const WaitEntry& e : endOfFrameSwap_) {
        if (!Current(e)) continue;
        Resume(slots_[e.index]);
        FlushFinished();
    }
}

void RoutineScheduler::Clear() {
    for (RoutineState* s : slots_)
        if (s->inUse) Kill(s);
    FlushFinished();
    nextFrame_.clear();
    nextFrameSwap_.clear();
    nextFrameDue_ = 0;
    endOfFrame_.clear();
    conditions_.clear();
    gameTime_ = {};
    realTime_ = {};
}

// --- the runner's side ------------------------------------------------------------------------

RoutineHandle Component::StartRoutine(Routine r) {
    return StartRoutine(std::string_view{}, std::move(r));
}

RoutineHandle Component::StartRoutine(std::string_view name, Routine r) {
    if (!r.IsValid()) return {};
    if (destroyed_ || !owner_->activeInHierarchy()) {
        Log::Warning("routine" + (name.empty() ? std::string() : " '" + std::string(name) + "'") +
                     " not started: '" + owner_->name() + "' is inactive");
        return {};
    }
    return Scheduler().Start(*this, name, r.Release());
}

void Component::StopRoutine(RoutineHandle h) {
    RoutineState* s = Scheduler().Resolve(h);
    if (!s || s->runner != this) return;
    Scheduler().Kill(s);
    Scheduler().FlushFinished();
}

void Component::StopRoutine(std::string_view name) {
    Scheduler().KillNamed(*this, name);
    Scheduler().FlushFinished();
}

void Component::StopAllRoutines() {
    Scheduler().KillAllOf(*this);
    Scheduler().FlushFinished();
}

bool Component::IsRoutineRunning(std::string_view name) const {
    for (RoutineState* s = routines_; s; s = s->next)
        if (!s->killed && s->name == name) return true;
    return false;
}

}  // namespace sable
