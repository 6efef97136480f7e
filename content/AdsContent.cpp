/*
 * Turns the advertising data file into a checked AdsContent, then registers the templates whose
 * builders spread that content over the ad components. Loading stops at the first fault, and each
 * check fails through the view of the element concerned, so the error points at the right place in
 * the file. The network names and id keys read by the loader are the same strings the services'
 * builder looks up later, so the two halves must change together. Both halves also set the store
 * host, which the link check reads as shared state.
 */
#include "content/AdsContent.h"

#include "ads/Chartboost_MobileAds.h"
#include "ads/CustomAdsController.h"
#include "ads/CustomAdsURL.h"
#include "ads/CustomBannerAds.h"
#include "ads/Facebook_MobileAds.h"
#include "ads/Lumen_MobileAds.h"
#include "ads/UltimatePluginManager.h"
#include "content/Builders.h"
#include "menus/GenericPopUp.h"
#include "platform/services/data_file.h"

namespace sable {
namespace {

// Reads an optional probability. A missing key gives the fallback unchecked; a given value must
// lie in 0 to 1, both ends included. The test is written as a negated range so that NaN, which
// fails every comparison, is refused too.
double Chance(const DataView& v, std::string_view key, double fallback) {
    std::optional<DataView> f = v.Optional(key);
    if (!f) return fallback;
    double x = f->AsNumber();
    if (!(x >= 0.0 && x <= 1.0)) f->Fail("must lie between 0 and 1");
    return x;
}

// Works as the probability reader does, NaN included, but for durations from 0 to 600 seconds.
double Seconds(const DataView& v, std::string_view key, double fallback) {
    std::optional<DataView> f = v.Optional(key);
    if (!f) return fallback;
    double x = f->AsNumber();
    if (!(x >= 0.0 && x <= 600.0)) f->Fail("must lie between 0 and 600 seconds");
    return x;
}

// Reads one network's entry. Behaviour values are optional and fall back to what a fresh
// AdNetworkSettings holds, while every key in idKeys must be present. The template builder fetches
// these ids with at(), which throws on an absent key, so an id used there has to be listed by the
// caller here.
AdNetworkSettings ReadNetwork(const DataView& v, std::initializer_list<const char*> idKeys,
                              const char* flagKey) {
    AdNetworkSettings s;
    s.behaviour.fillRate = Chance(v, "fillRate", s.behaviour.fillRate);
    s.behaviour.failureRate = Chance(v, "failureRate", s.behaviour.failureRate);
    s.behaviour.loadLatency = Seconds(v, "loadLatency", s.behaviour.loadLatency);
    s.behaviour.videoLength = Seconds(v, "videoLength", s.behaviour.videoLength);
    s.behaviour.interstitialLength =
        Seconds(v, "interstitialLength", s.behaviour.interstitialLength);
    s.behaviour.earlyCloseChance = Chance(v, "earlyCloseChance", s.behaviour.earlyCloseChance);
    for (const char* key : idKeys) s.ids[key] = v.Required(key).AsString();
    // A null flagKey marks a network without a switch; its flag then stays false, as it does when
    // the key is left out of the file.
    if (flagKey)
        if (std::optional<DataView> f = v.Optional(flagKey)) s.flag = f->AsBool();
    return s;
}

// Reads one mission-result table into a list in file order, one entry per element. The networks
// within an entry also keep their order, and a name listed twice is kept twice.
std::vector<MissionAds> ReadTable(const DataView& table) {
    std::vector<MissionAds> out;
    const std::size_t n = table.Size();
    // Checked before the loop, so an oversized table is refused before any entry is read; exactly
    // 1000 still passes.
    if (n > 1000) table.Fail("lists more than 1000 levels");
    for (std::size_t i = 0; i < n; ++i) {
        DataView entry = table.At(i);
        MissionAds m;
        if (std::optional<DataView> label = entry.Optional("levelNo")) m.levelNo = label->AsString();
        DataView types = entry.Required("adTypes");
        for (std::size_t j = 0; j < types.Size(); ++j) {
            DataView t = types.At(j);
            std::string name = t.AsString();
            // Names must match exactly, including case: "facebook" is refused. A new AdType needs
            // a branch here and a mention in the message below.
            if (name == "LumenAds") m.adTypes.push_back(AdType::LumenAds);
            else if (name == "GoogleAdMob") m.adTypes.push_back(AdType::GoogleAdMob);
            else if (name == "Facebook") m.adTypes.push_back(AdType::Facebook);
            else if (name == "Chartboost") m.adTypes.push_back(AdType::Chartboost);
            else t.Fail("unknown network \"" + name + "\" (LumenAds, GoogleAdMob, Facebook, Chartboost)");
        }
        out.push_back(std::move(m));
    }
    return out;
}

// Builds our own full-screen ad: a dark backdrop holding the picture with its title, an install
// button and a close button. The buttons all act on the single CustomAdsURL on the root, so that
// component is added before anything is bound to it.
void BuildFullScreenAd(SceneObject& root) {
    using namespace build;
    root.AddComponent<RectTransform>().Stretch();
    root.AddComponent<Image>().color = Color(0, 0, 0, 0.85f);
    CustomAdsURL& ad = root.AddComponent<CustomAdsURL>();
    SceneObject& picture = Child(root, "CustomAdImage");
    picture.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {0, 20}, {760, 430});
    ad.graphicImage = &picture.AddComponent<Image>();
    // The picture and the install button call the same method, so a tap on either one follows the
    // same link.
    Bind(picture, ad, &CustomAdsURL::OpenURL);
    SceneObject& title = Child(picture, "CustomAdTitle");
    title.AddComponent<RectTransform>().Place({0.5f, 0.5f}, {}, {700, 80});
    // Only the size is set here; the title gets no words from this template.
    Text& t = title.AddComponent<Text>();
    t.fontSize = 56;
    SceneObject& install = Child(root, "CustomAdInstallButton");
    install.AddComponent<RectTransform>().Place({0.5f, 0.0f}, {0, 60}, {300, 70});
    install.AddComponent<Image>().color = Color(0.2f, 0.7f, 0.3f);
    Bind(install, ad, &CustomAdsURL::OpenURL);
    Label(install, "InstallText", "INSTALL").fontSize = 32;
    SceneObject& close = Child(root, "CustomAdCloseButton");
    close.AddComponent<RectTransform>().Place({1, 1}, {-20, -20}, {80, 80});
    close.AddComponent<Image>().color = Color(0.8f, 0.8f, 0.8f);
    Bind(close, ad, &CustomAdsURL::Close);
    Label(close, "CloseText", "X").color = Color::black();
}

}  // namespace

