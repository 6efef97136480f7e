// The typed campaign's data: the shipped levels cover every kind of objective and each loads a
// playable level object; a malformed file is refused naming the place of its fault.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "content/Mission2Data.h"
#include "content/Mission2Scene.h"
#include "content/MissionCatalogue.h"
#include "mission_play/InGameController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/_LevelManager.h"
#include "platform/services/data_file.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {
namespace {

// The campaign is read from two files, its levels from one and the endless rounds from the other,
// so a fault in either makes the tests that call this fail.
Mission2Data Shipped() {
    return LoadMission2Data(DefaultMission2DataFile(), DefaultContentDataDir() / "endless.json");
}

TEST(Mission2DataTest, TheShippedLevelsCoverEveryKindOfObjective) {
    const Mission2Data data = Shipped();
    const std::vector<Mission> catalogue =
        LoadMissionCatalogue(DefaultContentDataDir() / "missions.json");
    std::size_t catalogueLevels = 0;
    for (const Mission& m : catalogue)
        if (m.MissionName == "Mission_2") catalogueLevels = m.MSG.size();
    EXPECT_EQ(data.levels.size(), catalogueLevels);

    bool killCount = false, targets = false, bombWithFight = false, hostageLater = false,
         hostageFirst = false, bombAndHostage = false, sniper = false, rockets = false,
         extraction = false, tactical = false;
    for (const Mission2Level& level : data.levels) {
        bool fight = false;
        for (const Mission2Wave& wave : level.waves) {
            // The vehicle is left out here, unlike in the scene test below, which counts it as an
            // enemy.
            const int enemies =
                static_cast<int>(wave.soldiers.size() + wave.targets.size() + wave.tactical.size());
            // A kill goal below the number of enemies lets the next wave come while some still
            // stand, such as 3 kills out of 5. A goal equal to that number means clearing the wave
            // and does not count for this kind.
            killCount |= wave.nextWave < enemies;
            targets |= !wave.targets.empty();
            rockets |= level.rockets && wave.hasRGPIn;
            tactical |= !wave.tactical.empty();
            fight |= enemies > 0;
        }
        // The fight may be in any wave of the level, so this is decided after the waves have been
        // read.
        bombWithFight |= !level.bombs.empty() && fight;
        // The conditional picks the flag to set, so each hostage marks one of the two kinds, and
        // one level with both sorts covers both.
        for (const Mission2Hostage& h : level.hostages)
            (h.CanSaveFist ? hostageFirst : hostageLater) = true;
        bombAndHostage |= !level.bombs.empty() && !level.hostages.empty();
        // The three conditions have to meet in one level: a standing player, a required gun and
        // the sniper type. Spread over several levels they do not count.
        sniper |= level.ifPlayerStanding && !level.requiredGun.empty() &&
                  level.levelType == _LevelType::Sniper;
        extraction |= level.extractionPoint.has_value();
    }
    EXPECT_TRUE(killCount);
    EXPECT_TRUE(targets);
    EXPECT_TRUE(bombWithFight);
    EXPECT_TRUE(hostageLater);
    EXPECT_TRUE(hostageFirst);
    EXPECT_TRUE(bombAndHostage);
    EXPECT_TRUE(sniper);
    EXPECT_TRUE(rockets);
    EXPECT_TRUE(extraction);
    EXPECT_TRUE(tactical);
    // Without this check an empty list would pass the loop below, which starts at the second round
    // and compares each with the one before.
    EXPECT_FALSE(data.rounds.empty());
    // Each endless round is at least as strong as the one before.
    for (std::size_t i = 1; i < data.rounds.size(); ++i) {
        // Stronger means more extra soldiers but smaller scales, since less inaccuracy and less
        // time for the bombs both make a round harder. Equal values pass.
        EXPECT_GE(data.rounds[i].extraSoldiersPerWave, data.rounds[i - 1].extraSoldiersPerWave);
        EXPECT_LE(data.rounds[i].inaccuracyScale, data.rounds[i - 1].inaccuracyScale);
        EXPECT_LE(data.rounds[i].bombTimeScale, data.rounds[i - 1].bombTimeScale);
    }
}

class Mission2SceneTest : public GameFixture {};

TEST_F(Mission2SceneTest, EveryShippedLevelLoadsItsObjectWithItsEnemiesCounted) {
    const Mission2Data data = Shipped();
    for (int n = 0; n < static_cast<int>(data.levels.size()); ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        // Registered again in each pass, because the fixture is torn down and set up anew at the
        // end of the one before.
        RegisterGameContent();
        LoadScene("MainMenuUI");
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission("Mission_2");
        // The level has to be selected before the mission's scene loads, as the scene builds the
        // one selected.
        catalogue->SelectedLevel = n;
        LoadScene("Mission_2", 2);
        InGameController* controller = InGameController::Instance();
        ASSERT_NE(controller, nullptr);
        ASSERT_TRUE(controller->currentLevelObj);
        EXPECT_EQ(controller->currentLevelObj->name(), Mission2LevelPath(n));
        // The cast gives null if the controller runs another kind of level flow, and the next line
        // stops the test before the pointer is used.
        auto* flow = dynamic_cast<_LevelManager*>(controller->TypedLevelFlow());
        ASSERT_NE(flow, nullptr);
        const Mission2Level& level = data.levels[static_cast<std::size_t>(n)];
        int enemies = 0;
        for (const Mission2Wave& wave : level.waves)
            enemies += static_cast<int>(wave.soldiers.size() + wave.targets.size() +
                                        wave.tactical.size() + (wave.vehicle ? 1 : 0));
        // The total covers soldiers, targets, tactical enemies and the vehicle, summed over the
        // waves: 4 soldiers, 1 target and a vehicle make 6.
        EXPECT_EQ(controller->TotalEnmey, enemies);
        EXPECT_EQ(flow->totalWaves, static_cast<int>(level.waves.size()));
        EXPECT_EQ(flow->currentLevel.totalSpecialTask, level.SpecialTaskCount());
        EXPECT_EQ(flow->isToDefuseBomb, !level.bombs.empty());
        EXPECT_EQ(CountLogged(LogLevel::Error, ""), 0);
        // Each level gets a fresh fixture, so objects and logged errors of one level do not reach
        // the next. The closing SetUp also leaves something for the framework's own TearDown after
        // the last pass.
        TearDown();
        SetUp();
    }
}

TEST(Mission2DataTest, AMalformedFileIsRefusedNamingTheFileAndThePlace) {
    // A wave without a fault, used in the cases whose fault lies in the level's other members, so
    // that these are not refused for their waves.
    const std::string wave = R"({"nextWave": 1, "soldiers": [{"kind": "rifle",
        "spawn": {"position": [0, 0, 0]}, "attackPositions": [[0, 0, 0]], "tactics": [1]}]})";
    auto level = [&](const std::string& members, const std::string& waves) {
        // The members are put in front of the waves as they are, so a text that is not empty has
        // to bring its own trailing comma.
        return R"({"levels": [{"LevelName": "L", "playerPos": {"position": [0, 0, 0]}, )" +
               members + R"("waves": [)" + waves + "]}]}";
    };
    struct Case {
        std::string text;
        std::string place;    // JSON pointer in the message
        std::string problem;  // part of the message
    };
    // Each case holds one fault. The last is cut off in the middle of the list, so there is no
    // member to point to, and the place is the file's line instead of a JSON pointer.
    const std::vector<Case> cases = {
        {level("", ""), "/levels/0/waves", "at least one wave"},
        {level("", R"({"nextWave": 0, "soldiers": []})"), "/levels/0/waves/0/nextWave", "1 kill"},
        {level(R"("requiredGun": "Railgun", )", wave), "/levels/0/requiredGun", "Railgun"},
        {level(R"("levelType": "Stealth", )", wave), "/levels/0/levelType", "Stealth"},
        {level(R"("bombs": [{"position": [0, 0, 0], "countdown": 0}], )", wave),
         "/levels/0/bombs/0/countdown", "above 0"},
        {level("", R"({"nextWave": 1, "vehicle": true, "soldiers": []})"),
         "/levels/0/waves/0/vehicle", "enemyVehicle"},
        {level("", R"({"nextWave": 1, "soldiers": [], "tactical": [{"kind": "tank",
            "position": [0, 0, 0]}]})"),
         "/levels/0/waves/0/tactical/0/kind", "tank"},
        {R"({"levels": [)", "mission_2.json:1:", "syntax error"},
    };
    for (const Case& c : cases) {
        try {
            // The endless file's text is valid and has no rounds, which leaves the level text as
            // the only source of a refusal.
            ParseMission2Data("mission_2.json", c.text, "endless.json", R"({"rounds": []})");
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const DataError& e) {
            const std::string message = e.what();
            EXPECT_NE(message.find("mission_2.json"), std::string::npos) << message;
            EXPECT_NE(message.find(c.place), std::string::npos) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
        }
    }
    try {
        // Here the levels are valid and the second file is at fault, so the message has to name
        // endless.json and not the file that was read with it.
        ParseMission2Data("mission_2.json", level("", wave), "endless.json",
                          R"({"rounds": [{"extraSoldiersPerWave": 20}]})");
        ADD_FAILURE() << "accepted 20 extra soldiers";
    } catch (const DataError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("endless.json"), std::string::npos) << message;
        EXPECT_NE(message.find("/rounds/0/extraSoldiersPerWave"), std::string::npos) << message;
    }
}


