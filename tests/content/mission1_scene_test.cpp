// The story mission's level scene, built from its data file: bad data is refused with its place,
// the shipped levels grow harder, every level builds on a navigation mesh that its soldiers and
// firing positions stand on, the level is won by clearing its waves, and the scene's own wiring
// (objective overlay, walk-on hint, first-shot alert, the ride's wreck, the health readout) works.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "content/EnemyTemplates.h"
#include "content/Mission1Data.h"
#include "content/Mission1Scene.h"
#include "content/MissionCatalogue.h"
#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_VahicleController.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/Level_Manager.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/Weapon.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/packages/PathFollower.h"
#include "platform/packages/Rocket.h"
#include "platform/packages/TouchControls.h"
#include "platform/packages/WaypointPath.h"
#include "platform/packages/WeaponLauncher.h"
#include "platform/physics/damage.h"
#include "platform/services/data_file.h"
#include "platform/services/prefs.h"
#include "platform/ui/ui.h"
#include "player/InputControl.h"
#include "player/PlayerVahicleGetAttacked.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

namespace fs = std::filesystem;

// --- the data file ------------------------------------------------------------------------

// One level with a vehicle wave: every optional part present, so each fault below is one edit.
constexpr std::string_view kValidLevels = R"({"levels": [{
  "LevelName": "Yard",
  "cover": [{"center": [0, 0.6, 0], "size": [2, 1.2, 0.6]}],
  "PlayerStartPos": {"position": [0, 0, -10], "yaw": 0},
  "PlayerPos": [{"position": [0, 0, -6]}],
  "isPlayerMove": true,
  "enemyVehicle": {"spawn": {"position": [-20, 0, 5]}, "path": [[-10, 0, 5], [0, 0, 5]],
                   "firePoint": 1},
  "waves": [
    {"PlayerMove": 1, "VahicleStartWaveNo": 1, "soldiers": [
      {"kind": "rocket", "spawn": {"position": [0, 0, 10], "yaw": 180},
       "attackPositions": [[0, 0, 1]], "tactics": [1, 0], "loopType": "AI",
       "fireDelay": [1, 2]}]}
  ]}]})";

// `count` copies of `item`, comma-separated, for lists past the file's limits.
std::string Copies(std::string_view item, int count) {
    // The separator goes before each item but the first, so the result has no trailing comma,
    // which JSON would refuse: three copies of "a" give "a, a, a". A count of 0 gives an empty
    // string.
    std::string out;
    for (int i = 0; i < count; ++i)
        out += std::string(i ? ", " : "") + std::string(item);
    return out;
}
// This soldier must have no fault of its own. The crowded texts built from it below are meant to
// be refused for their number, at the list's own place and not at one of its soldiers.
constexpr std::string_view kSoldier =
    R"({"kind": "rifle", "spawn": {"position": [1, 0, 9]}, "attackPositions": [[1, 0, 2]],
        "tactics": [0]})";
// The text ends in an open brace because it replaces the start of the soldier list up to the brace
// of the rocket soldier. That soldier then follows the 24 copies, which makes 24 + 1 = 25. The
// fault table holds views into this string and the two below, so they must be defined before it.
const std::string kCrowdedWave = R"("soldiers": [)" + Copies(kSoldier, 24) + ", {";
// Three more waves of 24 follow the file's own wave of one, 3 * 24 + 1 = 73 soldiers. With no wave
// above 24, the refusal has to come from the level's total and not from the size of a single wave.
// The closing brackets repeat those that the edit takes away.
const std::string kCrowdedLevel =
    ", " + Copies("{\"soldiers\": [" + Copies(kSoldier, 24) + "]}", 3) + "\n  ]}]}";
// The whole cover list is replaced, not extended, so the 257 copies are the exact number of boxes
// the parser sees. Each is the same box as in the valid file, so that none is refused for its
// size.
const std::string kWalledIn =
    R"("cover": [)" + Copies(R"({"center": [0, 0.6, 0], "size": [2, 1.2, 0.6]})", 257) + "]";

// One edit that turns the valid file into a faulty one. The edit changes the first place where the
// old text occurs, so that text has to be long enough to hit the intended member first. An empty
// pointer means the document as a whole.
struct DataFault {
    const char* what;
    std::string_view from;  // replaced in kValidLevels ...
    std::string_view to;    // ... by this
    const char* pointer;    // where the refusal must point
};

