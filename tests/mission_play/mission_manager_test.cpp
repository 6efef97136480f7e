// The mission catalogue and the progress it keeps in the preferences store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/services/prefs.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// A record whose every entry names its mission, level and field, so a lookup that answers from
// the wrong record or level shows at once.
Mission MakeMission(const std::string& name, int levels, int base) {
    // One entry goes into each of the five lists per level, so index i means the same level in
    // every list. With base 900, level 2 gets reward 1100, Xp 92 and objective number 11; the
    // divisions are integer ones, so the bases used here are multiples of 100 and lose nothing.
    Mission m;
    m.MissionName = name;
    for (int i = 0; i < levels; ++i) {
        m.SceneName.push_back(name + "_scene" + std::to_string(i));
        m.reward.push_back(base + 100 * i);
        m.Xp.push_back(base / 10 + i);
        m.MSG.push_back(name + " objective " + std::to_string(i));
        m.ObjectiveTimeOrKill.push_back(base / 100 + i);
    }
    return m;
}

class MissionManagerTest : public tests::GameFixture {
protected:
    // A menu scene whose catalogue the test chooses.
    MissionManager& LoadCatalogue(std::vector<Mission> catalogue) {
        // The builder holds its own copy of the vector, since it runs later, inside LoadScene, and
        // stays registered after this parameter is gone. TotalMissions is filled only after
        // AddComponent returns, so nothing the component does while being added can see these
        // records.
        SceneManager::RegisterScene("TestMenu", [catalogue] {
            CreateObject("MissionManager").AddComponent<MissionManager>().TotalMissions = catalogue;
        });
        LoadScene("TestMenu");
        MissionManager* mm = MissionManager::Instance();
        // EXPECT rather than ASSERT, because the fatal macros return without a value and do not
        // compile in a function that returns a reference.
        EXPECT_NE(mm, nullptr);
        return *mm;
    }
};

TEST_F(MissionManagerTest, FirstStartOfTheRealMenuWritesProgressAndWalletDefaults) {
    RegisterGameContent();
    LoadScene("MainMenuUI");

    MissionManager* mm = MissionManager::Instance();
    ASSERT_NE(mm, nullptr);
    // Also keeps the loop below from passing on an empty catalogue.
    ASSERT_GE(mm->TotalMissions.size(), 4u);
    for (const Mission& m : mm->TotalMissions) {
        // The raw entry is read because a stored int 0 must be told apart from a key that was
        // never written.
        const auto entry = PlayerPrefs::Store().Get(m.MissionName);
        ASSERT_TRUE(entry) << m.MissionName;
        EXPECT_EQ(entry->type, PrefType::Int) << m.MissionName;
        EXPECT_EQ(std::get<int>(entry->value), 0) << m.MissionName;
    }
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::CurrentUnLockedMission), "Mission_1");
    EXPECT_EQ(mm->GetSelectedMission(), "Mission_1");
    EXPECT_EQ(mm->SelectedLevel, 0);
    EXPECT_EQ(mm->CurrentMenu, "MainMenu");
    EXPECT_TRUE(MissionManager::ObjCreated());

    StoreManager* store = StoreManager::Instance();
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->GetMediKit(), 2);
    EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::TotalXP), 0);
    // Paired with the line above: the total is 0 because a 0 was written, not because the key is
    // absent.
    EXPECT_TRUE(PlayerPrefs::HasKey(prefkeys::TotalXP));
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::SetInitialCurrency), "Set");
    // Coins work the other way round from XP: no key is written, and the wallet still reports 0.
    EXPECT_FALSE(PlayerPrefs::HasKey(prefkeys::TotalCoins));
    EXPECT_EQ(store->GetTotalCoins(), 0);
    EXPECT_FALSE(mm->CheckToSeeIfAnyLevelOneCleared());
}

