#include "app/PlayCommand.h"

#include <chrono>
#include <cstdio>
#include <exception>
#include <memory>
#include <ostream>

#include "app/AutoplayBot.h"
#include "app/AutoplayBot_Shop.h"
#include "app/MenuPilot.h"
#include "app/Trace.h"
#include "content/ConsentScene.h"
#include "content/Content.h"
#include "content/MissionCatalogue.h"
#include "mission_play/BaseUI.h"
#include "mission_play/InGameController.h"
#include "mission_play/Level_Manager.h"
#include "mission_play/_LevelManager.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/services/analytics.h"
#include "platform/services/application.h"
#include "platform/services/data_file.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "platform/core/log.h"
#include "platform/navigation/navigation.h"
#include "platform/services/prefs.h"
#include "platform/services/web.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

constexpr std::string_view kMenuScene = "MainMenuUI";
constexpr std::string_view kSelectedMissionKey = prefkeys::CurrentUnLockedMission;
// The most levels one call plays; more is surely a slip of the keyboard.
constexpr int kMaxLevels = 1000;
// Simulated seconds allowed for a scene to come up, and for time frozen behind a panel nobody
// closes (the game clock then stands still, so the game-time cap alone would never end it).
constexpr double kLoadSeconds = 60.0;
constexpr double kFrozenAllowance = 120.0;
// Simulated seconds from a level's result to its result screen (the game waits 1.5 or 2 s).
constexpr double kResultSeconds = 60.0;

using Clock = std::chrono::steady_clock;

// The world lives while the player's store is open, and is torn down before it closes.
class PlaySession {
public:
    explicit PlaySession(PrefsStore& store) : store_(store) {
        Engine::Reset();
        PlayerPrefs::Use(&store_);
    }
    ~PlaySession() {
        Engine::SetPacedToWallClock(false);
        try {
            Engine::Reset();
        } catch (const std::exception&) {
            // A write refused while the world goes away is in the store's WriteFailure, which
            // RunPlay reads once the session is over.
        }
        store_.SetWriteObserver(nullptr);
    }
    PlaySession(const PlaySession&) = delete;
    PlaySession& operator=(const PlaySession&) = delete;

private:
    PrefsStore& store_;
};

bool ResultScreenShown() {
    for (const BaseUI* screen : FindObjectsOfType<BaseUI>())
        if (screen->GO_TotalKill) return true;
    return false;
}

double Seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Runs the game frame by frame and stops it when the environment fails it: a save write the
// disk refused (the game's own code may have caught it on the way and gone on without saving)
// or a trace line that could not be written.
class FrameRunner {
public:
    FrameRunner(AutoplayBot& bot, Trace* trace, const PrefsStore& store)
        : bot_(bot), trace_(trace), store_(store) {}

    // One frame as the player would live it: look and decide, the frame, then the instrument.
    // False when play must stop; Problem() then says why.
    bool Frame() {
        if (!problem_.empty()) return false;
        try {
            bot_.Think();
            Engine::Step();
            if (trace_) trace_->Poll();
        } catch (const std::exception& e) {
            problem_ = e.what();
        }
        // The store's own account names the file and the cause, whoever caught the error.
        if (!store_.WriteFailure().empty()) {
            problem_ = store_.WriteFailure();
        } else if (trace_ && !trace_->Failure().empty()) {
            problem_ = trace_->Failure();
        }
        return problem_.empty();
    }
    // Checks the environment without a frame (after the last one).
    bool Healthy() {
        if (problem_.empty() && !store_.WriteFailure().empty()) problem_ = store_.WriteFailure();
        if (problem_.empty() && trace_ && !trace_->Failure().empty()) problem_ = trace_->Failure();
        return problem_.empty();
    }
    const std::string& Problem() const { return problem_; }
    Trace* trace() const { return trace_; }

private:
    AutoplayBot& bot_;
    Trace* trace_;
    const PrefsStore& store_;
    std::string problem_;
};

