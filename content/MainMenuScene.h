// The main-menu scene "MainMenuUI" (catalogue, wallet and store model, the menu's screens and
// panels, the tutorial) and the menu's pop-up templates; and the outside addresses the menus
// open, read from content/data/settings.json.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "ads/CustomAdsData.h"
#include "content/WeaponCatalogue.h"
#include "mission_play/Mission.h"

namespace sable {

// The outside pages and documents of the menus (all settings; our own example addresses).
struct OutsideAddresses {
    std::string privacyPolicyURL;
    std::string developerPageURL;
    // The store's details address; the game's page adds `id` = the application identifier.
    std::string storeDetailsURL;
    // The app store's host: the only host a more-games link (or our own ads) may lead to.
    std::string storeHost;
    // The more-games document, and the fallback tried once.
    std::string moreGamesDocumentURL;
    std::string moreGamesFallbackURL;
};

// Reads settings.json: every field above, each a non-empty string; "storeHost" a bare host
// name. Throws DataError naming the file and the key.
OutsideAddresses LoadOutsideAddresses(const std::filesystem::path& file);

inline constexpr std::string_view kMainMenuSceneName = "MainMenuUI";
// The main menu's pop-ups: offers with an exit button, and notices without one.
inline constexpr std::string_view kMenuPopUpPath = "PrefabUI/MenuPopUp";
inline constexpr std::string_view kMenuPopUp2Path = "PrefabUI/MenuPopUp2";

// What the menu scene is built from.
struct MainMenuContent {
    std::vector<Mission> catalogue;
    WeaponCatalogue weapons;
    OutsideAddresses addresses;
    // Our own games, shown by the menu's cross-promotion banner.
    std::vector<CustomAdsData> promotedGames;
};

// Registers "MainMenuUI" and the two pop-up templates.
void RegisterMainMenuScene(MainMenuContent content);

}  // namespace sable
