// A virtual X display for the tests that start the real executable in a window, and pixel
// helpers for reading what it drew. Without Xvfb the tests skip.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "platform/render/renderer.h"
#include "tests/support/Executable.h"

namespace sable::tests {

// Counts the pixels of `image` in the rectangle (top-left origin) for which `test` holds.
template <class F>
int CountPixels(const Pixels& image, int x0, int y0, int x1, int y1, F&& test) {
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (test(image.At(x, y))) ++n;
    return n;
}

inline bool Whitish(std::array<std::uint8_t, 4> p) {
    return p[0] > 200 && p[1] > 200 && p[2] > 200;
}

class DisplayTest : public ExecutableTest {
protected:
    void SetUp() override {
        ExecutableTest::SetUp();
        const std::string xvfb = SABLE_XVFB;
        if (xvfb.empty() || xvfb.find("NOTFOUND") != std::string::npos || !std::filesystem::exists(xvfb))
            GTEST_SKIP() << "Xvfb is not installed (scripts/setup.sh installs it)";
        // A display number of this process's own, so tests running side by side do not meet.
        display = 100 + static_cast<int>(::getpid() % 800);
        while (std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display))) ++display;
        server = ::fork();
        if (server == 0) {
            const std::string name = ":" + std::to_string(display);
            ::execl(xvfb.c_str(), "Xvfb", name.c_str(), "-screen", "0", "1280x720x24", "-nolisten",
                    "tcp", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(display))) {
            if (std::chrono::steady_clock::now() > deadline) GTEST_SKIP() << "Xvfb did not start";
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    void TearDown() override {
        if (server > 0) {
            ::kill(server, SIGTERM);
            ::waitpid(server, nullptr, 0);
        }
        ExecutableTest::TearDown();
    }
    // The environment that puts the executable on this display, with sound off the speakers.
    std::string Env() const {
        return "DISPLAY=:" + std::to_string(display) + " SDL_AUDIODRIVER=dummy";
    }

    int display = 0;
    pid_t server = -1;
};

}  // namespace sable::tests
