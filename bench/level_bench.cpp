// A whole story level played headless by the autoplay bot, from the objective overlay to the
// result screen: wall time per minute of game time (the target is well under a second).
#include <benchmark/benchmark.h>

#include <chrono>

#include "app/AutoplayBot.h"
#include "content/Content.h"
#include "mission_play/BaseUI.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"

namespace sable {
namespace {

// Game seconds after which a level still running is cut off (a stuck level would otherwise
// make the benchmark endless).
constexpr double kLevelCap = 900.0;

bool ResultScreenShown() {
    for (const BaseUI* screen : FindObjectsOfType<BaseUI>())
        if (screen->GO_TotalKill) return true;
    return false;
}

// Level `state.range(0)` (0-based) of "Mission_1", played with bot seed `state.range(1)`.
void BM_BotPlaysAStoryLevel(benchmark::State& state) {
    double wallSeconds = 0.0, gameSeconds = 0.0, frames = 0.0, loadSeconds = 0.0, botSeconds = 0.0;
    double frameSeconds = 0.0, frameGameSeconds = 0.0, syncSeconds = 0.0, lookSeconds = 0.0;
    double libraryStepSeconds = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        Engine::Reset();
        Log::SetEnabled(false);
        RegisterContent();
        SceneManager::LoadSceneImmediate("MainMenuUI");
        Engine::RunFrames(3);
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission("Mission_1");
        catalogue->SelectedLevel = static_cast<int>(state.range(0));
        AutoplayBot::Settings settings;
        settings.seed = static_cast<std::uint64_t>(state.range(1));
        AutoplayBot bot(settings);
        state.ResumeTiming();

        // The level scene's load (navigation mesh included) counts: it is part of playing it.
        const auto start = std::chrono::steady_clock::now();
        const double gameStart = Time::timeAsDouble();
        const std::uint64_t frameStart = Time::frameCount();
        SceneManager::LoadScene(catalogue->GetSceneName());
        Engine::Step();
        const auto loaded = std::chrono::steady_clock::now();
        const double gameLoaded = Time::timeAsDouble();
        const double libraryLoaded = Physics::LibraryStepSeconds();
        loadSeconds += std::chrono::duration<double>(loaded - start).count();
        while (Time::timeAsDouble() - gameStart < kLevelCap) {
            // The first query after a frame takes what moved in it into the physics world, and
            // the first walk of each query tree brings that tree up to date: that is the bot's
            // look, so it is done apart here (a ray of a millimetre on every layer) and timed
            // apart, to show the bot's own looking.
            const auto sync = std::chrono::steady_clock::now();
            Physics::Raycast(Vector3::zero(), Vector3::up(), 1e-3f, Physics::AllLayers,
                             QueryTriggerInteraction::Collide);
            const auto think = std::chrono::steady_clock::now();
            bot.Think();
            const auto thought = std::chrono::steady_clock::now();
            botSeconds += std::chrono::duration<double>(thought - sync).count();
            syncSeconds += std::chrono::duration<double>(think - sync).count();
            lookSeconds += std::chrono::duration<double>(thought - think).count();
            Engine::Step();
            const InGameController* c = InGameController::Instance();
            if (c && (c->isMissionComplete || c->isGameOver) && ResultScreenShown()) break;
        }
        const auto end = std::chrono::steady_clock::now();
        libraryStepSeconds += Physics::LibraryStepSeconds() - libraryLoaded;
        wallSeconds += std::chrono::duration<double>(end - start).count();
        frameSeconds += std::chrono::duration<double>(end - loaded).count();
        gameSeconds += Time::timeAsDouble() - gameStart;
        frameGameSeconds += Time::timeAsDouble() - gameLoaded;
        frames += static_cast<double>(Time::frameCount() - frameStart);
    }
    Engine::Reset();
    state.counters["game_s"] = benchmark::Counter(gameSeconds, benchmark::Counter::kAvgIterations);
    state.counters["wall_ms_per_game_min"] =
        gameSeconds > 0.0 ? wallSeconds * 1000.0 / (gameSeconds / 60.0) : 0.0;
    state.counters["us_per_frame"] = frames > 0.0 ? wallSeconds * 1e6 / frames : 0.0;
    // Of that: the scene's load (navigation mesh included) and the bot's own looking.
    state.counters["load_ms"] =
        benchmark::Counter(loadSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["bot_us_per_frame"] = frames > 0.0 ? botSeconds * 1e6 / frames : 0.0;
    // Of the bot's: the world taking in the last frame's moves, and the bot's own looking.
    state.counters["world_sync_us_per_frame"] = frames > 0.0 ? syncSeconds * 1e6 / frames : 0.0;
    state.counters["bot_look_us_per_frame"] = frames > 0.0 ? lookSeconds * 1e6 / frames : 0.0;
    // Of the frames: Bullet's own steps, the floor no game code can go under.
    state.counters["bullet_step_us_per_frame"] =
        frames > 0.0 ? libraryStepSeconds * 1e6 / frames : 0.0;
    // The level's frames alone (bot included, the load left out): game seconds per wall second.
    state.counters["game_s_per_wall_s"] = frameSeconds > 0.0 ? frameGameSeconds / frameSeconds : 0.0;
}
BENCHMARK(BM_BotPlaysAStoryLevel)
    ->ArgNames({"level", "seed"})
    ->Args({0, 2})
    ->Args({0, 9})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Args({6, 1})
    ->Args({9, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
}  // namespace sable
