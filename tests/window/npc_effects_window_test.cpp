// Two soldiers' firefight drawn in the window: their tracers and the holes their shots leave show.
// The window draws into memory (SDL's offscreen driver), so this needs no display.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "app/Window.h"
#include "platform/physics/physics.h"
#include "platform/render/effects.h"
#include "platform/render/renderer.h"
#include "platform/ui/camera.h"
#include "platform/window/window.h"
#include "tests/npc/NpcFixture.h"

namespace sable {
namespace {

// Lets two hostile soldiers fire at each other until a tracer and a bullet hole are alive
// together, then draws that moment with effects and again without them and counts how the pixels
// differ. The test body opens the window, creates the renderer and loads the level, in that order.
// Both draws use the same camera pose with no engine step between them, so a difference comes from
// the effects and not from movement.
class NpcEffectsWindowTest : public tests::NpcFixture {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        NpcFixture::SetUp();
        VisualEffects::Clear();
    }
    // The renderer goes before the window it was created on. Screen is static and outlives the
    // test, so its size is put back for the tests that follow in the same process.
    void TearDown() override {
        renderer.reset();
        window.reset();
        NpcFixture::TearDown();
        Screen::width = 1280;
        Screen::height = 720;
        ::unsetenv("SDL_VIDEODRIVER");
    }
    // Renders without stepping the engine, so two calls in a row show the same game state.
    Pixels Draw() {
        renderer->DrawFrame(window->width(), window->height());
        return renderer->ReadPixels(window->width(), window->height());
    }
    static void Keep(const char* name, const Pixels& image) {
        if (const char* dir = std::getenv("SABLE_TEST_SCREENSHOTS"))
            WritePng(std::filesystem::path(dir) / name, image);
    }
    std::unique_ptr<GameWindow> window;
    std::unique_ptr<Renderer> renderer;
};

TEST_F(NpcEffectsWindowTest, AFirefightShowsTracersAndTheHolesLeftInTheCoverBetween) {
    std::string problem;
    window = GameWindow::Open({}, problem);
    if (!window) GTEST_SKIP() << problem;
    renderer = Renderer::Create(problem);
    ASSERT_TRUE(renderer) << problem;
    renderer->SetClassifier(ClassifyShape);
    Screen::width = static_cast<float>(window->width());
    Screen::height = static_cast<float>(window->height());

    LoadLevel([&] {
        Place(kNpcRiflePath, {-6, 0, 60}, 90, {.faction = 2, .standWatch = true, .inaccuracy = 1.5f});
        Place(kNpcRiflePath, {6, 0, 60}, -90, {.faction = 3, .standWatch = true, .inaccuracy = 1.5f});
        // Low cover between them: shots aimed low strike it; they see each other over it.
        SceneObject& cover = CreateObject("Cover");
        // A centre at 0.5 with a height of 1 makes the cover span y = 0 to 1, midway between the
        // soldiers at x = -6 and x = 6.
        cover.transform().SetPosition({0, 0.5f, 60});
        cover.AddComponent<BoxCollider>().size = {0.6f, 1.0f, 3.0f};
    });
    player->maxHitPoints = player->hitPoints = 1.0e6f;
    // Watching from behind one of them, beyond their notice, across the cover's near face.
    const Vector3 eye{-3.5f, 2.2f, 52};
    auto look = [&] {
        Transform& camera = Camera::main()->transform();
        camera.SetPosition(eye);
        camera.SetRotation(Quaternion::LookRotation(Vector3{0, 0.8f, 60} - eye));
    };
    const auto showing = [](VisualEffect::Kind kind) {
        int n = 0;
        for (const VisualEffect& e : VisualEffects::Live(Time::realtimeAsDouble())) n += e.kind == kind;
        return n;
    };
    const bool fighting = Engine::RunUntil([&] {
        // Aimed again at each check, in case a step has moved the camera. Both kinds must be live
        // in the same frame, as one picture has to show them; the wait gives up after 2400 frames.
        look();
        return showing(VisualEffect::Kind::Tracer) > 0 && showing(VisualEffect::Kind::Mark) > 0;
    }, 40 * 60);
    ASSERT_TRUE(fighting) << "the two fire at each other and some shots strike the cover";

    look();
    const Pixels withEffects = Draw();
    Keep("npc_firefight.png", withEffects);
    VisualEffects::Clear();
    const Pixels without = Draw();
    Keep("npc_firefight_without_effects.png", without);
    int changed = 0, glowing = 0, darkened = 0;
    for (int y = 0; y < withEffects.height; ++y)
        for (int x = 0; x < withEffects.width; ++x) {
            const auto p = withEffects.At(x, y), q = without.At(x, y);
            // The sum of the three channel differences, 0 to 765. A wall pixel of (120, 115, 110)
            // under a hole of (40, 40, 40) gives 80 + 75 + 70 = 225: changed, and darkened too,
            // since 120 + 60 < 345.
            const int d = std::abs(p[0] - q[0]) + std::abs(p[1] - q[1]) + std::abs(p[2] - q[2]);
            if (d > 60) ++changed;
            // The tracers' warm streaks.
            if (d > 60 && p[0] > 150 && p[0] > p[2] + 50) ++glowing;
            // The holes: darker than the cover they are in.
            if (d > 60 && p[0] + p[1] + p[2] + 60 < q[0] + q[1] + q[2]) ++darkened;
        }
    EXPECT_GT(changed, 40) << "tracers, puffs and holes are drawn";
    EXPECT_GT(glowing, 10) << "a tracer glows across the view";
    EXPECT_GT(darkened, 20) << "bullet holes show in the cover";
}

}  // namespace
}  // namespace sable
