// The real executable in a window on a virtual display: what it draws, checked by its pixels.
#include <gtest/gtest.h>

#include <set>

#include "tests/window/DisplayFixture.h"

namespace sable::tests {
namespace {

class WindowExecutableTest : public DisplayTest {};

TEST_F(WindowExecutableTest, TheLevelIsDrawnWithItsHudTextsWhereTheLayoutPutsThemAndTheCrosshairCentred) {
    // The menus come first and the objective overlay may still be up: of a few moments, the
    // first that shows the open sky over the level is the one read.
    std::vector<std::string> args = {"--data-dir", (root / "data").string(), "play", "--window",
                                     "--size", "1280x720", "--stop-after", "13.1"};
    for (int i = 0; i < 4; ++i)
        args.insert(args.end(), {"--screenshot", (root / ("level" + std::to_string(i) + ".png")).string(),
                                 "--at", std::to_string(10 + i)});
    const RunResult r = Run(args, Env());
    ASSERT_EQ(r.status, 0) << r.err;
    Pixels image;
    for (int i = 0; i < 4 && image.width == 0; ++i) {
        Pixels shot = ReadPng(root / ("level" + std::to_string(i) + ".png"));
        ASSERT_EQ(shot.width, 1280);
        ASSERT_EQ(shot.height, 720);
        const auto sky = shot.At(640, 160);
        if (sky[2] > sky[0] + 30 && sky[2] > 150) image = std::move(shot);
    }
    ASSERT_EQ(image.width, 1280) << "the level never showed";

    // The target counter sits at the top centre, the health at the top left: white glyphs there,
    // none in the empty sky between them.
    EXPECT_GT(CountPixels(image, 480, 20, 800, 70, Whitish), 150) << "target counter";
    EXPECT_GT(CountPixels(image, 20, 60, 200, 110, Whitish), 80) << "health text";
    EXPECT_EQ(CountPixels(image, 300, 120, 460, 200, Whitish), 0) << "sky";

    // Four green bars around the middle of the screen.
    auto green = [](std::array<std::uint8_t, 4> p) { return p[1] > 200 && p[0] < 120 && p[2] < 120; };
    for (auto [x, y] : {std::pair{626, 360}, {654, 360}, {640, 346}, {640, 374}})
        EXPECT_TRUE(green(image.At(x, y))) << "crosshair at " << x << "," << y;
    EXPECT_FALSE(green(image.At(640, 360))) << "the aim point stays clear";

    std::set<std::uint32_t> colours;
    for (int y = 0; y < 720; y += 4)
        for (int x = 0; x < 1280; x += 4) {
            auto p = image.At(x, y);
            colours.insert(p[0] << 16 | p[1] << 8 | p[2]);
        }
    EXPECT_GT(colours.size(), 50u) << "the frame is not empty or uniform";
}

TEST_F(WindowExecutableTest, AResultScreenIsDrawnAfterTheLevelEnds) {
    // An advert may cover the screen for a while after a level: of a few moments, one shows it.
    std::vector<std::string> args = {"--data-dir", (root / "data").string(), "--seed", "3", "play",
                                     "--window"};
    constexpr int kShots = 5;
    for (int i = 0; i < kShots; ++i)
        args.insert(args.end(), {"--screenshot", (root / ("result" + std::to_string(i) + ".png")).string(),
                                 "--at", std::to_string(16 + 3 * i)});
    const RunResult r = Run(args, Env());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_NE(r.out.find("result="), std::string::npos) << r.out;
    // The panel's dark body covers the middle, its title in large white letters near its top.
    auto panel = [](std::array<std::uint8_t, 4> p) { return p[0] < 40 && p[1] < 45 && p[2] < 50; };
    int shown = 0;
    for (int i = 0; i < kShots; ++i) {
        const Pixels image = ReadPng(root / ("result" + std::to_string(i) + ".png"));
        ASSERT_EQ(image.width, 1280);
        if (CountPixels(image, 300, 300, 980, 420, panel) > 40000 &&
            CountPixels(image, 300, 110, 980, 210, Whitish) > 800)
            ++shown;
    }
    EXPECT_GT(shown, 0) << "no moment showed the result screen";
}

TEST_F(WindowExecutableTest, RefusesBadWindowOptionsByName) {
    const struct {
        std::vector<std::string> args;
        const char* says;
    } kCases[] = {
        {{"play", "--window", "--size", "12x"}, "--size"},
        {{"play", "--window", "--vsync", "maybe"}, "--vsync"},
        {{"play", "--screenshot", "a.png", "--at", "1"}, "--screenshot needs --window"},
        {{"play", "--window", "--screenshot", "a.png"}, "--at"},
        {{"play", "--window", "--headless"}, "--headless"},
    };
    for (const auto& c : kCases) {
        std::vector<std::string> args = {"--data-dir", (root / "data").string()};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const RunResult r = Run(args, Env());
        EXPECT_EQ(r.status, 2) << c.says;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(root / "data" / "prefs.sqlite3")) << c.says;
    }
}

TEST_F(WindowExecutableTest, WithoutADisplayAWindowIsRefusedAndTheBootGoesOnHeadless) {
    const RunResult window = Run({"--data-dir", (root / "data").string(), "play", "--window"},
                                 "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER=");
    EXPECT_EQ(window.status, 1);
    EXPECT_NE(window.err.find("display"), std::string::npos) << window.err;

    const RunResult boot = Run({"--data-dir", (root / "data").string()},
                               "DISPLAY= WAYLAND_DISPLAY= SDL_VIDEODRIVER= SABLEOPS_NO_WINDOW=");
    EXPECT_EQ(boot.status, 0) << boot.err;
    EXPECT_NE(boot.err.find("no display"), std::string::npos) << boot.err;
    EXPECT_NE(boot.out.find("Loaded the scene"), std::string::npos) << boot.out;
}

}  // namespace
}  // namespace sable::tests