// Each edit has to leave well-formed JSON with a single fault, or the refusal would point
// elsewhere. To empty the soldier list, for example, the old soldier is moved into a member named
// x, which keeps the brackets balanced. Entry 5, the tactic code, is also used by its index in a
// test below, so new entries belong after it.
const DataFault kDataFaults[] = {
    {"no level list", R"({"levels": [{)", R"({"stages": [{)", ""},
    {"a mistyped name", R"("Yard")", "5", "/levels/0/LevelName"},
    {"a position of two numbers", "[0, 0, -10]", "[0, -10]", "/levels/0/PlayerStartPos/position"},
    {"a cover box of no height", "[2, 1.2, 0.6]", "[2, 0, 0.6]", "/levels/0/cover/0/size"},
    {"an unknown soldier kind", R"("rocket")", R"("sniper")", "/levels/0/waves/0/soldiers/0/kind"},
    {"a tactic code out of range", "[1, 0]", "[1, 7]", "/levels/0/waves/0/soldiers/0/tactics/1"},
    {"an unknown loop type", R"("AI")", R"("zigzag")", "/levels/0/waves/0/soldiers/0/loopType"},
    {"a delay range upside down", "[1, 2]", "[2, 1]", "/levels/0/waves/0/soldiers/0/fireDelay"},
    {"no attack position", "[[0, 0, 1]]", "[]", "/levels/0/waves/0/soldiers/0/attackPositions"},
    {"a wave without soldiers", R"("soldiers": [
      {)",
     R"("soldiers": [], "x": [{)", "/levels/0/waves/0/soldiers"},
    {"a fire point off the path", R"("firePoint": 1)", R"("firePoint": 2)",
     "/levels/0/enemyVehicle/firePoint"},
    {"a vehicle no wave sends", R"("VahicleStartWaveNo": 1)", R"("VahicleStartWaveNo": 0)",
     "/levels/0/enemyVehicle"},
    {"a wave sending a vehicle the level lacks", R"("enemyVehicle")", R"("spareVehicle")",
     "/levels/0/waves/0/VahicleStartWaveNo"},
    {"a ride level with a wave lacking its ride path", R"("isPlayerMove": true)",
     R"("isPlayerOnVahicle": true)", "/levels/0/waves/0"},
    // Limits, at sizes the game runs.
    {"hit points past the limit", R"("fireDelay": [1, 2])", R"("fireDelay": [1, 2], "health": 1e9)",
     "/levels/0/waves/0/soldiers/0/health"},
    {"a start far outside the level", "[0, 0, -10]", "[0, 0, -100000]",
     "/levels/0/PlayerStartPos/position"},
    {"a delay of a day", "[1, 2]", "[1, 86400]", "/levels/0/waves/0/soldiers/0/fireDelay/1"},
    {"a wave of 25 soldiers", R"("soldiers": [
      {)",
     kCrowdedWave, "/levels/0/waves/0/soldiers"},
    {"a level of 73 soldiers", "\n  ]}]}", kCrowdedLevel, "/levels/0/waves"},
    {"a level of 257 boxes", R"("cover": [{"center": [0, 0.6, 0], "size": [2, 1.2, 0.6]}])",
     kWalledIn, "/levels/0/cover"},
};

// Works on a copy, so the faults do not add up: the tactics fault turns [1, 0] into [1, 7] and
// leaves the rest as it was. If an edit of kValidLevels removes the text a fault looks for, the
// expectation names that fault, and the unchanged text is returned.
std::string WithFault(const DataFault& fault) {
    std::string text(kValidLevels);
    const std::size_t at = text.find(fault.from);
    EXPECT_NE(at, std::string::npos) << fault.what;
    if (at != std::string::npos) text.replace(at, fault.from.size(), fault.to);
    return text;
}

TEST(Mission1DataTest, TheValidFileReadsEveryPart) {
    const Mission1Data data = ParseMission1Data("levels.json", kValidLevels);
    // This stops the test on a wrong count, because the next line indexes the list. The size
    // checks on waves and soldiers below do the same for theirs.
    ASSERT_EQ(data.levels.size(), 1u);
    const Mission1Level& level = data.levels[0];
    EXPECT_EQ(level.LevelName, "Yard");
    ASSERT_EQ(level.waves.size(), 1u);
    EXPECT_EQ(level.waves[0].VahicleStartWaveNo, 1);
    EXPECT_EQ(level.waves[0].PlayerMove, 1);
    ASSERT_EQ(level.waves[0].soldiers.size(), 1u);
    const Mission1Soldier& soldier = level.waves[0].soldiers[0];
    EXPECT_EQ(soldier.kind, Mission1Soldier::Kind::rocket);
    EXPECT_EQ(soldier.tactics, (std::vector<int>{1, 0}));
    EXPECT_EQ(soldier.fireDelay, (std::vector<float>{1, 2}));
    EXPECT_FALSE(soldier.attackDelay.has_value());  // the template's stays
    ASSERT_TRUE(level.enemyVehicle.has_value());
    EXPECT_EQ(level.enemyVehicle->firePoint, 1);
    // The level also has a vehicle, yet the count is 1: SoldierCount leaves the vehicle out, which
    // is why Enemies below adds it.
    EXPECT_EQ(level.SoldierCount(), 1);
}

