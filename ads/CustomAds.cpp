/*
 * Advertises the game's own other titles, as a full-screen ad and as a rotating banner. Both draw
 * an entry through custom_ads::ChooseWeighted, which yields -1 when ads are removed or the list is
 * empty, and both pass a tapped link through IsStoreLink before it reaches Application::OpenURL.
 * The store host behind that check is one shared value, so SetStoreHost has to run before links
 * are tapped.
 */
#include <algorithm>

#include "ads/AdsCommon.h"
#include "ads/CustomAdsController.h"
#include "ads/CustomAdsURL.h"
#include "ads/CustomBannerAds.h"
#include "ads/UltimatePluginManager.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/services/application.h"

namespace sable {

namespace {
std::string& StoreHost() {
    static std::string host;  // set from the game's settings
    return host;
}
}  // namespace

namespace custom_ads {

void SetStoreHost(std::string host) {
    StoreHost() = std::move(host);
}

bool IsStoreLink(std::string_view url) {
    // "https://" + exactly the host, then the end, a path, a query or a fragment; no user info
    // and no port, so nothing can dress another host up as the store.
    constexpr std::string_view scheme = "https://";
    if (url.substr(0, scheme.size()) != scheme) return false;
    std::string_view rest = url.substr(scheme.size());
    // Without a separator this is npos and substr takes the whole rest. A port changes the length:
    // a 14-character host with ":443" makes 18 and fails the size test.
    std::size_t end = rest.find_first_of("/?#");
    std::string_view authority = rest.substr(0, end);
    if (authority.size() != StoreHost().size()) return false;
    for (std::size_t i = 0; i < authority.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(authority[i])) !=
            std::tolower(static_cast<unsigned char>(StoreHost()[i])))
            return false;
    // Covers the path too, not just the host: some URL parsers read a backslash as a slash or drop
    // control characters.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == '\\' || c == 0x7f) return false;
    return true;
}

int ChooseWeighted(const std::vector<CustomAdsData>& candidates) {
    if (ads::RemoveAds() || candidates.empty()) return -1;
    long long sum = 0;
    for (const CustomAdsData& c : candidates) sum += std::max(0, c.priorityToShow);
    // The cap of 2^30 keeps the cast to int from overflowing. With no positive weight the draw is
    // 0 and the first entry wins.
    long long r = sum > 0 ? Random::Range(0, static_cast<int>(std::min<long long>(sum, 1 << 30)))
                          : 0;
    return ChooseWeighted(candidates, r);
}

int ChooseWeighted(const std::vector<CustomAdsData>& candidates, long long r) {
    if (candidates.empty()) return -1;
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        // Negative weights count as 0 here as in the sum. With weights 100 and 100, a draw of 100
        // leaves 0 after the first entry, which wins; 101 leaves 1, then -99, so the second wins.
        r -= std::max(0, candidates[i].priorityToShow);
        if (r <= 0) return static_cast<int>(i);
    }
    return static_cast<int>(candidates.size()) - 1;
}

}  // namespace custom_ads

// --- CustomAdsController ---------------------------------------------------------------------

void CustomAdsController::Awake() {
    Service::Claim(this);
}

int& CustomAdsController::showAdAfter3Load() {
    static int counter = 1;
    static bool hooked = [] {
        Engine::OnReset([] { counter = 1; });
        return true;
    }();
    (void)hooked;
    return counter;
}

bool CustomAdsController::ShowCustomBannerAdIfNoAds() {
    // From 0 the first request falls to -1 and shows; the counter is then set to 2, so the next
    // request (1) is passed over and the one after (0) shows again. It is set to 2 even when
    // ShowAd had nothing to show.
    --showCustomAdsIfNoAdsAvailable;
    if (showCustomAdsIfNoAdsAvailable > 0) return false;
    bool shown = ShowAd();
    showCustomAdsIfNoAdsAvailable = 2;
    return shown;
}

bool CustomAdsController::ShowAd() {
    int i = custom_ads::ChooseWeighted(adsData);
    if (i < 0 || !fullScreenAd) return false;
    const CustomAdsData& chosen = adsData[static_cast<std::size_t>(i)];
    SceneObject& ad = Instantiate(*fullScreenAd);
    if (CustomAdsURL* u = ad.GetComponentInChildren<CustomAdsURL>(true)) {
        u->UpdateGraphicImage(chosen.gameSourceImage);
        if (Image* img = u->graphicImage.Get()) img->color = chosen.color;
        if (Transform* t = ad.transform().Find("CustomAdTitle"))
            if (Text* title = t->gameObject().GetComponent<Text>()) title->text = chosen.name;
        u->url = chosen.urlGameLink;
    }
    UltimatePluginManager::Report({"CustomAd", chosen.name, "cross_promotion", "shown", ""});
    return true;
}

// --- CustomAdsURL ----------------------------------------------------------------------------

void CustomAdsURL::OpenURL() {
    if (custom_ads::IsStoreLink(url)) Application::OpenURL(url);
    Close();
}

void CustomAdsURL::Close() {
    // Destroys the whole hierarchy the ad stands in, so the ad must not be parented under an
    // object that has to survive.
    Destroy(gameObject().transform().root().gameObject());
}

void CustomAdsURL::UpdateGraphicImage(const std::string& sprite) {
    if (Image* img = graphicImage.Get()) img->sprite = sprite;
}

// --- CustomBannerAds -------------------------------------------------------------------------

void CustomBannerAds::Awake() {
    // Hidden until ShowAd has a choice, so no empty picture stays up when it finds none.
    if (Image* img = image.Get()) img->SetEnabled(false);
    ShowAd();
}

void CustomBannerAds::OnEnable() {
    StopRoutine("Rotate");
    StartRoutine("Rotate", Rotate());
}

Routine CustomBannerAds::Rotate() {
    // Runs while the menu shows; each turn is a bounded wait.
    for (;;) {
        co_await WaitForSecondsRealtime(10.0f);
        ShowAd();
    }
}

void CustomBannerAds::ShowAd() {
    int i = custom_ads::ChooseWeighted(selectedBannerAds);
    if (i < 0) return;
    const CustomAdsData& chosen = selectedBannerAds[static_cast<std::size_t>(i)];
    shownLink_ = chosen.urlGameLink;
    if (Button* b = button.Get()) {
        // Earlier handlers go first, or a tap would also open the links of previous choices.
        b->onClick.Clear();
        Ref<CustomBannerAds> self(this);
        std::string link = chosen.urlGameLink;
        b->onClick.Add([self, link] {
            if (CustomBannerAds* banner = self.Get()) banner->OpenURL(link);
        });
    }
    if (Image* img = image.Get()) {
        img->sprite = chosen.gameSourceImage;
        img->color = chosen.color;
        img->SetEnabled(true);
    }
}

void CustomBannerAds::DisableBannerAds() {
    StopRoutine("Rotate");
    if (Image* img = image.Get()) img->SetEnabled(false);
}

void CustomBannerAds::OpenURL(const std::string& url) {
    if (custom_ads::IsStoreLink(url)) Application::OpenURL(url);
}

}  // namespace sable
