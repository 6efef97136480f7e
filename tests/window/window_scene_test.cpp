// The renderer, the window's input and the sound output in-process, on a real level: what is
// drawn read back by its pixels, what is heard read back from SDL's disk audio driver. The window
// draws into memory (SDL's offscreen driver), so these need no display.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "app/Window.h"
#include "content/Content.h"
#include "enemies/Enemy_Health.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "platform/audio/audio.h"
#include "platform/audio/audio_output.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/Weapon.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"
#include "platform/services/prefs.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"
#include "platform/window/window.h"
#include "tests/support/DiskAudio.h"

namespace sable {
namespace {

using Rgba = std::array<std::uint8_t, 4>;

// Holds the window and renderer a test draws with, and brings the game from an empty engine to a
// running level. Tests that draw call OpenWindow first, then StartLevel, then Draw; the sound
// tests use StartLevel alone. The engine, the input source, the Screen size and the SDL variables
// are shared by the whole process, so TearDown puts each of them back.
class WindowSceneTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        Engine::Reset();
        Log::SetEnabled(false);
    }
    void TearDown() override {
        // The renderer is released before its window. The input source may point into that window,
        // so it is cleared before the engine runs again, and pacing is turned off so that later
        // tests do not run at wall-clock speed.
        renderer.reset();
        window.reset();
        Input::SetSource(nullptr);
        Engine::SetPacedToWallClock(false);
        Engine::Reset();
        Screen::width = 1280;
        Screen::height = 720;
        ::unsetenv("SDL_VIDEODRIVER");
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }

    void OpenWindow() {
        std::string problem;
        window = GameWindow::Open({}, problem);
        if (!window) GTEST_SKIP() << problem;
        renderer = Renderer::Create(problem);
        ASSERT_TRUE(renderer) << problem;
        renderer->SetClassifier(ClassifyShape);
        // Screen takes the window's size, the same one Draw passes to the renderer.
        Screen::width = static_cast<float>(window->width());
        Screen::height = static_cast<float>(window->height());
    }

    // The first level, started as the menu starts it, with its opening overlays tapped away.
    void StartLevel() {
        RegisterContent();
        SceneManager::LoadSceneImmediate("MainMenuUI");
        Engine::RunFrames(3);
        // The catalogue is fetched once the menu scene has run a few frames. Mission and level are
        // chosen before the scene name is asked for.
        MissionManager* catalogue = MissionManager::Instance();
        ASSERT_TRUE(catalogue);
        catalogue->SetSelectedMission(catalogue->TotalMissions.front().MissionName);
        catalogue->SelectedLevel = 0;
        SceneManager::LoadScene(catalogue->GetSceneName());
        // The load is not immediate, so frames are run until the level's controller exists, 600 at
        // the most.
        ASSERT_TRUE(Engine::RunUntil([] { return InGameController::Instance() != nullptr; }, 600));
        Engine::RunFrames(30);
        // The overlays need not be up at the same time, so every frame tries each name. A click
        // that finds no button is expected here, and its result is ignored.
        for (int i = 0; i < 120; ++i) {
            for (const char* name : {"TapToPlayButton", "BeginGameButton", "CloseButton"})
                UI::ClickByName(name);
            Engine::Step();
        }
    }

    Pixels Draw() {
        renderer->DrawFrame(window->width(), window->height());
        return renderer->ReadPixels(window->width(), window->height());
    }

    std::unique_ptr<GameWindow> window;
    std::unique_ptr<Renderer> renderer;
};

bool SoldierColoured(Rgba p) {
    // Red must be more than twice green and twice blue, so the test follows the hue through light
    // and shade: (90, 30, 25) passes, grey (90, 90, 90) fails, and (60, 10, 10) fails as too dark.
    return p[0] > 70 && p[0] > 2 * p[1] && p[0] > 2 * p[2];
}