TEST_F(MissionManagerTest, ARestartSelectsTheStoredProgressAndWritesNothing) {
    RegisterGameContent();
    // What an earlier run left behind.
    for (const char* name : {"Mission_1", "Survival Mission", "Mission_2", "Bonus Mission"})
        PlayerPrefs::SetInt(name, 0);
    // Replaces the 0 the loop has just stored, leaving Mission_2 as the one mission with progress.
    PlayerPrefs::SetInt("Mission_2", 4);
    PlayerPrefs::SetString(prefkeys::CurrentUnLockedMission, "Mission_2");
    PlayerPrefs::SetInt(prefkeys::mediKitPack, 7);
    PlayerPrefs::SetInt(prefkeys::TotalXP, 90);
    PlayerPrefs::SetString(prefkeys::SetInitialCurrency, "Set");
    // ... and the weapon store's first-run values.
    for (const char* weapon : {"smg-1", "AK47", "M4", "Pistol"})
        PlayerPrefs::SetString(weapon, prefvalues::WeaponNotOwned);
    PlayerPrefs::SetString(prefkeys::SetWeaponsRef, prefvalues::Set);
    // Recording starts after all the seeding, so whatever is captured comes from the scene load.
    RecordPrefWrites();

    LoadScene("MainMenuUI");

    MissionManager* mm = MissionManager::Instance();
    ASSERT_NE(mm, nullptr);
    // The stored selection names Mission_2 and its stored progress is 4, so the highest unlocked
    // level is the one preselected.
    EXPECT_EQ(mm->SelectedLevel, 4);
    EXPECT_EQ(mm->GetSceneName(), "Mission_2");
    EXPECT_TRUE(mm->CheckToSeeIfAnyLevelOneCleared());
    EXPECT_EQ(StoreManager::Instance()->GetMediKit(), 7);
    // The streamed message is evaluated only when the check fails, so front() is never called on
    // an empty list.
    EXPECT_TRUE(prefWrites.empty()) << "first written key: " << prefWrites.front().key;
}

TEST_F(MissionManagerTest, AMissionAddedByAnUpdateGetsItsProgressWithoutTouchingTheOthers) {
    PlayerPrefs::SetInt("A", 2);
    PlayerPrefs::SetString(prefkeys::CurrentUnLockedMission, "A");
    RecordPrefWrites();

    MissionManager& mm = LoadCatalogue({MakeMission("A", 4, 500), MakeMission("New", 2, 900)});

    // The whole list is compared, so rewriting the progress of A or the stored selection would
    // fail here even if the value stayed the same.
    EXPECT_EQ(WrittenKeys(), std::vector<std::string>{"New"});
    EXPECT_EQ(PlayerPrefs::GetInt("New"), 0);
    EXPECT_EQ(mm.GetSelectedMission(), "A");
    EXPECT_EQ(mm.SelectedLevel, 2);
}

// One win: the progress in the store and the level selected beforehand, then what both must be
// after a single SetNextLevel.
struct NextLevelCase {
    const char* what;
    int storedProgress;
    int selected;
    int expectedSelected;
    int expectedProgress;
};

// Across the table the selection becomes selected + 1, capped at the last level, and the progress
// becomes the larger of its old value and the new selection. Stored 2 with level 0 replayed gives
// selection 1 and progress 2: a replay never lowers progress.
TEST_F(MissionManagerTest, SetNextLevelUnlocksMovesOnOrStaysPut) {
    // The mission has 4 levels: 0..3.
    const NextLevelCase cases[] = {
        {.what = "won the highest unlocked level",
         .storedProgress = 1,
         .selected = 1,
         .expectedSelected = 2,
         .expectedProgress = 2},
        {.what = "won the first level on a fresh install",
         .storedProgress = 0,
         .selected = 0,
         .expectedSelected = 1,
         .expectedProgress = 1},
        {.what = "won an earlier, replayed level",
         .storedProgress = 2,
         .selected = 0,
         .expectedSelected = 1,
         .expectedProgress = 2},
        {.what = "won the level just below the highest",
         .storedProgress = 3,
         .selected = 2,
         .expectedSelected = 3,
         .expectedProgress = 3},
        {.what = "won the mission's last level",
         .storedProgress = 3,
         .selected = 3,
         .expectedSelected = 3,
         .expectedProgress = 3},
    };
    // One catalogue serves all cases, so each case must set both the stored progress and
    // SelectedLevel; otherwise it would start from the previous case's outcome.
    MissionManager& mm = LoadCatalogue({MakeMission("Mission_1", 4, 500)});
    for (const NextLevelCase& c : cases) {
        SCOPED_TRACE(c.what);
        PlayerPrefs::SetInt("Mission_1", c.storedProgress);
        mm.SelectedLevel = c.selected;
        mm.SetNextLevel();
        EXPECT_EQ(mm.SelectedLevel, c.expectedSelected);
        EXPECT_EQ(PlayerPrefs::GetInt("Mission_1"), c.expectedProgress);
    }
}

TEST_F(MissionManagerTest, WinningEveryLevelInTurnUnlocksTheWholeMissionAndStops) {
    MissionManager& mm = LoadCatalogue({MakeMission("Mission_1", 3, 500)});
    std::vector<int> selections;
    // Four wins on a three-level mission: the selection goes 0, 1, 2, and the last two wins both
    // find it at level 2, where it stays.
    for (int won = 0; won < 4; ++won) {
        mm.SetNextLevel();
        selections.push_back(mm.SelectedLevel);
    }
    EXPECT_EQ(selections, (std::vector<int>{1, 2, 2, 2}));
    EXPECT_EQ(mm.GetunLockedLevels("Mission_1"), 2) << "never past the last level";
}

