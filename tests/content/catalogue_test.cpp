// The shipped mission catalogue, and how a malformed catalogue file is refused.
#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>

#include "content/Content.h"
#include "content/MissionCatalogue.h"
#include "mission_play/MissionManager.h"
#include "platform/services/data_file.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

namespace fs = std::filesystem;

TEST(MissionCatalogue, TheShippedCatalogueHoldsTheFourModesInMenuOrder) {
    const std::vector<Mission> catalogue =
        LoadMissionCatalogue(DefaultContentDataDir() / "missions.json");
    // Fatal, because the loop below indexes four entries.
    ASSERT_EQ(catalogue.size(), 4u);
    struct Expected {
        const char* name;
        // A lower bound, so levels can be added to the shipped missions without touching this
        // test.
        std::size_t minLevels;
        const char* scene;
    };
    const Expected expected[] = {
        {.name = "Mission_1", .minLevels = 8, .scene = "Mission_1"},
        {.name = "Survival Mission", .minLevels = 3, .scene = "Survival"},
        {.name = "Mission_2", .minLevels = 6, .scene = "Mission_2"},
        {.name = "Bonus Mission", .minLevels = 1, .scene = "Bonus"},
    };
    for (std::size_t i = 0; i < 4; ++i) {
        const Mission& m = catalogue[i];
        SCOPED_TRACE(m.MissionName);
        EXPECT_EQ(m.MissionName, expected[i].name);
        // The number of messages is the number of levels, and the other lists are measured against
        // it.
        const std::size_t levels = m.MSG.size();
        EXPECT_GE(levels, expected[i].minLevels);
        // These lists may be longer than the level count but not shorter. The checks are fatal
        // because the loop below indexes each list up to that count.
        ASSERT_GE(m.SceneName.size(), levels);
        ASSERT_GE(m.reward.size(), levels);
        ASSERT_GE(m.Xp.size(), levels);
        ASSERT_GE(m.ObjectiveTimeOrKill.size(), levels);
        for (std::size_t level = 0; level < levels; ++level) {
            EXPECT_EQ(m.SceneName[level], expected[i].scene);
            EXPECT_FALSE(m.MSG[level].empty());
            EXPECT_GT(m.ObjectiveTimeOrKill[level], 0);
            // The first level has no earlier one to compare with. From the second on the growth
            // must be strict, so two equal rewards in a row fail.
            if (level > 0) {
                EXPECT_GT(m.reward[level], m.reward[level - 1]) << "rewards grow with the level";
                EXPECT_GT(m.Xp[level], m.Xp[level - 1]);
            }
        }
    }
    // Survival levels count seconds to survive.
    EXPECT_EQ(catalogue[1].ObjectiveTimeOrKill[0], 120);
    EXPECT_EQ(catalogue[1].ObjectiveTimeOrKill[1], 180);
    EXPECT_EQ(catalogue[1].ObjectiveTimeOrKill[2], 240);
}

// Gives each test a content folder of its own in which missions.json can be broken at will, while
// the shipped data stays as it is.
class CatalogueFileTest : public tests::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The process id and the test name together keep tests apart that run at the same time in
        // several processes.
        dir = fs::temp_directory_path() /
              ("sable_catalogue_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are used again, so a folder left by an interrupted run may still be there,
        // and its files would make the copies below fail.
        fs::remove_all(dir);
        fs::create_directories(dir);
        // The menu scene also stocks the weapon store and the daily bonus.
        for (const char* file : {"weapons.json", "prizes.json"})
            fs::copy_file(DefaultContentDataDir() / file, dir / file);
    }
    void TearDown() override {
        fs::remove_all(dir);
        GameFixture::TearDown();
    }
    // Each call replaces the previous text of the same missions.json. The unnamed stream closes at
    // the end of its statement, so the text is on disk before the path is returned.
    fs::path Write(const std::string& text) {
        const fs::path file = dir / "missions.json";
        std::ofstream(file, std::ios::binary) << text;
        return file;
    }
    fs::path dir;
};

