// The main menu on its real scene: opening screens and the back-button history, one level load
// however often "START" is tapped, the music and sound toggles, the level-selection screen's
// buttons, typed objective and one-time rate request, and the main-menu tutorial.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "menus/MainMenuTutorial.h"
#include "menus/MainUIController.h"
#include "menus/MissionManagerUI.h"
#include "menus/MissionSelectionUI.h"
#include "menus/SoundController.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/services/prefs.h"
#include "content/Builders.h"
#include "tests/menus/MenuFixture.h"

namespace sable {
namespace {

using MainMenuTest = tests::MenuFixture;

std::string ShownScreen(const MainUIController& ui) {
    std::string shown;
    for (const Ref<SceneObject>& s : ui.MenuScreens)
        if (s && s->activeSelf()) shown += (shown.empty() ? "" : "+") + s->name();
    return shown;
}

TEST_F(MainMenuTest, EveryButtonOfTheMenuHasAPlaceWhereATapReachesIt) {
    MainUIController& ui = OpenMenu();
    EXPECT_EQ(ShownScreen(ui), "MainMenu");
    for (const char* name : {"StoryButton", "SurvivalButton", "EndlessButton", "MissionsButton",
                             "WeaponsButton", "StoreButton", "SettingsButton", "FreeCashButton",
                             "RateUsButton", "MoreGamesButton", "PrivacyPolicyButton",
                             "QuitButton", "DailyBonusButton"}) {
        SCOPED_TRACE(name);
        const SceneObject* o = SceneObject::Find(name);
        ASSERT_NE(o, nullptr);
        const Rect r = UI::RectOf(*o);
        EXPECT_GT(r.width, 0);
        EXPECT_GT(r.height, 0);
        EXPECT_EQ(UI::ButtonAt(r.center()), o->GetComponent<Button>());
    }
    // The panels cover the menu while they are open.
    TapAndStep("SettingsButton");
    EXPECT_TRUE(Shown("SoundSettingPanel"));
    EXPECT_EQ(UI::ButtonAt(UI::RectOf(*SceneObject::Find("StoryButton")).center()), nullptr);
    TapAndStep("CloseSettingsButton");
    EXPECT_FALSE(Shown("SoundSettingPanel"));
    TapAndStep("DailyBonusButton");
    EXPECT_EQ(PopUpTitle(), "INTERNET NOT FOUND");  // these tests play offline
}

TEST_F(MainMenuTest, BackFromALevelSelectionEnteredDirectlyLeadsToMissionsThenMenuThenQuit) {
    OpenMenu();
    MissionManager::Instance()->CurrentMenu = "LevelSelection";  // as after a won level
    LoadScene("MainMenuUI", 2);
    MainUIController& ui = *FindObjectOfType<MainUIController>();
    EXPECT_EQ(ShownScreen(ui), "LevelSelection");
    EXPECT_EQ(ui.LastVisitScreens,
              (std::vector<std::string>{"MainMenu", "MissionSelection", "LevelSelection"}));

    const int clicks = Clicks();
    TapAndStep("BackButton");
    EXPECT_EQ(ShownScreen(ui), "MissionSelection");
    EXPECT_EQ(ui.LastMenu, "");
    EXPECT_EQ(Clicks(), clicks + 1);
    // After a back step the screen left can be opened again at once.
    ui.OpenScreen("LevelSelection");
    EXPECT_EQ(ShownScreen(ui), "LevelSelection");
    ui.BackButtonPressed();
    TapAndStep("BackButton");
    EXPECT_EQ(ShownScreen(ui), "MainMenu");
    EXPECT_FALSE(Shown("ExitPanel"));
    ui.BackButtonPressed();  // the phone's back key on the main menu
    Step();
    EXPECT_TRUE(Shown("ExitPanel"));
    TapAndStep("NoButton");
    EXPECT_FALSE(Shown("ExitPanel"));
    EXPECT_FALSE(Application::IsQuitRequested());
    TapAndStep("QuitButton");
    TapAndStep("YesButton");
    EXPECT_TRUE(Application::IsQuitRequested());
}

TEST_F(MainMenuTest, OpeningTheScreenOpenedLastDoesNothingAndTheMainMenuForgetsTheHistory) {
    MainUIController& ui = OpenMenu();
    TapAndStep("MissionsButton");
    EXPECT_EQ(ui.LastVisitScreens, (std::vector<std::string>{"MainMenu", "MissionSelection"}));
    const int clicks = Clicks();
    ui.OpenScreen("MissionSelection");
    EXPECT_EQ(Clicks(), clicks);  // not even the click
    EXPECT_EQ(ui.LastVisitScreens.size(), 2u);
    ui.OpenScreen("NoSuchScreen");
    EXPECT_EQ(Clicks(), clicks + 1);
    EXPECT_EQ(ShownScreen(ui), "MissionSelection");
    ui.OpenScreen("MainMenu");
    EXPECT_EQ(ui.LastVisitScreens, (std::vector<std::string>{"MainMenu"}));
    // Back from the main menu always offers to quit.
    ui.BackButtonPressed();
    EXPECT_TRUE(Shown("ExitPanel"));
}

TEST_F(MainMenuTest, StartTappedTwiceLoadsTheSelectedLevelOnce) {
    OpenMenu();
    int loads = 0;
    std::string loaded;
    const std::size_t handler = SceneManager::sceneLoaded().Add([&](const std::string& name) {
        ++loads;
        loaded = name;
    });
    TapAndStep("StoryButton");
    EXPECT_TRUE(Shown("LevelSelection"));
    const Vector2 start = UI::RectOf(*SceneObject::Find("StartButton")).center();
    ASSERT_TRUE(UI::ClickAt(start));
    EXPECT_FALSE(UI::ClickAt(start));  // the loading screen is over it now
    FindObjectOfType<MainUIController>()->OpenMenu("StartGame");
    EXPECT_TRUE(Shown("LoadingPanle"));
    const Image* bar = SceneObject::Find("LoadingBar")->GetComponent<Image>();
    EXPECT_GE(bar->fillAmount(), 0.005f);
    EXPECT_LE(bar->fillAmount(), 0.15f);
    ASSERT_TRUE(StepUntil([&] { return loads > 0; }));
    Step(30);
    SceneManager::sceneLoaded().Remove(handler);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(loaded, "Mission_1");
}

TEST_F(MainMenuTest, TheEndlessModeStartsItsLevelWithoutALevelChoice) {
    OpenMenu();
    std::string loaded;
    const std::size_t handler =
        SceneManager::sceneLoaded().Add([&](const std::string& name) { loaded = name; });
    TapAndStep("EndlessButton");
    EXPECT_FALSE(Shown("LevelSelection"));
    EXPECT_TRUE(Shown("LoadingPanle"));
    EXPECT_TRUE(StepUntil([&] { return !loaded.empty(); }));
    SceneManager::sceneLoaded().Remove(handler);
    EXPECT_EQ(loaded, MissionManager::Instance()->TotalMissions[2].SceneName[0]);
    EXPECT_EQ(MissionManager::Instance()->GetSelectedMission(),
              MissionManager::Instance()->TotalMissions[2].MissionName);
}

// What plays on the sound controller's own source.
const AudioSource& MusicSource() {
    return *SoundController::Instance()->audioSource;
}

TEST_F(MainMenuTest, MusicAndSoundTogglesAreStoredAndObeyed) {
    OpenMenu();
    EXPECT_TRUE(MusicSource().isPlaying());
    EXPECT_EQ(MusicSource().clip->name(), "MainMenuMusic");
    TapAndStep("SettingsButton");
    const Image& music = *SceneObject::Find("MusicButton")->GetComponent<Image>();
    const Image& sound = *SceneObject::Find("SoundButton")->GetComponent<Image>();
    EXPECT_EQ(music.sprite, "MusicOn");
    EXPECT_EQ(sound.sprite, "SoundOn");

    TapAndStep("MusicButton");
    EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::music), 1);
    EXPECT_EQ(music.sprite, "MusicOff");
    EXPECT_FALSE(MusicSource().isPlaying());
    SoundController::Instance()->PlayInGameMusic();  // a level starting with music off
    EXPECT_FALSE(MusicSource().isPlaying());