TEST_F(MissionManagerTest, SetNextLevelOnAMissionMissingFromTheCatalogueChangesNothing) {
    MissionManager& mm = LoadCatalogue({MakeMission("Mission_1", 3, 500)});
    mm.SetSelectedMission("Retired Mission");
    // Selecting a mission writes the selection key itself, so recording begins after it and covers
    // SetNextLevel alone.
    RecordPrefWrites();
    mm.SetNextLevel();
    EXPECT_EQ(mm.SelectedLevel, 0);
    EXPECT_TRUE(prefWrites.empty());
}

TEST_F(MissionManagerTest, LookupsAnswerFromTheLastRecordOfTheName) {
    MissionManager& mm = LoadCatalogue(
        {MakeMission("Twin", 2, 500), MakeMission("Other", 5, 700), MakeMission("Twin", 3, 900)});

    // The two Twin records differ in length and base, so each answer identifies its source: the
    // first record would give 2 levels, reward 600 for level 1 and XP 50 for level 0, and it has
    // no level 2 at all.
    EXPECT_EQ(mm.GetTotalLevel("Twin"), 3);
    EXPECT_EQ(mm.GetSceneName("Twin", 2), "Twin_scene2");
    EXPECT_EQ(mm.GetReward("Twin", 1), 1000);
    EXPECT_EQ(mm.GetXP("Twin", 0), 90);
    EXPECT_EQ(mm.GetCurrentObjective("Twin", 1), "Twin objective 1");
    EXPECT_EQ(mm.ObjectiveTimerOrTotalKill("Twin", 2), 11);
    // 700 + 4 * 100: a duplicated name elsewhere in the catalogue does not disturb a unique one.
    EXPECT_EQ(mm.GetReward("Other", 4), 1100);
}

TEST_F(MissionManagerTest, UnknownNamesAndLevelsOutsideTheMissionAnswerEmptyOrZero) {
    MissionManager& mm = LoadCatalogue({MakeMission("Mission_1", 3, 500)});
    struct Query {
        const char* mission;
        int level;
    };
    // The names cover a missing mission, a difference in case, a trailing space and the empty
    // string, so matching has to be exact. The levels cover one past the end (valid ones are 0 to
    // 2), a negative index and a huge one.
    const Query queries[] = {
        {.mission = "Nowhere", .level = 0},           {.mission = "mission_1", .level = 0},
        {.mission = "Mission_1 ", .level = 0},        {.mission = "", .level = 0},
        {.mission = "Mission_1", .level = 3},         {.mission = "Mission_1", .level = -1},
        {.mission = "Mission_1", .level = 1'000'000},
    };
    for (const Query& q : queries) {
        SCOPED_TRACE(std::string(q.mission) + " level " + std::to_string(q.level));
        EXPECT_EQ(mm.GetSceneName(q.mission, q.level), "");
        EXPECT_EQ(mm.GetCurrentObjective(q.mission, q.level), "");
        EXPECT_EQ(mm.GetReward(q.mission, q.level), 0);
        EXPECT_EQ(mm.GetXP(q.mission, q.level), 0);
        EXPECT_EQ(mm.ObjectiveTimerOrTotalKill(q.mission, q.level), 0);
    }
    EXPECT_EQ(mm.GetTotalLevel("mission_1"), 0);
    // No progress is stored under this name either, and the answer is 0 rather than an error.
    EXPECT_EQ(mm.GetunLockedLevels("Nowhere"), 0);
}

TEST_F(MissionManagerTest, TheSelectedMissionDrivesTypeSceneAndLevel) {
    MissionManager& mm =
        LoadCatalogue({MakeMission("Mission_1", 3, 500), MakeMission("B", 4, 600)});
    // Nothing was stored before the load, so this selection was made at start-up and falls on the
    // first record.
    EXPECT_EQ(mm.GetMissionType(), "Mission_1");

    // Stored before the selection changes, because SetSelectedMission takes SelectedLevel from the
    // mission's progress at that moment.
    PlayerPrefs::SetInt("B", 2);
    mm.SetSelectedMission("B");
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::CurrentUnLockedMission), "B");
    EXPECT_EQ(mm.SelectedLevel, 2);
    EXPECT_EQ(mm.GetSceneName(), "B_scene2");
    EXPECT_EQ(mm.GetMissionType(), "B");
    EXPECT_TRUE(mm.CheckToSeeIfAnyLevelOneCleared());

    // A stored selection the catalogue no longer holds.
    mm.SetSelectedMission("Gone");
    // The unknown name is kept as the selection, while lookups that need its record answer with an
    // empty string.
    EXPECT_EQ(mm.GetSelectedMission(), "Gone");
    EXPECT_EQ(mm.GetMissionType(), "");
    EXPECT_EQ(mm.GetSceneName(), "");
}