TEST_F(WindowSceneTest, ASoldierInFrontOfTheCameraShowsItsColourInTheMiddleUntilItFalls) {
    OpenWindow();
    StartLevel();
    Enemy_Health* soldier = nullptr;
    // No break: the last living soldier found is the one used.
    for (Enemy_Health* h : FindObjectsOfType<Enemy_Health>())
        if (!h->IsDead()) soldier = h;
    ASSERT_TRUE(soldier);
    const Vector3 chest = soldier->transform().position() + Vector3{0, 1.1f, 0};
    // From the soldier towards the player, who sees it across open ground.
    Vector3 towards = FindObjectOfType<FPSPlayer>()->transform().position() - chest;
    // Dropping the height keeps the step towards the player level, so the eye ends 3 units from
    // the chest along the ground and 0.2 above it, however high the player stands.
    towards.y = 0;
    const Vector3 eye = chest + towards.normalized() * 3.0f + Vector3{0, 0.2f, 0};
    // The camera stands where the test puts it, frame after frame.
    auto aim = [&] {
        Transform& camera = Camera::main()->transform();
        camera.SetPosition(eye);
        camera.SetRotation(Quaternion::LookRotation((chest - eye).normalized()));
    };
    // The HUD's crosshair covers the very middle: look a little beside it.
    auto middle = [](const Pixels& image) {
        // Samples every fourth pixel of an 80 by 80 square: 20 rows of 20, so 400 at the most. The
        // 150 asked for below is a little over a third of them.
        int n = 0;
        for (int y = image.height / 2 - 40; y < image.height / 2 + 40; y += 4)
            for (int x = image.width / 2 - 40; x < image.width / 2 + 40; x += 4)
                if (SoldierColoured(image.At(x, y))) ++n;
        return n;
    };
    aim();
    const Pixels standingImage = Draw();
    if (const char* dump = std::getenv("SABLE_TEST_SCREENSHOTS")) WritePng(std::filesystem::path(dump) / "soldier_standing.png", standingImage);
    const int standing = middle(standingImage);
    EXPECT_GT(standing, 150) << "the soldier's colour fills the middle of the view";

    soldier->ApplyDamage(10000.0f, "Body", soldier->transform().forward() * -1.0f, eye, nullptr, true, false, nullptr, 0.0f);
    // Three seconds' worth of frames at 60 a second for the fall. The camera is aimed after each
    // step, so the last aim holds for the draw.
    for (int i = 0; i < 180; ++i) {
        Engine::Step();
        aim();
    }
    const Pixels fallenImage = Draw();
    if (const char* dump = std::getenv("SABLE_TEST_SCREENSHOTS")) WritePng(std::filesystem::path(dump) / "soldier_fallen.png", fallenImage);
    const int fallen = middle(fallenImage);
    // Integer division: with 200 samples standing, fewer than 20 may remain.
    EXPECT_LT(fallen, standing / 10) << "the soldier is no longer standing there";
}

TEST_F(WindowSceneTest, ThePausePanelCoversTheLevelWithItsTitle) {
    OpenWindow();
    StartLevel();
    const Pixels before = Draw();
    ASSERT_TRUE(UI::ClickByName("PauseButton"));
    Engine::RunFrames(10);
    const Pixels paused = Draw();
    auto luminance = [](const Pixels& image, int x0, int y0, int x1, int y1) {
        // Averages the sum of the three channels, not their mean, so the scale runs from 0 to 765
        // and the limit of 120 below means about 40 a channel.
        double sum = 0;
        int n = 0;
        for (int y = y0; y < y1; y += 3)
            for (int x = x0; x < x1; x += 3, ++n) {
                Rgba p = image.At(x, y);
                sum += p[0] + p[1] + p[2];
            }
        return sum / n;
    };
    // The shade darkens the whole level; the panel's body is darker still.
    EXPECT_LT(luminance(paused, 0, 0, 200, 720), 0.6 * luminance(before, 0, 0, 200, 720));
    EXPECT_LT(luminance(paused, 300, 380, 980, 460), 120.0);
    int title = 0;
    for (int y = 140; y < 240; ++y)
        for (int x = 300; x < 980; ++x)
            if (Rgba p = paused.At(x, y); p[0] > 200 && p[1] > 200 && p[2] > 200) ++title;
    EXPECT_GT(title, 500) << "PAUSED";
}

TEST_F(WindowSceneTest, RealKeyAndMouseEventsMoveThePlayerAndFireTheWeapon) {
    OpenWindow();
    StartLevel();
    // Set after StartLevel, which taps its buttons through UI by name; from here the game reads
    // the window's events.
    Input::SetSource(&window->input());
    FPSPlayer* player = FindObjectOfType<FPSPlayer>();
    ASSERT_TRUE(player);
    Weapon* weapon = nullptr;
    // If the player carries several guns, the last one found is watched.
    for (Weapon* w : player->GetComponentsInChildren<Weapon>())
        if (w->weaponType == WeaponType::Gun) weapon = w;
    ASSERT_TRUE(weapon);
    const int rounds = weapon->bulletsLeft;
    const Vector3 start = player->transform().position();

    auto run = [&](int frames) {
        for (int i = 0; i < frames; ++i) {
            // Events are polled before the step, so a key pushed beforehand is seen in the first
            // frame.
            window->Poll(true);
            Engine::Step();
        }
    };
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_w;
    key.key.keysym.scancode = SDL_SCANCODE_W;
    // SDL copies the event into its queue, so the same struct can be changed and pushed again for
    // the release.
    ASSERT_EQ(SDL_PushEvent(&key), 1);
    run(90);
    key.type = SDL_KEYUP;
    SDL_PushEvent(&key);
    run(5);
    const Vector3 moved = player->transform().position();
    // Heights are zeroed, so settling or falling does not count as walking.
    EXPECT_GT(Vector3::Distance(Vector3{start.x, 0, start.z}, Vector3{moved.x, 0, moved.z}), 1.0f)
        << "W walks the player";

    window->CaptureMouse(true);
    SDL_Event click{};
    click.type = SDL_MOUSEBUTTONDOWN;
    click.button.button = SDL_BUTTON_LEFT;
    click.button.state = SDL_PRESSED;
    ASSERT_EQ(SDL_PushEvent(&click), 1);
    run(20);
    click.type = SDL_MOUSEBUTTONUP;
    click.button.state = SDL_RELEASED;
    SDL_PushEvent(&click);
    run(5);
    EXPECT_LT(weapon->bulletsLeft, rounds) << "the left button fires";
}