TEST(Mission1DataTest, AMalformedFileIsRefusedWithItsPathAndThePlaceOfTheFault) {
    // All faults run in one test, and the trace adds the fault's description to a failure so that
    // the entry can be told apart.
    for (const DataFault& fault : kDataFaults) {
        SCOPED_TRACE(fault.what);
        try {
            ParseMission1Data("levels.json", WithFault(fault));
            // Reached when the parser returned without throwing. An exception of another type is
            // not caught here and fails the test through the test framework.
            ADD_FAILURE() << "accepted";
        } catch (const DataError& e) {
            EXPECT_EQ(e.path(), fs::path("levels.json"));
            // An empty pointer, as for the missing level list, still has to be present as a value:
            // the place is then the document's root, which differs from having no place at all.
            // The check has to stop the test, since the next line dereferences the pointer.
            ASSERT_TRUE(e.pointer().has_value()) << e.what();
            EXPECT_EQ(*e.pointer(), fault.pointer) << e.what();
            const std::string what = e.what();
            EXPECT_NE(what.find("levels.json"), std::string::npos) << what;
        }
    }
}

TEST(Mission1DataTest, ASyntaxFaultIsPlacedByLineAndColumn) {
    std::string text(kValidLevels);
    // The 17 characters replaced are the whole tactics member, and the new text lacks the closing
    // bracket. The parser then takes "loopType" for another array element and stumbles over the
    // colon behind it, still on the same line.
    text.replace(text.find(R"("tactics": [1, 0])"), 17, R"("tactics": [1, 0)");
    try {
        ParseMission1Data("levels.json", text);
        ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
        ASSERT_TRUE(e.position().has_value()) << e.what();
        EXPECT_EQ(e.position()->line, 12u) << e.what();  // the soldier's tactics line
        EXPECT_NE(std::string(e.what()).find("levels.json:12:"), std::string::npos) << e.what();
    }
}

class Mission1ContentFileTest : public tests::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        // The test's name is part of the directory's name, so the tests of this fixture do not
        // write into each other's copy of the data.
        dir = fs::temp_directory_path() /
              ("mission1-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
        // Every shipped data file but the one each test writes.
        for (const auto& entry : fs::directory_iterator(DefaultContentDataDir()))
            if (entry.path().filename() != "mission_1.json")
                fs::copy(entry.path(), dir / entry.path().filename(),
                         fs::copy_options::recursive);
    }
    void TearDown() override {
        // The copied data goes before the base fixture is torn down, and remove_all also takes the
        // file that the test wrote into it.
        fs::remove_all(dir);
        GameFixture::TearDown();
    }
    fs::path dir;
};

TEST_F(Mission1ContentFileTest, ABadLevelFileRegistersNoSceneAndNamesTheFile) {
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before RegisterContent reads it.
    std::ofstream(dir / "mission_1.json") << WithFault(kDataFaults[5]);
    try {
        RegisterContent({.dataDir = dir});
        ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.path(), dir / "mission_1.json");
        EXPECT_NE(std::string(e.what()).find((dir / "mission_1.json").string()), std::string::npos);
    }
    // Neither the mission's scene nor the menu may be left behind: one bad file has to stop the
    // registration as a whole, not just the scene that the file describes.
    EXPECT_FALSE(SceneManager::HasScene(kMission1SceneName));
    EXPECT_FALSE(SceneManager::HasScene("MainMenuUI"));

    // The other data files are still in the directory, so the missing level file is the one reason
    // for the second refusal.
    fs::remove(dir / "mission_1.json");
    EXPECT_THROW(RegisterContent({.dataDir = dir}), DataError);  // missing: refused too
}

TEST_F(Mission1ContentFileTest, AFileWithFewerLevelsThanTheCatalogueIsRefusedNamingTheMissingOnes) {
    std::ofstream(dir / "mission_1.json") << kValidLevels;  // one level; the catalogue plays ten
    try {
        RegisterContent({.dataDir = dir});
        ADD_FAILURE() << "accepted";
    } catch (const DataError& e) {
        EXPECT_EQ(e.path(), dir / "mission_1.json");
        // The message counts levels from 1, so the single level present is level 1 and the gap
        // runs from 2 to 10. The list follows from the shipped catalogue and has to change when
        // the story mission gains or loses a level.
        EXPECT_NE(std::string(e.what()).find("\"Mission_1\" levels 2, 3, 4, 5, 6, 7, 8, 9, 10"),
                  std::string::npos)
            << e.what();
    }
    EXPECT_FALSE(SceneManager::HasScene(kMission1SceneName));
}

// --- the shipped levels -------------------------------------------------------------------

