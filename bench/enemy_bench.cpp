// Cost of a frame of alerted rifle soldiers fighting the player in one scene: their routines,
// gunfire, bullets, sensing, navigation agents and the physics step, for 10, 100 and 400 of them.
#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

#include "content/EnemyTemplates.h"
#include "enemies/Enemy_Controller.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/WaypointPath.h"
#include "platform/physics/physics.h"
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

void BM_FrameOfAlertedSoldiers(benchmark::State& state) {
    const int count = static_cast<int>(state.range(0));
    Engine::Reset();
    RegisterEnemyTemplates();
    SceneManager::RegisterScene("Battle", [count] { BuildBattle(count); });
    SceneManager::LoadSceneImmediate("Battle");
    Engine::RunFrames(1);
    if (!NavMesh::IsBuilt()) state.SkipWithError("no navigation mesh");
    for (Enemy_Controller* c : FindObjectsOfType<Enemy_Controller>())
        c->GetAlert();
    // Past the alert wait, so every soldier is running, crouching or firing.
    Engine::RunFrames(120);
    for (auto _ : state)
        Engine::RunFrames(1);
    state.counters["soldiers"] = static_cast<double>(count);
    Engine::Reset();
}
BENCHMARK(BM_FrameOfAlertedSoldiers)
    ->Arg(10)
    ->Arg(100)
    ->Arg(400)
    ->ArgNames({"soldiers"})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace sable
