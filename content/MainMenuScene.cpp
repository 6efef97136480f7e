/*
 * Builds the main menu as a tree of objects under one canvas and registers it, with its pop-up
 * templates, for loading by name. RegisterMainMenuScene keeps the content in a callback; when the
 * scene loads, BuildMainMenuUI makes the long-lived managers, then the screens, then the overlays.
 * Each builder lays out its part and stores pointers to the finished objects in MainUIController
 * or in a component of its own, and the buttons call back into these. The order of creation
 * matters, because later siblings lie on top of earlier ones. LoadOutsideAddresses is a separate
 * step whose result travels to the menu and the pop-ups inside the content.
 */
#include "content/MainMenuScene.h"

#include <string>

#include "ads/CustomBannerAds.h"
#include "content/DailyBonusWindow.h"
#include "content/MenuLayout.h"
#include "content/StoreScreens.h"
#include "menus/GenericPopUp.h"
#include "menus/LoadAccountNameURL.h"
#include "menus/MainMenuTutorial.h"
#include "menus/MainUIController.h"
#include "menus/MissionSelectionUI.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/MissionManager.h"
#include "mission_play/StoreManager.h"
#include "platform/services/data_file.h"

namespace sable {
namespace {

using namespace layout;

// Level buttons of the level-selection screen: five to a row.
constexpr int kLevelsPerRow = 5;
// Must stay smaller than the 170 by 110 grid step used in BuildLevelSelectionScreen; at 150 by 90
// it leaves a gap of 20 units both ways.
constexpr Vector2 kLevelButtonSize{150, 90};

// An absent key fails in Required and an empty value fails here, so a returned string has at least
// one character. The view is kept in a variable so that the failure is reported on this key and
// not on the root.
std::string RequiredString(const DataView& root, const char* key) {
    const DataView view = root.Required(key);
    std::string value = view.AsString();
    if (value.empty()) view.Fail("must not be empty");
    return value;
}

// A pop-up laid over the whole menu: a dimmed backdrop that takes stray taps, the message box
// with the title, the message, the main button and the exit button.
void BuildMenuPopUp(SceneObject& root, const OutsideAddresses& addresses) {
    Stretch(root);
    Fill(root, kDimColor);
    // The title, the message and the main caption are built empty, because one template serves
    // many notices; the texts come with the call that shows it, as in MoreGames.
    GenericPopUp& popUp = root.AddComponent<GenericPopUp>();
    popUp.storeDetailsURL = addresses.storeDetailsURL;
    popUp.privacyPolicyURL = addresses.privacyPolicyURL;
    SceneObject& body = Box(root, "PopUpPanel", kCenter, {0, 0}, {720, 400}, kPanelColor);
    popUp.popUpTitleText = &Label(body, "popUpTitleText", "", kTop, {0, -30}, {680, 60}, 38.0f);
    popUp.MsgText = &Label(body, "MsgText", "", kCenter, {0, 20}, {660, 160}, 28.0f);
    SceneObject& main = MenuButton(body, "PopUpButton", "", kBottom, {-150, 40}, {260, 80}, popUp,
                                   &GenericPopUp::PopUpAction);
    // MenuButton names a caption after its button plus "Text", so this lookup depends on the name
    // "PopUpButton" given just above. Rename the two together; the result of Find is used without
    // a check. The exit button below follows the same rule.
    popUp.ButtonText = main.transform().Find("PopUpButtonText")->gameObject().GetComponent<Text>();
    SceneObject& exit = MenuButton(body, "ExitButton", "EXIT", kBottom, {150, 40}, {260, 80},
                                   popUp, &GenericPopUp::ClosePopUp);
    popUp.ExitButtonText = exit.transform().Find("ExitButtonText")->gameObject().GetComponent<Text>();
    // The whole button object is kept beside its caption, since both templates are built with an
    // exit button and a notice has to appear without one.
    popUp.ExitButton = &exit;
}

// The more-games button: the loader opens the page, or says why not; without a loader (a menu
// opened on its own) the notice comes at once.
void MoreGames(MainUIController& ui) {
    if (LoadAccountNameURL* loader = LoadAccountNameURL::Instance()) {
        loader->MoreGamesClicked();
        return;
    }
    ui.ButtonClickMusic();
    // The title and message are static constants of the loader's class, so they can be used here
    // although no loader instance exists.
    ui.ShowPopUp(ui.PopUp2, LoadAccountNameURL::kPopUpTitle, LoadAccountNameURL::kPopUpMsg, "OK",
                 GenericPopUp::kActionOK, false);
}

// Both halves of the screen come from tables, so adding a button means adding a row. The rows are
// placed by running offsets, not by any layout component.
void BuildMainMenuScreen(SceneObject& screen, MainUIController& ui) {
    Label(screen, "GameTitle", "SABLE OPS", kTop, {0, -110}, {800, 90}, 64.0f);
    // The modes on the left, everything else on the right.
    struct Entry {
        const char* name;
        const char* caption;
        // A plain function pointer: the lambdas in the tables may not capture anything, and
        // MoreGames fits beside them because it has the same signature.
        void (*action)(MainUIController&);
    };
    const Entry modes[] = {
        {"StoryButton", "STORY", [](MainUIController& c) { c.SelectAndLoadStoryMode(); }},
        {"SurvivalButton", "SURVIVAL", [](MainUIController& c) { c.SelectAndLoadSurvivalMode(); }},
        {"EndlessButton", "ENDLESS", [](MainUIController& c) { c.SelectAndLoadEndlessMode(); }},
        {"MissionsButton", "MISSIONS",
         [](MainUIController& c) { c.OpenScreen(MainUIController::kMissionSelection); }},
    };
    // Offsets run downwards from the top edge: the four modes land at -200, -300, -400 and -500.
    // With a height of 86, a step of 100 leaves 14 units between buttons.
    float y = -200;
    for (const Entry& e : modes) {
        MenuButton(screen, e.name, e.caption, kTopLeft, {120, y}, {340, 86}, ui, e.action);
        y -= 100;
    }
    const Entry others[] = {
        {"WeaponsButton", "WEAPONS",
         [](MainUIController& c) { c.OpenScreen(MainUIController::kWeaponsScreen); }},
        {"StoreButton", "STORE", [](MainUIController& c) { c.OpenMenu("Store"); }},
        {"SettingsButton", "SETTINGS", [](MainUIController& c) { c.OpenMenu("Settings"); }},
        {"FreeCashButton", "FREE CASH", [](MainUIController& c) { c.ShowRewardVideos(); }},
        {"RateUsButton", "RATE US", [](MainUIController& c) { c.OpenMenu("RateUs"); }},
        {"MoreGamesButton", "MORE GAMES", MoreGames},
        {"PrivacyPolicyButton", "PRIVACY", [](MainUIController& c) { c.PrivacyPolicyURL(); }},
        {"QuitButton", "QUIT", [](MainUIController& c) { c.OpenMenu("QuitGamePanel"); }},
    };
    // Two columns of four; the banner of our own games keeps the bottom strip.
    y = -200;
    // Entries 0 to 3 fill the column at -560 and entries 4 to 7 the one at -300, where y starts
    // again at -200. Entry 5, for example, lands at x -300, y -300. A ninth entry would continue
    // the second column at -600, towards the banner's strip.
    for (std::size_t i = 0; i < std::size(others); ++i) {
        const Entry& e = others[i];
        const float x = i < 4 ? -560.0f : -300.0f;
        if (i == 4) y = -200;
        MenuButton(screen, e.name, e.caption, kTopRight, {x, y}, {240, 86}, ui, e.action);
        y -= 100;
    }
}

// Makes one button per mission in catalogue order, stepping 110 units down from 130: 130, 20, -90
// and so on. The list does not scroll or wrap, so a long catalogue would run down into the BACK
// button's area.
void BuildMissionSelectionScreen(SceneObject& screen, MainUIController& ui,
                                 const std::vector<Mission>& catalogue) {
    Label(screen, "MissionSelectionTitle", "MISSIONS", kTop, {0, -110}, {800, 80}, 48.0f);
    float y = 130;
    for (const Mission& mission : catalogue) {
        // A copy, which the button's handler captures in turn; the handler runs long after this
        // loop and must not depend on the loop's reference.
        const std::string name = mission.MissionName;
        MenuButton(screen, "MissionButton_" + name, name, kCenter, {0, y}, {520, 90}, ui,
                   [name](MainUIController& c) {
                       // The choice is stored before the level screen opens, so whatever that
                       // screen reads on opening already sees the new mission. Without a
                       // MissionManager the screen still opens, but no choice is recorded.
                       if (MissionManager* m = MissionManager::Instance()) m->SetSelectedMission(name);
                       c.OpenScreen(MainUIController::kLevelSelection);
                   });
        y -= 110;
    }
    MenuButton(screen, "BackButton", "BACK", kBottomLeft, {40, 40}, {220, 80}, ui,
               &MainUIController::BackButtonPressed);
}

// Builds one group of level buttons per mission and returns the component that owns them, which
// the caller hands to the controller. The groups are appended in catalogue order, and the buttons
// within a group in level order.
MissionSelectionUI& BuildLevelSelectionScreen(SceneObject& screen, MainUIController& ui,
                                              const std::vector<Mission>& catalogue) {
    MissionSelectionUI& levels = screen.AddComponent<MissionSelectionUI>();
    levels.ref_MainUIController = &ui;
    levels.MissionsBtnBg = {"LevelButton", "LevelButtonSelected"};
    levels.Typesound = AudioClip::Find("Type");
    Label(screen, "LevelSelectionTitle", "SELECT LEVEL", kTop, {0, -110}, {800, 80}, 48.0f);
    levels.LevelNoText = &Label(screen, "LevelNoText", "", kTopLeft, {200, -200}, {300, 60}, 36.0f);
    levels.CashText = &Label(screen, "CashText", "", kTopRight, {-200, -200}, {300, 60}, 36.0f);
    levels.MSG = &Label(screen, "MSG", "", kBottom, {0, 150}, {1100, 90}, 28.0f);

    for (const Mission& mission : catalogue) {
        MissionSelectionItems item;
        item.MissionName = mission.MissionName;
        // All groups share the same place on the screen, so they are made hidden; two shown
        // together would overlap.
        SceneObject& root = build::Child(screen, "Levels_" + mission.MissionName, false);
        Place(root, kCenter, {0, 40}, {kLevelsPerRow * 170.0f, 220});
        item.rootObject = &root;
        // A mission has as many levels as it has messages in MSG. One with no messages gets an
        // empty group, which still takes its place in the list.
        for (std::size_t j = 0; j < mission.MSG.size(); ++j) {
            const int index = static_cast<int>(j);
            // Centres five columns around 0, so the 2.0 is the middle column's index and has to
            // change together with kLevelsPerRow. Index 7 gives column 2 and row 1, hence x = 0
            // and y = -55 - 110 = -165; index 0 gives x = -340.
            const float x = (static_cast<float>(index % kLevelsPerRow) - 2.0f) * 170.0f;
            const float row = static_cast<float>(index / kLevelsPerRow);
            // The name and caption count from 1 while the handler passes the index from 0, so the
            // button "1" calls LevelSelectionPressed(0). The index is captured by value because it
            // changes on every pass.
            SceneObject& button = MenuButton(
                root, "LevelButton_" + std::to_string(index + 1), std::to_string(index + 1),
                kTop, {x, -55.0f - row * 110.0f}, kLevelButtonSize, levels,
                [index](MissionSelectionUI& s) { s.LevelSelectionPressed(index); });
            // The position in SelectionButtons equals the index the button passes on, so the order
            // of insertion must not change.
            item.SelectionButtons.emplace_back(button.GetComponent<Button>());
        }
        levels.missionSelectionItems.push_back(std::move(item));
    }
    // START goes to the main controller, unlike the level buttons, which talk to the selection
    // component; the level is therefore picked first and started separately.
    MenuButton(screen, "StartButton", "START", kBottomRight, {-40, 40}, {260, 90}, ui,
               [](MainUIController& c) { c.OpenMenu("StartGame"); });
    MenuButton(screen, "BackButton", "BACK", kBottomLeft, {40, 40}, {220, 80}, ui,
               &MainUIController::BackButtonPressed);
    return levels;
}

void BuildSettingsPanel(SceneObject& panel, MainUIController& ui) {
    SceneObject& box = Box(panel, "SettingsBox", kCenter, {0, 0}, {640, 420}, kPanelColor);
    Label(box, "SettingsTitle", "SETTINGS", kTop, {0, -30}, {600, 60}, 40.0f);
    Label(box, "MusicLabel", "MUSIC", kCenter, {-120, 60}, {200, 60});
    // The caption stays empty because the state is shown by the button's picture: MenuButton gives
    // the button object an Image, and that Image is handed to the controller, which also holds the
    // on and off sprite names. The sound button works the same way.
    SceneObject& music = MenuButton(box, "MusicButton", "", kCenter, {120, 60}, {120, 80}, ui,
                                    &MainUIController::MusicClicked);
    ui.Music = music.GetComponent<Image>();
    Label(box, "SoundLabel", "SOUND", kCenter, {-120, -40}, {200, 60});
    SceneObject& sound = MenuButton(box, "SoundButton", "", kCenter, {120, -40}, {120, 80}, ui,
                                    &MainUIController::SoundClicked);
    ui.Sound = sound.GetComponent<Image>();
    // Closing takes the same OpenMenu route as opening, with the name "ExitSettings" in place of
    // "Settings".
    MenuButton(box, "CloseSettingsButton", "CLOSE", kBottom, {0, 30}, {220, 80}, ui,
               [](MainUIController& c) { c.OpenMenu("ExitSettings"); });
}

// Only asks the question; both answers go to the controller, which decides what happens to the
// panel and the game.
void BuildExitPanel(SceneObject& panel, MainUIController& ui) {
    SceneObject& box = Box(panel, "ExitBox", kCenter, {0, 0}, {640, 340}, kPanelColor);
    Label(box, "ExitText", "DO YOU WANT TO QUIT?", kTop, {0, -60}, {600, 80}, 36.0f);
    MenuButton(box, "YesButton", "YES", kBottom, {-140, 40}, {220, 80}, ui,
               &MainUIController::YesBtnPressed);
    MenuButton(box, "NoButton", "NO", kBottom, {140, 40}, {220, 80}, ui,
               &MainUIController::NoBtnPressed);
}

// The tutorial's steps point at the menu's buttons one after another; the last offers the
// unlock-all grant.
void BuildTutorial(SceneObject& canvas, MainUIController& ui) {
    SceneObject& panel = Panel(canvas, "TutorialPanel", {0, 0, 0, 0.45f}, false);
    // The component sits on an object of its own beside the panel, so hiding the panel does not
    // switch off the object that runs the tutorial.
    MainMenuTutorial& tutorial = build::Child(canvas, "MainMenuTutorial").AddComponent<MainMenuTutorial>();
    tutorial.TutorialPanel = &panel;
    tutorial.ref_MainUIController = &ui;
    struct Step {
        const char* name;
        const char* hint;
        Vector2 anchor, position;
    };
    // The positions are copied from BuildMainMenuScreen and moved 10 units outwards, not looked
    // up: the STORY button is at {120, -200} and its highlight at {110, -190}. Moving a menu
    // button means moving its step here as well.
    const Step steps[] = {
        {"Step_Story", "TAP STORY TO PICK A LEVEL", kTopLeft, {110, -190}},
        {"Step_Weapons", "BUY AND EQUIP WEAPONS HERE", kTopRight, {-550, -190}},
        {"Step_Store", "MEDIKITS ARE IN THE STORE", kTopRight, {-550, -290}},
    };
    for (const Step& s : steps) {
        SceneObject& step = build::Child(panel, s.name, false);
        Stretch(step);
        Box(step, std::string(s.name) + "Highlight", s.anchor, s.position, {360, 110},
            {1.0f, 0.85f, 0.2f, 0.35f});
        Label(step, std::string(s.name) + "Hint", s.hint, kCenter, {0, -40}, {900, 60}, 34.0f);
        MenuButton(step, std::string(s.name) + "NextButton", "NEXT", kBottom, {0, 60}, {220, 80},
                   tutorial, &MainMenuTutorial::ShowNextStep);
        // The order of insertion is the order of the steps. Each is built hidden, and its NEXT
        // button asks the tutorial for the following one.
        tutorial.AllButtons.emplace_back(&step);
    }
    // Appended after the loop so that it stays last. It has no NEXT button; its one button calls
    // ForVideoUnlockAll instead.
    SceneObject& last = build::Child(panel, "Step_UnlockAll", false);
    Stretch(last);
    Label(last, "Step_UnlockAllHint", "UNLOCK EVERYTHING AND REMOVE ADS", kCenter, {0, 40},
          {900, 60}, 34.0f);
    MenuButton(last, "UnlockAllButton", "UNLOCK ALL", kCenter, {0, -60}, {300, 90}, tutorial,
               &MainMenuTutorial::ForVideoUnlockAll);
    tutorial.AllButtons.emplace_back(&last);
}

// The menu scene: home of the long-lived catalogue, wallet and store model. Loading it again
// later makes copies that remove themselves, so the first instances keep their state.
void BuildMainMenuUI(const MainMenuContent& content) {
    const std::vector<Mission>& catalogue = content.catalogue;
    const OutsideAddresses& addresses = content.addresses;
    SceneObject& missions = CreateObject("MissionManager");
    // The catalogue is copied, not moved, because the content belongs to the registered callback
    // and is needed again below and at every later load.
    missions.AddComponent<MissionManager>().TotalMissions = catalogue;
    CreateObject("StoreManager").AddComponent<StoreManager>();
    content.weapons.ApplyTo(
        CreateObject("WeaponsStoreController").AddComponent<WeaponsStoreController>());

    SceneObject& canvas = CreateObject("Canvas");
    Stretch(canvas);
    MainUIController& ui = canvas.AddComponent<MainUIController>();
    // Both paths must be registered before the scene loads; RegisterMainMenuScene does this ahead
    // of registering the scene itself.
    ui.PopUp = Resources::Load(kMenuPopUpPath);
    ui.PopUp2 = Resources::Load(kMenuPopUp2Path);
    ui.onOffSprite = {"MusicOn", "MusicOff", "SoundOn", "SoundOff"};
    ui.privacyPolicyURL = addresses.privacyPolicyURL;
    ui.developerPageURL = addresses.developerPageURL;
    ui.storeDetailsURL = addresses.storeDetailsURL;

    // Screens first: the panels and pop-ups laid over them come later, so they are on top. All
    // start hidden; the controller opens the one the catalogue names.
    SceneObject& mainMenu =
        Panel(canvas, std::string(MainUIController::kMainMenu), kScreenColor, false);
    BuildMainMenuScreen(mainMenu, ui);
    SceneObject& bannerObject =
        Box(mainMenu, "CustomBannerAd", kBottom, {0, 20}, {600, 90}, Color::white());
    CustomBannerAds& banner = bannerObject.AddComponent<CustomBannerAds>();
    banner.selectedBannerAds = content.promotedGames;
    banner.image = bannerObject.GetComponent<Image>();
    // Box supplies the picture but no button, so the Button is added to the same object. As a
    // child of the main menu, the banner is hidden together with that screen.
    banner.button = &bannerObject.AddComponent<Button>();
    ui.customBannerAds.emplace_back(&banner);
    SceneObject& missionSelection =
        Panel(canvas, std::string(MainUIController::kMissionSelection), kScreenColor, false);
    BuildMissionSelectionScreen(missionSelection, ui, catalogue);
    SceneObject& levelSelection =
        Panel(canvas, std::string(MainUIController::kLevelSelection), kScreenColor, false);
    ui.ref_MissionSelectionUI = &BuildLevelSelectionScreen(levelSelection, ui, catalogue);
    SceneObject& weapons =
        Panel(canvas, std::string(MainUIController::kWeaponsScreen), kScreenColor, false);
    BuildWeaponsScreen(weapons, ui);
    // Lists the four full screens only; the settings, store and exit panels have pointers of their
    // own, since they lie over a screen and do not replace it.
    ui.MenuScreens = {&mainMenu, &missionSelection, &levelSelection, &weapons};

    // The totals stay in the top corners over every screen.
    ui.TotalCoins.emplace_back(&Label(canvas, "CoinsText", "0", kTop, {-220, -20}, {300, 50}));
    ui.TotalXP = &Label(canvas, "XPText", "0", kTop, {220, -20}, {300, 50});

    SceneObject& settings = Panel(canvas, "SoundSettingPanel", kDimColor, false);
    BuildSettingsPanel(settings, ui);
    ui.SoundSettingPanel = &settings;
    SceneObject& store = Panel(canvas, "StorePanel", kDimColor, false);
    BuildStorePanel(store, ui);
    ui.StorePanel = &store;
    SceneObject& exit = Panel(canvas, "ExitPanel", kDimColor, false);
    BuildExitPanel(exit, ui);
    ui.ExitPanel = &exit;
    BuildDailyBonusWindow(canvas, mainMenu, &ui);
    BuildTutorial(canvas, ui);

    // Made last so that it covers everything else, the tutorial included. Its background takes
    // taps, so no button beneath it can be pressed while it is shown.
    SceneObject& loading = Panel(canvas, "LoadingPanle", kScreenColor, false);
    Label(loading, "LoadingText", "LOADING...", kCenter, {0, 60}, {600, 70}, 40.0f);
    SceneObject& bar = Box(loading, "LoadingBar", kCenter, {0, -40}, {800, 30}, kButtonColor);
    ui.loadingBar = bar.GetComponent<Image>();
    // The bar starts empty, so the panel does not show a full bar when it first appears.
    ui.loadingBar->SetFillAmount(0.0f);
    ui.LoadingPanle = &loading;
}

}  // namespace

// The keys are read one by one and the first bad one ends the load, so a caller gets either all
// six fields filled or an exception.
OutsideAddresses LoadOutsideAddresses(const std::filesystem::path& file) {
    const DataFile data = ReadDataFile(file);
    const DataView root(data);
    OutsideAddresses a;
    a.privacyPolicyURL = RequiredString(root, "privacyPolicyURL");
    a.developerPageURL = RequiredString(root, "developerPageURL");
    a.storeDetailsURL = RequiredString(root, "storeDetailsURL");
    a.storeHost = RequiredString(root, "storeHost");
    // Refuses anything beyond a host name: "store.example/apps" fails at the slash and
    // "store.example:443" at the colon. The value is fetched again only to report the failure on
    // its key.
    if (a.storeHost.find_first_of("/:@?# ") != std::string::npos)
        root.Required("storeHost").Fail("must be a bare host name such as \"store.example\"");
    a.moreGamesDocumentURL = RequiredString(root, "moreGamesDocumentURL");
    a.moreGamesFallbackURL = RequiredString(root, "moreGamesFallbackURL");
    return a;
}

void RegisterMainMenuScene(MainMenuContent content) {
    // Copied out first, because the content is moved into the scene's callback below while both
    // templates still need the addresses. Each template callback then keeps a copy of its own.
    const OutsideAddresses addresses = content.addresses;
    for (std::string_view path : {kMenuPopUpPath, kMenuPopUp2Path})
        Resources::Register(std::string(path), "GenericPopUp",
                            [addresses](SceneObject& root) { BuildMenuPopUp(root, addresses); });
    // The callback owns the content and sees it as const, so the scene can be built from it again
    // and again. This is the last use of the parameter, which is empty after the move.
    SceneManager::RegisterScene(std::string(kMainMenuSceneName),
                                [content = std::move(content)] { BuildMainMenuUI(content); });
}

}  // namespace sable