    TapAndStep("SoundButton");
    EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::sound), 1);
    EXPECT_EQ(sound.sprite, "SoundOff");
    const int clicks = Clicks();
    TapAndStep("CloseSettingsButton");
    TapAndStep("MissionsButton");
    EXPECT_EQ(Clicks(), clicks);  // sound effects are off

    // Stored across a return to the menu: icons from the flags; sound off keeps the menu music
    // from starting, but the toggle still starts it.
    PlayerPrefs::SetInt(prefkeys::music, 0);
    LoadScene("MainMenuUI", 2);
    EXPECT_FALSE(MusicSource().isPlaying());
    TapAndStep("SettingsButton");
    EXPECT_EQ(SceneObject::Find("SoundButton")->GetComponent<Image>()->sprite, "SoundOff");
    TapAndStep("MusicButton");  // music on -> off
    TapAndStep("MusicButton");  // and on again: the menu music starts
    EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::music), 0);
    EXPECT_TRUE(MusicSource().isPlaying());
    TapAndStep("SoundButton");
    EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::sound), 0);
    EXPECT_EQ(SceneObject::Find("SoundButton")->GetComponent<Image>()->sprite, "SoundOn");
}

TEST_F(MainMenuTest, LevelSelectionOffersTheUnlockedLevelsAndTypesTheObjective) {
    PlayerPrefs::SetInt("Mission_1", 1);  // levels 1 and 2 are open
    MainUIController& ui = OpenMenu();
    TapAndStep("StoryButton");
    const MissionSelectionUI& screen = *ui.ref_MissionSelectionUI;
    EXPECT_EQ(screen.UnLockedLevels, 1);
    for (int level = 1; level <= 10; ++level) {
        const Button* b =
            SceneObject::Find("LevelButton_" + std::to_string(level))->GetComponent<Button>();
        EXPECT_EQ(b->interactable, level <= 2) << level;
    }
    EXPECT_FALSE(Shown("Levels_Survival Mission"));
    EXPECT_EQ(SceneObject::Find("LevelButton_2")->GetComponent<Image>()->sprite,
              "LevelButtonSelected");
    EXPECT_EQ(SceneObject::Find("LevelNoText")->GetComponent<Text>()->text, "LEVEL 2");
    EXPECT_EQ(SceneObject::Find("CashText")->GetComponent<Text>()->text, "600");

    TapAndStep("LevelButton_1");
    EXPECT_EQ(MissionManager::Instance()->SelectedLevel, 0);
    EXPECT_EQ(SceneObject::Find("LevelButton_1")->GetComponent<Image>()->sprite,
              "LevelButtonSelected");
    EXPECT_EQ(SceneObject::Find("LevelButton_2")->GetComponent<Image>()->sprite, "LevelButton");
    EXPECT_EQ(UI::ButtonAt(UI::RectOf(*SceneObject::Find("LevelButton_3")).center()), nullptr);
    EXPECT_FALSE(UI::ClickByName("LevelButton_3"));  // locked: shown, not pressable
    EXPECT_EQ(MissionManager::Instance()->SelectedLevel, 0);
    TapAndStep("LevelButton_2");

    // The objective appears a character at a time (0.1 s, then 0.02 s each).
    const std::string objective = MissionManager::Instance()->GetCurrentObjective("Mission_1", 1);
    const Text& msg = *SceneObject::Find("MSG")->GetComponent<Text>();
    EXPECT_EQ(msg.text, "");
    Step(12);
    EXPECT_GT(msg.text.size(), 0u);
    EXPECT_LT(msg.text.size(), objective.size());
    EXPECT_EQ(objective.substr(0, msg.text.size()), msg.text);
    // Choosing again restarts the typing from an empty text.
    TapAndStep("LevelButton_2");
    EXPECT_EQ(msg.text, "");
    EXPECT_TRUE(StepUntil([&] { return msg.text == objective; }, 200));
}