TEST(Mission2DataTest, ACatalogueLevelWithoutItsDescriptionIsRefused) {
    const Mission2Data data = Shipped();
    std::vector<Mission> catalogue =
        LoadMissionCatalogue(DefaultContentDataDir() / "missions.json");
    // The shipped pair has to pass first; otherwise the refusal below could have a cause other
    // than the added level.
    EXPECT_NO_THROW(CheckCatalogueLevelsDescribed(data, "mission_2.json", catalogue, "Mission_2"));
    for (Mission& m : catalogue)
        if (m.MissionName == "Mission_2") {
            // Scene name and message are added together, so the catalogue's lists grow by the same
            // step and the missing description is the difference under test.
            m.SceneName.push_back("Mission_2");
            m.MSG.push_back("One more.");
        }
    try {
        CheckCatalogueLevelsDescribed(data, "mission_2.json", catalogue, "Mission_2");
        ADD_FAILURE() << "a seventh level without its description was accepted";
    } catch (const DataError& e) {
        const std::string message = e.what();
        EXPECT_NE(message.find("mission_2.json"), std::string::npos) << message;
        // The message counts from 1, and the added level is the seventh after six shipped ones.
        // Shipping another level moves this number.
        EXPECT_NE(message.find("\"Mission_2\" level 7"), std::string::npos) << message;
    }
}

}  // namespace
}  // namespace sable::tests