int Enemies(const Mission1Level& level) {
    // The vehicle counts as one enemy whatever its crew: five soldiers and a vehicle make 6. The
    // catalogue's objective and the controller's total are both compared with this number.
    return level.SoldierCount() + (level.enemyVehicle ? 1 : 0);
}

int Rockets(const Mission1Level& level) {
    int n = 0;
    for (const Mission1Wave& wave : level.waves)
        for (const Mission1Soldier& s : wave.soldiers)
            n += s.kind == Mission1Soldier::Kind::rocket ? 1 : 0;
    return n;
}

// The hardest rifle bullet of the level (the template's 4 where the data leaves it).
float RifleDamage(const Mission1Level& level) {
    // A level without rifles gives 0. With one rifle that leaves its damage out and one that sets
    // 6, the result is 6; with both left out it is the template's 4. If the template's damage
    // changes, the fallback below has to follow, or the comparison between levels is made with a
    // stale number.
    float most = 0.0f;
    for (const Mission1Wave& wave : level.waves)
        for (const Mission1Soldier& s : wave.soldiers)
            if (s.kind == Mission1Soldier::Kind::rifle) most = std::max(most, s.damage.value_or(4));
    return most;
}

TEST(Mission1ShippedDataTest, TheLevelsGrowHarderAndMatchTheCatalogue) {
    const Mission1Data data = LoadMission1Data(DefaultMission1DataFile());
    const std::vector<Mission> catalogue =
        LoadMissionCatalogue(DefaultContentDataDir() / "missions.json");
    const auto story = std::find_if(catalogue.begin(), catalogue.end(),
                                    [](const Mission& m) { return m.MissionName == "Mission_1"; });
    // The iterator is dereferenced on the next line, so a catalogue without the mission has to end
    // the test here.
    ASSERT_NE(story, catalogue.end());
    // The two lists are walked with one index below, so a difference in length has to stop the
    // test before the loop reads an objective that is not there.
    ASSERT_EQ(data.levels.size(), story->MSG.size());
    ASSERT_GE(data.levels.size(), 8u);

    int vehicles = 0, rides = 0;
    for (std::size_t n = 0; n < data.levels.size(); ++n) {
        const Mission1Level& level = data.levels[n];
        SCOPED_TRACE("level " + std::to_string(n) + " " + level.LevelName);
        EXPECT_GE(level.waves.size(), 2u);
        EXPECT_LE(level.waves.size(), 5u);
        for (const Mission1Wave& wave : level.waves) {
            EXPECT_GE(wave.soldiers.size(), 2u);
            EXPECT_LE(wave.soldiers.size(), 8u);
        }
        // The objective the catalogue shows is the number of enemies to kill.
        EXPECT_EQ(Enemies(level), story->ObjectiveTimeOrKill[n]);
        vehicles += level.enemyVehicle ? 1 : 0;
        rides += level.isPlayerOnVahicle ? 1 : 0;
        // The first level has nothing before it to compare with, and n - 1 would wrap around for
        // an unsigned 0.
        if (n == 0) continue;
        const Mission1Level& before = data.levels[n - 1];
        EXPECT_GE(level.waves.size(), before.waves.size());
        // The number of soldiers is the one measure that must rise from each level to the next.
        // Waves, rockets and rifle damage may stay level but not fall, so 3 waves after 3 waves
        // pass while 10 soldiers after 10 do not.
        EXPECT_GT(level.SoldierCount(), before.SoldierCount());
        EXPECT_GE(Rockets(level), Rockets(before));
        EXPECT_GE(RifleDamage(level), RifleDamage(before));
    }
    EXPECT_GE(vehicles, 2);
    EXPECT_GE(rides, 1);
    EXPECT_EQ(Rockets(data.levels[0]), 0);
    EXPECT_GT(Rockets(data.levels.back()), 0);
}

// --- the scene ----------------------------------------------------------------------------