// Runs frames until a level controller other than `previous` is up; nullptr when none came
// within the load allowance or play had to stop. `previous` is a weak handle: the next level's
// controller may be built at the address the last one freed.
// The menus may refuse the way there (a locked level): MenuPilot::problem() then says so.
InGameController* WaitForLevel(FrameRunner& runner, const Ref<InGameController>& previous,
                               const MenuPilot& menus) {
    const double start = Time::realtimeAsDouble();
    while (Time::realtimeAsDouble() - start < kLoadSeconds && menus.problem().empty()) {
        InGameController* c = InGameController::Instance();
        if (c && c != previous.Get() && !c->gameObject().IsDestroyPending()) return c;
        if (!runner.Frame()) return nullptr;
    }
    return nullptr;
}

const Mission* FindMission(const std::vector<Mission>& catalogue, std::string_view name) {
    const Mission* found = nullptr;
    for (const Mission& m : catalogue)
        if (m.MissionName == name) found = &m;  // the last record of a name answers
    return found;
}

}  // namespace

std::string ValidatePlayOptions(const PlayOptions& options, const std::vector<Mission>& catalogue) {
    if (options.levels < 1 || options.levels > kMaxLevels)
        return "--levels must be between 1 and " + std::to_string(kMaxLevels);
    if (options.level && *options.level < 1) return "--level counts from 1";
    if (options.mission) {
        const Mission* mission = FindMission(catalogue, *options.mission);
        if (!mission) return "there is no mission named \"" + *options.mission + "\"";
        const int levels = static_cast<int>(mission->MSG.size());
        if (options.level && *options.level > levels)
            return "\"" + *options.mission + "\" has " + std::to_string(levels) +
                   (levels == 1 ? " level" : " levels");
    } else if (options.level) {
        int most = 0;
        for (const Mission& m : catalogue)
            most = std::max(most, static_cast<int>(m.MSG.size()));
        if (*options.level > most)
            return "no mission has " + std::to_string(*options.level) + " levels";
    }
    if (!(options.maxLevelSeconds > 0.0)) return "the time limit of a level must be positive";
    return "";
}

std::string StoredMission(const GlobalOptions& global, const std::vector<Mission>& catalogue) {
    const std::filesystem::path path = ResolveDataDir(global.dataDir) / kPrefsFileName;
    std::string name;
    // Only an existing save is opened: a refused call must not leave a new one behind.
    if (std::filesystem::exists(path))
        name = PrefsStore::OpenFile(path)->GetString(kSelectedMissionKey);
    if (!FindMission(catalogue, name) && !catalogue.empty()) name = catalogue.front().MissionName;
    return name;
}

std::string FormatLevelReport(const LevelReport& r) {
    char times[96];
    std::snprintf(times, sizeof times, "game_time=%.1fs wall_time=%.3fs", r.gameSeconds,
                  r.wallSeconds);
    return "mission=" + r.mission + " level=" + std::to_string(r.level) +
           " waves=" + std::to_string(r.waves) + " kills=" + std::to_string(r.kills) +
           " head_shots=" + std::to_string(r.headShots) + " result=" + r.result +
           " coins=" + std::to_string(r.coins) + " xp=" + std::to_string(r.xp) + " " + times;
}

