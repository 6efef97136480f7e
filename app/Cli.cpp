/*
 * Reads the command line, checks it and runs the chosen command, giving back the exit status.
 * RunCli takes most values as text, turns them into typed options with the strict parsers here,
 * and dispatches only once everything has passed. The `prefs` commands work directly on the store
 * file, while the other commands are handed to their own modules. With no command it tries the
 * default window and falls back to RunBoot, which loads the menu scene headless and reports the
 * values that were written. Refused calls go through Usage, and exceptions from a running command
 * become a failure status.
 */
#include "app/Cli.h"

#include <CLI/CLI.hpp>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <exception>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/BalanceCommand.h"
#include "app/CheckCommand.h"
#include "app/MenuPilot.h"
#include "app/PlayCommand.h"
#include "app/Window.h"
#include "content/Content.h"
#include "content/MissionCatalogue.h"
#include "platform/services/analytics.h"
#include "platform/services/data_file.h"
#include "platform/core/engine.h"
#include "platform/navigation/navigation.h"
#include "platform/services/prefs.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"

namespace sable {
namespace {

constexpr std::string_view kBootScene = "MainMenuUI";
// Frames run after the menu scene loads, so every component has awoken, started and updated.
constexpr int kBootFrames = 3;

// Floats use the shortest text that reads back as the same value, so 0.1f prints as 0.1 and not
// 0.100000001. to_chars writes no terminating zero, hence the string is built from the end
// pointer. Once int and float are ruled out, std::get expects a string.
std::string FormatValue(const PrefValue& value) {
    if (const int* i = std::get_if<int>(&value)) return std::to_string(*i);
    if (const float* f = std::get_if<float>(&value)) {
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, *f);
        return std::string(buffer, result.ptr);
    }
    return std::get<std::string>(value);
}

// One line of `prefs list` per entry: a backslash, a tab, a line break or another control
// character is written as an escape ("\\", "\t", "\n", "\r", "\x1b").
std::string Escaped(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // Compared as unsigned: where char is signed, the bytes of UTF-8 letters would be negative
        // and pass for control characters.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash itself is escaped so the output stays unambiguous: a real tab becomes \t,
        // while a typed backslash followed by t becomes \\t.
        if (c == '\\') {
            out += "\\\\";
        } else if (c == '\t') {
            out += "\\t";
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (byte < 0x20 || byte == 0x7f) {
            static constexpr char kHex[] = "0123456789abcdef";
            out += "\\x";
            // High half first, then low half: byte 0x1b gives digits 1 and b, so the text is \x1b.
            out += kHex[byte >> 4];
            out += kHex[byte & 0xf];
        } else {
            out += c;
        }
    }
    return out;
}

// Tab, line feed and carriage return lie below 0x20, so they count too. A backslash does not,
// although Escaped rewrites it.
bool HasControlCharacter(std::string_view text) {
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f) return true;
    }
    return false;
}

// Whole-string parses: "12abc", " 12", "0x10" and "1e99" (for a float) are all refused.
std::optional<int> ParseWholeInt(std::string_view text) {
    int value = 0;
    // from_chars skips no leading space and takes a minus but no plus, so "-5" passes and "+5"
    // does not. It stops at the first character that does not fit, so comparing the end pointer is
    // what refuses "12abc". A number too big for int comes back as an error code.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    return value;
}

