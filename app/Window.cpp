/*
 * Runs the game frame by frame for a person, the bot or a recorded demo, with or without a window
 * and sound, and prints a line for each level that ends. AddFrontEndOptions and ValidateFrontEnd
 * turn the command line into FrontEndOptions. RunFrontEnd then sets up the save, window, sound,
 * trace and content, chooses one source of input and repeats its frame lambda until the levels,
 * the time or the demo run out. The trace is kept in memory: its checksum and the level outcomes
 * are stored with a recording and compared after a replay. ClassifyShape serves the renderer by
 * naming the kind of each shape.
 */
#include "app/Window.h"

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <deque>
#include <memory>
#include <ostream>
#include <sstream>
#include <unordered_map>

#include "app/AutoplayBot.h"
#include "app/Demo.h"
#include "app/MenuPilot.h"
#include "app/Trace.h"
#include "content/ConsentScene.h"
#include "content/Content.h"
#include "content/MissionCatalogue.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Health.h"
#include "enemies/Enemy_VahicleController.h"
#include "mission_play/BaseUI.h"
#include "mission_play/InGameController.h"
#include "mission_play/Level_Manager.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "npc/NpcSoldier.h"
#include "platform/ads/ad_network.h"
#include "platform/audio/audio_output.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/Weapon.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/services/application.h"
#include "platform/services/desktop_opener.h"
#include "platform/packages/Rocket.h"
#include "platform/packages/SquadBullet.h"
#include "platform/render/effects.h"
#include "platform/render/renderer.h"
#include "platform/services/analytics.h"
#include "platform/services/data_file.h"
#include "platform/services/prefs.h"
#include "platform/services/web.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"
#include "platform/window/window.h"

