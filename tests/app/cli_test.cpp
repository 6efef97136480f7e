// The sableops executable: the default boot into the main menu and the prefs commands, run as
// the player would run them, against a temporary data directory.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <string>
#include <vector>

#include "tests/support/Executable.h"
#include "tests/support/SmallFileSystem.h"

namespace sable {
namespace {

namespace fs = std::filesystem;

using tests::ReadFile;
using tests::RunResult;
using tests::ShellQuote;

class CliTest : public tests::ExecutableTest {
protected:
    // The folder is only named here, not created, so a test can tell whether a command made it.
    void SetUp() override {
        ExecutableTest::SetUp();
        dataDir = root / "data";
    }

    RunResult RunIn(std::vector<std::string> args) {
        // The option goes in front of the command; args is a copy, so the caller's list stays as
        // it was.
        args.insert(args.begin(), {"--data-dir", dataDir.string()});
        return Run(args);
    }
    // `prefs list` as key -> "type<TAB>value".
    std::map<std::string, std::string> ListPrefs() {
        const RunResult r = RunIn({"prefs", "list"});
        EXPECT_EQ(r.status, 0) << r.err;
        std::map<std::string, std::string> entries;
        std::istringstream lines(r.out);
        std::string line;
        while (std::getline(lines, line)) {
            // The first tab ends the key, since tabs inside a string value are printed escaped.
            // This is an EXPECT because gtest's ASSERT macros cannot be used in a function that
            // returns a value. Without a tab the code goes on harmlessly: npos + 1 wraps to 0, and
            // the whole line becomes both key and value.
            const auto tab = line.find('\t');
            EXPECT_NE(tab, std::string::npos) << line;
            entries[line.substr(0, tab)] = line.substr(tab + 1);
        }
        return entries;
    }