// One valid mission, for the cases below to break in one place each.
std::string ValidMission(const std::string& name = "A") {
    // Describes two levels, with two entries in each of the five lists. The name is pasted in
    // without escaping, so it must not hold quotes or backslashes.
    return R"({"MissionName": ")" + name +
           R"(", "SceneName": ["s0", "s1"], "reward": [1, 2], "Xp": [3, 4],
               "MSG": ["m0", "m1"], "ObjectiveTimeOrKill": [5, 6]})";
}

TEST_F(CatalogueFileTest, SyntaxErrorsAreRefusedAtTheirLineAndColumn) {
    struct Case {
        const char* what;
        std::string text;
        // Both count from 1. In the doubled comma case the third line has four spaces, the brace
        // at 5, the key at 6 to 18, the colon at 19 and "A" at 21 to 23. The first comma is then
        // at 24 and the offending one at 25.
        std::size_t line, column;
        const char* message = "syntax error";
    };
    // Where the text simply ends, the position is one past the last character: the cut file has 14
    // characters and is refused at column 15. A number that overflows is reported at its first
    // digit, column 14, not at its end.
    const Case cases[] = {
        {.what = "doubled comma",
         .text = "{\n  \"missions\": [\n    {\"MissionName\": \"A\",, }\n  ]\n}",
         .line = 3,
         .column = 25},
        {.what = "not JSON at all", .text = "missions", .line = 1, .column = 1},
        {.what = "file cut short", .text = "{\"missions\": [", .line = 1, .column = 15},
        {.what = "empty file", .text = "", .line = 1, .column = 1},
        {.what = "line break inside a string",
         .text = "{\"missions\": [\n{\"MissionName\": \"A\nB\"}]}",
         .line = 2,
         .column = 19},
        {.what = "trailing content", .text = "{\"missions\": []}\n{}", .line = 2, .column = 1},
        {.what = "number too big for a double",
         .text = "{\"missions\": [\n {\"reward\": [1e400]}]}",
         .line = 2,
         .column = 14,
         .message = "number overflow parsing '1e400'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = Write(c.text);
        try {
            // Reaching the line after this one means that the bad text was accepted. The handler
            // takes DataError only, so another exception type fails the test too.
            LoadMissionCatalogue(file);
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.path(), file);
            // Fatal, since the position is optional and is read through the arrow below.
            ASSERT_TRUE(e.position().has_value());
            EXPECT_EQ(e.position()->line, c.line);
            EXPECT_EQ(e.position()->column, c.column);
            // Builds the start of the message as path, line and column, for example
            // "missions.json:3:25: " after the folder. It must stand at the very beginning of
            // what().
            const std::string prefix = file.string() + ":" + std::to_string(c.line) + ":" +
                                       std::to_string(c.column) + ": ";
            EXPECT_EQ(std::string(e.what()).rfind(prefix, 0), 0u) << e.what();
            EXPECT_NE(e.message().find(c.message), std::string::npos) << e.message();
        }
    }
}

