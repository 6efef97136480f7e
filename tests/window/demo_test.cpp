// Demos through the real executable, headless: a recorded game replays to the same outcome; a
// changed outcome is reported as a mismatch; a damaged or foreign file is refused.
#include <gtest/gtest.h>

#include <fstream>
#include <regex>

#include "tests/support/Executable.h"

namespace sable::tests {
namespace {

class DemoTest : public ExecutableTest {
protected:
    void Write(const std::filesystem::path& file, const std::string& text) {
        std::ofstream(file, std::ios::binary) << text;
    }
};

TEST_F(DemoTest, ARecordedGameReplaysToTheSameOutcomeAndAChangedOneIsAMismatch) {
    const auto demo = root / "game.demo";
    const RunResult recorded = Run({"--data-dir", (root / "data").string(), "--seed", "5", "play",
                                    "--record", demo.string()});
    ASSERT_EQ(recorded.status, 0) << recorded.err;
    ASSERT_NE(recorded.out.find("result="), std::string::npos);

    // Played back on another save altogether: the demo carries the one it started from.
    const RunResult replayed = Run({"--data-dir", (root / "elsewhere").string(), "replay", demo.string()});
    EXPECT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_NE(replayed.out.find("The replay matches the recorded game"), std::string::npos) << replayed.out;
    EXPECT_FALSE(std::filesystem::exists(root / "elsewhere" / "prefs.sqlite3")) << "a replay saves nothing";

    // The same input with a different recorded outcome: the replay says it went another way.
    const std::string text = ReadFile(demo);
    const std::string changed = std::regex_replace(text, std::regex("\nlevel (\\w+) (\\d+) "), "\nlevel $1 99 ");
    ASSERT_NE(changed, text);
    Write(root / "changed.demo", changed);
    const RunResult mismatch = Run({"replay", (root / "changed.demo").string()});
    EXPECT_EQ(mismatch.status, 1);
    EXPECT_NE(mismatch.err.find("does not match"), std::string::npos) << mismatch.err;
}

TEST_F(DemoTest, DamagedOrForeignDemosAreRefusedWithTheirLine) {
    const auto demo = root / "game.demo";
    ASSERT_EQ(Run({"--data-dir", (root / "data").string(), "play", "--record", demo.string()}).status, 0);
    const std::string text = ReadFile(demo);
    const struct {
        const char* name;
        std::string content;
        const char* says;
    } kCases[] = {
        {"empty", "", "not a Sable Ops demo"},
        {"foreign", "PNG\x89 not a demo\n", "not a Sable Ops demo"},
        {"cut short", text.substr(0, text.size() / 2), "game.demo"},
        {"other build", std::regex_replace(text, std::regex("\nbuild [^\n]*"), "\nbuild sableops-0000"), "another build"},
        {"damaged frame", std::regex_replace(text, std::regex("\nf [0-9a-f]+ "), "\nf zz "), "damaged"},
        {"unknown record", text + "hello\n", "after the end"},
    };
    for (const auto& c : kCases) {
        Write(demo, c.content);
        const RunResult r = Run({"replay", demo.string()});
        EXPECT_EQ(r.status, 2) << c.name;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << c.name << ": " << r.err;
    }
    const RunResult missing = Run({"replay", (root / "absent.demo").string()});
    EXPECT_EQ(missing.status, 2);
    EXPECT_NE(missing.err.find("absent.demo"), std::string::npos) << missing.err;
}

}  // namespace
}  // namespace sable::tests
