// The main menu: switches its full-screen screens and keeps their history for the back button,
// opens the side panels (settings, medikit store, quit) and the outside pages, shows the coin
// and experience totals, toggles music and sound effects, and starts the selected level behind
// a loading screen.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class CustomBannerAds;
class GenericPopUp;
class MissionSelectionUI;

class MainUIController final : public Component {
public:
    // Screen names the controller itself knows; other screens are handled by name alone.
    static constexpr std::string_view kMainMenu = "MainMenu";
    static constexpr std::string_view kMissionSelection = "MissionSelection";
    static constexpr std::string_view kLevelSelection = "LevelSelection";
    static constexpr std::string_view kWeaponsScreen = "WeaponsScreen";

    // --- scene references ---
    // Pop-up for offers with an exit button (free cash, not enough cash, rate us).
    const Template* PopUp = nullptr;
    // Pop-up for notices without one (reward granted, congratulations, no more games).
    const Template* PopUp2 = nullptr;
    Ref<SceneObject> ExitPanel;
    Ref<SceneObject> SoundSettingPanel;
    Ref<SceneObject> StorePanel;
    // Icons of the music and sound toggles, and their sprites: [0] music on, [1] music off,
    // [2] sound on, [3] sound off.
    Ref<Image> Music;
    Ref<Image> Sound;
    std::array<std::string, 4> onOffSprite;
    // Every text of the menu that shows the coin total, and the experience text (may be absent).
    std::vector<Ref<Text>> TotalCoins;
    Ref<Text> TotalXP;
    // The full-screen screens, each known by its object's name.
    std::vector<Ref<SceneObject>> MenuScreens;
    Ref<SceneObject> LoadingPanle;
    Ref<Image> loadingBar;  // may be absent; fill 0..1
    Ref<MissionSelectionUI> ref_MissionSelectionUI;
    // The weapons screen's refresh, run each time "WeaponsScreen" opens; set by whoever builds
    // that screen (empty: nothing to refresh).
    std::function<void()> weaponsScreenRefresh;
    // The cross-promotion banners placed on the menu.
    std::vector<Ref<CustomBannerAds>> customBannerAds;

    // --- settings: outside pages ---
    std::string privacyPolicyURL;
    // The maker's developer page on the store.
    std::string developerPageURL;
    // The store's details address; this game's page adds the query key `id` = the application
    // identifier.
    std::string storeDetailsURL;

    // --- state ---
    // Opened screen names, oldest first.
    std::vector<std::string> LastVisitScreens;
    // The screen opened last; "" after a back step.
    std::string LastMenu;
    // A level load has begun (never cleared: the scene is replaced).
    bool isLevelInLoading = false;

    void Awake() override;
    void Start() override;

    // --- buttons ---
    void OpenScreen(std::string_view screen);
    void OpenMenu(std::string_view menu);
    void BackButtonPressed();
    void SelectAndLoadStoryMode();
    void SelectAndLoadSurvivalMode();
    void SelectAndLoadEndlessMode();
    void MusicClicked();
    void SoundClicked();
    void ShowRewardVideos();
    void YesBtnPressed();
    void NoBtnPressed();
    void PrivacyPolicyURL();
    void ShowChartboostAd();
    void ShowLumenAds();
    void ShowFacebookAd();

    // --- called by other screens ---
    void updateTotalCoinsText();
    void UpdateXPText();
    void ButtonClickMusic();
    void DisablAllScreens();
    // Switches the cross-promotion banners off once ads were removed, then rewrites the coin
    // texts (at start, and when the main-menu tutorial asks).
    void RefreshMenuState();
    // The pop-up call of the main menu: `tmpl` (PopUp or PopUp2) instantiated under this
    // object, its local placement kept, and filled. nullptr when the template is missing.
    GenericPopUp* ShowPopUp(const Template* tmpl, std::string_view title, std::string_view msg,
                            std::string_view buttonText, std::string_view action,
                            bool hasExitButton);
    // This game's page on the store.
    std::string GameStorePageURL() const;

private:
    void ShowOnly(SceneObject& screen);
    void RefreshLevelSelection();
    void SelectMission(std::size_t catalogueIndex);
    Routine LoadingLevel();
};

}  // namespace sable