class Mission1SceneTest : public tests::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        RegisterGameContent();
        data = LoadMission1Data(DefaultMission1DataFile());
        // The menu comes before the mission, as in play: the weapon store that a level reads
        // exists once the menu scene has loaded, which a test below relies on. Registration has to
        // come before both, since a scene is loaded by its registered name.
        LoadScene("MainMenuUI");
        MissionManager::Instance()->SetSelectedMission("Mission_1");
    }
    void LoadLevel(int level) {
        // The choice has to be made before the load, because the scene builds the selected level
        // while it loads.
        MissionManager::Instance()->SelectedLevel = level;
        LoadScene(kMission1SceneName, 2);
        // The pointers are fetched again on each call, since those from an earlier load belong to
        // a scene that has been replaced. A failed ASSERT leaves just this function, so callers
        // wrap the call in ASSERT_NO_FATAL_FAILURE to end the test as well.
        controller = InGameController::Instance();
        manager = FindObjectOfType<Level_Manager>();
        ASSERT_NE(controller, nullptr);
        ASSERT_NE(manager, nullptr);
        player = controller->Player.Get();
        ASSERT_NE(player, nullptr);
        fpsPlayer = player->GetComponent<FPSPlayer>();
    }
    // Marks every tutorial hint as seen, so none stops time in the middle of a fight.
    static void SkipTutorials() {
        // Call this before the level loads. The test of the walk-on hint leaves it out, because it
        // needs that hint to appear.
        for (std::string_view panel :
             {prefkeys::TutorialPanelMoveForward, prefkeys::TutorialPanelCrouching,
              prefkeys::TutorialPanelGrenade, prefkeys::TutorialPanelMediPack})
            PlayerPrefs::SetString(prefkeys::TutorialPanelKey(panel), "true");
    }
    // Time stands at 0 until this tap, so a test that needs the game to move has to tap before it
    // steps.
    void TapToPlay() { ASSERT_TRUE(UI::ClickByName("TapToPlayButton")); }
    SceneObject* LevelRoot(int n) const {
        // The lookup goes by name under the common root and also has to find inactive roots, since
        // the levels that are not being played are switched off but still checked.
        Transform* t = controller->LevelsRoot->transform().Find(Mission1LevelRootName(n));
        return t ? &t->gameObject() : nullptr;
    }
    SceneObject* WaveGroup(int wave) const {
        // The index counts from 0 and matches the level's waves in the data. It is not checked
        // against the list, so it has to stay below the number of waves.
        return manager->CurrentLevelData()->Enemies[static_cast<std::size_t>(wave)].Get();
    }
    // Whether `p` (a ground point) lies on the mesh and the player's start reaches it.
    static bool Reachable(Vector3 from, Vector3 p) {
        // The point may lie up to 0.5 from the mesh, and the path is then sought to the nearest
        // mesh point found, not to the point itself. A path alone is not enough: its status has to
        // be Complete, so a route that ends short of the goal counts as unreachable.
        NavMeshHit hit;
        if (!NavMesh::SamplePosition(p, hit, 0.5f)) return false;
        NavMeshPath path;
        return NavMesh::CalculatePath(from, hit.position, path) &&
               path.status == NavMeshPathStatus::Complete;
    }

    // Read from the same default file that the scene is registered with, so the tests compare the
    // built scene with its own source and need no change when a level is retuned.
    Mission1Data data;
    // These four pointers are not owned here. They belong to the loaded scene and hold until the
    // next LoadLevel.
    InGameController* controller = nullptr;
    Level_Manager* manager = nullptr;
    SceneObject* player = nullptr;
    FPSPlayer* fpsPlayer = nullptr;
};

TEST_F(Mission1SceneTest, EveryLevelBuildsOnItsOwnMeshWithItsWavesTargetsAndOverlay) {
    const int levels = static_cast<int>(data.levels.size());
    for (int n = 0; n < levels; ++n) {
        SCOPED_TRACE("level " + std::to_string(n));
        const Mission1Level& level = data.levels[static_cast<std::size_t>(n)];
        ASSERT_NO_FATAL_FAILURE(LoadLevel(n));
        // Without a mesh each reachability check below would fail as well, so the test stops here
        // with the build's own message.
        ASSERT_TRUE(NavMesh::IsBuilt()) << NavMesh::lastBuild().message;
        ASSERT_EQ(manager->TotalLevels.size(), data.levels.size());
        EXPECT_EQ(manager->CurrentLevelNO, n);
        for (int other = 0; other < levels; ++other)
            EXPECT_EQ(LevelRoot(other)->activeSelf(), other == n) << "root of level " << other;
        EXPECT_EQ(controller->TotalEnmey, Enemies(level));
        EXPECT_EQ(manager->TotalWave, static_cast<int>(level.waves.size()));

        // The overlay holds the level until the player taps.
        EXPECT_EQ(Time::timeScale(), 0.0f);
        EXPECT_TRUE(controller->ref_InGameUIController->tapToPlay->activeSelf());
        // The title counts from 1 while the selected level counts from 0: level 0 shows "MISSION
        // NO 1".
        EXPECT_EQ(controller->ref_InGameUIController->Title->text,
                  "MISSION NO " + std::to_string(n + 1));

        // Where everyone stands is on this level's mesh, reachable from the player's start.
        const Vector3 origin = Mission1LevelOrigin(n);
        // Positions in the data are relative to their level, and each level is built at its own
        // origin, so the origin is added before a point is compared with the mesh.
        const Vector3 start = origin + level.PlayerStartPos.position;
        for (const Mission1Marker& pos : level.PlayerPos)
            EXPECT_TRUE(Reachable(start, origin + pos.position)) << "firing position";
        for (const Mission1Wave& wave : level.waves)
            for (const Mission1Soldier& s : wave.soldiers) {
                EXPECT_TRUE(Reachable(start, origin + s.spawn.position)) << "spawn";
                for (const Vector3& p : s.attackPositions)
                    EXPECT_TRUE(Reachable(start, origin + p))
                        << "attack position " << p.x << "," << p.z;
                for (const Vector3& p : s.walkingPath)
                    EXPECT_TRUE(Reachable(start, origin + p)) << "patrol point";
            }

        // Every launcher, and every gun, aims at this player.
        for (std::size_t w = 0; w < level.waves.size(); ++w) {
            SceneObject* group = WaveGroup(static_cast<int>(w));
            ASSERT_NE(group, nullptr);
            // The vehicle may hang under the group of the wave that sends it. That group then has
            // one child more than its soldiers, so a wave of 3 soldiers with the vehicle has 4
            // children. Levels without a vehicle give false.
            const bool holdsVehicle =
                manager->CurrentLevelData()->EnemyVahilce &&
                manager->CurrentLevelData()->EnemyVahilce->transform().IsChildOf(
                    group->transform());
            EXPECT_EQ(static_cast<int>(group->transform().childCount()),
                      static_cast<int>(level.waves[w].soldiers.size()) + (holdsVehicle ? 1 : 0));
            // Passing true includes inactive objects, which is needed because later waves are not
            // active yet when the level has just loaded.
            for (Enemy_Controller* c : group->GetComponentsInChildren<Enemy_Controller>(true))
                EXPECT_EQ(c->Target.Get(), player);
            for (WeaponLauncher* l : group->GetComponentsInChildren<WeaponLauncher>(true))
                EXPECT_EQ(l->target.Get(), player);
        }
        EXPECT_EQ(manager->CurrentLevelData()->isEnemyVahicleDroper,
                  level.enemyVehicle.has_value());
    }
}

