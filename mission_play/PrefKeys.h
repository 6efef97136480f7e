// Every preferences key the game reads or writes, in one place, spelled exactly as stored.
// Two families of keys are not fixed names: each mission's progress is stored under the
// mission's `MissionName`, and each store weapon's ownership under its `WeaponName`.
#pragma once

#include <string>
#include <string_view>

namespace sable::prefkeys {

// int, per mission, keyed by the mission's name: highest unlocked level number (0-based).
// Written as 0 at start-up for every catalogue mission that lacks it.

// string: name of the selected mission; first run: the first catalogue mission.
inline constexpr std::string_view CurrentUnLockedMission = "CurrentUnLockedMission";
// int: coin balance; never written on the first run, so it reads 0 until coins are paid.
inline constexpr std::string_view TotalCoins = "TotalCoins";
// int: experience points; 0 on the first run.
inline constexpr std::string_view TotalXP = "TotalXP";
// int: medikits owned; 2 on the first run.
inline constexpr std::string_view mediKitPack = "mediKitPack";
// string "Set": the first-run wallet values were written.
inline constexpr std::string_view SetInitialCurrency = "SetInitialCurrency";
// float: look sensitivity; 1.5, written by the in-game HUD when absent.
inline constexpr std::string_view Sensitivity = "Sensitivity";
// string "TRUE" / "FALSE": automatic fire chosen; absent means off.
inline constexpr std::string_view isAutoFireOn = "isAutoFireOn";

// string "true", per in-game tutorial panel: that panel has been shown once. The key is the
// prefix followed by the panel name.
inline constexpr std::string_view TutorialPanelPrefix = "TutorialPanel_";
inline constexpr std::string_view TutorialPanelMoveForward = "MoveForward";
inline constexpr std::string_view TutorialPanelCrouching = "Crouching";
inline constexpr std::string_view TutorialPanelGrenade = "Grenade";
inline constexpr std::string_view TutorialPanelMediPack = "MediPack";
// The stored key of a tutorial panel, e.g. "TutorialPanel_MoveForward".
inline std::string TutorialPanelKey(std::string_view panelName) {
    std::string key(TutorialPanelPrefix);
    key += panelName;
    return key;
}

// string "NON" / "Purchased", per store weapon, keyed by the weapon's name: whether it is owned;
// "NON" is written by the store when absent.

// string: name of the equipped weapon; absent until one is equipped.
inline constexpr std::string_view Equiped = "_Equiped";
// int: grenades owned; 2 on the first run of the store.
inline constexpr std::string_view totalGrenades = "totalGrenades";
// int: armour units owned; absent (0) on the first run.
inline constexpr std::string_view totalAmor = "totalAmor";
// string "Set": the weapon-store first-run values were written.
inline constexpr std::string_view SetWeaponsRef = "SetWeaponsRef";
// string "true": advertising switched off (rewarded videos still play).
inline constexpr std::string_view remove_ads = "remove_ads";
// string "true": the unlock-all grant was made.
inline constexpr std::string_view unlockedAll = "unlockedAll";
// int: 0 = music on, any other value = off; absent reads on.
inline constexpr std::string_view music = "music";
// int: 0 = sound effects on, any other value = off; absent reads on.
inline constexpr std::string_view sound = "sound";
// string "consentRequired" / "Consented": consent state; "consentRequired" written when absent.
inline constexpr std::string_view PrivacyPolicy = "PrivacyPolicy";
// int 0, presence only: the level-selection screen's one rate-us request was made.
inline constexpr std::string_view Level1_RateUs = "Level1_RateUs";
// int 0, presence only: the mission screen reached level index 2 once (no request there).
inline constexpr std::string_view Level2_RateUs = "Level2_RateUs";
// int 0, presence only: the mission screen's rate-us request for level index 5 was made.
inline constexpr std::string_view Level5_RateUs = "Level5_RateUs";
// int 0, presence only: the mission screen's rate-us request for level index 8 was made.
inline constexpr std::string_view Level8_RateUs = "Level8_RateUs";

}  // namespace sable::prefkeys

// Stored flag values, spelled exactly as the keys above hold them.
namespace sable::prefvalues {

inline constexpr std::string_view Set = "Set";             // first-run markers
inline constexpr std::string_view True = "true";           // tutorial panels, remove_ads, ...
inline constexpr std::string_view AutoFireOn = "TRUE";     // isAutoFireOn
inline constexpr std::string_view AutoFireOff = "FALSE";   // isAutoFireOn
inline constexpr std::string_view WeaponNotOwned = "NON";  // per-weapon keys
inline constexpr std::string_view WeaponOwned = "Purchased";
inline constexpr std::string_view ConsentRequired = "consentRequired";  // PrivacyPolicy
inline constexpr std::string_view Consented = "Consented";

}  // namespace sable::prefvalues
