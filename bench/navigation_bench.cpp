// Navigation costs: building a typical level's mesh (collecting its colliders included), planning
// a path, and a frame of agents walking on one mesh.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// A 100 m × 100 m ground with 40 box obstacles (crates, walls, a few buildings) in a fixed
// pseudo-random layout, as box colliders in the world.
void MakeTypicalLevel() {
    auto box = [](Vector3 center, Vector3 size) {
        SceneObject& o = CreateObject("Box");
        o.transform().SetPosition(center);
        o.AddComponent<BoxCollider>().size = size;
    };
    box({0, -0.5f, 0}, {100, 1, 100});
    Random::InitState(42);
    for (int i = 0; i < 40; ++i) {
        const float x = Random::Range(-45.0f, 45.0f), z = Random::Range(-45.0f, 45.0f);
        const float w = Random::Range(1.0f, 8.0f), d = Random::Range(1.0f, 8.0f);
        const float h = Random::Range(0.3f, 4.0f);
        box({x, h / 2, z}, {w, h, d});
    }
}

void BM_BuildTypicalLevel(benchmark::State& state) {
    Engine::Reset();
    MakeTypicalLevel();
    const bool cached = state.range(0) != 0;
    for (auto _ : state) {
        if (!cached) NavMesh::ClearCache();
        NavMesh::Clear();  // so a build of the same geometry is not skipped
        NavMeshBuildResult r = NavMesh::BuildNow();
        if (!r.ok) state.SkipWithError(r.message.c_str());
        state.counters["polygons"] = r.polygonCount;
        state.counters["tiles"] = r.tileCount;
    }
    Engine::Reset();
}
BENCHMARK(BM_BuildTypicalLevel)
    ->Arg(0)
    ->Arg(1)
    ->ArgNames({"cached"})
    ->Unit(benchmark::kMillisecond);

// Random walkers: each agent, on arrival, is sent to another reachable point. Includes those
// re-plans, as the game's patrols make them.
void BM_FrameOfWalkingAgents(benchmark::State& state) {
    Engine::Reset();
    MakeTypicalLevel();
    NavMeshBuildResult r = NavMesh::BuildNow();
    if (!r.ok) {
        state.SkipWithError(r.message.c_str());
        return;
    }
    Random::InitState(3);
    std::vector<NavMeshAgent*> agents;
    auto sendOn = [](NavMeshAgent& a) {
        Vector3 to;
        if (NavMesh::RandomReachablePoint(a.transform().position(), 40.0f, to))
            a.SetDestination(to);
    };
    for (int i = 0; i < state.range(0); ++i) {
        Vector3 at;
        NavMesh::RandomReachablePoint({0, 0, 0}, 45.0f, at);
        SceneObject& o = CreateObject("Walker");
        o.transform().SetPosition(at);
        NavMeshAgent& a = o.AddComponent<NavMeshAgent>();
        sendOn(a);
        agents.push_back(&a);
    }
    Engine::RunFrames(60);  // everyone under way
    for (auto _ : state) {
        Engine::Step();
        for (NavMeshAgent* a : agents)
            if (!a->hasPath()) sendOn(*a);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    Engine::Reset();
}
BENCHMARK(BM_FrameOfWalkingAgents)->Arg(1)->Arg(50)->Arg(200)->Unit(benchmark::kMicrosecond);

void BM_SetDestinationAcrossTheLevel(benchmark::State& state) {
    Engine::Reset();
    MakeTypicalLevel();
    NavMesh::BuildNow();
    SceneObject& o = CreateObject("Walker");
    o.transform().SetPosition({-45, 0, -45});
    NavMeshAgent& a = o.AddComponent<NavMeshAgent>();
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(a.SetDestination(flip ? Vector3{45, 0, 45} : Vector3{45, 0, -45}));
    }
    Engine::Reset();
}
BENCHMARK(BM_SetDestinationAcrossTheLevel)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sable
