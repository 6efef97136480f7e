// Opening an address on the desktop: the address reaches xdg-open as one argument, no shell
// reads it, and only web addresses are handed over.
#include "platform/services/desktop_opener.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/core/engine.h"
#include "platform/services/application.h"

namespace sable {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A stand-in xdg-open on PATH that writes the number of its arguments and each one to a file.
class DesktopOpenerTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("sable_opener_" + std::to_string(::getpid()));
        fs::remove_all(dir);
        fs::create_directories(dir);
        log = dir / "opened.txt";
        const fs::path opener = dir / "xdg-open";
        std::ofstream(opener) << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > \"" << log.string()
                              << ".part\" && mv \"" << log.string() << ".part\" \""
                              << log.string() << "\"\n";
        fs::permissions(opener, fs::perms::owner_all);
        const char* path = std::getenv("PATH");
        oldPath = path ? path : "";
        ::setenv("PATH", (dir.string() + ":" + oldPath).c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", oldPath.c_str(), 1);
        fs::remove_all(dir);
    }
    // What the opener was given ("" when it never ran), waiting a little for it.
    std::string Opened() const {
        for (int i = 0; i < 500 && !fs::exists(log); ++i)
            std::this_thread::sleep_for(10ms);
        std::ifstream in(log);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

    fs::path dir, log;
    std::string oldPath;
};

TEST_F(DesktopOpenerTest, TheAddressIsOneArgumentThatNoShellReads) {
    const std::string url =
        "https://play.store.example/apps/details?id=com.sableops.game&x=$(touch${IFS}pwned);`id`|rm";
    ASSERT_TRUE(OpenWithDesktop(url));
    EXPECT_EQ(Opened(), "1\n" + url + "\n");
    EXPECT_FALSE(fs::exists("pwned"));
    EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(DesktopOpenerTest, OnlyWebAddressesAreHandedOver) {
    for (const char* url : {"-h", "--manual", "file:///etc/passwd", "javascript:alert(1)",
                            "https://play.store.example/a b", "https://x.example/\n-h", ""}) {
        EXPECT_FALSE(OpenWithDesktop(url)) << url;
    }
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(fs::exists(log));
}

TEST(ApplicationOpenURLTest, AddressesAreRecordedAndHandedToTheRunnersHandler) {
    Engine::Reset();
    std::vector<std::string> handed;
    Application::SetURLHandler([&](const std::string& url) { handed.push_back(url); });
    Application::OpenURL("https://sableops.example/privacy-policy");
    Application::OpenURL("");
    Application::SetURLHandler(nullptr);
    Application::OpenURL("https://sableops.example/later");
    EXPECT_EQ(handed, std::vector<std::string>{"https://sableops.example/privacy-policy"});
    EXPECT_EQ(Application::OpenedURLs().size(), 2u);
    Engine::Reset();
}

}  // namespace
}  // namespace sable