TEST_F(CatalogueFileTest, SchemaFaultsAreRefusedAtTheOffendingElement) {
    struct Case {
        const char* what;
        std::string text;
        // A JSON Pointer to the faulty element, where the empty string means the whole document. A
        // missing field has no element of its own, so the object that lacks it is named.
        std::string pointer;
        std::string expectedWords;
    };
    const std::string good = ValidMission();
    // The broken mission comes second, behind a good one, so the expected paths start with
    // /missions/1. A loader that always named the first entry would be caught.
    const auto missions = [&](const std::string& second) {
        return "{\"missions\": [" + good + ", " + second + "]}";
    };
    // Two kinds of range are told apart: 3000000000 does not fit a 32-bit integer, whose largest
    // value is 2147483647, and is "out of range". 2147483647 itself fits, but is refused by the
    // limit of 1000000. A list that is too short is reported at that list, not at MSG.
    const Case cases[] = {
        {"root is not an object", "[1, 2]", "", "expected an object"},
        {"no missions", "{\"mission\": []}", "", "required field \"missions\" is missing"},
        {"missions not a list", "{\"missions\": {}}", "/missions", "expected an array"},
        {"empty catalogue", "{\"missions\": []}", "/missions", "no mission"},
        {"mission not an object", missions("7"), "/missions/1", "expected an object"},
        {"missing MSG", missions(R"({"MissionName": "B", "SceneName": [], "reward": [], "Xp": [],
                      "ObjectiveTimeOrKill": []})"),
         "/missions/1", "required field \"MSG\" is missing"},
        {"missing Xp",
         missions(R"({"MissionName": "B", "SceneName": ["s"], "reward": [1], "MSG": ["m"],
                      "ObjectiveTimeOrKill": [1]})"),
         "/missions/1", "required field \"Xp\" is missing"},
        {"reward entry of the wrong type",
         missions(R"({"MissionName": "B", "SceneName": ["s", "s"], "reward": [1, "2"],
                      "Xp": [1, 2], "MSG": ["m", "m"], "ObjectiveTimeOrKill": [1, 2]})"),
         "/missions/1/reward/1", "expected an integer, found a string"},
        {"fractional reward",
         missions(R"({"MissionName": "B", "SceneName": ["s"], "reward": [2.5], "Xp": [1],
                      "MSG": ["m"], "ObjectiveTimeOrKill": [1]})"),
         "/missions/1/reward/0", "expected an integer"},
        {"reward past the integer range",
         missions(R"({"MissionName": "B", "SceneName": ["s"], "reward": [3000000000], "Xp": [1],
                      "MSG": ["m"], "ObjectiveTimeOrKill": [1]})"),
         "/missions/1/reward/0", "out of range"},
        {"scene list shorter than MSG",
         missions(R"({"MissionName": "B", "SceneName": ["s"], "reward": [1, 2], "Xp": [1, 2],
                      "MSG": ["m", "m"], "ObjectiveTimeOrKill": [1, 2]})"),
         "/missions/1/SceneName", "has 1 entries, fewer than the 2 levels"},
        {"objective numbers shorter than MSG",
         missions(R"({"MissionName": "B", "SceneName": ["s", "s"], "reward": [1, 2],
                      "Xp": [1, 2], "MSG": ["m", "m"], "ObjectiveTimeOrKill": []})"),
         "/missions/1/ObjectiveTimeOrKill", "fewer than the 2 levels"},
        {"empty mission name", missions(ValidMission("")), "/missions/1/MissionName",
         "name is empty"},
        {"negative reward",
         missions(R"({"MissionName": "B", "SceneName": ["s", "s"], "reward": [1, -5],
                      "Xp": [1, 2], "MSG": ["m", "m"], "ObjectiveTimeOrKill": [1, 2]})"),
         "/missions/1/reward/1", "-5 is not from 0 to 1000000"},
        {"reward the result screen cannot pay",
         missions(R"({"MissionName": "B", "SceneName": ["s"], "reward": [2147483647], "Xp": [1],
                      "MSG": ["m"], "ObjectiveTimeOrKill": [1]})"),
         "/missions/1/reward/0", "is not from 0 to 1000000"},
        {"negative experience",
         missions(R"({"MissionName": "B", "SceneName": ["s"], "reward": [1], "Xp": [-1],
                      "MSG": ["m"], "ObjectiveTimeOrKill": [1]})"),
         "/missions/1/Xp/0", "is not from 0"},
        {"negative objective",
         missions(R"({"MissionName": "B", "SceneName": ["s"], "reward": [1], "Xp": [1],
                      "MSG": ["m"], "ObjectiveTimeOrKill": [-3]})"),
         "/missions/1/ObjectiveTimeOrKill/0", "is not from 0"},
        {"more levels than a mission may have",
         missions(R"({"MissionName": "B", "SceneName": [], "reward": [], "Xp": [],
                      "ObjectiveTimeOrKill": [], "MSG": [)" + [] {
             std::string m;
             // Makes 101 entries, one over the limit of 100, with a comma before each but the
             // first. The other lists of this mission are empty, so the limit has to be checked
             // before the list lengths for the error to name MSG.
             for (int i = 0; i < 101; ++i) m += std::string(i ? ", " : "") + "\"m\"";
             return m;
         }() + "]}"),
         "/missions/1/MSG", "at most 100 levels"},
        {"name not a string",
         missions(R"({"MissionName": 3, "SceneName": ["s"], "reward": [1], "Xp": [1],
                      "MSG": ["m"], "ObjectiveTimeOrKill": [1]})"),
         "/missions/1/MissionName", "expected a string, found an integer"},
        {"a mission without levels",
         missions(R"({"MissionName": "B", "SceneName": [], "reward": [], "Xp": [],
                      "MSG": [], "ObjectiveTimeOrKill": []})"),
         "/missions/1/MSG", "at least one level"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const fs::path file = Write(c.text);
        try {
            LoadMissionCatalogue(file);
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.path(), file);
            // Fatal, since the pointer is optional and is read on the next line.
            ASSERT_TRUE(e.pointer().has_value()) << e.what();
            EXPECT_EQ(*e.pointer(), c.pointer) << e.what();
            EXPECT_NE(e.message().find(c.expectedWords), std::string::npos) << e.what();
            // The path must be in the full text as well as in path(), because a user sees the
            // printed message.
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos);
        }
    }
}