namespace sable {
namespace {

// Our own keys in the player's store, apart from the game's.
constexpr std::string_view kKeyWidth = "sableops.window.width";
// The shared prefix matters: RunFrontEnd keeps keys that begin with "sableops." out of a
// recording's save.
constexpr std::string_view kKeyHeight = "sableops.window.height";
constexpr std::string_view kKeyFullscreen = "sableops.window.fullscreen";
constexpr std::string_view kKeyVsync = "sableops.window.vsync";
// A person's game has no end of its own; the bot's and a replay's are bounded by the levels'
// time limit.
constexpr double kFrozenAllowance = 120.0;

}  // namespace

namespace {

// What an object itself makes of the shapes under it; looked up once per object and frame, as
// every limb of a soldier asks about the same few ancestors.
enum class Owner : std::uint8_t { None, Soldier, SoldierAlert, SoldierDead, Vehicle, Player, Projectile };

// The cache is keyed by address and holds for one frame only, since by the next frame an object
// may have died or its address may belong to another. The static data has no lock, so calls must
// come from one thread.
Owner OwnerOf(const SceneObject& a) {
    static std::unordered_map<const SceneObject*, Owner> cache;
    static std::uint64_t frame = ~0ull;
    if (frame != Time::frameCount()) {
        cache.clear();
        frame = Time::frameCount();
    }
    if (auto it = cache.find(&a); it != cache.end()) return it->second;
    Owner owner = Owner::None;
    for (const auto& c : a.components()) {
        // Death is tested before alertness, so a soldier that dies while isEnemyAert is still set
        // is drawn as dead.
        if (const auto* health = dynamic_cast<const Enemy_Health*>(c.get())) {
            const auto* soldier = a.GetComponent<Enemy_Controller>();
            owner = health->IsDead() ? Owner::SoldierDead
                    : soldier && soldier->isEnemyAert ? Owner::SoldierAlert
                                                      : Owner::Soldier;
            break;
        }
        // A tactical soldier: its controller is switched off when it falls.
        if (const auto* npc = dynamic_cast<const NpcSoldier*>(c.get())) {
            owner = !npc->enabled() ? Owner::SoldierDead
                    : npc->target   ? Owner::SoldierAlert
                                    : Owner::Soldier;
            break;
        }
        if (dynamic_cast<const Enemy_VahicleController*>(c.get())) owner = Owner::Vehicle;
        else if (dynamic_cast<const FPSPlayer*>(c.get())) owner = Owner::Player;
        else if (dynamic_cast<const SquadBullet*>(c.get()) || dynamic_cast<const Rocket*>(c.get()))
            owner = Owner::Projectile;
        // The first component that settles the owner ends the search, so the order of an object's
        // components decides when two would match.
        if (owner != Owner::None) break;
    }
    // None is stored as well: a plain parent shared by many shapes is searched once a frame, not
    // once for each of them.
    cache.emplace(&a, owner);
    return owner;
}

}  // namespace

// Tests run from the most particular to the most general: two fixed names, the ragdoll layer, the
// nearest ancestor that has an owner, and last the shape's own name. An object called "Wall"
// beneath a vehicle is therefore Vehicle, not Wall.
ShapeKind ClassifyShape(const SceneObject& o) {
    const std::string& name = o.name();
    if (name == "MuzzleFlash") return ShapeKind::MuzzleFlash;
    // The soldiers' sensing volume is not a thing anyone sees.
    if (name == "CollisionField") return ShapeKind::Hidden;
    // Has to come before the walk up the parents, which would otherwise give a limb the kind of
    // the soldier it hangs from.
    if (o.layer() == Enemy_Health::kRagdollLayer) return ShapeKind::Limb;
    // Starts with the object itself and climbs while the owner is None; the first other answer
    // returns.
    for (const Transform* t = &o.transform(); t; t = t->parent()) {
        switch (OwnerOf(t->gameObject())) {
            case Owner::None: continue;
            case Owner::Soldier: return ShapeKind::Soldier;
            case Owner::SoldierAlert: return ShapeKind::SoldierAlert;
            case Owner::SoldierDead: return ShapeKind::SoldierDead;
            case Owner::Vehicle:
                return name.find("Wreck") != std::string::npos ? ShapeKind::Wreck : ShapeKind::Vehicle;
            case Owner::Player: {
                // Only the player's own shape counts as the player. Of the shapes below it, one
                // with an enabled Weapon shows and the rest are hidden, so weapons that are not in
                // use do not appear.
                if (&t->gameObject() == &o) return ShapeKind::Player;
                const Weapon* weapon = o.GetComponent<Weapon>();
                return weapon && weapon->enabled() ? ShapeKind::Weapon : ShapeKind::Hidden;
            }
            case Owner::Projectile: return ShapeKind::Projectile;
        }
    }
    // Reached only when no ancestor claimed the shape. The first match wins, so "Cover_Wreck" is
    // Cover, because the test for how a name starts comes before the search for "Wreck" within it.
    if (name == "Ground") return ShapeKind::Ground;
    if (name.starts_with("Wall")) return ShapeKind::Wall;
    if (name.starts_with("Cover")) return ShapeKind::Cover;
    if (name.find("Wreck") != std::string::npos) return ShapeKind::Wreck;
    if (name.find("Bomb") != std::string::npos) return ShapeKind::BombSite;
    if (name.find("Hostage") != std::string::npos) return ShapeKind::Hostage;
    if (name.find("Pickup") != std::string::npos || name.find("MediKit") != std::string::npos)
        return ShapeKind::Pickup;
    return ShapeKind::Prop;
}

namespace {

// RunFrontEnd holds back a level's report until this is true, because the result screen is what
// pays the coins and experience being reported.
bool ResultScreenShown() {
    for (const BaseUI* screen : FindObjectsOfType<BaseUI>())
        if (screen->GO_TotalKill) return true;
    return false;
}

// A panel over the level wants the pointer free: the pause menu, the result screens, the
// objective overlay, the begin panel, a pop-up, or time standing still.
bool PointerWanted() {
    if (Time::timeScale() == 0.0f) return true;
    for (std::string_view name : {"TapToPlay", "BeginGamePanel", "GrenadeVideoPanel", "PopUpPanel"})
        if (SceneObject::Find(name)) return true;
    // With no level controller the player is in the menus, which need the pointer.
    return !FindObjectsOfType<BaseUI>().empty() || !InGameController::Instance();
}

// Shortcuts for the HUD's touch buttons, so a person need not free the pointer for them.
void Shortcut(KeyCode key) {
    // Clicks the first name that ClickByName accepts and stops, so each list is in order of
    // priority and one key press works at most one button.
    auto tap = [](std::initializer_list<std::string_view> names) {
        for (std::string_view n : names)
            if (UI::ClickByName(n)) return;
    };
    switch (key) {
        case KeyCode::E: tap({"MoveOnButton", "MoveArrowButton"}); break;
        case KeyCode::H: tap({"MediKitButton"}); break;
        case KeyCode::Return:
            tap({"TapToPlayButton", "BeginGameButton", "CloseButton", "PopUpButton", "NextButton",
                 "ResumeButton"});
            break;
        default: break;
    }
}

// What RunFrontEnd knows of the level being played. previous holds the address of the last
// controller taken up and is only compared, never followed: it keeps a level that was already
// reported from being taken up again while its scene still stands.
struct LevelWatch {
    Ref<InGameController> level;
    const InGameController* previous = nullptr;
    bool ended = false;
    std::string result;
    int coinsBefore = 0, xpBefore = 0;
    double gameStart = 0, realStart = 0;
};

std::filesystem::path DataDir(const GlobalOptions& global) {
    return ResolveDataDir(global.dataDir);
}

}  // namespace

// The parser keeps references to options and texts and fills them while parsing, so both must
// outlive it. Values that need checking as text or as pairs go into texts, for ValidateFrontEnd to
// convert. --person and --record exist only for the play command.
void AddFrontEndOptions(CLI::App& command, FrontEndOptions& options, FrontEndTexts& texts) {
    command.add_flag("--window", options.window, "Draw the game in a window, at real speed");
    if (command.get_name() == "play")
        command.add_flag("--person", options.person,
                         "A person plays in the window (keyboard, mouse, gamepad), not the bot");
    command.add_flag("--headless", options.headless, "Never open a window");
    command.add_flag("--sound", options.sound, "Play the sound, even without a window");
    // Both flags set the same optional value, one to true and one to false. With neither given it
    // stays unset, and the stored setting decides.
    command.add_flag("--fullscreen{true},--windowed{false}", options.fullscreen,
                     "Fill the screen, or stay in a window (stored)");
    command.add_option("--size", texts.size, "Window size WxH in pixels (stored)");
    command.add_option("--vsync", texts.vsync, "Wait for the screen's refresh: on or off (stored)");
    command.add_option("--screenshot", texts.screenshots, "Write a PNG screenshot to FILE (with --at)");
    command.add_option("--at", texts.at, "Seconds into the run for each --screenshot");
    command.add_option("--stop-after", options.stopAfter, "End the run after SECONDS");
    if (command.get_name() == "play")
        command.add_option("--record", texts.record, "Record the game's input into the demo FILE");
}

// Returns "" when all is well, else the message to show. Options are filled in along the way, so
// after a message they may be half set and should not be used.
std::string ValidateFrontEnd(const CLI::App&, FrontEndOptions& options, const FrontEndTexts& texts) {
    if (!texts.size.empty()) {
        int w = 0, h = 0;
        char extra = 0;
        // The extra %c catches trailing text: "800x600" converts two values and passes,
        // "800x600px" converts three and is refused, as is "800" with one.
        if (std::sscanf(texts.size.c_str(), "%dx%d%c", &w, &h, &extra) != 2 || w < 320 || h < 200 ||
            w > 16384 || h > 16384)
            return "--size must read WxH, at least 320x200 (not \"" + texts.size + "\")";
        options.size = std::make_pair(w, h);
    }
    if (!texts.vsync.empty()) {
        if (texts.vsync != "on" && texts.vsync != "off")
            return "--vsync must be on or off, not \"" + texts.vsync + "\"";
        options.vsync = texts.vsync == "on";
    }
    // Shots and times are matched by position, the first --at going with the first --screenshot,
    // so the two lists must be equally long.
    if (texts.screenshots.size() != texts.at.size())
        return "every --screenshot needs its --at SECONDS";
    // Written as a negated comparison so that a NaN is refused too; at < 0.0 would be false for it
    // and let it through.
    for (double at : texts.at)
        if (!(at >= 0.0) || at > 86400.0) return "--at must be between 0 and 86400 seconds";
    if (!texts.screenshots.empty() && !options.window)
        return "--screenshot needs --window (there is nothing drawn headless)";
    if (options.stopAfter && !(*options.stopAfter > 0.0 && *options.stopAfter <= 86400.0))
        return "--stop-after must be between 0 and 86400 seconds";
    if (options.window && options.headless) return "--window and --headless cannot go together";
    if (options.person && !options.window) return "--person needs --window";
    for (const std::string& s : texts.screenshots)
        options.screenshots.emplace_back(s);
    options.screenshotSeconds = texts.at;
    if (!texts.record.empty()) options.record = texts.record;
    return "";
}

// Takes options by value because --headless changes them. Returns kExitUsage for a bad demo or
// data file, and kExitFailure when the display, the window, sound that was asked for, the first
// scene, the save, a time limit, a screenshot or the comparison with the demo fails. Returns from
// inside the inner block skip the recording and the comparison at the end.
int RunFrontEnd(const GlobalOptions& global, const PlayOptions& play, FrontEndOptions options,
                std::ostream& out, std::ostream& err) {
    // The demo first: a damaged one is refused before anything is opened.
    std::optional<Demo> replay;
    if (options.replay) {
        std::string problem;
        replay = Demo::Load(*options.replay, problem);
        if (!replay) {
            err << "sableops: " << problem << "\n";
            return kExitUsage;
        }
    }
    if (options.headless) options.window = false;
    if (options.window) {
        if (const std::string why = DisplayProblem(); !why.empty()) {
            err << "sableops: " << why << "\n";
            return kExitFailure;
        }
    }

    const std::filesystem::path dataDir = DataDir(global);
    // A replay never writes the player's save: it plays on a fresh in-memory store.
    std::unique_ptr<PrefsStore> store;
    // From here on a null store means a replay, and the code below tests it that way.
    if (!replay) {
        store = PrefsStore::OpenFile(dataDir / kPrefsFileName);  // reports damage itself
    }

    // These four are declared outside the block because they are needed after the engine and the
    // trace inside it are gone.
    std::ostringstream traceText;
    int status = kExitOk;
    std::vector<DemoLevel> outcome;
    Demo recording;
    {
        // Resetting drops the engine's hooks, so this has to come before the trace is attached.
        Engine::Reset();
        if (store) {
            PlayerPrefs::Use(store.get());
            // The copy is taken before this run writes anything, so a replay can begin from the
            // same save as the recorded game did.
            for (const PrefEntry& entry : store->List())
                if (!entry.key.starts_with("sableops.")) recording.save.emplace_back(entry.key, entry.value);
        } else if (replay) {
            for (const auto& [key, value] : replay->save)
                PlayerPrefs::Store().Set(key, value);
        }
        // Runs on every way out of the block, early returns included. It is declared ahead of the
        // window, the trace and the input sources, so it runs after they are destroyed, and it
        // clears the engine's pointers to them before the reset. The store is declared outside the
        // block and is still alive here.
        struct Teardown {
            PrefsStore* store;
            ~Teardown() {
                Engine::SetPacedToWallClock(false);
                Input::SetSource(nullptr);
                UI::SetGestureObserver(nullptr);
                Engine::Reset();
                if (store) store->SetWriteObserver(nullptr);
            }
        } teardown{store.get()};
        const std::uint64_t seed = replay ? replay->seed : global.seed;

        // Window settings: options, else what was stored, else the defaults; options are stored.
        WindowSettings settings;
        if (store) {
            // A width without a height, or the reverse, is ignored. The clamp keeps a stored size
            // within the limits of --size: 100x5000 opens as 320x5000.
            if (store->HasKey(kKeyWidth) && store->HasKey(kKeyHeight)) {
                settings.width = std::clamp(store->GetInt(kKeyWidth), 320, 16384);
                settings.height = std::clamp(store->GetInt(kKeyHeight), 200, 16384);
            }
            if (store->HasKey(kKeyFullscreen)) settings.fullscreen = store->GetInt(kKeyFullscreen) != 0;
            if (store->HasKey(kKeyVsync)) settings.vsync = store->GetInt(kKeyVsync) != 0;
            // These writes come before the trace is attached and after the save was copied, so
            // they show up in neither.
            if (options.size) {
                store->SetInt(kKeyWidth, options.size->first);
                store->SetInt(kKeyHeight, options.size->second);
            }
            if (options.fullscreen) store->SetInt(kKeyFullscreen, *options.fullscreen ? 1 : 0);
            if (options.vsync) store->SetInt(kKeyVsync, *options.vsync ? 1 : 0);
        }
        // Stands outside the store's block so that a replay, which has no store, still follows the
        // options for this run.
        if (options.size) std::tie(settings.width, settings.height) = *options.size;
        if (options.fullscreen) settings.fullscreen = *options.fullscreen;
        if (options.vsync) settings.vsync = *options.vsync;
        if (!options.screenshots.empty()) settings.fullscreen = false;  // the asked size, exactly

        // The renderer is declared after the window so that it is destroyed before it.
        std::unique_ptr<GameWindow> window;
        std::unique_ptr<Renderer> renderer;
        if (options.window) {
            std::string problem;
            window = GameWindow::Open(settings, problem);
            // Created only if the window opened, with the same problem text, so the one test of
            // renderer below covers both failures.
            if (window) renderer = Renderer::Create(problem);
            if (!renderer) {
                err << "sableops: " << problem << "\n";
                return kExitFailure;
            }
            renderer->SetClassifier(ClassifyShape);
        }
        std::unique_ptr<AudioOutput> audio;
        if (options.window || options.sound) {
            std::string problem;
            audio = AudioOutput::Open(problem);
            // Sound that cannot be opened ends the run only if --sound asked for it. Otherwise
            // audio stays null and a silent window goes on, which is why each later use tests the
            // pointer.
            if (!audio && options.sound) {
                err << "sableops: " << problem << "\n";
                return kExitFailure;
            }
        }

        // A person closes the adverts; for the bot and a replay they end by themselves.
        AdNetworkKit::SetPersonWatching(options.person && options.window);
        Trace trace(traceText);
        // After the save is in place: the replay's copy of it is not a write of the game's.
        trace.Attach(store ? *store : PlayerPrefs::Store());
        Log::SetEnabled(false);
        // A recording and its replay must seed at the same point of the start-up, as the checksum
        // compares their whole traces.
        Random::InitState(seed);
        Analytics::Open(dataDir);
        NavMeshBuildSettings navigation = NavMesh::buildSettings();
        // Shared by every save of this user, as for headless play.
        navigation.cacheFolder = NavMesh::UserCacheFolder();
        NavMesh::SetBuildSettings(navigation);
        ContentOptions content;
        // The play command's own folder goes before the global one; with neither, ContentOptions
        // keeps its default.
        if (play.contentDir)
            content.dataDir = *play.contentDir;
        else if (global.contentDir)
            content.dataDir = *global.contentDir;
        try {
            RegisterContent(content);
        } catch (const DataError& e) {
            err << "sableops: " << e.what() << "\n";
            return kExitUsage;
        }
        if (audio) audio->PrepareRegisteredClips();

        if (replay) {
            Screen::width = static_cast<float>(replay->screenWidth);
            Screen::height = static_cast<float>(replay->screenHeight);
        } else if (window) {
            Screen::width = static_cast<float>(window->width());
            Screen::height = static_cast<float>(window->height());
        }

        // The way through the menus the bot takes: the mission asked for, else the save's.
        const std::vector<Mission> missions = LoadMissionCatalogue(
            (play.contentDir ? *play.contentDir : DefaultContentDataDir()) / "missions.json");
        std::string mission = play.mission.value_or(PlayerPrefs::GetString(prefkeys::CurrentUnLockedMission));
        if (replay) mission = replay->mission;
        // A name the catalogue does not hold, from the save or the command line, gives way to the
        // first mission. With an empty catalogue the name stays as it is.
        if (!std::any_of(missions.begin(), missions.end(),
                         [&](const Mission& m) { return m.MissionName == mission; }) &&
            !missions.empty())
            mission = missions.front().MissionName;
        MenuPilot::Goal menuGoal = MenuPilot::GoalFor(mission, missions);
        menuGoal.level = play.level;
        menuGoal.allowLocked = play.unlocked;
        MenuPilot menus(menuGoal);
        // A recorded game must come out the same when replayed: nothing it does reaches beyond
        // this machine (the simulated ad networks still fill).
        if (!options.person || options.record) WebRequest::SetLoopbackOnly(true);

        // Who plays.
        AutoplayBot::Settings botSettings;
        botSettings.seed = seed;
        // After the last level the result screen stays up (screenshots may still be due).
        botSettings.resultChoice = play.levels == 1 ? AutoplayBot::ResultChoice::Stay
                                                    : AutoplayBot::ResultChoice::ThroughMenus;
        std::unique_ptr<AutoplayBot> bot;
        std::unique_ptr<DemoInput> demoInput;
        std::unique_ptr<DemoRecorder> recorder;
        // A borrowed pointer to whoever plays: the demo input, the window's input or the scripted
        // input the bot uses. Its owner has to live as long as frames are run.
        InputSource* live = nullptr;
        // A person's taps on outside pages open them on the desktop; the bot's and a replay's
        // are only recorded.
        struct DesktopPages {
            // The destructor clears the handler on every way out, so no handler from this run
            // stays set after it.
            explicit DesktopPages(bool on) {
                if (on) Application::SetURLHandler([](const std::string& url) { OpenWithDesktop(url); });
            }
            ~DesktopPages() { Application::SetURLHandler(nullptr); }
        } desktopPages(options.person && !replay);
        if (replay) {
            demoInput = std::make_unique<DemoInput>(*replay);
            live = demoInput.get();
        } else if (options.person) {
            // The window cannot be null here: ValidateFrontEnd refuses --person without --window
            // and --window together with --headless, and RunDefaultWindow sets both person and
            // window.
            live = &window->input();
        } else {
            bot = std::make_unique<AutoplayBot>(botSettings);
            bot->SetMenuPilot(&menus);
            live = &Input::Scripted();
        }
        if (options.record) {
            // The recorder stands between the live source and the engine, so it sees the input of
            // a person and of the bot alike. Gestures on widgets do not pass through the input
            // source and reach it by the observer below.
            recorder = std::make_unique<DemoRecorder>(recording, live);
            Input::SetSource(recorder.get());
            DemoRecorder* r = recorder.get();
            UI::SetGestureObserver([r](Component& widget, float value) { r->Gesture(widget, value); });
        } else {
            // Null selects the engine's own scripted input, so the bot needs no source set.
            Input::SetSource(live == &Input::Scripted() ? nullptr : live);
        }
        // A window, sound or --realtime each ties the game to the clock; without them it runs as
        // fast as it can.
        Engine::SetPacedToWallClock(window != nullptr || options.sound || play.realtime);

        // Frames between two looks at the window: the same frame as the headless runner.
        bool quit = false, overlay = false, cursorFreed = false;
        std::deque<float> frameTimes;
        std::size_t nextShot = 0;
        const double runStart = Time::realtimeAsDouble();
        // One frame, in an order that matters: window events and the player's input come first so
        // that the step sees them, the trace polls right after the step, and drawing shows the
        // state the step left. It reports back through quit and status, which the loops below read
        // or return.
        auto frame = [&] {
            const auto began = std::chrono::steady_clock::now();
            if (window) {
                GameWindow::Events events = window->Poll(options.person);
                quit = quit || events.quit;
                if (events.toggleOverlay) overlay = !overlay;
                if (events.toggleCursor) cursorFreed = !cursorFreed;
                if (options.person) {
                    for (Vector2 click : events.clicks) {
                        // Screen pixels from the window's top-left; the canvas from its bottom-left.
                        const float sx = Screen::width / std::max(1, window->width());
                        // One factor from the widths serves both axes: with Screen::width 1280 and
                        // a window 640 wide, a click at 100,50 becomes 200,100. The max keeps a
                        // window of zero width from dividing by zero.
                        UI::ClickAt(UI::ScreenToCanvas({click.x * sx, click.y * sx}));
                    }
                    for (KeyCode key : events.keysDown)
                        Shortcut(key);
                    // Decided anew each frame, so a panel that opens frees the pointer without
                    // further action, and closing it captures the mouse again unless the person
                    // has freed it by key.
                    window->CaptureMouse(!cursorFreed && !PointerWanted());
                }
                // A shot taken by key goes to the data folder. If it fails, the message is all
                // that happens; the exit status changes only for shots asked for with
                // --screenshot.
                if (events.screenshot) {
                    const auto stamp = std::chrono::system_clock::now().time_since_epoch();
                    const std::filesystem::path file =
                        dataDir / ("screenshot-" + std::to_string(std::chrono::duration_cast<std::chrono::seconds>(stamp).count()) + ".png");
                    if (const std::string p = WritePng(file, renderer->ReadPixels(window->width(), window->height())); !p.empty())
                        err << "sableops: " << p << "\n";
                    else
                        out << "Screenshot: " << file.string() << std::endl;
                }
                Screen::width = static_cast<float>(window->width());
                Screen::height = static_cast<float>(window->height());
            }
            if (bot) bot->Think();
            if (demoInput) demoInput->ApplyGestures();
            Engine::Step();
            trace.Poll();
            if (audio) audio->Update();
            if (window) {
                renderer->DrawFrame(window->width(), window->height());
                if (overlay) {
                    const RenderStats& s = renderer->stats();
                    std::vector<std::string> lines;
                    char buffer[160];
                    // This frame is not finished yet, so the newest time known is that of the one
                    // before; on the first frame there is none and 0 is shown.
                    const float last = frameTimes.empty() ? 0.0f : frameTimes.back();
                    std::snprintf(buffer, sizeof buffer, "frame %.2f ms   draw calls %d   objects %d   widgets %d",
                                  last, s.drawCalls, s.objectsDrawn, s.widgetsDrawn);
                    lines.emplace_back(buffer);
                    lines.push_back("scene " + SceneManager::GetActiveSceneName());
                    if (const FPSPlayer* p = FindObjectOfType<FPSPlayer>()) {
                        const Vector3 at = p->transform().position();
                        std::snprintf(buffer, sizeof buffer, "player at %.1f %.1f %.1f   time scale %.2f",
                                      at.x, at.y, at.z, Time::timeScale());
                        lines.emplace_back(buffer);
                    }
                    renderer->DrawOverlay(lines, std::vector<float>(frameTimes.begin(), frameTimes.end()));
                }
                const double now = Time::realtimeAsDouble() - runStart;
                // A loop, since several shots may fall due in one frame. They are taken in the
                // order given, so one with an earlier time still waits for those listed before it.
                // A failed shot is not tried again, but it makes the run end in failure.
                while (nextShot < options.screenshots.size() && now >= options.screenshotSeconds[nextShot]) {
                    const std::string p = WritePng(options.screenshots[nextShot],
                                                   renderer->ReadPixels(window->width(), window->height()));
                    if (!p.empty()) {
                        err << "sableops: " << p << "\n";
                        status = kExitFailure;
                    }
                    ++nextShot;
                }
                // Comes after the screenshots, which read the frame just drawn before it is handed
                // to the screen.
                window->Present();
            }
            // Measures the whole frame, including any wait in Present. The last 120 are kept for
            // the overlay's graph, two seconds' worth at 60 frames a second.
            frameTimes.push_back(std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - began).count());
            if (frameTimes.size() > 120) frameTimes.pop_front();
        };

        // A replay plays as many levels as were recorded. A person's 1000 is a bound seldom met:
        // closing the window or --stop-after normally ends the game first.
        const int levels = replay ? replay->levels : options.person ? 1000 : play.levels;
        recording.build = BuildIdentity();
        recording.seed = seed;
        recording.screenWidth = static_cast<int>(Screen::width);
        recording.screenHeight = static_cast<int>(Screen::height);
        recording.mission = menuGoal.mission;
        recording.level = menuGoal.level.value_or(0) + 1;
        recording.levels = levels;
        // The game starts where a player's does: the consent scene, then the menus.
        SceneManager::LoadSceneImmediate(kConsentSceneName);
        if (SceneManager::GetActiveSceneName() != kConsentSceneName) {
            err << "sableops: the scene \"" << kConsentSceneName << "\" did not load\n";
            return kExitFailure;
        }
        LevelWatch watch;
        const double limit = play.maxLevelSeconds;
        // Each turn runs one frame and then does one of two things: with no level in the watch it
        // looks for a new controller, otherwise it checks whether the watched level has ended. A
        // level adds one entry to outcome, which is what ends the loop.
        while (!quit && static_cast<int>(outcome.size()) < levels) {
            if (options.stopAfter && Time::realtimeAsDouble() - runStart >= *options.stopAfter) break;
            if (replay && demoInput->frame() >= replay->frames.size()) break;
            frame();
            // A save the disk refused may have been caught inside the game; play cannot go on.
            if (store && !store->WriteFailure().empty()) {
                err << "sableops: " << store->WriteFailure() << "; play stopped\n";
                status = kExitFailure;
                break;
            }
            // Null before the first level, after a report, and when a level's scene goes away
            // without a result. In the last case the level is dropped unreported and does not
            // count towards levels.
            InGameController* c = watch.level.Get();
            if (!c) {
                InGameController* now = InGameController::Instance();
                // A controller is taken up only if it is not the one last watched and is not about
                // to be destroyed along with its scene.
                if (now && now != watch.previous && !now->gameObject().IsDestroyPending()) {
                    watch = {};
                    watch.level = Ref<InGameController>(now);
                    watch.previous = now;
                    // The starting balance, which the report subtracts to get what this level
                    // earned.
                    if (const StoreManager* w = StoreManager::Instance()) {
                        watch.coinsBefore = w->GetTotalCoins();
                        watch.xpBefore = w->GetTotalXP();
                    }
                    watch.gameStart = Time::timeAsDouble();
                    watch.realStart = Time::realtimeAsDouble();
                } else if (!options.person && Time::realtimeAsDouble() - watch.realStart > limit + kFrozenAllowance) {
                    err << "sableops: no level scene came up\n";
                    status = kExitFailure;
                    break;
                }
                continue;
            }
            // The result is fixed on the first frame that shows either flag, and complete wins if
            // both are set.
            if (!watch.ended && (c->isMissionComplete || c->isGameOver)) {
                watch.ended = true;
                watch.result = c->isMissionComplete ? "complete" : "failed";
            }
            // Two clocks guard the bot and a replay. Game time limits the level itself; real time
            // catches a level in which game time stands still, with 120 seconds on top. At the
            // default limit of 900 that is 900 game seconds or 1020 real ones. A level that
            // already has its result no longer times out.
            const bool timedOut = !options.person && !watch.ended &&
                                  (Time::timeAsDouble() - watch.gameStart > limit ||
                                   Time::realtimeAsDouble() - watch.realStart > limit + kFrozenAllowance);
            if ((watch.ended && ResultScreenShown()) || timedOut) {
                DemoLevel level;
                level.result = timedOut ? "timed_out" : watch.result;
                level.kills = c->TotalEnemyKilled;
                if (const StoreManager* w = StoreManager::Instance()) level.coins = w->GetTotalCoins() - watch.coinsBefore;
                LevelReport report;
                report.mission = c->SelectedMission;
                // levelNo counts from 0 and the report from 1, so levelNo 0 prints as level 1.
                report.level = c->levelNo + 1;
                report.kills = c->TotalEnemyKilled;
                report.headShots = c->TotalHeadShot;
                report.result = level.result;
                report.coins = level.coins;
                if (const StoreManager* w = StoreManager::Instance()) report.xp = w->GetTotalXP() - watch.xpBefore;
                // Only a Level_Manager flow has a wave total to give; for other levels waves stays
                // 0.
                if (const auto* flow = dynamic_cast<const Level_Manager*>(c->WaveLevelFlow()))
                    report.waves = flow->TotalWave;
                report.gameSeconds = Time::timeAsDouble() - watch.gameStart;
                out << FormatLevelReport(report) << std::endl;
                outcome.push_back(level);
                // Lets go of the level while watch.previous keeps its address, so the next turns
                // wait for a different controller.
                watch.level = Ref<InGameController>();
                // The level was reported and counted above; only the levels after it are given up.
                if (timedOut) {
                    status = kExitFailure;
                    break;
                }
            }
        }
        // Screenshots still due after the last level: the result screen goes on showing.
        const double ended = Time::realtimeAsDouble();
        // Runs at most 30 more real seconds, so a shot due later than that is not taken.
        while (!quit && window && nextShot < options.screenshots.size() &&
               Time::realtimeAsDouble() - ended < 30.0)
            frame();
        if (bot) bot->ReleaseAll();
        recording.outcome = outcome;
    }
    // The block has closed, so the trace is detached and flushed and the text can no longer grow.
    const std::uint64_t checksum = Checksum(traceText.str());
    // Also reached when play stopped early, so a game cut short by a time limit or a closed window
    // is still saved, with the levels it finished.
    if (options.record) {
        recording.checksum = checksum;
        if (const std::string problem = recording.Save(*options.record); !problem.empty()) {
            err << "sableops: " << problem << "\n";
            return kExitFailure;
        }
        out << "Recorded " << recording.frames.size() << " frames into " << options.record->string() << "\n";
    }
    if (replay) {
        // Outcomes alone could agree while the games differed, in a single hit for example; the
        // checksum covers every line of the trace.
        if (outcome != replay->outcome || checksum != replay->checksum) {
            auto describe = [](const std::vector<DemoLevel>& levels) {
                std::string text;
                for (const DemoLevel& l : levels)
                    text += (text.empty() ? "" : ", ") + l.result + " with " + std::to_string(l.kills) +
                            " kills and " + std::to_string(l.coins) + " coins";
                return text.empty() ? std::string("no level ended") : text;
            };
            err << "sableops: the replay does not match the recorded game: recorded "
                << describe(replay->outcome) << " (trace checksum " << replay->checksum << "), replayed "
                << describe(outcome) << " (trace checksum " << checksum << ")\n";
            return kExitFailure;
        }
        out << "The replay matches the recorded game: " << outcome.size()
            << (outcome.size() == 1 ? " level" : " levels") << ", trace checksum " << checksum << ".\n";
    }
    // May still be a failure after a replay that matched, if a screenshot could not be written or
    // a level timed out.
    return status;
}

// An empty result means there is no display and the caller should go on headless; otherwise the
// value is the exit code. The options are set here by hand and meet ValidateFrontEnd's rules, so
// it is not called.
std::optional<int> RunDefaultWindow(const GlobalOptions& global, std::ostream& out, std::ostream& err) {
    if (const std::string why = DisplayProblem(); !why.empty()) {
        err << "sableops: " << why << "; booting headless instead\n";
        return std::nullopt;
    }
    FrontEndOptions options;
    options.window = true;
    options.person = true;
    PlayOptions play;
    return RunFrontEnd(global, play, options, out, err);
}

}  // namespace sable
