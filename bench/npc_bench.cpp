// Cost of a frame of tactical soldiers of two factions fighting each other on one navigation
// mesh: their paced routines, sight rays, target choice, bursts, hits and agents, for 10, 100
// and 400 of them. The floor does the bare work underneath for as many: agents walking the same
// mesh and one all-hits ray per soldier every 0.3 s, with nothing decided.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "content/NpcTemplates.h"
#include "content/EnemyTemplates.h"
#include "npc/EnemyAIController.h"
#include "platform/core/engine.h"
#include "platform/core/scene.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/NPCRegistry.h"
#include "platform/navigation/navigation.h"
#include "platform/physics/physics.h"
#include "platform/ui/camera.h"

namespace sable {
namespace {

// Soldier i's place. The soldiers fight in squads of ten, five of faction 2 facing five of
// faction 3 across 16 m, the squads 45 m apart (beyond each other's sight) on a grid: more soldiers cover more ground at the
// same density, so the figures show what a soldier costs, not what a denser crowd costs.
constexpr int kSquad = 10;
constexpr float kSquadSpacing = 45.0f;
Vector3 Place(int i, int count) {
    const int squads = (count + kSquad - 1) / kSquad;
    const int columns = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(squads))));
    const int squad = i / kSquad, member = i % kSquad;
    const Vector3 centre{kSquadSpacing * static_cast<float>(squad % columns - columns / 2), 0,
                         kSquadSpacing * static_cast<float>(squad / columns - columns / 2)};
    const float side = member % 2 == 0 ? -1.0f : 1.0f;
    return centre + Vector3{-4.0f + 2.0f * static_cast<float>(member / 2), 0, side * 8.0f};
}

void BuildGround() {
    SceneObject& ground = CreateObject("Ground");
    ground.transform().SetPosition({0, -0.5f, 0});
    ground.AddComponent<BoxCollider>().size = {360, 1, 360};
    // A bit of cover in every squad's way.
    for (int x = -3; x <= 3; ++x)
        for (int z = -3; z <= 3; ++z) {
            SceneObject& wall = CreateObject("Wall");
            wall.transform().SetPosition({kSquadSpacing * static_cast<float>(x) + 5.0f, 1,
                                          kSquadSpacing * static_cast<float>(z)});
            wall.AddComponent<BoxCollider>().size = {3, 2, 0.5f};
        }
    // A player far off, out of every soldier's range: the fight is among the soldiers.
    SceneObject& player = CreateObject("Player");
    player.SetTag("Player");
    player.SetLayer(11);
    player.transform().SetPosition({0, 1, -175});
    auto& fps = player.AddComponent<FPSPlayer>();
    fps.maxHitPoints = fps.hitPoints = 1.0e9f;
    player.AddComponent<FPSBodyController>();
    // The view every level has (the soldiers' health bars are placed by it).
    SceneObject& view = CreateObject("Main Camera", &player.transform());
    view.SetTag("MainCamera");
    view.AddComponent<Camera>();
    CreateObject("NPC Manager").AddComponent<NPCRegistry>();
}

void BuildBattle(int count) {
    BuildGround();
    const Template* rifle = Resources::Load(kNpcRiflePath);
    for (int i = 0; i < count; ++i) {
        SceneObject& soldier = Instantiate(*rifle, Place(i, count),
                                           Quaternion::Euler(0, i % 2 == 0 ? 0.0f : 180.0f, 0));
        NpcSoldierSetup setup;
        setup.faction = i % 2 == 0 ? 2 : 3;
        setup.standWatch = true;
        setup.attackRange = 20.0f;  // its own squad's foes, not the next squad's
        setup.hitPoints = 1.0e9f;  // they fight on for as long as the benchmark runs
        ConfigureNpcSoldier(soldier, setup);
    }
}

// Every figure is the mean of the same frames of the same fight: a fixed warm-up (past the
// spawn and the first second, so everybody has a target and fires) and then a fixed number of
// timed frames, from a fresh scene each iteration. A fight changes as it goes on (magazines run
// dry, soldiers take cover), so frames taken later are cheaper; letting the library pick how many
// frames to run would compare an early fight at one size with a late one at another.
constexpr int kWarmUpFrames = 180;
constexpr int kTimedFrames = 120;

using Clock = std::chrono::steady_clock;