// Kills the current wave (the N key; a vehicle, which the key spares, by damage) and waits.
void ClearWave(Level_Manager& manager) {
    // The key goes first and gets three frames to take effect, so that the vehicle is looked at
    // after the soldiers are gone. A vehicle that waits for a later wave is inactive and is left
    // alone, and so is any vehicle once the wave has no enemies left.
    Input::Scripted().TapKey(KeyCode::N);
    Engine::RunFrames(3);
    if (Level* level = manager.CurrentLevelData())
        if (PathFollower* mover = level->EnemyVahilce.Get())
            if (auto* vehicle = mover->GetComponent<Enemy_VahicleController>())
                if (vehicle->gameObject().activeInHierarchy() && manager.CurrentWaveEnemyLeft > 0)
                    vehicle->ApplyDamage(1.0e6f);
    Engine::RunFrames(3);
}

TEST_F(Mission1SceneTest, ClearingEveryWaveWinsTheLevel) {
    SkipTutorials();
    // The numbers are indexes into the shipped levels, picked for the kind of level that stands
    // there. If levels are reordered, they have to be picked again or a kind goes untested.
    for (int n : {0, 4, 5, 7}) {  // plain, vehicle (entry 1), ride, vehicle (entry 2)
        SCOPED_TRACE("level " + std::to_string(n));
        ASSERT_NO_FATAL_FAILURE(LoadLevel(n));
        ASSERT_NO_FATAL_FAILURE(TapToPlay());
        // The waves shoot back while the test steps. Both values are raised, the maximum and the
        // current one, so that the player outlasts the run and the level cannot end by a death.
        fpsPlayer->maxHitPoints = fpsPlayer->hitPoints = 1.0e6f;
        Step(60);
        const int waves = manager->TotalWave;
        for (int w = 0; w < waves; ++w) {
            // The wave number has to move on by exactly one per clearing, and the level may not
            // count as won while a wave is still to come.
            EXPECT_EQ(manager->CurrentWave, w);
            EXPECT_FALSE(controller->isMissionComplete);
            ClearWave(*manager);
            Step(30);
        }
        EXPECT_TRUE(controller->isMissionComplete);
        EXPECT_EQ(controller->TotalEnemyKilled, controller->TotalEnmey);
        EXPECT_EQ(controller->TotalEnemyLeft, 0);
    }
}

TEST_F(Mission1SceneTest, ThePlayersFirstShotAlertsTheSoldiersPresentOnly) {
    SkipTutorials();
    ASSERT_NO_FATAL_FAILURE(LoadLevel(0));  // its first wave starts unalerted
    ASSERT_NO_FATAL_FAILURE(TapToPlay());
    Step(10);
    // Inactive soldiers are counted too, so the second wave can be asked about before it enters
    // the scene.
    auto alerted = [&](int wave) {
        int n = 0;
        for (Enemy_Controller* c : WaveGroup(wave)->GetComponentsInChildren<Enemy_Controller>(true))
            n += c->isEnemyAert ? 1 : 0;
        return n;
    };
    ASSERT_EQ(alerted(0), 0);
    Input::Scripted().Tap("Fire");
    // The wait ends at the first alerted soldier, and the next check asks for the whole wave at
    // that moment, so the alert has to reach them together and not one by one. If nobody is
    // alerted within the 60 frames, the same check fails.
    Engine::RunUntil([&] { return alerted(0) > 0; }, 60);
    EXPECT_EQ(alerted(0), static_cast<int>(data.levels[0].waves[0].soldiers.size()));
    EXPECT_EQ(alerted(1), 0);  // not yet in the scene
}

