// Cost of one frame: idle components and suspended routines should cost (next to) nothing.
#include <benchmark/benchmark.h>

#include "platform/core/engine.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

class Idle : public Component {};

class Ticking : public Component {
public:
    int ticks = 0;
    void Update() override { ++ticks; }
};

class Sleeper : public Component {
public:
    Routine SleepLong() {
        for (;;)
            co_await WaitForSeconds(1e6f);
    }
    Routine EveryFrame() {
        for (;;)
            co_await NextFrame();
    }
    Routine UntilFlag() {
        co_await WaitUntil([this] { return flag; });
    }
    bool flag = false;
};

enum class Load { IdleComponents, TickingComponents, TimedRoutines, FrameRoutines, Conditions };

void BM_Frame(benchmark::State& state, Load load) {
    Engine::Reset();
    const int n = static_cast<int>(state.range(0));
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
                s.StartRoutine(s.EveryFrame());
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

BENCHMARK_CAPTURE(BM_Frame, idle_components, Load::IdleComponents)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_Frame, ticking_components, Load::TickingComponents)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_Frame, timed_routines, Load::TimedRoutines)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_Frame, next_frame_routines, Load::FrameRoutines)->Arg(1000)->Arg(10000);
BENCHMARK_CAPTURE(BM_Frame, condition_routines, Load::Conditions)->Arg(1000);
BENCHMARK(BM_FrameIdleSceneWithSuspendedRoutines);

}  // namespace
}  // namespace sable