// Reads the whole file and returns the content only if every check passes; a fault leaves by
// exception, so a caller never gets a half-filled result. The store host set on the way stays set
// afterwards.
AdsContent LoadAdsContent(const std::filesystem::path& file, const std::string& storeHost) {
    const DataFile data = ReadDataFile(file);
    const DataView root(data);
    AdsContent c;
    DataView networks = root.Required("networks");
    // The map key doubles as the name passed to AdNetworkKit::Get and as the lookup key in the
    // template builder.
    c.networks["Facebook"] =
        ReadNetwork(networks.Required("Facebook"),
                    {"appId", "bannerId", "interstitialId", "rewardedVideoId"}, "hasBanner");
    c.networks["Chartboost"] =
        ReadNetwork(networks.Required("Chartboost"), {"appId", "appSignature"}, nullptr);
    c.networks["Lumen"] = ReadNetwork(networks.Required("Lumen"), {"gameId"}, "testMode");
    c.storeHost = storeHost;
    c.adsOnMissions.missionCompleteAds = ReadTable(root.Required("missionCompleteAds"));
    c.adsOnMissions.missionFailedAds = ReadTable(root.Required("missionFailedAds"));
    DataView custom = root.Required("customAds");
    // IsStoreLink is given only the link, so the host it compares with has to be set before the
    // first advertised game is checked.
    custom_ads::SetStoreHost(c.storeHost);
    for (std::size_t i = 0; i < custom.Size(); ++i) {
        DataView a = custom.At(i);
        CustomAdsData d;
        d.name = a.Required("name").AsString();
        d.gameSourceImage = a.Required("image").AsString();
        // The view is kept beside the text so that a refused link is reported at the link itself,
        // not at the whole entry.
        DataView link = a.Required("link");
        d.urlGameLink = link.AsString();
        if (!custom_ads::IsStoreLink(d.urlGameLink))
            link.Fail("must be an https address on the store host \"" + c.storeHost + "\"");
        DataView weight = a.Required("priority");
        d.priorityToShow = weight.AsInt();
        if (d.priorityToShow < 0 || d.priorityToShow > 1000000) weight.Fail("must lie between 0 and 1000000");
        // Colour is optional, and without it the entry keeps its initial colour. The size is
        // checked first, so the three At calls below stay within the list.
        if (std::optional<DataView> col = a.Optional("color")) {
            if (col->Size() != 3) col->Fail("must list red, green and blue");
            d.color = Color(static_cast<float>(col->At(0).AsNumber()),
                            static_cast<float>(col->At(1).AsNumber()),
                            static_cast<float>(col->At(2).AsNumber()));
        }
        c.customAds.push_back(std::move(d));
    }
    return c;
}

