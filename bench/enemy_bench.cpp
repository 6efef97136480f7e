// Cost of a frame of alerted rifle soldiers fighting the player in one scene: their routines,
// gunfire, bullets, sensing, navigation agents and the physics step, for 10, 100 and 400 of them,
// beside the floor of the same physics work done with Bullet alone.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>
#include <string>

#include "bench/bullet_floor.h"
#include "content/EnemyTemplates.h"
#include "enemies/Enemy_Controller.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/WaypointPath.h"
#include "platform/physics/physics.h"
#include "platform/physics/query_log.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

// A 200 m ground, a few walls, an unkillable player at the origin and `count` soldiers in a
// grid 20 m and more in front of it, each with two attack positions of its own.
void BuildBattle(int count) {
    SceneObject& ground = CreateObject("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().size = {200, 1, 200};
    for (int i = 0; i < 6; ++i) {
        SceneObject& wall = CreateObject("Wall");
        wall.transform().SetPosition({-25.0f + 10.0f * static_cast<float>(i), 1, 12});
        wall.AddComponent<BoxCollider>().size = {3, 2, 0.5f};
    }

    SceneObject& player = CreateObject("Player");
    player.SetTag("Player");
    player.SetLayer(kEnemyTargetLayer);
    player.transform().SetPosition({0, 1, 0});
    auto& fps = player.AddComponent<FPSPlayer>();
    fps.maxHitPoints = fps.hitPoints = 1.0e9f;
    player.AddComponent<FPSBodyController>();

    const Template* soldier = Resources::Load(kRifleSoldierPath);
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(count))));
    for (int i = 0; i < count; ++i) {
        const float x = -static_cast<float>(columns) + 2.0f * static_cast<float>(i % columns);
        const float z = 20.0f + 2.0f * static_cast<float>(i / columns);
        SceneObject& path = CreateObject("AttackPoints");
        for (int w = 0; w < 2; ++w)
            CreateObject("Waypoint " + std::to_string(w), &path.transform())
                .transform()
                .SetPosition({x, 0, z - 1.0f - 2.0f * static_cast<float>(w)});
        auto& points = path.AddComponent<WaypointPath>();
        SceneObject& enemy = Instantiate(*soldier, Vector3{x, 0, z}, Quaternion::Euler(0, 180, 0));
        enemy.GetComponent<Enemy_Controller>()->AttackingPoints = &points;
    }
}

// Frames every figure is taken over, after the same warm-up: the figure is the same whatever
// number of iterations the library picks.
constexpr int kWarmUpFrames = 120;
constexpr int kTimedFrames = 30;

using Clock = std::chrono::steady_clock;

// A fresh battle of `count` soldiers, alerted and past the alert wait, so every soldier is
// running, crouching or firing. False (with the benchmark told why) when it cannot be built.
bool SetUpBattle(benchmark::State& state, int count) {
    Engine::Reset();
    RegisterEnemyTemplates();
    SceneManager::RegisterScene("Battle", [count] { BuildBattle(count); });
    SceneManager::LoadSceneImmediate("Battle");
    Engine::RunFrames(1);
    if (!NavMesh::IsBuilt()) {
        state.SkipWithError("no navigation mesh");
        return false;
    }
    for (Enemy_Controller* c : FindObjectsOfType<Enemy_Controller>())
        c->GetAlert();
    Engine::RunFrames(kWarmUpFrames);
    return true;
}

// The query log is the benchmark's, not the game's: its room is made and touched once, before
// the first battle's warm-up (a soldier asks fewer than 16 queries a frame), so the timed frames
// neither grow it nor find the caches full of it.
void MakeRoomForLog(std::vector<QueryLogEntry>& log, int count) {
    log.assign(16 * kTimedFrames * static_cast<std::size_t>(count), QueryLogEntry{});
    log.clear();
}

