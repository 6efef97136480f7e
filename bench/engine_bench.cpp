// Cost of one frame: idle components and suspended routines should cost (next to) nothing.
#include <benchmark/benchmark.h>

#include <chrono>
#include <coroutine>
#include <vector>

#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// Each engine benchmark fills a scene with one kind of load, runs a few frames to settle it, then
// times one Engine::Step per iteration. The components supply the loads: nothing overridden, a
// trivial Update, or a coroutine parked on one of three waits. Bare coroutines resumed in a plain
// loop give the floor, and one benchmark times both sides in the same iteration for a ratio.
// Engine state is global, so these benchmarks reset it before building and again at the end.
class Idle : public Component {};

class Ticking : public Component {
public:
    int ticks = 0;
    void Update() override { ++ticks; }
};

class Sleeper : public Component {
public:
    // A wait of 1e6 seconds is about 11.6 days, so in practice the routine stays suspended and
    // only the cost of holding it is timed.
    Routine SleepLong() {
        for (;;)
            co_await WaitForSeconds(1e6f);
    }
    // Counts its frames as the bare coroutine below does, so both do the same work per resume.
    Routine EveryFrame(int& frames) {
        // The coroutine keeps a reference to the caller's counter, so that counter must outlive
        // every resume.
        for (;;) {
            ++frames;
            co_await NextFrame();
        }
    }
    Routine UntilFlag() {
        // Nothing here sets the flag, so the predicate stays false and the wait goes on. The
        // lambda captures this, so the component must outlive the routine.
        co_await WaitUntil([this] { return flag; });
    }
    bool flag = false;
};

enum class Load { IdleComponents, TickingComponents, TimedRoutines, FrameRoutines, Conditions };

void BM_Frame(benchmark::State& state, Load load) {
    Engine::Reset();
    const int n = static_cast<int>(state.range(0));
    int frames = 0;
    for (int i = 0; i < n; ++i) {
        SceneObject& o = CreateObject("o");
        switch (load) {
            case Load::IdleComponents:
                o.AddComponent<Idle>();
                break;
            case Load::TickingComponents:
                o.AddComponent<Ticking>();
                break;
            case Load::TimedRoutines: {
                auto& s = o.AddComponent<Sleeper>();
                s.StartRoutine(s.SleepLong());
                break;
            }
            case Load::FrameRoutines: {
                auto& s = o.AddComponent<Sleeper>();
                s.StartRoutine(s.EveryFrame(frames));
                break;
            }
            case Load::Conditions: {
                auto& s = o.AddComponent<Sleeper>();
                s.StartRoutine(s.UntilFlag());
                break;
            }
        }
    }
    Engine::RunFrames(3);  // past Start and the first calls
    for (auto _ : state)
        Engine::Step();
    benchmark::DoNotOptimize(frames);
    // One item is one object for one frame: with n = 1000, 50 iterations count as 50,000 items.
    state.SetItemsProcessed(state.iterations() * n);
    Engine::Reset();
}

// The scene of the acceptance figure: 1,000 idle components and 1,000 suspended routines.
void BM_FrameIdleSceneWithSuspendedRoutines(benchmark::State& state) {
    Engine::Reset();
    for (int i = 0; i < 1000; ++i)
        CreateObject("idle").AddComponent<Idle>();
    for (int i = 0; i < 1000; ++i) {
        auto& s = CreateObject("sleeper").AddComponent<Sleeper>();
        s.StartRoutine(s.SleepLong());
    }
    Engine::RunFrames(3);
    for (auto _ : state)
        Engine::Step();
    Engine::Reset();
}

// The floor of routines: bare C++20 coroutines that suspend forever, resumed one after another.
struct BareCoroutine {
    struct promise_type {
        BareCoroutine get_return_object() {
            return {std::coroutine_handle<promise_type>::from_promise(*this)};
        }
        // The body does not run at creation; the first resume starts it and makes the first
        // increment.
        std::suspend_always initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() {}
    };
    // A plain handle with no destructor behind it: dropping a BareCoroutine leaves the coroutine
    // frame alive, and whoever keeps the handle must destroy it.
    std::coroutine_handle<promise_type> handle;
};

BareCoroutine CountFrames(int& frames) {
    for (;;) {
        ++frames;
        co_await std::suspend_always{};
    }
}

void BM_BareCoroutineLoop(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    int frames = 0;
    std::vector<std::coroutine_handle<>> handles;
    for (int i = 0; i < n; ++i)
        handles.push_back(CountFrames(frames).handle);
    for (auto _ : state)
        for (std::coroutine_handle<> h : handles)
            h.resume();
    benchmark::DoNotOptimize(frames);
    // The coroutines loop forever and never finish by themselves, so their frames would leak
    // without this. Each one is suspended here, as destroy requires.
    for (std::coroutine_handle<> h : handles)
        h.destroy();
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_BareCoroutineLoop)->Arg(1000);

// 1,000 routines waiting a frame at a time, resumed by a frame of the engine, against the bare
// loop above timed in the same iterations: `over_bare` is the ratio.
void BM_NextFrameRoutinesOverBareLoop(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    const int n = static_cast<int>(state.range(0));
    Engine::Reset();
    int routineFrames = 0;
    for (int i = 0; i < n; ++i) {
        auto& s = CreateObject("o").AddComponent<Sleeper>();
        s.StartRoutine(s.EveryFrame(routineFrames));
    }
    Engine::RunFrames(3);
    int frames = 0;
    std::vector<std::coroutine_handle<>> handles;
    for (int i = 0; i < n; ++i)
        handles.push_back(CountFrames(frames).handle);
    double engine = 0, bare = 0;
    for (auto _ : state) {
        // Three clock readings bound two adjacent spans: a to b is the engine's frame, b to c the
        // bare loop.
        const auto a = Clock::now();
        Engine::Step();
        const auto b = Clock::now();
        for (std::coroutine_handle<> h : handles)
            h.resume();
        const auto c = Clock::now();
        engine += std::chrono::duration<double>(b - a).count();
        bare += std::chrono::duration<double>(c - b).count();
        state.SetIterationTime(std::chrono::duration<double>(b - a).count());
    }
    benchmark::DoNotOptimize(frames);
    benchmark::DoNotOptimize(routineFrames);
    for (std::coroutine_handle<> h : handles)
        h.destroy();
    // Totals are in seconds: 0.002 s over 1,000 iterations gives 2 us. With an engine total of
    // 0.006 s, over_bare would be 3.
    state.counters["bare_us"] = bare / static_cast<double>(state.iterations()) * 1e6;
    state.counters["over_bare"] = bare > 0 ? engine / bare : 0;
    Engine::Reset();
}
// Manual time keeps the bare loop, which runs inside the same iteration, out of the time column.
BENCHMARK(BM_NextFrameRoutinesOverBareLoop)->Arg(1000)->UseManualTime();

// The captured Load is passed as the second parameter, while Arg sets state.range(0), the object
// count.
BENCHMARK_CAPTURE(BM_Frame, idle_components, Load::IdleComponents)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_Frame, ticking_components, Load::TickingComponents)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_Frame, timed_routines, Load::TimedRoutines)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_Frame, next_frame_routines, Load::FrameRoutines)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_Frame, condition_routines, Load::Conditions)->Arg(1000);
BENCHMARK(BM_FrameIdleSceneWithSuspendedRoutines);

}  // namespace
}  // namespace sable
