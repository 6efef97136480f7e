// A video's reward survives a kill at any moment and is never paid twice after the restart.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ads/UltimatePluginManager.h"
#include "content/AdsContent.h"
#include "content/Content.h"
#include "mission_play/PrefKeys.h"
#include "platform/ads/ad_network.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/services/prefs.h"

namespace sable {
namespace {

namespace fs = std::filesystem;

// Where the child kills itself, if not at a random moment.
enum class KillAt { Random, InsideThePayment, AfterThePaymentBeforeTheKitForgets };

// The menu with only Lumen filling, and its videos a twentieth of a second long.
std::unique_ptr<PrefsStore> StartGame(const fs::path& file) {
    // The child and later the parent both start here with the same file, and resetting the engine
    // first makes the second start act as a restart.
    Engine::Reset();
    Log::SetEnabled(false);
    // PlayerPrefs gets only a raw pointer, so the caller must keep the returned store alive while
    // the game runs.
    auto store = PrefsStore::OpenFile(file);
    PlayerPrefs::Use(store.get());
    RegisterContent();
    SceneManager::LoadSceneImmediate("MainMenuUI");
    Instantiate(*Resources::Load(kAdServicesPath));
    for (const char* name : {"Facebook", "Chartboost", "Lumen"}) {
        AdNetworkBehaviour b;
        b.fillRate = std::string(name) == "Lumen" ? 1.0 : 0.0;
        b.failureRate = 0;
        b.loadLatency = 0;
        b.videoLength = 0.05;
        AdNetworkKit::Get(name).Configure(b);
    }
    Engine::RunFrames(3);
    return store;
}

// Runs in the forked child and does not return. The parent-death signal keeps a child from playing
// on after the test process dies, and _exit skips the exit handlers inherited from the parent.
// Reaching either exit means no kill came, which the parent reports as a failure.
[[noreturn]] void WatchForever(const fs::path& file, KillAt at) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    try {
        auto store = StartGame(file);
        if (at == KillAt::InsideThePayment) {
            UltimatePluginManager::SetObserver([](const UltimatePluginManager::AdReport& r) {
                // Waits for a paid count of 3, so there are earlier payments to check as well.
                // SIGKILL cannot be caught, so no destructor gets to tidy up.
                if (r.outcome == "granted" && PlayerPrefs::GetInt("ads.Lumen.paid") >= 3)
                    ::raise(SIGKILL);
            });
        }
        if (at == KillAt::AfterThePaymentBeforeTheKitForgets) {
            store->SetWriteObserver([](std::string_view key, PrefType, const auto&) {
                // Dies as the paid count itself is written, so the restart must not pay that video
                // again.
                if (key == "ads.Lumen.paid" && PlayerPrefs::GetInt("ads.Lumen.paid") >= 3)
                    ::raise(SIGKILL);
            });
        }
        // The limit lets a child whose kill never comes end by itself instead of hanging waitpid.
        for (int i = 0; i < 100000; ++i) {
            if (!AdNetworkKit::Showing())
                UltimatePluginManager::_Instance()->isAnyRewardedVideoAvailable("FreeCash");
            Engine::RunFrames(1);
        }
    } catch (...) {
        ::_exit(2);
    }
    ::_exit(0);
}

TEST(AdRewardDurabilityTest, AKilledGameNeverPaysAVideoTwiceNorLosesOneItFinished) {
    const KillAt ways[] = {KillAt::InsideThePayment, KillAt::AfterThePaymentBeforeTheKitForgets,
                           KillAt::Random, KillAt::Random, KillAt::Random};
    int round = 0;
    for (KillAt at : ways) {
        SCOPED_TRACE("round " + std::to_string(round));
        const fs::path dir = fs::temp_directory_path() /
                             ("sable-ad-kill-" + std::to_string(::getpid()) + "-" +
                              std::to_string(round));
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / "prefs.sqlite3";
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) WatchForever(file, at);
        // Rounds 2, 3 and 4 wait 224, 261 and 298 ms, so the kill lands at different points of the
        // run.
        if (at == KillAt::Random) {
            ::usleep(static_cast<useconds_t>(150000 + round * 37000));
            ::kill(child, SIGKILL);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself with " << status;

        // The restart: whatever the kit still owed arrives with its first frames.
        {
            // Opened only after waitpid has returned, so the two processes never use the file
            // together.
            auto store = StartGame(file);
            Engine::RunFrames(5);
            const int paid = PlayerPrefs::GetInt("ads.Lumen.paid");
            const int shown = PlayerPrefs::GetInt("adkit.Lumen.shown");
            // A timed kill may come before three payments, so only the other two ways promise that
            // many.
            if (at != KillAt::Random) {
                EXPECT_GE(paid, 3);
            }
            // The file starts empty, so 3 payments must leave exactly 1500 coins; a double payment
            // or a lost one breaks the match.
            EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::TotalCoins), 500 * paid)
                << "every paid showing paid once";
            // Only the showing cut off in the middle can have gone unpaid.
            EXPECT_GE(paid, shown - 1);
            EXPECT_FALSE(PlayerPrefs::HasKey("adkit.Lumen.owed"));
            // Ends the game while `store` still exists; it is destroyed at the end of this block.
            Engine::Reset();
        }
        fs::remove_all(dir);
        ++round;
    }
}

}  // namespace
}  // namespace sable
