/*
 * Moves one shared World forward a frame at a time and answers the clock, delayed-call and system
 * queries made against it. Step advances the clocks by a constant amount, spends game time in
 * fixed steps, then walks the component lists, routines, delayed calls and systems in a set order;
 * the runners at the end just repeat it until a limit or condition is met. Component::Invoke parks
 * a call in a pooled record plus a heap entry, and RunDueInvokes later matches the two by
 * generation. Reset returns the World to its starting state and must not be called during Step.
 */
#include "platform/core/engine.h"

#include <algorithm>
#include <cassert>
#include <chrono>
#include <exception>
#include <thread>

#include "platform/services/analytics.h"
#include "platform/services/application.h"
#include "platform/audio/audio.h"
#include "platform/core/diagnostics.h"
#include "platform/core/engine_internal.h"
#include "platform/input/input.h"
#include "platform/core/log.h"
#include "platform/services/prefs.h"
#include "platform/core/random.h"
#include "platform/services/web.h"

namespace sable {

// Built on the first call, so other code may use it during static initialisation whatever the link
// order.
World& W() {
    static World world;
    return world;
}

// --- Time -------------------------------------------------------------------------------------

float Time::deltaTime() {
    // The fixed step is returned unscaled: the time scale changes how many fixed steps a frame
    // gets, not how long each one is.
    const World& w = W();
    return w.inFixedStep ? static_cast<float>(Engine::kFixedStep) : w.deltaTime;
}
float Time::unscaledDeltaTime() {
    return W().unscaledDeltaTime;
}
float Time::time() {
    return static_cast<float>(W().time);
}
double Time::timeAsDouble() {
    return W().time;
}
float Time::unscaledTime() {
    return static_cast<float>(W().unscaledTime);
}
float Time::realtimeSinceStartup() {
    return static_cast<float>(W().realtime);
}
double Time::realtimeAsDouble() {
    return W().realtime;
}
float Time::timeScale() {
    return W().timeScale;
}
void Time::SetTimeScale(float scale) {
    W().timeScale = std::max(0.0f, scale);
}
float Time::fixedDeltaTime() {
    return static_cast<float>(Engine::kFixedStep);
}
std::uint64_t Time::frameCount() {
    return W().frame;
}

// --- delayed calls ----------------------------------------------------------------------------

void Component::RegisterInvokable(std::string name, std::function<void()> method) {
    // Registering a name again replaces its method in place, so calls already queued under that
    // name run the new one; they are looked up by name when they fall due.
    for (auto& [n, m] : invokables_) {
        if (n == name) {
            m = std::move(method);
            return;
        }
    }
    invokables_.emplace_back(std::move(name), std::move(method));
}

void Component::Invoke(std::string_view name, float seconds) {
    InvokeRepeating(name, seconds, 0);
}

// Queues a call to a registered method. An unknown name is logged and a destroyed component is
// ignored; in both cases nothing is queued. A rate of 0 or below means a single call, and a
// negative delay counts as 0.
void Component::InvokeRepeating(std::string_view name, float seconds, float repeatRate) {
    auto known = std::find_if(invokables_.begin(), invokables_.end(),
                              [&](const auto& p) { return p.first == name; });
    if (known == invokables_.end()) {
        Log::Warning("Invoke: '" + owner_->name() + "' has no method called '" + std::string(name) +
                     "' to call");
        return;
    }
    if (destroyed_) return;
    World& w = W();
    std::uint32_t slot;
    if (!w.freeInvokes.empty()) {
        slot = w.freeInvokes.back();
        w.freeInvokes.pop_back();
    } else {
        slot = static_cast<std::uint32_t>(w.invokes.size());
        w.invokes.emplace_back();
    }
    // A reused slot keeps the generation its last cancellation gave it, so heap entries left over
    // from its former use do not match. The slot is also noted in invokes_, which the cancel and
    // IsInvoking methods search.
    InvokeRecord& r = w.invokes[slot];
    r.target = this;
    r.name.assign(name);
    r.repeatRate = std::max(0.0f, repeatRate);
    r.inUse = true;
    invokes_.push_back(slot);
    w.invokeHeap.push({w.time + std::max(0.0f, seconds), 0, w.frame, slot, r.generation});
}

// Frees the record but leaves its heap entry, since a priority queue cannot remove from the
// middle; the raised generation marks that entry stale. The component's invokes_ is not touched
// here, so the caller has to drop the slot from it.
void EngineAccess::CancelInvokeSlot(std::uint32_t slot) {
    World& w = W();
    InvokeRecord& r = w.invokes[slot];
    if (!r.inUse) return;
    r.inUse = false;
    r.target = nullptr;
    r.name.clear();
    if (++r.generation == 0) r.generation = 1;
    w.freeInvokes.push_back(slot);
}

void Component::CancelInvoke(std::string_view name) {
    World& w = W();
    std::erase_if(invokes_, [&](std::uint32_t slot) {
        if (w.invokes[slot].name != name) return false;
        EngineAccess::CancelInvokeSlot(slot);
        return true;
    });
}

void Component::CancelInvoke() {
    for (std::uint32_t slot : invokes_)
        EngineAccess::CancelInvokeSlot(slot);
    invokes_.clear();
}

bool Component::IsInvoking(std::string_view name) const {
    const World& w = W();
    return std::any_of(invokes_.begin(), invokes_.end(),
                       [&](std::uint32_t slot) { return w.invokes[slot].name == name; });
}

bool Component::IsInvoking() const {
    return !invokes_.empty();
}

// Runs the delayed calls that are due, earliest first, discarding stale entries as they reach the
// top.
void EngineAccess::RunDueInvokes() {
    World& w = W();
    while (!w.invokeHeap.empty()) {
        WaitEntry e = w.invokeHeap.top();
        InvokeRecord& r = w.invokes[e.index];
        if (!r.inUse || r.generation != e.generation) {
            w.invokeHeap.pop();
            continue;
        }
        // The small margin absorbs rounding in the summed game time. An entry pushed during this
        // frame waits for a later one, so a method that invokes itself with no delay cannot keep
        // this loop going for ever.
        if (e.wake > w.time + 1e-7 || e.frame >= w.frame) break;
        w.invokeHeap.pop();
        Component* target = r.target;
        // Copied because freeing the slot clears the record's name, and because the method may
        // queue more calls and so move the records in memory.
        std::string name = r.name;
        if (r.repeatRate > 0) {
            // The next time counts from the planned wake, not from now, so repeats do not drift:
            // due at 1.0 with a rate of 0.5 gives 1.5, then 2.0. It is queued before the call so
            // that the method can cancel its own repetition.
            w.invokeHeap.push({e.wake + r.repeatRate, 0, w.frame, e.index, e.generation});
        } else {
            // A single call is released before it runs, so inside the method it no longer counts
            // as pending and the method may queue itself afresh.
            std::erase(target->invokes_, e.index);
            CancelInvokeSlot(e.index);
        }
        for (auto& [n, method] : target->invokables_) {
            if (n == name) {
                auto call = method;  // the call may re-register its own name
                call();
                break;
            }
        }
    }
}

// --- frame phases -----------------------------------------------------------------------------

void EngineAccess::RunFixedUpdates() {
    World& w = W();
    auto& items = w.fixedUpdating.items;
    // The count is taken up front, so components appended during the walk wait for the next pass.
    // Removal leaves a null hole rather than shifting the items, which keeps the index valid until
    // the list is compacted.
    for (std::size_t i = 0, n = items.size(); i < n; ++i) {
        Component* c = items[i];
        if (!c) continue;
        c->FixedUpdate();
        if (c->skipFixedUpdate_) ListRemove(w.fixedUpdating, c);
    }
    ListCompact(w.fixedUpdating);
}

void EngineAccess::RunStarts() {
    World& w = W();
    auto& items = w.starting.items;
    // Starts may enable more components; they start in this same pass.
    for (std::size_t i = 0; i < items.size(); ++i) {
        Component* c = items[i];
        if (!c) continue;
        // Taken off the list before Start runs, and marked as started, so enabling it again from
        // inside Start cannot start it twice.
        ListRemove(w.starting, c);
        if (c->started_ || !c->live_) continue;
        c->started_ = true;
        c->Start();
        // Start may have disabled or destroyed its own component, which then must not join the
        // update lists.
        if (!c->live_) continue;
        ListAdd(w.updating, c);
        ListAdd(w.lateUpdating, c);
        ListAdd(w.fixedUpdating, c);
    }
    ListCompact(w.starting);
}

void EngineAccess::RunUpdates() {
    World& w = W();
    auto& items = w.updating.items;
    for (std::size_t i = 0, n = items.size(); i < n; ++i) {
        Component* c = items[i];
        if (!c) continue;
        // Components lie wherever they were made: the one after next is fetched while this one
        // runs (a fetch never faults, so a hole or a component gone meanwhile does no harm).
        if (i + 2 < n) __builtin_prefetch(items[i + 2]);
        c->Update();
        if (c->skipUpdate_) ListRemove(w.updating, c);
    }
    ListCompact(w.updating);
}

void EngineAccess::RunLateUpdates() {
    World& w = W();
    auto& items = w.lateUpdating.items;
    for (std::size_t i = 0, n = items.size(); i < n; ++i) {
        Component* c = items[i];
        if (!c) continue;
        c->LateUpdate();
        if (c->skipLateUpdate_) ListRemove(w.lateUpdating, c);
    }
    ListCompact(w.lateUpdating);
}

// --- the engine -------------------------------------------------------------------------------

namespace {
// By index: a system may create another (the first collider or tween made from a callback).
template <class F>
void ForEachSystem(F&& f) {
    // The size is read again on each turn, so a system added during the pass is visited in that
    // same pass.
    auto& systems = W().systemViews;
    for (std::size_t i = 0; i < systems.size(); ++i)
        f(*systems[i]);
}

// Owns the store that PlayerPrefs is handed only as a raw pointer.
std::unique_ptr<PrefsStore>& WorldPrefs() {
    static std::unique_ptr<PrefsStore> store;
    return store;
}
}  // namespace

void Engine::Reset() {
    assert(!InFrame() && "Reset is for between frames");
    World& w = W();
    w.pendingLoads.clear();
    w.asyncLoads.clear();
    // Objects go while the systems, templates and clocks still exist, because their OnDisable and
    // OnDestroy may use them.
    EngineAccess::DestroyObjectsWhere([](const SceneObject&) { return true; });
    w.routines.Clear();
    for (auto& r : w.invokes)
        r = {};
    w.invokes.clear();
    w.freeInvokes.clear();
    // The heap has to go together with the records: new records start again at generation 1, which
    // an old entry could match.
    w.invokeHeap = {};
    w.delayedDestroy = {};
    w.pendingDestroy.clear();
    w.starting.items.clear();
    w.updating.items.clear();
    w.lateUpdating.items.clear();
    w.fixedUpdating.items.clear();
    for (ComponentList* list : {&w.starting, &w.updating, &w.lateUpdating, &w.fixedUpdating}) {
        list->holes = 0;
        list->firstHole = SIZE_MAX;
    }
    w.sceneBuilders.clear();
    w.templates.clear();
    w.activeScene.clear();
    w.asyncLoadFrames = 10;
    w.sceneBuilt.Clear();
    w.sceneLoaded.Clear();
    ++systemsGeneration_;  // before the systems go: their destructors may look for others
    w.systemViews.clear();
    w.systems.clear();
    w.time = w.unscaledTime = w.realtime = w.fixedTime = w.fixedAccumulator = 0;
    w.timeScale = 1;
    w.deltaTime = w.unscaledDeltaTime = 0;
    w.frame = 0;
    w.routines.BeginFrame(0);
    w.paced = false;
    w.wallStart = -1;
    input_detail::Reset();
    audio_detail::Reset();
    application_detail::Reset();
    web_detail::Reset();
    analytics_detail::Reset();
    SetupDiagnostics::Clear();
    Log::SetEnabled(true);
    Log::SetSink(nullptr);
    Random::InitState(1);
    WorldPrefs() = PrefsStore::OpenInMemory();
    PlayerPrefs::Use(WorldPrefs().get());
    // Hooks run last and so see the fresh world. The list itself survives, so each hook runs again
    // on later resets.
    for (auto& hook : w.resetHooks)
        hook();
}

void Engine::OnReset(std::function<void()> hook) {
    W().resetHooks.push_back(std::move(hook));
}

void Engine::AddSystem(std::unique_ptr<EngineSystem> system) {
    World& w = W();
    w.systemViews.push_back(system.get());
    w.systems.push_back(std::move(system));
    // Makes GetSystem search again for every type, including those for which it had remembered
    // nullptr.
    ++systemsGeneration_;
}

const std::vector<EngineSystem*>& Engine::Systems() {
    return W().systemViews;
}

bool Engine::InFrame() {
    return W().inFrame;
}

void Engine::SetPacedToWallClock(bool paced) {
    W().paced = paced;
    // Forgets the old anchor, so the next paced frame starts from the present instead of making up
    // for unpaced time.
    W().wallStart = -1;
}

void Engine::Step() {
    World& w = W();
    assert(!w.inFrame);
    w.inFrame = true;
    // An error thrown out of the frame (a save the disk refused) still ends it, so whoever runs
    // the engine can report it and tear the world down.
    struct EndOnThrow {
        World& w;
        // Comparing counts, rather than testing for any exception, keeps this right when Step
        // itself is called while another exception is unwinding.
        int unwinding = std::uncaught_exceptions();
        ~EndOnThrow() {
            if (std::uncaught_exceptions() > unwinding) w.inFrame = w.inFixedStep = false;
        }
    } endOnThrow{w};
    ++w.frame;
    // Fixes which next-frame waits are due before any game code runs; those begun later in this
    // frame are left for the next one.
    w.routines.BeginFrame(w.frame);

    // 1. Time moves on by one frame.
    w.unscaledDeltaTime = static_cast<float>(kFrameStep);
    w.deltaTime = static_cast<float>(kFrameStep * w.timeScale);
    w.time += kFrameStep * w.timeScale;
    w.unscaledTime += kFrameStep;
    w.realtime += kFrameStep;

    // 2. Fixed steps due; a long frame is not allowed to snowball.
    w.fixedAccumulator += kFrameStep * w.timeScale;
    // At time scale 1 a frame adds about 0.0167 s against a step of 0.02 s: the first frame runs
    // no step and the next five run one each. The margin of 1e-9 keeps rounding from delaying that
    // sixth-frame step.
    for (int steps = 0; w.fixedAccumulator >= kFixedStep - 1e-9 && steps < 8; ++steps) {
        w.fixedAccumulator -= kFixedStep;
        w.fixedTime += kFixedStep;
        w.inFixedStep = true;
        EngineAccess::RunFixedUpdates();
        ForEachSystem([](EngineSystem& s) { s.FixedStep(static_cast<float>(kFixedStep)); });
        w.inFixedStep = false;
    }
    // Drops the backlog beyond one step. At time scale 20 a frame adds 0.333 s; eight steps use
    // 0.16 s, and the remaining 0.173 s is cut to 0.02 s.
    w.fixedAccumulator = std::min(w.fixedAccumulator, kFixedStep);

    // 3. Input, and the network's progress (answers are read on the main thread).
    input_detail::SampleFrame();
    web_detail::Poll();

    // 4. Start, Update.
    EngineAccess::RunStarts();
    EngineAccess::RunUpdates();

    // 5. Routines, delayed calls, delayed destroys.
    w.routines.ResumeDue();
    EngineAccess::RunDueInvokes();
    EngineAccess::RunDueDelayedDestroys();

    // 6. Systems, LateUpdate.
    ForEachSystem([&](EngineSystem& s) { s.PostUpdate(w.deltaTime); });
    EngineAccess::RunLateUpdates();

    // 7. End of frame.
    w.routines.ResumeEndOfFrame();
    ForEachSystem([](EngineSystem& s) { s.EndFrame(); });

    // 8. Destroys, then scene loads.
    EngineAccess::ProcessPendingDestroys();
    EngineAccess::ProcessSceneLoads();

    w.inFrame = false;

    if (w.paced) {
        using Clock = std::chrono::steady_clock;
        double now = std::chrono::duration<double>(Clock::now().time_since_epoch()).count();
        // Anchored so that the first paced frame does not sleep. Later frames sleep only for what
        // is left, about 11.7 ms after 5 ms of work; when behind, they skip the sleep until the
        // wall clock is matched again.
        if (w.wallStart < 0) w.wallStart = now - w.realtime;
        double target = w.wallStart + w.realtime;
        if (target > now) std::this_thread::sleep_for(std::chrono::duration<double>(target - now));
    }
}

void Engine::RunFrames(int frames) {
    for (int i = 0; i < frames; ++i)
        Step();
}

void Engine::RunForRealSeconds(double seconds) {
    // The margin stops rounding in the summed clock from costing an extra frame. No frame limit is
    // needed, as real time advances in every Step even at time scale 0.
    const double end = W().realtime + seconds - 1e-9;
    while (W().realtime < end)
        Step();
}

bool Engine::RunForGameSeconds(double seconds, int maxFrames) {
    const double end = W().time + seconds - 1e-9;
    for (int i = 0; i < maxFrames; ++i) {
        if (W().time >= end) return true;
        Step();
    }
    // Checked once more because the last permitted frame may be the one that reaches the target.
    // At time scale 0 game time stands still and only maxFrames ends the loop.
    return W().time >= end;
}

// The condition is not tested before the first frame, so one frame runs even if it already holds.
bool Engine::RunUntil(const std::function<bool()>& done, int maxFrames) {
    for (int i = 0; i < maxFrames; ++i) {
        Step();
        if (done()) return true;
    }
    return false;
}

}  // namespace sable