TEST_F(Mission1SceneTest, TheWalkOnHintOfTheFirstLevelHasAButtonThatWalksOn) {
    ASSERT_NO_FATAL_FAILURE(LoadLevel(0));
    ASSERT_NO_FATAL_FAILURE(TapToPlay());
    Step(150);  // the first walk, 1.5 s after the start
    // The walk has taken the player from the start to position 1. The button has to take him to 2,
    // so this value is the base for the check at the end.
    ASSERT_EQ(manager->playerPosIndex, 1);
    ClearWave(*manager);
    Transform* hint = controller->ref_InGameUIController->gameObject().transform().Find(
        "InGameTutorial/TutorialPanels/MoveForward");
    ASSERT_NE(hint, nullptr);
    // The hint may take some frames after the wave's last death, so the test waits for it, up to
    // 120 frames, before it looks for the button.
    ASSERT_TRUE(Engine::RunUntil([&] { return hint->gameObject().activeInHierarchy(); }, 120));
    ASSERT_TRUE(UI::ClickByName("MoveOnButton"));
    EXPECT_EQ(manager->playerPosIndex, 2);
    EXPECT_FALSE(hint->gameObject().activeInHierarchy());
}

class Mission1RideTest : public Mission1SceneTest {
protected:
    void SetUp() override {
        Mission1SceneTest::SetUp();
        SkipTutorials();
        // The ride level is found by its flag and not by a fixed number, and the loop stops at the
        // first one. If none exists, rideLevel stays -1 and the check below fails; a fatal failure
        // in SetUp keeps the test body from running.
        for (std::size_t n = 0; n < data.levels.size() && rideLevel < 0; ++n)
            if (data.levels[n].isPlayerOnVahicle) rideLevel = static_cast<int>(n);
        ASSERT_GE(rideLevel, 0);
        ASSERT_NO_FATAL_FAILURE(LoadLevel(rideLevel));
        ASSERT_NO_FATAL_FAILURE(TapToPlay());
        Step(5);
        // On a ride level the start position is the carrier itself: the player is its child and is
        // moved by it.
        carrier = manager->CurrentLevelData()->PlayerStartPos.Get();
        ASSERT_NE(carrier, nullptr);
        wreck = carrier->GetComponent<PlayerVahicleGetAttacked>();
        ASSERT_NE(wreck, nullptr);
    }
    // The first flame stands for the wreck. It is off on an intact carrier and on once the carrier
    // has been wrecked.
    bool Wrecked() const { return wreck->flames[0]->activeSelf(); }
    int rideLevel = -1;
    SceneObject* carrier = nullptr;
    PlayerVahicleGetAttacked* wreck = nullptr;
};

TEST_F(Mission1RideTest, ThePlayerRidesTheCarrierAlongTheWavesPath) {
    // Being a child of the carrier is what moves the player along, so the position checks below
    // also measure the carrier's ride.
    ASSERT_EQ(player->transform().parent(), &carrier->transform());
    const float startZ = player->transform().position().z;
    Step(240);
    // The first path belongs to the first wave, and its point 1 is where the carrier stops. The
    // last check makes sure that the player got there by moving, which a path without length along
    // z would not show.
    const Vector3 end = manager->CurrentLevelData()->VahilcePath[0]->GetPosition(1);
    EXPECT_NEAR(player->transform().position().z, end.z, 0.1f);
    EXPECT_GT(player->transform().position().z, startZ);
}

TEST_F(Mission1RideTest, OnlyAnEnemyBlastWrecksTheRide) {
    struct Hit {
        const char* what;
        DamageKind kind;
        bool fromPlayer;
        bool wrecks;
    };
    // The order matters. The flames are not put out between hits, so the one hit that lights them
    // has to come last; placed earlier, it would make the harmless ones look like wrecks. The
    // amount is the same throughout, so the outcome depends on kind and sender alone.
    const Hit hits[] = {
        {.what = "an enemy bullet",
         .kind = DamageKind::Bullet,
         .fromPlayer = false,
         .wrecks = false},
        {.what = "the player's own blast",
         .kind = DamageKind::Explosion,
         .fromPlayer = true,
         .wrecks = false},
        {.what = "an enemy blast",
         .kind = DamageKind::Explosion,
         .fromPlayer = false,
         .wrecks = true},
    };
    for (const Hit& hit : hits) {
        SCOPED_TRACE(hit.what);
        DamageInfo info;
        info.amount = 10.0f;
        info.kind = hit.kind;
        info.fromPlayer = hit.fromPlayer;
        info.hitObject = carrier;
        Damage::Deliver(*carrier, info);
        EXPECT_EQ(Wrecked(), hit.wrecks);
    }
}

