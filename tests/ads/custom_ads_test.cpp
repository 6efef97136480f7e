/*
 * Checks the game's own fallback adverts and the banner that rotates through them. Two plain tests
 * call the weighted draw and the store-link check directly. The fixture loads the main menu scene
 * and adds the ad services, so its tests work with the live controller: a request puts an advert
 * into the scene, a step lets the frame run, and a tap opens the link and removes the advert. The
 * banner test builds its own object and follows the rotation click by click.
 */
#include <gtest/gtest.h>

#include "ads/CustomAdsController.h"
#include "ads/CustomAdsURL.h"
#include "ads/CustomBannerAds.h"
#include "mission_play/PrefKeys.h"
#include "platform/services/application.h"
#include "content/AdsContent.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

using tests::GameFixture;

// The name also serves as the image and as the id at the end of the link, so a test that sees a
// sprite can work out which link must open.
CustomAdsData Game(std::string name, int weight) {
    CustomAdsData d;
    d.name = name;
    d.gameSourceImage = name;
    d.urlGameLink = "https://store.sableops.example/apps/details?id=" + name;
    d.priorityToShow = weight;
    return d;
}

TEST(CustomAdsChoiceTest, TheDrawWalksTheWeights) {
    // A roll goes to the first entry whose running total reaches it: with 100 and 100 the totals
    // are 100 and 200, so roll 100 still falls to index 0 and 101 to index 1.
    const std::vector<CustomAdsData> two = {Game("a", 100), Game("b", 100)};
    EXPECT_EQ(custom_ads::ChooseWeighted(two, 0), 0);
    EXPECT_EQ(custom_ads::ChooseWeighted(two, 100), 0);
    EXPECT_EQ(custom_ads::ChooseWeighted(two, 101), 1);
    EXPECT_EQ(custom_ads::ChooseWeighted(two, 199), 1);
    const std::vector<CustomAdsData> zeroFirst = {Game("a", 0), Game("b", 10)};
    EXPECT_EQ(custom_ads::ChooseWeighted(zeroFirst, 0), 0);  // weight 0 wins only as the first
    EXPECT_EQ(custom_ads::ChooseWeighted(zeroFirst, 1), 1);
    EXPECT_EQ(custom_ads::ChooseWeighted({}, 0), -1);
}

TEST(CustomAdsChoiceTest, OnlyHttpsLinksOnExactlyTheStoreHostOpen) {
    custom_ads::SetStoreHost("store.sableops.example");
    struct Case {
        const char* url;
        bool ok;
    };
    // The host must match as a whole, whatever its letter case. Text before an @ is user
    // information, so that link really leads to the host after it; a port or a space is refused
    // too.
    const Case cases[] = {
        {.url = "https://store.sableops.example/apps/details?id=x", .ok = true},
        {.url = "https://STORE.SableOps.example", .ok = true},
        {.url = "http://store.sableops.example/apps", .ok = false},
        {.url = "https://evil.example/?store.sableops.example", .ok = false},
        {.url = "https://store.sableops.example.evil.example/", .ok = false},
        {.url = "https://store.sableops.example@evil.example/", .ok = false},
        {.url = "https://store.sableops.example:8443/", .ok = false},
        {.url = "https://store.sableops.example/a b", .ok = false},
        {.url = "javascript:alert(1)", .ok = false},
        {.url = "", .ok = false},
    };
    for (const Case& c : cases) EXPECT_EQ(custom_ads::IsStoreLink(c.url), c.ok) << c.url;
}

class CustomAdsTest : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        RegisterGameContent();
        LoadScene("MainMenuUI");
        // The services the consent scene makes for the run.
        Instantiate(*Resources::Load(kAdServicesPath));
        Step(1);
        controller = CustomAdsController::_Instance();
        ASSERT_NE(controller, nullptr);
    }
    int AdsShown() { return static_cast<int>(FindObjectsOfType<CustomAdsURL>().size()); }
    CustomAdsController* controller = nullptr;
};

TEST_F(CustomAdsTest, TheFallbackShowsOnTheFirstRequestAndEverySecondOneAfter) {
    std::vector<bool> shown;
    for (int i = 0; i < 4; ++i) shown.push_back(controller->ShowCustomBannerAdIfNoAds());
    EXPECT_EQ(shown, (std::vector<bool>{true, false, true, false}));
    Step(1);
    // Nothing closes the first advert, so both granted requests still stand in the scene.
    EXPECT_EQ(AdsShown(), 2);
}

TEST_F(CustomAdsTest, TappingTheAdOpensItsGameAndClosesIt) {
    ASSERT_TRUE(controller->ShowAd());
    Step(1);
    CustomAdsURL* ad = FindObjectOfType<CustomAdsURL>();
    ASSERT_NE(ad, nullptr);
    // Copied before the tap, because the advert is gone after the next step.
    const std::string url = ad->url;
    ad->OpenURL();
    Step(1);
    EXPECT_EQ(Application::OpenedURLs(), (std::vector<std::string>{url}));
    EXPECT_EQ(AdsShown(), 0);

    PlayerPrefs::SetString(prefkeys::remove_ads, prefvalues::True);
    EXPECT_FALSE(controller->ShowAd());
}

TEST_F(CustomAdsTest, ABannerOpensTheGameItShowsNow) {
    SceneObject& o = CreateObject("Banner");
    // Kept inactive until its fields are filled, so the banner does not start up without its
    // image, button and games.
    o.SetActive(false);
    auto& banner = o.AddComponent<CustomBannerAds>();
    banner.image = &o.AddComponent<Image>();
    banner.button = &o.AddComponent<Button>();
    banner.selectedBannerAds = {Game("first", 100), Game("second", 100)};
    o.SetActive(true);
    Step(1);
    std::vector<std::string> seen;
    // Ends as soon as both games were seen, whichever comes first; twelve turns bound the wait.
    for (int turn = 0; turn < 12 && seen.size() < 2; ++turn) {
        const std::string sprite = banner.image->sprite;
        UI::Click(*banner.button);
        EXPECT_EQ(Application::OpenedURLs().back(), "https://store.sableops.example/apps/details?id=" + sprite);
        if (std::find(seen.begin(), seen.end(), sprite) == seen.end()) seen.push_back(sprite);
        Step(60 * 10 + 1);  // the banner turns every 10 s of real time
    }
    EXPECT_EQ(seen.size(), 2u) << "the rotation never showed the other game";
    banner.DisableBannerAds();
    EXPECT_FALSE(banner.image->enabled());
}

}  // namespace
}  // namespace sable