    fs::path dataDir;
};

TEST_F(CliTest, TheFirstBootWritesTheDefaultsAndTheSecondWritesNothing) {
    const RunResult first = RunIn({});
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_NE(first.out.find("Data directory: " + dataDir.string()), std::string::npos)
        << first.out;
    EXPECT_NE(first.out.find("Loaded the scene \"MainMenuUI\""), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("mediKitPack = 2 (int)"), std::string::npos) << first.out;
    EXPECT_NE(first.out.find("CurrentUnLockedMission = Mission_1 (string)"), std::string::npos)
        << first.out;
    EXPECT_TRUE(fs::exists(dataDir / "prefs.sqlite3"));

    const RunResult second = RunIn({});
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_NE(second.out.find("already there; nothing was written"), std::string::npos)
        << second.out;
    // The first boot prints its defaults as "key = value", so the absence of " = " shows that no
    // value was reported as written.
    EXPECT_EQ(second.out.find(" = "), std::string::npos) << second.out;
}

TEST_F(CliTest, PrefsListShowsTheFirstRunValuesOrderedByKey) {
    ASSERT_EQ(RunIn({}).status, 0);
    const RunResult r = RunIn({"prefs", "list"});
    ASSERT_EQ(r.status, 0) << r.err;

    // The keys are taken from the raw output because the map of ListPrefs would sort them itself
    // and hide a wrong order.
    std::vector<std::string> keys;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        keys.push_back(line.substr(0, line.find('\t')));
    // Strings compare by byte, so capitals come before small letters: "TotalXP" stands ahead of
    // "mediKitPack".
    EXPECT_TRUE(std::is_sorted(keys.begin(), keys.end()));

    const std::map<std::string, std::string> expected = {
        {"AK47", "string\tNON"},
        {"Bonus Mission", "int\t0"},
        {"CurrentUnLockedMission", "string\tMission_1"},
        {"M4", "string\tNON"},
        {"Mission_1", "int\t0"},
        {"Mission_2", "int\t0"},
        {"Pistol", "string\tNON"},
        {"SetInitialCurrency", "string\tSet"},
        {"SetWeaponsRef", "string\tSet"},
        {"Survival Mission", "int\t0"},
        {"TotalXP", "int\t0"},
        {"mediKitPack", "int\t2"},
        {"smg-1", "string\tNON"},
        {"totalGrenades", "int\t2"},
    };
    // The whole map is compared, so an unexpected extra key fails as surely as a missing one.
    EXPECT_EQ(ListPrefs(), expected) << "and in particular no \"TotalCoins\"";
}

TEST_F(CliTest, PrefsSetGetAndReset) {
    ASSERT_EQ(RunIn({}).status, 0);
    struct Case {
        const char* key;
        const char* type;
        const char* value;
        const char* printed;
    };
    // The values cover a negative number, a fraction that a float holds exactly, a key and a value
    // with spaces, and an empty string. The empty string is stored as a value: get prints a bare
    // newline and exits 0, unlike an absent key.
    const Case cases[] = {
        {"TotalCoins", "int", "-100", "-100"}, {"Sensitivity", "float", "1.5", "1.5"},
        {"Survival Mission", "int", "2", "2"}, {"_Equiped", "string", "M4 Carbine", "M4 Carbine"},
        {"isAutoFireOn", "string", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const RunResult set = RunIn({"prefs", "set", c.key, c.type, c.value});
        EXPECT_EQ(set.status, 0) << set.err;
        const RunResult get = RunIn({"prefs", "get", c.key});
        EXPECT_EQ(get.status, 0) << get.err;
        EXPECT_EQ(get.out, std::string(c.printed) + "\n");
    }
    EXPECT_EQ(ListPrefs().at("Sensitivity"), "float\t1.5");

    // An absent key exits 1 with nothing on standard output, which sets it apart from both an
    // empty value and a bad call, which exits 2.
    const RunResult absent = RunIn({"prefs", "get", "NoSuchKey"});
    EXPECT_EQ(absent.status, 1);
    EXPECT_EQ(absent.out, "");
    EXPECT_NE(absent.err.find("NoSuchKey"), std::string::npos) << absent.err;

    const RunResult reset = RunIn({"prefs", "reset"});
    EXPECT_EQ(reset.status, 0) << reset.err;
    // Listing an emptied store does not bring the defaults back; they return with the next boot.
    EXPECT_TRUE(ListPrefs().empty());
    EXPECT_EQ(RunIn({"prefs", "get", "mediKitPack"}).status, 1);

    // After a reset the next boot is a first run again.
    EXPECT_NE(RunIn({}).out.find("First run"), std::string::npos);
}

TEST_F(CliTest, BadCallsExitWithUsageAndWriteNothing) {
    // Numbers must be whole, plain and in range: 99999999999 is beyond a 32-bit int, 1e99 is
    // beyond a float's limit of about 3.4e38, and the longest seed is beyond 64 bits. Control
    // characters are refused in keys, where a tab or newline would break the columns of the list.
    const std::vector<std::vector<std::string>> calls = {
        {"prefs", "set", "TotalCoins", "int", "12abc"},
        {"prefs", "set", "TotalCoins", "int", "99999999999"},
        {"prefs", "set", "TotalCoins", "int", " 12"},
        {"prefs", "set", "TotalCoins", "int", "0x10"},
        {"prefs", "set", "Sensitivity", "float", "1.5x"},
        {"prefs", "set", "Sensitivity", "float", "nan"},
        {"prefs", "set", "Sensitivity", "float", "1e99"},
        {"prefs", "set", "TotalCoins", "bool", "1"},
        {"prefs", "set", "TotalCoins", "int"},
        {"prefs", "set", "", "int", "1"},
        {"prefs", "set", "a\nb", "string", "v"},
        {"prefs", "set", "a\tb", "string", "v"},
        {"prefs", "set", "a\x1b[2Jb", "string", "v"},
        {"prefs", "set", "A", "int", "1", "extra"},
        {"prefs", "get"},
        {"prefs", "list", "extra"},
        {"prefs"},
        {"prefs", "frobnicate"},
        {"frobnicate"},
        {"--bogus"},
        {"--seed", "abc"},
        {"--seed", "-1"},
        {"--seed", "99999999999999999999999"},
        {"--seed", "0x10"},
        {"--seed", " 5"},
        {"--seed", "+5"},
        {"--seed", ""},
        {"--data-dir"},
        {"--data-dir", ""},
        {"--content-dir", ""},
        {"--content-dir", "/no/such/folder"},
    };
    // On a fresh install not even the store file appears; on a played one nothing changes.
    for (const bool played : {false, true}) {
        if (played) {
            ASSERT_EQ(RunIn({}).status, 0);
        }
        // The fresh pass runs no list command, so if the store file appears, one of the bad calls
        // made it.
        const auto before = played ? ListPrefs() : std::map<std::string, std::string>{};
        for (const auto& call : calls) {
            // Brackets around each argument keep an empty one visible in a failure message, as in
            // "[--seed] []".
            std::string shown;
            for (const auto& a : call)
                shown += "[" + a + "] ";
            SCOPED_TRACE(shown + (played ? "after a boot" : "on a fresh install"));
            const RunResult r = RunIn(call);
            EXPECT_EQ(r.status, 2) << r.out << r.err;
            EXPECT_NE(r.err.find("Usage"), std::string::npos) << r.err;
            // One readable line of reason, not a 309-digit range.
            EXPECT_LT(r.err.find('\n'), 120u) << r.err;
            EXPECT_EQ(r.out, "");
            // Checking after each call lets the trace name the very call that created the file.
            if (!played) {
                EXPECT_FALSE(fs::exists(dataDir / "prefs.sqlite3"));
            }
        }
        if (played) {
            EXPECT_EQ(ListPrefs(), before);
        }
    }
}

TEST_F(CliTest, HelpPrintsUsageAndExitsZero) {
    for (const std::vector<std::string>& call :
         {std::vector<std::string>{"--help"}, {"-h"}, {"prefs", "--help"}}) {
        const RunResult r = Run(call);
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_NE(r.out.find("Usage"), std::string::npos) << r.out;
        EXPECT_EQ(r.err, "");
    }
    EXPECT_NE(Run({"--help"}).out.find("prefs"), std::string::npos);
    EXPECT_FALSE(fs::exists(dataDir));
}

TEST_F(CliTest, WithoutDataDirTheXdgFolderIsUsedAndOptionsMayFollowTheCommand) {
    const fs::path xdg = root / "xdg";
    // The variable is set as a shell assignment, so the path is quoted to stay one word whatever
    // characters it holds.
    const RunResult boot = Run({}, "XDG_DATA_HOME=" + ShellQuote(xdg.string()));
    ASSERT_EQ(boot.status, 0) << boot.err;
    EXPECT_NE(boot.out.find((xdg / "sableops").string()), std::string::npos) << boot.out;
    EXPECT_TRUE(fs::exists(xdg / "sableops" / "prefs.sqlite3"));

    // Naming the same folder outright reads back the 2 medikits of the first boot, so both ways
    // lead to one store.
    const RunResult get =
        Run({"prefs", "get", "mediKitPack", "--data-dir", (xdg / "sableops").string()});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "2\n");
}

TEST_F(CliTest, PrefsListKeepsOneLinePerKeyWhateverAStringHolds) {
    const std::string value = "line one\nline two\tcolumn\\end\r";
    ASSERT_EQ(RunIn({"prefs", "set", "note", "string", value}).status, 0);
    const auto entries = ListPrefs();  // fails on any line without its columns
    ASSERT_EQ(entries.size(), 1u);
    // The backslash is doubled as well, so a real newline, shown as a backslash and an n, differs
    // from those two characters typed in the value, which would show two backslashes.
    EXPECT_EQ(entries.at("note"), "string\tline one\\nline two\\tcolumn\\\\end\\r");
    // `get` prints the one value as it is.
    EXPECT_EQ(RunIn({"prefs", "get", "note"}).out, value + "\n");
}

TEST_F(CliTest, ADamagedSaveIsReportedOnceByEveryCommand) {
    const std::vector<std::vector<std::string>> calls = {
        {"prefs", "list"}, {"prefs", "get", "mediKitPack"}, {"prefs", "set", "k", "int", "1"},
        {"prefs", "reset"}, {}};
    for (const auto& call : calls) {
        // Only the boot has no words; each other call has at least two, so call[1] exists.
        SCOPED_TRACE(call.empty() ? std::string("boot") : call[0] + " " + call[1]);
        // The damaged file is made afresh for each command, so nothing the previous command did to
        // it can affect the count.
        fs::remove_all(dataDir);
        fs::create_directories(dataDir);
        // A valid SQLite file begins with a fixed header text, which a page full of x lacks.
        std::ofstream(dataDir / "prefs.sqlite3", std::ios::binary) << std::string(4096, 'x');
        const RunResult r = RunIn(call);
        std::size_t reports = 0;
        // Each search starts one character past the last match, so a second report anywhere in the
        // error output is counted.
        for (auto at = r.err.find("is damaged"); at != std::string::npos;
             at = r.err.find("is damaged", at + 1))
            ++reports;
        EXPECT_EQ(reports, 1u) << r.err;
    }
}

TEST_F(CliTest, ASaveOnReadOnlyMediaCanBeReadAndRefusesWritesSayingWhy) {
    // Root writes through file modes, so for it the media itself must be read-only.
    tests::SmallFileSystem media(dataDir, "1m");
    if (::geteuid() == 0 && !media.mounted()) GTEST_SKIP() << "cannot mount here";
    // The save has to be filled while the folder can still be written, since the boot creates it.
    ASSERT_EQ(RunIn({}).status, 0);
    ASSERT_EQ(RunIn({"prefs", "set", "TotalCoins", "int", "70"}).status, 0);
    const auto before = ListPrefs();
    // Without a mount, both the file and its folder lose write permission, because SQLite also
    // creates journal files beside the database.
    if (media.mounted()) {
        ASSERT_TRUE(media.MakeReadOnly());
    } else {
        ::chmod((dataDir / "prefs.sqlite3").c_str(), 0444);
        ::chmod(dataDir.c_str(), 0555);
    }

    EXPECT_EQ(ListPrefs(), before);
    const RunResult get = RunIn({"prefs", "get", "TotalCoins"});
    EXPECT_EQ(get.status, 0) << get.err;
    EXPECT_EQ(get.out, "70\n");
    // The play command is here because a game needs to save too. All three exit 1, for a call that
    // is well formed but cannot be carried out, rather than 2.
    for (const std::vector<std::string>& call :
         {std::vector<std::string>{"prefs", "set", "TotalCoins", "int", "1"},
          std::vector<std::string>{"prefs", "reset"}, std::vector<std::string>{"play"}}) {
        SCOPED_TRACE(call[0] + (call.size() > 1 ? " " + call[1] : ""));
        const RunResult r = RunIn(call);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        EXPECT_NE(r.err.find((dataDir / "prefs.sqlite3").string()), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("read-only"), std::string::npos) << r.err;
    }
    EXPECT_EQ(ListPrefs(), before);
    // Removing a file needs write permission on its folder and not on the file, so the save itself
    // can stay at 0444.
    if (!media.mounted()) ::chmod(dataDir.c_str(), 0755);  // so the scratch folder can go
}

}  // namespace
}  // namespace sable