// Kept out of line so a profiler can be pointed at the timed frames alone.
[[gnu::noinline]] double TimedFrames() {
    const auto start = Clock::now();
    Engine::RunFrames(kTimedFrames);
    return std::chrono::duration<double>(Clock::now() - start).count() / kTimedFrames;
}

// A fresh fight of `count` soldiers, past the warm-up; its timed frames' mean, in seconds, or a
// negative value when the scene has no navigation mesh.
double FightFrame(int count) {
    Engine::Reset();
    RegisterEnemyTemplates();
    RegisterNpcTemplates();
    SceneManager::RegisterScene("Battle", [count] { BuildBattle(count); });
    SceneManager::LoadSceneImmediate("Battle");
    Engine::RunFrames(1);
    if (!NavMesh::IsBuilt()) return -1.0;
    Engine::RunFrames(kWarmUpFrames);
    return TimedFrames();
}

void BM_FrameOfTacticalSoldiersFighting(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        const double frame = FightFrame(count);
        if (frame < 0) {
            state.SkipWithError("no navigation mesh");
            break;
        }
        state.SetIterationTime(frame);
    }
    state.counters["soldiers"] = static_cast<double>(count);
    Engine::Reset();
}
BENCHMARK(BM_FrameOfTacticalSoldiersFighting)
    ->Arg(10)
    ->Arg(100)
    ->Arg(400)
    ->ArgNames({"soldiers"})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The growth from 100 to 400 soldiers, each iteration timing both fights back to back: figures
// taken minutes apart on a shared machine differ by more than the growth being looked for. The
// time column is the 400-soldier frame; `growth` is the median of the iterations' ratios.
void BM_TacticalSoldiersGrowth(benchmark::State& state) {
    std::vector<double> ratios;
    for (auto _ : state) {
        const double small = FightFrame(100);
        const double large = FightFrame(400);
        if (small <= 0 || large < 0) {
            state.SkipWithError("no navigation mesh");
            break;
        }
        state.SetIterationTime(large);
        ratios.push_back(large / small);
    }
    if (!ratios.empty()) {
        std::sort(ratios.begin(), ratios.end());
        const std::size_t n = ratios.size();
        state.counters["growth"] = n % 2 ? ratios[n / 2] : (ratios[n / 2 - 1] + ratios[n / 2]) / 2;
        state.counters["growth_min"] = ratios.front();
        state.counters["growth_max"] = ratios.back();
    }
    Engine::Reset();
}
BENCHMARK(BM_TacticalSoldiersGrowth)->Iterations(7)->UseManualTime()->Unit(benchmark::kMicrosecond);

// The floor: agents pacing between two points and a ray per agent every 18 frames.
class Pacer final : public Component {
public:
    Vector3 a, b;
    int phase = 0;
    std::vector<RaycastHit> hits;
    void Update() override {
        auto* agent = GetComponent<NavMeshAgent>();
        if (!agent->hasPath()) agent->SetDestination(++phase % 2 ? b : a);
        if ((Time::frameCount() + static_cast<std::uint64_t>(phase)) % 18 == 0)
            Physics::RaycastNonAlloc(transform().position() + Vector3{0, 1.5f, 0},
                                     Vector3{0, 0, 1}, hits, 30.0f);
    }
};

void BuildFloor(int count) {
    BuildGround();
    for (int i = 0; i < count; ++i) {
        SceneObject& o = CreateObject("Agent");
        const Vector3 p = Place(i, count);
        o.transform().SetPosition(p);
        o.AddComponent<NavMeshAgent>().speed = 4.0f;
        auto& pacer = o.AddComponent<Pacer>();
        pacer.a = p;
        pacer.b = p + Vector3{3, 0, 0};
    }
}

void BM_FloorAgentsAndRays(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    for (auto _ : state) {
        Engine::Reset();
        SceneManager::RegisterScene("Floor", [count] { BuildFloor(count); });
        SceneManager::LoadSceneImmediate("Floor");
        Engine::RunFrames(kWarmUpFrames);
        state.SetIterationTime(TimedFrames());
    }
    state.counters["soldiers"] = static_cast<double>(count);
    Engine::Reset();
}
BENCHMARK(BM_FloorAgentsAndRays)
    ->Arg(10)
    ->Arg(100)
    ->Arg(400)
    ->ArgNames({"soldiers"})
    ->Iterations(5)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sable