// Takes the content by value, and the builder captures its own copy, so the templates do not
// depend on the caller's object staying alive.
void RegisterAdTemplates(AdsContent content) {
    // The services' builder loads this template by its path, so it has to be registered by the
    // time that builder runs.
    Resources::Register(kCustomFullScreenAdPath, "CustomFullScreenAd", BuildFullScreenAd);
    Resources::Register(kAdServicesPath, "AdServices", [content](SceneObject& root) {
        custom_ads::SetStoreHost(content.storeHost);
        // The kits get their behaviour before any adapter object is created below, so no adapter
        // can meet an unconfigured kit.
        for (const auto& [name, settings] : content.networks)
            AdNetworkKit::Get(name).Configure(settings.behaviour);

        SceneObject& manager = CreateObject("UltimatePluginManager", &root.transform());
        auto& m = manager.AddComponent<UltimatePluginManager>();
        m.adsOnMissions = content.adsOnMissions;
        m.genericPopUpWithCanvas = Resources::Load(GenericPopUp::kTemplatePath);

        // The captured content is const, so at() is used instead of operator[]; it throws if the
        // loader did not store the name.
        const AdNetworkSettings& fbs = content.networks.at("Facebook");
        SceneObject& fbo = CreateObject("Facebook_MobileAds", &root.transform());
        auto& fb = fbo.AddComponent<Facebook_MobileAds>();
        fb.appId = fbs.ids.at("appId");
        fb.hasBanner = fbs.flag;
        fb.bannerId_Android = fbs.ids.at("bannerId");
        fb.interstitialId_Android = fbs.ids.at("interstitialId");
        fb.rewardedVideolId_Android = fbs.ids.at("rewardedVideoId");

        const AdNetworkSettings& cbs = content.networks.at("Chartboost");
        SceneObject& cbo = CreateObject("Chartboost_MobileAds", &root.transform());
        cbo.SetActive(false);  // the credentials are in place before it wakes
        auto& cb = cbo.AddComponent<Chartboost_MobileAds>();
        cb.appID = cbs.ids.at("appId");
        cb.appSignature = cbs.ids.at("appSignature");
        cbo.SetActive(true);

        const AdNetworkSettings& lus = content.networks.at("Lumen");
        SceneObject& luo = CreateObject("Lumen_MobileAds", &root.transform());
        auto& lu = luo.AddComponent<Lumen_MobileAds>();
        lu.LumenAdsID_Android = lus.ids.at("gameId");
        lu.activateTestingADs = lus.flag;

        SceneObject& customo = CreateObject("CustomAdsController", &root.transform());
        auto& custom = customo.AddComponent<CustomAdsController>();
        // Copied, not moved: the captured content is const and must stay whole for the next time
        // the builder runs.
        custom.adsData = content.customAds;
        custom.fullScreenAd = Resources::Load(kCustomFullScreenAdPath);
    });
}

}  // namespace sable
