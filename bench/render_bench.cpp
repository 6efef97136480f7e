// Drawing a level under Mesa's software renderer (llvmpipe): the first level with N rifle
// soldiers standing in view of the camera, at 1280x720, each frame finished before the clock
// stops. The floor is a frame that only clears the screen; the growth with N is the cost of the
// shapes drawn. Runs in SDL's offscreen window when there is no display.
#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include <cstdlib>
#include <memory>

#include "app/Window.h"
#include "content/Content.h"
#include "content/EnemyTemplates.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/render/renderer.h"
#include "platform/ui/camera.h"
#include "platform/window/window.h"

namespace sable {
namespace {

struct Drawing {
    std::unique_ptr<GameWindow> window;
    std::unique_ptr<Renderer> renderer;
    std::string problem;

    Drawing() {
        if (!std::getenv("DISPLAY")) ::setenv("SDL_VIDEODRIVER", "offscreen", 0);
        WindowSettings settings;
        settings.vsync = false;
        window = GameWindow::Open(settings, problem);
        if (window) renderer = Renderer::Create(problem);
        if (renderer) renderer->SetClassifier(ClassifyShape);
    }
};

Drawing& Shared() {
    static Drawing drawing;
    return drawing;
}

// The first level with `soldiers` more rifle soldiers in rows 8 to 40 metres before the camera.
void BuildScene(int soldiers) {
    Engine::Reset();
    Log::SetEnabled(false);
    RegisterContent();
    SceneManager::LoadSceneImmediate("MainMenuUI");
    Engine::RunFrames(3);
    MissionManager* catalogue = MissionManager::Instance();
    catalogue->SetSelectedMission(catalogue->TotalMissions.front().MissionName);
    catalogue->SelectedLevel = 0;
    SceneManager::LoadScene(catalogue->GetSceneName());
    Engine::RunUntil([] { return InGameController::Instance() != nullptr; }, 600);
    Engine::RunFrames(2);
    Transform& eye = Camera::main()->transform();
    const Vector3 at = eye.position();
    Vector3 ahead = eye.forward();
    ahead.y = 0;
    ahead = ahead.normalized();
    const Vector3 side = Vector3::Cross(Vector3::up(), ahead).normalized();
    const Template* rifle = Resources::Load(kRifleSoldierPath);
    for (int i = 0; i < soldiers; ++i) {
        const int row = i / 10, column = i % 10;
        const Vector3 p = at + ahead * (8.0f + 3.5f * row) + side * ((column - 4.5f) * 1.6f);
        Instantiate(*rifle, Vector3{p.x, 0.0f, p.z}, Quaternion::LookRotation(ahead * -1.0f));
    }
    Engine::RunFrames(1);
}

void BM_DrawLevelWithSoldiersInView(benchmark::State& state) {
    Drawing& d = Shared();
    if (!d.renderer) {
        state.SkipWithError(d.problem.c_str());
        return;
    }
    BuildScene(static_cast<int>(state.range(0)));
    const int w = d.window->width(), h = d.window->height();
    for (auto _ : state) {
        d.renderer->DrawFrame(w, h);
        glFinish();
    }
    state.counters["objects_drawn"] = d.renderer->stats().objectsDrawn;
    state.counters["draw_calls"] = d.renderer->stats().drawCalls;
    Engine::Reset();
}
BENCHMARK(BM_DrawLevelWithSoldiersInView)->Arg(0)->Arg(25)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: a frame that clears the screen and draws nothing.
void BM_DrawClearOnly(benchmark::State& state) {
    Drawing& d = Shared();
    if (!d.renderer) {
        state.SkipWithError(d.problem.c_str());
        return;
    }
    const int w = d.window->width(), h = d.window->height();
    for (auto _ : state) {
        glViewport(0, 0, w, h);
        glClearColor(0.5f, 0.6f, 0.8f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glFinish();
    }
}
BENCHMARK(BM_DrawClearOnly)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace sable