// Digits only: no sign, space, base prefix or exponent, and within the 64-bit range.
std::optional<std::uint64_t> ParseWholeUnsigned(std::string_view text) {
    // The digit test comes first; from_chars then only has to catch overflow. 18446744073709551615
    // is accepted, and one more is refused.
    if (text.empty() || text.find_first_not_of("0123456789") != std::string_view::npos)
        return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::optional<float> ParseWholeFloat(std::string_view text) {
    float value = 0.0f;
    // Exponents are fine while the result fits: "1e5" gives 100000, but "1e99" is out of range for
    // a float. from_chars also accepts "inf" and "nan", which is why a finite check follows.
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
    // The store cannot keep NaN (SQLite turns it into NULL) and infinities mean nothing here.
    if (!std::isfinite(value)) return std::nullopt;
    return value;
}

// A refused call: the message and the usage of the command that was being parsed.
int Usage(const CLI::App& app, std::ostream& err, std::string_view message) {
    // "Usage: sableops prefs set ..." rather than the bare command name.
    std::string parents;
    // Climbs from the command to the root and puts each name in front. For `prefs set` the text is
    // "prefs" after the first step and "sableops prefs" after the second; for the root app it
    // stays empty.
    for (const CLI::App* p = app.get_parent(); p; p = p->get_parent())
        parents = p->get_name() + (parents.empty() ? "" : " " + parents);
    err << "sableops: " << message << "\n\n" << app.help(parents);
    return kExitUsage;
}

// Tears the world down while the player's store is still open (teardown may still write), then
// leaves the engine on its private in-memory store.
class BootSession {
public:
    // The reset has to come before the store is attached, because a reset puts the engine back on
    // its in-memory store.
    explicit BootSession(PrefsStore& store) : store_(store) {
        Engine::Reset();
        PlayerPrefs::Use(&store_);
    }
    // The observer is removed only after the reset, so it still sees teardown writes unless the
    // caller took it off earlier. RunBoot's early returns rely on this removal: its observer
    // writes into a local vector that is destroyed before the store.
    ~BootSession() {
        Engine::Reset();
        store_.SetWriteObserver(nullptr);
    }
    BootSession(const BootSession&) = delete;
    BootSession& operator=(const BootSession&) = delete;

private:
    // Borrowed, so the store must outlive the session. RunBoot declares it outside the session's
    // block for this reason.
    PrefsStore& store_;
};

std::filesystem::path PrefsPath(const GlobalOptions& options) {
    return ResolveDataDir(options.dataDir) / kPrefsFileName;
}

// Opens the store only when its file exists, so that reading commands never create one. A
// damaged file is reported by the store itself, once.
std::unique_ptr<PrefsStore> OpenExistingStore(const std::filesystem::path& path) {
    // Null means nothing has been saved yet, and each caller gives that its own meaning: an empty
    // list, an unknown key, or zero keys deleted.
    if (!std::filesystem::exists(path)) return nullptr;
    return PrefsStore::OpenFile(path);
}

int RunPrefsList(const GlobalOptions& options, std::ostream& out) {
    auto store = OpenExistingStore(PrefsPath(options));
    if (!store) return kExitOk;
    // Tab-separated: keys such as "Survival Mission" hold spaces. Escaped, so that a line break
    // or a tab in a string (or in a key from a hand-edited file) cannot break the columns.
    for (const PrefEntry& entry : store->List())
        out << Escaped(entry.key) << '\t' << PrefTypeName(entry.type) << '\t'
            << Escaped(FormatValue(entry.value)) << '\n';
    return kExitOk;
}

int RunPrefsGet(const GlobalOptions& options, const std::string& key, std::ostream& out,
                std::ostream& err) {
    auto store = OpenExistingStore(PrefsPath(options));
    // A missing file and a missing key end in the same message and status.
    const std::optional<PrefEntry> entry = store ? store->Get(key) : std::nullopt;
    if (!entry) {
        err << "sableops: no saved preference named \"" << key << "\"\n";
        return kExitFailure;
    }
    // Printed raw, unlike in the list, so a caller reading the output gets the string itself with
    // its line breaks and backslashes.
    out << FormatValue(entry->value) << '\n';
    return kExitOk;
}

int RunPrefsSet(const GlobalOptions& options, const std::string& key, const PrefValue& value,
                std::ostream& out) {
    const std::filesystem::path path = PrefsPath(options);
    // Opened without the existence check, since saving a first value may well have to create the
    // file. RunCli has already checked the key and converted the value.
    auto store = PrefsStore::OpenFile(path);
    store->Set(key, value);
    out << "Saved " << Escaped(key) << " = " << Escaped(FormatValue(value)) << "\n";
    return kExitOk;
}

int RunPrefsReset(const GlobalOptions& options, std::ostream& out) {
    auto store = OpenExistingStore(PrefsPath(options));
    // Counted before the deletion, as afterwards there would be nothing left to count.
    const std::size_t count = store ? store->List().size() : 0;
    if (store) store->DeleteAll();
    out << "Deleted every saved preference (" << count << (count == 1 ? " key" : " keys") << ").\n";
    return kExitOk;
}

}  // namespace