TEST_F(MainMenuTest, TheRateRequestComesOnceTheFirstTimeALaterLevelIsShown) {
    PlayerPrefs::SetInt("Mission_1", 5);
    OpenMenu();
    TapAndStep("StoryButton");  // shows level 6 (index 5): the request
    EXPECT_EQ(PopUpTitle(), "RATE US");
    EXPECT_TRUE(PlayerPrefs::HasKey(prefkeys::Level1_RateUs));
    TapAndStep("ExitButton");  // "LATER"
    EXPECT_EQ(PopUpTitle(), "");
    TapAndStep("LevelButton_4");
    TapAndStep("LevelButton_1");
    EXPECT_EQ(PopUpTitle(), "");

    // Once the level-start counter ran out, the next showing brings our own ad instead and
    // starts counting three level starts anew.
    CustomAdsController::showAdAfter3Load() = 0;
    TapAndStep("LevelButton_3");
    EXPECT_EQ(CustomAdsController::showAdAfter3Load(), 3);
}

TEST_F(MainMenuTest, ASurvivalLevelsObjectiveLeadsWithTheTimeToSurvive) {
    struct Case {
        int seconds;
        const char* lead;
    };
    for (const Case& c : {Case{125, "SURVIVE 2:05 MIN "}, Case{60, "SURVIVE 1:00 MIN "},
                          Case{59, "SURVIVE 0:59 MIN "}, Case{600, "SURVIVE 10:00 MIN "}})
        EXPECT_EQ(MissionManagerUI::SurvivalLead(c.seconds), c.lead) << c.seconds;

    // The second form of the panel: numbers, the survival objective, next and previous.
    PlayerPrefs::SetInt("Survival Mission", 1);
    MainUIController& ui = OpenMenu();
    MissionManager::Instance()->SetSelectedMission("Survival Mission");
    SceneObject& panel = CreateObject("MissionPanel", &ui.transform());
    MissionManagerUI& second = panel.AddComponent<MissionManagerUI>();
    second.MSG = &build::Label(panel, "PanelMSG");
    second.LevelNoText = &build::Label(panel, "PanelLevelNo");
    second.XPText = &build::Label(panel, "PanelXP");
    second.MissionNameText = &build::Label(panel, "PanelName");
    Step();
    EXPECT_EQ(second.LevelNoText->text, "2/4");
    EXPECT_EQ(second.XPText->text, "100");
    EXPECT_EQ(second.ObjectiveString,
              "SURVIVE 3:00 MIN " +
                  MissionManager::Instance()->GetCurrentObjective("Survival Mission", 1));
    second.SelectNextLevel();  // level 2 is the highest unlocked: nothing
    EXPECT_EQ(MissionManager::Instance()->SelectedLevel, 1);
    second.SelectPreLevel();
    EXPECT_EQ(second.LevelNoText->text, "1/4");
    second.SelectPreLevel();  // already the first
    EXPECT_EQ(MissionManager::Instance()->SelectedLevel, 0);
    MissionManager::Instance()->SetSelectedMission("Bonus Mission");
    second.SelectNextLevel();
    EXPECT_EQ(MissionManager::Instance()->SelectedLevel, 0);
}