// The timed frames of the game, each frame's queries logged (`frameEnds` marks where each
// frame's entries end). Seconds per frame.
double RunGameFrames(std::vector<QueryLogEntry>& log, std::vector<std::size_t>& frameEnds) {
    log.clear();
    frameEnds.clear();
    frameEnds.reserve(kTimedFrames);
    PhysicsQueryLog::Use(&log);
    const auto start = Clock::now();
    for (int f = 0; f < kTimedFrames; ++f) {
        Engine::Step();
        frameEnds.push_back(log.size());
    }
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    PhysicsQueryLog::Use(nullptr);
    return seconds / kTimedFrames;
}

// The same frames done with Bullet alone: a world of the same bodies, the fixed steps those
// frames took and the queries they made. Seconds per frame.
double RunFloorFrames(bench::BulletFloor& floor, const std::vector<QueryLogEntry>& log,
                      const std::vector<std::size_t>& frameEnds, int& hits) {
    const auto start = Clock::now();
    double accumulator = 0;
    std::size_t q = 0;
    for (int f = 0; f < kTimedFrames; ++f) {
        // The engine's own fixed-step arithmetic.
        accumulator += Engine::kFrameStep;
        for (int steps = 0; accumulator >= Engine::kFixedStep - 1e-9 && steps < 8; ++steps) {
            accumulator -= Engine::kFixedStep;
            floor.Step();
        }
        accumulator = std::min(accumulator, Engine::kFixedStep);
        for (; q < frameEnds[static_cast<std::size_t>(f)]; ++q)
            hits += floor.Replay(log[q]);
    }
    return std::chrono::duration<double>(Clock::now() - start).count() / kTimedFrames;
}

// One frame of the game (time column, from the manual timer) beside the Bullet-only floor of
// the same scene and the same queries; `game_over_floor` is the ratio.
void BM_FrameOfAlertedSoldiers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<QueryLogEntry> log;
    std::vector<std::size_t> frameEnds;
    double game = 0, floorTime = 0, queries = 0, bodies = 0;
    int hits = 0;
    MakeRoomForLog(log, count);
    for (auto _ : state) {
        if (!SetUpBattle(state, count)) break;
        bench::BulletFloor floor;
        bodies = floor.bodies();
        const double frame = RunGameFrames(log, frameEnds);
        state.SetIterationTime(frame);
        game += frame;
        floorTime += RunFloorFrames(floor, log, frameEnds, hits);
        queries += static_cast<double>(log.size()) / kTimedFrames;
    }
    benchmark::DoNotOptimize(hits);
    const double n = static_cast<double>(state.iterations());
    state.counters["soldiers"] = count;
    state.counters["bodies"] = bodies;
    state.counters["queries_per_frame"] = queries / n;
    state.counters["floor_us"] = floorTime / n * 1e6;
    state.counters["game_over_floor"] = floorTime > 0 ? game / floorTime : 0;
    Engine::Reset();
}
BENCHMARK(BM_FrameOfAlertedSoldiers)
    ->ArgNames({"soldiers"})
    ->Args({10})
    ->Args({100})
    ->Args({400})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The floor alone: the same scene and queries in a bare Bullet world, per frame.
void BM_BulletFloorOfAlertedSoldiers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    std::vector<QueryLogEntry> log;
    std::vector<std::size_t> frameEnds;
    int hits = 0;
    MakeRoomForLog(log, count);
    for (auto _ : state) {
        if (!SetUpBattle(state, count)) break;
        bench::BulletFloor floor;
        RunGameFrames(log, frameEnds);
        state.SetIterationTime(RunFloorFrames(floor, log, frameEnds, hits));
        state.counters["bodies"] = floor.bodies();
        state.counters["queries_per_frame"] = static_cast<double>(log.size()) / kTimedFrames;
    }
    benchmark::DoNotOptimize(hits);
    Engine::Reset();
}
BENCHMARK(BM_BulletFloorOfAlertedSoldiers)
    ->ArgNames({"soldiers"})
    ->Args({100})
    ->Args({400})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sable