int RunBoot(const GlobalOptions& options, std::ostream& out, std::ostream& err) {
    const std::filesystem::path dataDir = ResolveDataDir(options.dataDir);
    auto store = PrefsStore::OpenFile(dataDir / kPrefsFileName);

    std::vector<PrefEntry> written;
    // Installed before the session starts so that no write of the boot is missed. A call without a
    // value is not recorded, and a key written twice is listed twice, in the order of the writes.
    store->SetWriteObserver(
        [&written](std::string_view key, PrefType type, const std::optional<PrefValue>& value) {
            if (value) written.push_back({std::string(key), type, *value});
        });

    {
        // The inner block ends the session, and with it the world, before the report is printed
        // and while the store is still open. The error returns inside it pass through the same
        // teardown.
        BootSession session(*store);
        Random::InitState(options.seed);
        Analytics::Open(dataDir);
        // A level's navigation mesh is built once and then read back on later runs.
        NavMeshBuildSettings navigation = NavMesh::buildSettings();
        // Shared by every save of this user, so a fresh save loads its levels without a build.
        navigation.cacheFolder = NavMesh::UserCacheFolder();
        NavMesh::SetBuildSettings(navigation);
        ContentOptions content;
        if (options.contentDir) content.dataDir = *options.contentDir;
        try {
            RegisterContent(content);
        } catch (const DataError& e) {
            err << "sableops: " << e.what() << "\n";
            return kExitUsage;
        }
        SceneManager::LoadSceneImmediate(kBootScene);
        Engine::RunFrames(kBootFrames);
        // The load is judged by its outcome: after the frames the menu must be the active scene,
        // so a switch to another scene during those frames fails as well.
        if (SceneManager::GetActiveSceneName() != kBootScene) {
            err << "sableops: the scene \"" << kBootScene << "\" did not load\n";
            return kExitFailure;
        }
        // Only what the boot itself wrote; teardown writes (if any) are not first-run values.
        store->SetWriteObserver(nullptr);
    }

    out << "Data directory: " << dataDir.string() << "\n";
    out << "Random seed: " << options.seed << "\n";
    out << "Loaded the scene \"" << kBootScene << "\".\n";
    // Nothing was recorded, so the boot found every value it needed in the store.
    if (written.empty()) {
        out << "The saved values were already there; nothing was written.\n";
    } else {
        out << "First run: wrote these default values:\n";
        for (const PrefEntry& entry : written)
            out << "  " << entry.key << " = " << FormatValue(entry.value) << " ("
                << PrefTypeName(entry.type) << ")\n";
    }
    return kExitOk;
}