int RunPlay(const GlobalOptions& global, const PlayOptions& options, std::ostream& out,
            std::ostream& err, std::vector<LevelReport>* reports) {
    const std::filesystem::path dataDir = ResolveDataDir(global.dataDir);
    // The trace first: a trace that cannot be written stops the run before the save is touched.
    // (Declared after the store, so that it lets go of the store's hook before the store closes.)
    std::unique_ptr<PrefsStore> store;
    std::unique_ptr<Trace> trace;
    if (options.trace) trace = std::make_unique<Trace>(*options.trace);

    store = PrefsStore::OpenFile(dataDir / kPrefsFileName);

    int status = kExitOk;
    {
        PlaySession session(*store);
        // After the reset, which would drop the trace's hooks.
        if (trace) trace->Attach(*store);
        // As the game's first scene does: log lines are for developers, not for this report.
        Log::SetEnabled(false);
        Random::InitState(global.seed);
        Analytics::Open(dataDir);
        NavMeshBuildSettings navigation = NavMesh::buildSettings();
        // Shared by every save of this user, so a fresh save loads its levels without a build.
        navigation.cacheFolder = NavMesh::UserCacheFolder();
        NavMesh::SetBuildSettings(navigation);
        ContentOptions content;
        if (options.contentDir)
            content.dataDir = *options.contentDir;
        else if (global.contentDir)
            content.dataDir = *global.contentDir;
        try {
            RegisterContent(content);
        } catch (const DataError& e) {
            err << "sableops: " << e.what() << "\n";
            return kExitUsage;
        }
        Input::SetSource(nullptr);
        Engine::SetPacedToWallClock(options.realtime);

        // The bot's phone is online, so the (simulated) ad networks fill; but nothing it plays
        // reaches beyond this machine, and a seed replays the same game.
        WebRequest::SetLoopbackOnly(true);

        AutoplayBot::Settings settings;
        settings.seed = global.seed;
        // The shop is on the main menu: a shopping bot goes home between levels, not to the list.
        settings.resultChoice = options.shopping ? AutoplayBot::ResultChoice::ThroughMainMenu
                                                 : AutoplayBot::ResultChoice::ThroughMenus;
        AutoplayBot bot(settings);
        // The way through the menus: the mission asked for, else the one the save selected.
        const std::vector<Mission> missions =
            LoadMissionCatalogue(content.dataDir / "missions.json");
        std::string mission = options.mission.value_or(store->GetString(kSelectedMissionKey));
        if (!FindMission(missions, mission) && !missions.empty())
            mission = missions.front().MissionName;
        MenuPilot::Goal goal = MenuPilot::GoalFor(mission, missions);
        goal.level = options.level;
        goal.allowLocked = options.unlocked;
        MenuPilot menus(goal);
        bot.SetMenuPilot(&menus);
        AutoplayShop shop;
        if (options.shopping) bot.SetShop(&shop);
        if (trace)
            shop.onPurchase = [t = trace.get()](const AutoplayShop::Purchase& p) {
                t->Write("purchase",
                         {{"item", p.item}, {"price", p.price}, {"coins", p.coinsLeft}});
            };

        FrameRunner runner(bot, trace.get(), *store);
        // Says why play stops when the environment failed it, and answers the exit status.
        const auto stopped = [&]() {
            err << "sableops: " << runner.Problem() << "; play stopped\n";
            return kExitFailure;
        };

        // The game starts where a player's does: the consent scene, then the main menu.
        try {
            SceneManager::LoadSceneImmediate(kConsentSceneName);  // the trace hears of it
        } catch (const std::exception&) {
            if (runner.Healthy()) throw;
        }
        if (!runner.Healthy()) return stopped();
        if (SceneManager::GetActiveSceneName() != kConsentSceneName) {
            err << "sableops: the scene \"" << kConsentSceneName << "\" did not load\n";
            return kExitFailure;
        }

        Ref<InGameController> previous;
        int won = 0;
        for (int played = 0; played < options.levels; ++played) {
            const Clock::time_point wallStart = Clock::now();
            InGameController* controller = WaitForLevel(runner, previous, menus);
            if (!runner.Healthy()) {
                status = stopped();
                break;
            }
            if (!controller) {
                if (!menus.problem().empty()) {
                    err << "sableops: " << menus.problem() << "\n";
                    status = kExitUsage;
                } else if (!MissionManager::Instance()) {
                    err << "sableops: the scene \"" << kMenuScene << "\" did not load\n";
                    status = kExitFailure;
                } else {
                    err << "sableops: no level scene came up\n";
                    status = kExitFailure;
                }
                break;
            }
            previous = controller;
            Ref<InGameController> level(controller);
            const double gameStart = Time::timeAsDouble();
            const double realStart = Time::realtimeAsDouble();
            const StoreManager* wallet = StoreManager::Instance();
            const int coinsBefore = wallet ? wallet->GetTotalCoins() : 0;
            const int xpBefore = wallet ? wallet->GetTotalXP() : 0;

            LevelReport report;
            // What the level was started as; the controller's own copy follows when it is read.
            if (const MissionManager* m = MissionManager::Instance()) {
                report.mission = m->GetSelectedMission();
                report.level = m->SelectedLevel + 1;
            }
            bool ended = false, timedOut = false, noResultScreen = false;
            double endedAt = 0.0;
            // Every state of the level has its bound: undecided, game and real time; decided,
            // the wait for the result screen; in any state, the real-time cap.
            while (runner.Frame()) {
                InGameController* c = level.Get();
                if (!c) break;  // the scene went away before its result
                const double real = Time::realtimeAsDouble() - realStart;
                if (!ended && (c->isMissionComplete || c->isGameOver)) {
                    ended = true;
                    endedAt = real;
                    report.result = c->isMissionComplete ? "complete" : "failed";
                }
                if (ended && ResultScreenShown()) break;
                const double game = Time::timeAsDouble() - gameStart;
                if (ended && real - endedAt > kResultSeconds) {
                    noResultScreen = true;
                    break;
                }
                if (game > options.maxLevelSeconds ||
                    real > options.maxLevelSeconds + kFrozenAllowance + kResultSeconds) {
                    timedOut = true;
                    break;
                }
            }
            if (!runner.Healthy()) {
                status = stopped();
                break;
            }
            InGameController* c = level.Get();
            if (c) {
                report.mission = c->SelectedMission;
                report.level = c->levelNo + 1;
                report.kills = c->TotalEnemyKilled;
                report.headShots = c->TotalHeadShot;
                if (const auto* flow = dynamic_cast<const Level_Manager*>(c->WaveLevelFlow()))
                    report.waves = flow->TotalWave;
                if (const auto* typed = dynamic_cast<const _LevelManager*>(c->TypedLevelFlow()))
                    report.waves = typed->totalWaves;
            }
            if (noResultScreen) {
                err << "sableops: the level ended (" << report.result
                    << ") but its result screen never came up\n";
                status = kExitFailure;
            } else if (timedOut && ended) {
                err << "sableops: the level ended (" << report.result
                    << ") but play did not reach its result screen in time\n";
                status = kExitFailure;
            } else if (timedOut) {
                report.result = "timed_out";
                if (trace) trace->Write("level_end", {{"result", "failed"}, {"timed_out", true}});
                status = kExitFailure;
            } else if (report.result.empty()) {
                report.result = "left";
                status = kExitFailure;
            }
            if (const StoreManager* w = StoreManager::Instance()) {
                report.coins = w->GetTotalCoins() - coinsBefore;
                report.xp = w->GetTotalXP() - xpBefore;
            }
            report.gameSeconds = Time::timeAsDouble() - gameStart;
            report.wallSeconds = Seconds(Clock::now() - wallStart);
            if (report.result == "complete") ++won;
            out << FormatLevelReport(report) << std::endl;
            if (reports) reports->push_back(report);
            if (status != kExitOk) break;
        }
        bot.ReleaseAll();
        if (status == kExitOk && !runner.Healthy()) status = stopped();
        if (status == kExitOk)
            out << "Played " << options.levels << (options.levels == 1 ? " level" : " levels")
                << ": " << won << " won, " << options.levels - won << " lost.\n";
    }
    if (status == kExitOk && !store->WriteFailure().empty()) {
        err << "sableops: " << store->WriteFailure() << "\n";
        status = kExitFailure;
    }
    return status;
}

}  // namespace sable