// Adds a run of the level with sound and without a window: the weapon is fired through scripted
// input, and SDL's disk driver writes what would be heard to a file that is then measured.
class SoundOutputTest : public WindowSceneTest {
protected:
    // Plays the level with sound to SDL's disk driver, fires the gun, and returns the samples'
    // peak and how many seconds were written.
    std::pair<float, double> FireWithSound(bool soundSwitchOn) {
        // The process id keeps test processes running side by side out of each other's file.
        const auto file = std::filesystem::temp_directory_path() /
                          ("sable_sound_" + std::to_string(::getpid()) + ".raw");
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file.c_str(), 1);
        std::string problem;
        // SDL picks its driver when audio is opened, so both variables must be set by now.
        auto audio = AudioOutput::Open(problem);
        // A real peak is never negative, so -1 tells the caller that nothing was measured.
        if (!audio) return {-1.0f, 0.0};
        StartLevel();
        // The stored value is inverted: 0 means sound on and 1 means off.
        PlayerPrefs::SetInt("sound", soundSwitchOn ? 0 : 1);
        audio->Update();
        // Audio is written in real time. Unpaced, the 60 frames below could be over before enough
        // samples had reached the file.
        Engine::SetPacedToWallClock(true);
        Weapon* weapon = nullptr;
        for (Weapon* w : FindObjectOfType<FPSPlayer>()->GetComponentsInChildren<Weapon>())
            if (w->weaponType == WeaponType::Gun) weapon = w;
        if (!weapon) return {-1.0f, 0.0};
        Input::Scripted().Press("Fire");
        Engine::RunFrames(30);
        Input::Scripted().Release("Fire");
        // Leaves time for the last shot to be written out after the trigger is released.
        Engine::RunFrames(30);
        // Closing the output ends the writing, so the file is complete before it is read.
        audio.reset();
        const float peak = tests::DiskAudio::PeakOf(file);
        // Two channels of 4-byte floats make 8 bytes a frame: at a rate of 48000, a file of 384000
        // bytes would be 1 second.
        const double seconds = std::filesystem::file_size(file) / (2.0 * sizeof(float) * AudioOutput::kSampleRate);
        std::filesystem::remove(file);
        return {peak, seconds};
    }
};

TEST_F(SoundOutputTest, AGunFiringIsHeardAndTheSoundSwitchSilencesIt) {
    const auto [heard, seconds] = FireWithSound(true);
    if (heard < 0) GTEST_SKIP() << "no disk audio driver";
    EXPECT_GT(seconds, 0.3) << "samples were written in real time";
    EXPECT_GT(heard, 0.1f) << "the shots are audible";
    // The second run loads the level afresh, so no sound or state from the first carries over.
    Engine::Reset();
    const auto [silent, seconds2] = FireWithSound(false);
    // Shows that silence was really written; a peak of 0 would otherwise prove little.
    EXPECT_GT(seconds2, 0.3);
    EXPECT_EQ(silent, 0.0f) << "sound switched off";
}

TEST(SynthesisedClipTest, EveryKindOfClipTheGameNamesIsAudible) {
    for (const char* name : {"AK47_Shot", "Pistol_Shot", "RPGLauncher_Shot", "Knife_Swing", "Reload",
                             "ButtonClick", "Explosion", "Footstep", "MenuMusic", "InGameMusic",
                             "SoldierDie", "Whatever"}) {
        const AudioClip* clip = AudioClip::Register(name, 0.0f);
        const std::vector<float> samples = AudioOutput::Synthesise(*clip);
        ASSERT_FALSE(samples.empty()) << name;
        float peak = 0;
        for (float v : samples) {
            // A NaN or an infinity would fail here, and so would a sample beyond full scale. The
            // peak check after the loop catches a clip that is valid but nearly silent.
            ASSERT_TRUE(std::isfinite(v) && std::abs(v) <= 1.0f) << name;
            peak = std::max(peak, std::abs(v));
        }
        EXPECT_GT(peak, 0.05f) << name;
    }
    // Two weapons do not sound the same.
    EXPECT_NE(AudioOutput::Synthesise(*AudioClip::Find("AK47_Shot")),
              AudioOutput::Synthesise(*AudioClip::Find("Pistol_Shot")));
}

}  // namespace
}  // namespace sable
