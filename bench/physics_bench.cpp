// Cost of the physics the game leans on: sight and shot rays through a level full of colliders,
// and frames with a crowd of bodies at rest or still settling.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/engine.h"
#include "platform/physics/physics.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// 1,000 crates of mixed sizes on a 40 × 25 grid, 2 m apart, on a floor.
void BuildCrateField() {
    ConstructionScope scope;
    CreateObject("Floor").AddComponent<BoxCollider>().size = {200, 1, 200};
    for (int i = 0; i < 1000; ++i) {
        SceneObject& o = CreateObject("Crate");
        const float h = 0.5f + static_cast<float>(i % 7) * 0.4f;
        o.transform().SetPosition({static_cast<float>(i % 40) * 2.0f - 40.0f, 0.5f + h * 0.5f,
                                   static_cast<float>(i / 40) * 2.0f - 25.0f});
        o.transform().SetEulerAngles({0, static_cast<float>(i * 37 % 90), 0});
        o.AddComponent<BoxCollider>().size = {1, h, 1};
    }
}

struct Shot {
    Vector3 origin, direction;
};

// Eye-height rays in random directions across the field, 60 m long: most hit a crate after a
// few metres, some cross the field.
std::vector<Shot> Shots() {
    std::vector<Shot> shots;
    for (int i = 0; i < 1024; ++i) {
        const Vector3 o{Random::Range(-40.0f, 40.0f), Random::Range(1.0f, 2.0f),
                        Random::Range(-25.0f, 25.0f)};
        const Vector3 d{Random::Range(-1.0f, 1.0f), Random::Range(-0.2f, 0.05f),
                        Random::Range(-1.0f, 1.0f)};
        shots.push_back({o, d});
    }
    return shots;
}

void BM_RaycastThrough1000Colliders(benchmark::State& state) {
    Engine::Reset();
    BuildCrateField();
    Engine::RunFrames(2);
    Physics::autoSyncTransforms = state.range(0) != 0;
    const std::vector<Shot> shots = Shots();
    std::size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const Shot& s = shots[i++ & 1023];
        hits += Physics::Raycast(s.origin, s.direction, hit, 60.0f);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["hit_share"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations());
    Engine::Reset();
}
BENCHMARK(BM_RaycastThrough1000Colliders)->ArgName("autoSync")->Arg(1)->Arg(0);

// As above while something without a collider moves between the rays (a bullet, a UI object):
// the rays must cost what they cost when nothing moves.
void BM_RaycastWhileAnUnrelatedTransformMoves(benchmark::State& state) {
    Engine::Reset();
    BuildCrateField();
    SceneObject& tracer = CreateObject("Tracer");
    Engine::RunFrames(2);
    const std::vector<Shot> shots = Shots();
    std::size_t i = 0, hits = 0;
    RaycastHit hit;
    for (auto _ : state) {
        const Shot& s = shots[i++ & 1023];
        tracer.transform().SetPosition(s.origin);
        hits += Physics::Raycast(s.origin, s.direction, hit, 60.0f);
        benchmark::DoNotOptimize(hit);
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    state.counters["hit_share"] =
        static_cast<double>(hits) / static_cast<double>(state.iterations());
    Engine::Reset();
}
BENCHMARK(BM_RaycastWhileAnUnrelatedTransformMoves);

void BM_RaycastAllThrough1000Colliders(benchmark::State& state) {
    Engine::Reset();
    BuildCrateField();
    Engine::RunFrames(2);
    const std::vector<Shot> shots = Shots();
    std::vector<RaycastHit> hits;
    std::size_t i = 0;
    for (auto _ : state) {
        const Shot& s = shots[i++ & 1023];
        Physics::RaycastNonAlloc(s.origin, s.direction, hits, 60.0f);
        benchmark::DoNotOptimize(hits.data());
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
    Engine::Reset();
}
BENCHMARK(BM_RaycastAllThrough1000Colliders);

// 200 boxes and balls dropped in a 20 × 10 grid onto a floor. `settled`: timed once they all
// rest (asleep); otherwise during their first second, falling, landing and settling.
void BM_FrameWith200Bodies(benchmark::State& state) {
    const bool settled = state.range(0) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine::Reset();
        {
            ConstructionScope scope;
            CreateObject("Floor").AddComponent<BoxCollider>().size = {100, 1, 100};
            for (int i = 0; i < 200; ++i) {
                SceneObject& o = CreateObject("Body");
                o.transform().SetPosition({static_cast<float>(i % 20) * 1.5f - 15,
                                           1.0f + static_cast<float>(i % 3),
                                           static_cast<float>(i / 20) * 1.5f - 7.5f});
                if (i % 2)
                    o.AddComponent<BoxCollider>();
                else
                    o.AddComponent<SphereCollider>();
                o.AddComponent<Rigidbody>();
            }
        }
        if (settled) Engine::RunForGameSeconds(6.0);
        state.ResumeTiming();
        Engine::RunFrames(60);
    }
    state.SetItemsProcessed(state.iterations() * 60);  // frames
    state.SetLabel("items = frames");
    Engine::Reset();
}
BENCHMARK(BM_FrameWith200Bodies)->ArgName("settled")->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace sable