TEST_F(Mission1RideTest, AnEnemyRocketOnTheRideKillsItsRiderAndFailsTheLevel) {
    const Template* rocketTemplate = Resources::Load(kEnemyRocketPath);
    ASSERT_NE(rocketTemplate, nullptr);
    Step(240);  // the first ride is over: the carrier stands
    const Vector3 at = carrier->transform().position();
    // The rocket starts 10 units ahead of the carrier along z and is turned by 180 degrees to face
    // it. The position was read after the ride ended, so the carrier does not drive away from it.
    SceneObject& rocket =
        Instantiate(*rocketTemplate, at + Vector3{0, 0, 10}, Quaternion::Euler(0, 180, 0));
    rocket.GetComponent<Rocket>()->SetHomingTarget(carrier);
    ASSERT_TRUE(Engine::RunUntil([&] { return Wrecked(); }, 120));
    // The rider has to be dead by the time the flames are seen, while the game over may follow
    // within the next 60 frames.
    EXPECT_TRUE(fpsPlayer->isDead());
    ASSERT_TRUE(Engine::RunUntil([&] { return controller->isGameOver; }, 60));
    EXPECT_FALSE(controller->isMissionComplete);
}

TEST_F(Mission1SceneTest, ThePackageHudShowsTheRoundedHitPoints) {
    ASSERT_NO_FATAL_FAILURE(LoadLevel(1));
    ASSERT_NO_FATAL_FAILURE(TapToPlay());
    Transform* readout = controller->VexaCanvas->transform().Find("HealthText");
    ASSERT_NE(readout, nullptr);
    const Text* text = readout->gameObject().GetComponent<Text>();
    Step();
    EXPECT_EQ(text->text, "100");
    // 100 - 12.4 leaves 87.6, shown as 88, and healing 5 gives 92.6, shown as 93. Cutting off the
    // fraction would show 87 and 92. A step comes before each reading because the text is
    // refreshed as the game runs.
    fpsPlayer->ApplyDamage(12.4f);
    Step();
    EXPECT_EQ(text->text, "88");
    fpsPlayer->HealPlayer(5.0f);
    Step();
    EXPECT_EQ(text->text, "93");
}

TEST_F(Mission1SceneTest, TheMenuSceneMakesTheWeaponStoreThatTheLevelStillReads) {
    // SetUp has loaded the menu and no level yet, so this store can only come from there. The same
    // pointer after LoadLevel shows that the store outlives the change of scene and is not made
    // anew.
    WeaponsStoreController* store = WeaponsStoreController::Instance();
    ASSERT_NE(store, nullptr);
    PlayerPrefs::SetInt("totalGrenades", 3);
    ASSERT_NO_FATAL_FAILURE(LoadLevel(0));
    EXPECT_EQ(WeaponsStoreController::Instance(), store);
    EXPECT_EQ(controller->ref_InGameUIController->GrandeCount->text, "3");
}

TEST_F(Mission1SceneTest, TheGrenadeButtonThrowsOnlyWhileGrenadesAreOwned) {
    for (int grenades : {0, 2}) {
        SCOPED_TRACE(std::to_string(grenades) + " grenades");
        // The number owned is stored before the level loads, so each pass starts with its own
        // stock: one with none, one with two.
        PlayerPrefs::SetInt("totalGrenades", grenades);
        ASSERT_NO_FATAL_FAILURE(LoadLevel(1));
        ASSERT_NO_FATAL_FAILURE(TapToPlay());
        Transform* button = controller->GameControls->transform().Find("GrenadeButton");
        ASSERT_NE(button, nullptr);
        auto* input = player->GetComponent<InputControl>();
        SceneObject* offer = controller->ref_InGameUIController->GrenadeVideoPanel.Get();
        ASSERT_NE(offer, nullptr);
        ASSERT_TRUE(button->gameObject().GetComponent<TouchButton>()->Press());
        // With none owned, the press opens the offer panel and the hold stays off; with two, the
        // hold begins and the panel stays hidden. The release has to leave the hold off in both
        // cases.
        EXPECT_EQ(input->grenadeHold, grenades > 0);
        EXPECT_EQ(offer->activeInHierarchy(), grenades == 0);
        button->gameObject().GetComponent<TouchButton>()->Release();
        EXPECT_FALSE(input->grenadeHold);
    }
}

}  // namespace
}  // namespace sable