// Order of work: declare the options, parse, check the values, then dispatch. The options hold
// references to the locals declared beside them, so those locals must stay in scope until parsing
// is over.
int RunCli(int argc, const char* const* argv, std::ostream& out, std::ostream& err) {
    CLI::App app{
        "Sable Ops, a first-person military shooter (headless build).\n"
        "With no command it boots into the main menu and reports what it did.",
        "sableops"};
    app.fallthrough();  // global options are accepted after a command too
    // None is allowed too: that is the plain start, handled at the very end.
    app.require_subcommand(0, 1);

    GlobalOptions options;
    // The seed text starts as the default number, so the help can show it and an omitted option
    // passes through the same check as a typed one.
    std::string dataDir, seedText = std::to_string(options.seed), contentDir;
    app.add_option("--data-dir", dataDir,
                   "Folder of the saved game (default: $XDG_DATA_HOME/sableops, else "
                   "~/.local/share/sableops)");
    // Taken as text and checked here: the library's own conversion wraps "-1", clamps numbers
    // that are too big and takes "0x10" or " 5".
    app.add_option("--seed", seedText, "Seed of the random generator (a whole number, 0 or more)")
        ->capture_default_str();
    app.add_option("--content-dir", contentDir,
                   "Folder of the game's data files, to try edited ones (default: the shipped "
                   "content)");

    CLI::App* prefs = app.add_subcommand("prefs", "Inspect or edit the saved preferences");
    // A bare `prefs` is a parse error, so dispatch needs to look only at its four subcommands.
    prefs->require_subcommand(1);
    CLI::App* list = prefs->add_subcommand("list", "Print every saved key, its type and value");
    CLI::App* get = prefs->add_subcommand("get", "Print the value saved under KEY");
    std::string getKey;
    get->add_option("KEY", getKey, "Preference key")->required();
    CLI::App* set = prefs->add_subcommand("set", "Save VALUE under KEY as TYPE");
    std::string setKey, setType, setValue;
    set->add_option("KEY", setKey, "Preference key")->required();
    set->add_option("TYPE", setType, "int, float or string")->required();
    set->add_option("VALUE", setValue, "The value; it must read completely as TYPE")->required();
    CLI::App* reset = prefs->add_subcommand("reset", "Delete every saved key");

    CLI::App* play =
        app.add_subcommand("play", "Let the autoplay bot play levels and report each result");
    PlayOptions playOptions;
    // The level numbers are text for the same reason as the seed, and the default count is taken
    // from PlayOptions so that it is written in one place.
    std::string playMission, playTrace, playLevel, playLevels = std::to_string(playOptions.levels);
    play->add_option("--mission", playMission,
                     "Mission to play (default: the stored selection, else the first)");
    play->add_option("--level", playLevel,
                     "Level to start at, 1 for the first (default: the stored selection)");
    play->add_option("--levels", playLevels, "Levels to play one after the other")
        ->capture_default_str();
    play->add_option("--trace", playTrace, "Write a JSON-lines trace of the game to FILE");
    play->add_flag("--realtime", playOptions.realtime, "Run at the speed of the wall clock");
    play->add_flag("--unlocked", playOptions.unlocked,
                   "Play --level even when this save has not unlocked it (development)");
    // Shopping is on unless refused, so the flag has to switch a true value off; a callback does
    // that during parsing.
    play->add_flag_callback(
        "--no-shopping", [&playOptions] { playOptions.shopping = false; },
        "The bot does not shop in the weapon store between levels");
    FrontEndOptions frontEnd;
    FrontEndTexts frontEndTexts;
    AddFrontEndOptions(*play, frontEnd, frontEndTexts);

    CLI::App* replay = app.add_subcommand("replay", "Play a recorded demo back and check its outcome");
    std::string replayFile;
    replay->add_option("FILE", replayFile, "The demo file")->required();
    // `replay` has its own set of front-end options, so the two commands do not write into each
    // other's values.
    FrontEndOptions replayFrontEnd;
    FrontEndTexts replayTexts;
    AddFrontEndOptions(*replay, replayFrontEnd, replayTexts);

    CLI::App* check = app.add_subcommand(
        "check", "Build every scene and template and list the set-up mistakes in the content");
    BalanceCli balance;
    balance.Add(app);

    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // The library reports a help request as an exception too, with a success code. It must
        // leave here before the error path, or --help would end as a refused call.
        if (e.get_exit_code() == static_cast<int>(CLI::ExitCodes::Success))
            return app.exit(e, out, err);  // --help
        // Follows the commands that were recognised down to the deepest one. When VALUE is missing
        // from `prefs set KEY int`, the walk goes from the app to `prefs` to `set`, and the usage
        // shown is that of `set`.
        const CLI::App* failed = &app;
        for (const CLI::App* sub = &app; !sub->get_subcommands().empty();)
            failed = sub = sub->get_subcommands().front();
        return Usage(*failed, err, e.what());
    }
    if (app.count("--data-dir")) {
        // An empty name would quietly fall back to the default folder and play someone's save.
        if (dataDir.empty()) return Usage(app, err, "--data-dir needs a folder name");
        options.dataDir = dataDir;
    }
    // No count test is needed, because the text holds the default when the option was left out.
    if (const auto seed = ParseWholeUnsigned(seedText)) {
        options.seed = *seed;
    } else {
        return Usage(app, err,
                     "--seed must be a whole number from 0 to " +
                         std::to_string(std::numeric_limits<std::uint64_t>::max()) + ", not \"" +
                         seedText + "\"");
    }
    if (app.count("--content-dir")) {
        if (contentDir.empty()) return Usage(app, err, "--content-dir needs a folder name");
        // With an error code the test does not throw: a path that cannot be examined is answered
        // like one that is not a folder.
        std::error_code ec;
        if (!std::filesystem::is_directory(contentDir, ec))
            return Usage(app, err, "--content-dir: there is no folder \"" + contentDir + "\"");
        options.contentDir = contentDir;
    }
    // Used below to read the mission catalogue, so that `play` is checked against the same data
    // files it will run with.
    const std::filesystem::path contentData =
        options.contentDir ? *options.contentDir : DefaultContentDataDir();

    // Everything is checked before the store is touched.
    PrefValue newValue;
    // A command converts to true when it was given on the command line. newValue is filled only in
    // this branch, and only `prefs set` reads it later.
    if (*set) {
        if (setKey.empty()) return Usage(*set, err, "KEY must not be empty");
        if (HasControlCharacter(setKey))
            return Usage(*set, err,
                         "KEY must not hold control characters (a line break, a tab, ...): \"" +
                             Escaped(setKey) + "\"");
        const std::optional<PrefType> type = ParsePrefType(setType);
        if (!type)
            return Usage(*set, err, "TYPE must be int, float or string, not \"" + setType + "\"");
        // TYPE alone picks the parser; the text is never used to guess it. "12" is stored as the
        // int 12, the float 12 or the two characters, as asked.
        if (*type == PrefType::Int) {
            const auto v = ParseWholeInt(setValue);
            if (!v) return Usage(*set, err, "\"" + setValue + "\" is not an int");
            newValue = *v;
        } else if (*type == PrefType::Float) {
            const auto v = ParseWholeFloat(setValue);
            if (!v) return Usage(*set, err, "\"" + setValue + "\" is not a finite float");
            newValue = *v;
        } else {
            // A string is taken as it is, control characters included, unlike the key; the list
            // command escapes them when printing.
            newValue = setValue;
        }
    }

    if (*play) {
        // Left unset when the option is absent, which is how the later steps know to use the
        // stored selection.
        if (play->count("--mission")) playOptions.mission = playMission;
        // Only the form of the number is checked here. Its range depends on the mission and is
        // checked below with the catalogue.
        if (play->count("--level")) {
            const auto level = ParseWholeInt(playLevel);
            if (!level) return Usage(*play, err, "--level must be a whole number, not \"" +
                                                     playLevel + "\"");
            playOptions.level = *level;
        }
        if (const auto levels = ParseWholeInt(playLevels)) {
            playOptions.levels = *levels;
        } else {
            return Usage(*play, err,
                         "--levels must be a whole number, not \"" + playLevels + "\"");
        }
        playOptions.contentDir = options.contentDir;
        if (play->count("--trace")) {
            if (playTrace.empty()) return Usage(*play, err, "--trace needs a file name");
            playOptions.trace = playTrace;
        }
        std::vector<Mission> catalogue;
        // Unreadable content data counts as bad input and gets the usage status, while trouble
        // with the saved selection below gets the failure status.
        try {
            catalogue = LoadMissionCatalogue(contentData / "missions.json");
        } catch (const DataError& e) {
            err << "sableops: " << e.what() << "\n";
            return kExitUsage;
        }
        // The level range depends on the mission, which defaults to the stored selection.
        PlayOptions checked = playOptions;
        // The stored mission goes into the copy only, so playOptions still says that none was
        // named. It is looked up only when a level was given without a mission.
        if (!checked.mission && checked.level) {
            try {
                checked.mission = StoredMission(options, catalogue);
            } catch (const std::exception& e) {
                err << "sableops: " << e.what() << "\n";
                return kExitFailure;
            }
        }
        // An empty string means no problem; the other checks of this function follow the same
        // convention.
        if (const std::string problem = ValidatePlayOptions(checked, catalogue); !problem.empty())
            return Usage(*play, err, problem);
        std::string locked;
        try {
            // Asked after the range check, so the level is known to be valid for its mission by
            // then. It gets the original options, not the copy with the stored mission filled in.
            locked = LockedLevelProblem(options, playOptions, catalogue);
        } catch (const std::exception& e) {
            err << "sableops: " << e.what() << "\n";
            return kExitFailure;
        }
        if (!locked.empty()) return Usage(*play, err, locked);
        if (const std::string problem = ValidateFrontEnd(*play, frontEnd, frontEndTexts); !problem.empty())
            return Usage(*play, err, problem);
    }
    if (*replay) {
        if (const std::string problem = ValidateFrontEnd(*replay, replayFrontEnd, replayTexts); !problem.empty())
            return Usage(*replay, err, problem);
        replayFrontEnd.replay = replayFile;
    }

    // Finish turns the parsed text into balance.options, so it has to run before RunBalance reads
    // them.
    if (balance.chosen())
        if (const std::string problem = balance.Finish(); !problem.empty())
            return Usage(*balance.command, err, problem);

    try {
        if (balance.chosen()) return RunBalance(options, balance.options, out, err);
        // Must stand before the plain `play` line, which would otherwise take every play call and
        // ignore the front-end options.
        if (*play && frontEnd.Needed()) return RunFrontEnd(options, playOptions, frontEnd, out, err);
        if (*play) return RunPlay(options, playOptions, out, err);
        // A replay has no play options of its own on the command line, so it passes the defaults
        // and names its file in the front-end options.
        if (*replay) return RunFrontEnd(options, PlayOptions{}, replayFrontEnd, out, err);
        if (*check) return RunCheck(options, out, err);
        // `list`, `get`, `set` and `reset` are tested directly; each is true only if it was given
        // under `prefs`.
        if (*list) return RunPrefsList(options, out);
        if (*get) return RunPrefsGet(options, getKey, out, err);
        if (*set) return RunPrefsSet(options, setKey, newValue, out);
        if (*reset) return RunPrefsReset(options, out);
        // Any non-empty value skips the window, even "0"; an empty one counts as not set.
        const char* noWindow = std::getenv("SABLEOPS_NO_WINDOW");
        if (!*prefs && !(noWindow && *noWindow))
            if (std::optional<int> played = RunDefaultWindow(options, out, err)) return *played;
        return RunBoot(options, out, err);
    } catch (const std::exception& e) {
        // The data directory or the store could not be opened; the message names the path.
        err << "sableops: " << e.what() << "\n";
        return kExitFailure;
    }
}

}  // namespace sable