TEST_F(CatalogueFileTest, AMissingFileIsRefusedByName) {
    // The folder is emptied and filled anew for each test, and nothing writes a file of this name,
    // so it cannot exist.
    const fs::path file = dir / "missing.json";
    try {
        LoadMissionCatalogue(file);
        ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.path(), file);
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos);
        // A file that cannot be opened has no line or element to name, so the test asks for the
        // path and the words alone.
        EXPECT_NE(e.message().find("cannot be read"), std::string::npos);
    }
}

TEST_F(CatalogueFileTest, LongerArraysAndUnknownFieldsAreAccepted) {
    const fs::path file = Write(R"({"missions": [{"MissionName": "A", "note": "spare entries",
        "SceneName": ["s0", "s1", "s2"], "reward": [1, 2, 3], "Xp": [3, 4, 5],
        "MSG": ["only level"], "ObjectiveTimeOrKill": [5, 6]}]})");
    const std::vector<Mission> catalogue = LoadMissionCatalogue(file);
    ASSERT_EQ(catalogue.size(), 1u);
    // One message makes one level, although the other lists have two or three entries. The spare
    // scenes are kept in the result and not trimmed, hence the size of 3 below.
    EXPECT_EQ(catalogue[0].MSG.size(), 1u);
    EXPECT_EQ(catalogue[0].SceneName.size(), 3u);
}

TEST_F(CatalogueFileTest, ABadCatalogueRegistersNoSceneAndTheMenuUsesTheFileItRead) {
    Write("{\"missions\": [");
    // The menu scene must still be unknown after the throw, which shows that the catalogue is read
    // before that scene is registered.
    EXPECT_THROW(RegisterContent({.dataDir = dir}), DataError);
    EXPECT_FALSE(SceneManager::HasScene("MainMenuUI"));

    // Overwrites the broken file in the same folder. Registering must work after the earlier
    // refusal, with nothing left over from it.
    Write("{\"missions\": [" + ValidMission("Custom") + "]}");
    fs::copy_file(DefaultContentDataDir() / "ads.json", dir / "ads.json");
    RegisterContent({.dataDir = dir});
    LoadScene("MainMenuUI");
    ASSERT_NE(MissionManager::Instance(), nullptr);
    // No mission was chosen, so the selected one is the first in the file. A name that is not in
    // the shipped catalogue proves which file the menu read.
    EXPECT_EQ(MissionManager::Instance()->GetSelectedMission(), "Custom");
    // Two levels, from the two messages that ValidMission writes.
    EXPECT_EQ(MissionManager::Instance()->GetTotalLevel("Custom"), 2);
}

}  // namespace
}  // namespace sable
