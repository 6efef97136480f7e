/*
 * Forwards the menus' ad requests to UltimatePluginManager and CustomAdsController. No pointer to
 * either is kept: the instance is looked up when a request comes, and a missing one ends it
 * quietly, so callers need no check of their own.
 */
#include "menus/MenuAds.h"

#include <string>

#include "ads/CustomAdsController.h"
#include "ads/UltimatePluginManager.h"

namespace sable {

void MenuAds::ShowSettingMenuAd() {
    if (auto* ads = UltimatePluginManager::_Instance()) ads->ShowSettingMenuAd();
}

void MenuAds::QuitPauseMenuAd() {
    if (auto* ads = UltimatePluginManager::_Instance()) ads->QuitPauseMenuAd();
}

void MenuAds::LevelLoadingAd() {
    if (auto* ads = UltimatePluginManager::_Instance()) ads->LevelLoadingAd();
}

void MenuAds::ShowNetworkInterstitial(std::string_view network) {
    auto* ads = UltimatePluginManager::_Instance();
    if (!ads) return;
    // The names match exactly, case included; another name asks no network for anything.
    if (network == "Chartboost") ads->TryInterstitial(AdType::Chartboost, "ShowChartboostAd");
    if (network == "Lumen") ads->TryInterstitial(AdType::LumenAds, "ShowLumenAds");
    if (network == "Facebook") ads->TryInterstitial(AdType::Facebook, "ShowFacebookAd");
}

bool MenuAds::isAnyRewardedVideoAvailable(std::string_view rewardId) {
    auto* ads = UltimatePluginManager::_Instance();
    return ads && ads->isAnyRewardedVideoAvailable(std::string(rewardId));
}

void MenuAds::ShowCrossPromotionAd() {
    if (auto* custom = CustomAdsController::_Instance()) custom->ShowAd();
}

// Hands out the counter itself, so a caller that assigns through the reference changes the shared
// value.
int& MenuAds::showAdAfter3Load() {
    return CustomAdsController::showAdAfter3Load();
}

}  // namespace sable