TEST_F(MissionManagerTest, ProgressIsReadFromTheStoreEveryTime) {
    MissionManager& mm = LoadCatalogue({MakeMission("Mission_1", 5, 500)});
    // Written after the catalogue has started with progress 0, so an answer cached at load would
    // show up as 0 below.
    PlayerPrefs::SetInt("Mission_1", 3);  // e.g. the unlock-all grant, written elsewhere
    EXPECT_EQ(mm.GetunLockedLevels("Mission_1"), 3);
    EXPECT_TRUE(mm.CheckToSeeIfAnyLevelOneCleared());
}

TEST_F(MissionManagerTest, AnEmptyCatalogueStartsWithoutSelectingAnything) {
    // Recording starts before the load here, so that start-up itself is shown to write nothing
    // when there are no missions.
    RecordPrefWrites();
    MissionManager& mm = LoadCatalogue({});
    EXPECT_TRUE(prefWrites.empty());
    EXPECT_EQ(mm.GetSelectedMission(), "");
    EXPECT_EQ(mm.GetSceneName(), "");
    EXPECT_FALSE(mm.CheckToSeeIfAnyLevelOneCleared());
    // With no record to advance through, a win must leave the selection at 0.
    mm.SetNextLevel();
    EXPECT_EQ(mm.SelectedLevel, 0);
}

TEST_F(MissionManagerTest, ReloadingTheMenuKeepsTheFirstInstancesAndTheirState) {
    RegisterGameContent();
    LoadScene("MainMenuUI");
    MissionManager* first = MissionManager::Instance();
    StoreManager* firstStore = StoreManager::Instance();
    ASSERT_NE(first, nullptr);
    ASSERT_NE(firstStore, nullptr);
    // The player won a level and the result screen asked for the level list.
    first->SetNextLevel();
    first->CurrentMenu = "LevelSelection";
    ASSERT_EQ(first->SelectedLevel, 1);
    // Starts after the win, whose progress write is expected; from here on the reload must not
    // write at all.
    RecordPrefWrites();

    LoadSceneInGame("MainMenuUI", 2);

    // Comparing addresses shows that the same objects survived, not equal replacements, which is
    // also why first can still be used after the load.
    EXPECT_EQ(MissionManager::Instance(), first);
    EXPECT_EQ(StoreManager::Instance(), firstStore);
    EXPECT_EQ(first->SelectedLevel, 1);
    // A fresh start sets MainMenu, so this value shows that start-up did not run over the kept
    // state.
    EXPECT_EQ(first->CurrentMenu, "LevelSelection");
    // The reloaded menu must not leave a second copy beside the surviving one.
    EXPECT_EQ(FindObjectsOfType<MissionManager>(true).size(), 1u);
    EXPECT_EQ(FindObjectsOfType<StoreManager>(true).size(), 1u);
    EXPECT_EQ(first->gameObject().sceneName(), "DontDestroyOnLoad");
    EXPECT_TRUE(prefWrites.empty()) << "first written key: " << prefWrites.front().key;
}

TEST_F(MissionManagerTest, InstanceFindsAnUnregisteredCatalogueInTheScene) {
    // No scene has been loaded yet, so there is neither a registered instance nor one to find.
    EXPECT_EQ(MissionManager::Instance(), nullptr);
    EXPECT_FALSE(MissionManager::ObjCreated());

    // An object created inactive has not awoken, so nothing registered it.
    SceneObject& holder = CreateObject("MissionManager");
    // Must come before AddComponent: on an active object the component would awake and register
    // itself, and the lookup below would prove nothing.
    holder.SetActive(false);
    MissionManager& mm = holder.AddComponent<MissionManager>();
    // Checked before Instance() is called: having the component in the scene does not by itself
    // count as created.
    EXPECT_FALSE(MissionManager::ObjCreated());

    // The search reaches a component on an inactive object, and both accessors agree on it.
    EXPECT_EQ(MissionManager::Instance(), &mm);
    EXPECT_EQ(MissionManager::_Instance(), &mm);
}

}  // namespace
}  // namespace sable