TEST_F(MainMenuTest, TheTutorialWalksItsStepsAndUnlockAllGrantsEverything) {
    // Hidden for a player who never equipped a weapon.
    MainUIController& first = OpenMenu();
    (void)first;
    EXPECT_FALSE(Shown("TutorialPanel"));

    PlayerPrefs::SetString(prefkeys::Equiped, prefvalues::WeaponNotOwned);
    LoadScene("MainMenuUI", 1);
    EXPECT_TRUE(Shown("TutorialPanel"));
    EXPECT_FALSE(Shown("Step_Story"));  // after 0.2 s
    Step(15);
    EXPECT_TRUE(Shown("Step_Story"));
    TapAndStep("Step_StoryNextButton", 15);
    EXPECT_FALSE(Shown("Step_Story"));
    EXPECT_TRUE(Shown("Step_Weapons"));
    TapAndStep("Step_WeaponsNextButton", 15);
    TapAndStep("Step_StoreNextButton", 15);
    EXPECT_TRUE(Shown("Step_UnlockAll"));
    FindObjectOfType<MainMenuTutorial>()->ShowNextStep();  // past the last: the last stays
    Step(15);
    EXPECT_TRUE(Shown("Step_UnlockAll"));
    EXPECT_EQ(FindObjectOfType<MainMenuTutorial>()->index, 3);

    const int coins = StoreManager::Instance()->GetTotalCoins();
    TapAndStep("UnlockAllButton");
    EXPECT_FALSE(Shown("TutorialPanel"));
    EXPECT_EQ(StoreManager::Instance()->GetTotalCoins(), coins + 10000);
    EXPECT_EQ(SceneObject::Find("CoinsText")->GetComponent<Text>()->text,
              std::to_string(coins + 10000));
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::remove_ads), "true");
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::unlockedAll), "true");
    const WeaponsStoreController& store = *WeaponsStoreController::Instance();
    ASSERT_FALSE(store.AllWeapons.empty());
    for (const auto& w : store.AllWeapons)
        EXPECT_TRUE(WeaponsStoreController::IsPurchased(w.WeaponName));
    // The menu's banner of our own games is switched off.
    EXPECT_FALSE(SceneObject::Find("CustomBannerAd")->GetComponent<Image>()->enabled());

    // Again: another 10000; the keys stay.
    FindObjectOfType<MainMenuTutorial>()->ForVideoUnlockAll();
    EXPECT_EQ(StoreManager::Instance()->GetTotalCoins(), coins + 20000);
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::remove_ads), "true");
}

TEST_F(MainMenuTest, OutsidePagesAreOpenedAtTheConfiguredAddresses) {
    OpenMenu();
    TapAndStep("RateUsButton");
    TapAndStep("PrivacyPolicyButton");
    ASSERT_EQ(Application::OpenedURLs().size(), 2u);
    EXPECT_EQ(Application::OpenedURLs()[0],
              "https://store.sableops.example/apps/details?id=com.sableops.game");
    EXPECT_EQ(Application::OpenedURLs()[1], "https://sableops.example/privacy-policy");
    // Offline, no more-games document came: the notice instead of a page.
    TapAndStep("MoreGamesButton");
    EXPECT_EQ(Application::OpenedURLs().size(), 2u);
    EXPECT_EQ(PopUpTitle(), "MORE GAMES");
    TapAndStep("PopUpButton");
    EXPECT_EQ(PopUpTitle(), "");
}

}  // namespace
}  // namespace sable
