/*
 * Simulates ad networks in-process, with one kit per network name, each holding its own random
 * stream, queued loads, loaded placements and at most one showing ad. Load queues an entry, Update
 * settles it once due and lists the placement as loaded, Show takes it off that list, and Finish
 * tears the showing down and reports the outcome. The overlay and the person-watching flag are
 * shared by the kits. Initialize has to come before Load, or the load fails, and Update has to
 * keep running for loads to settle.
 */
#include "platform/ads/ad_network.h"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/core/scene.h"
#include "platform/input/input.h"
#include "platform/services/application.h"
#include "platform/services/prefs.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

// The reset hook is registered once, on the first call. Clearing the map destroys the kits, so a
// reference from Get must not be kept across an engine reset.
std::map<std::string, std::unique_ptr<AdNetworkKit>, std::less<>>& Kits() {
    static std::map<std::string, std::unique_ptr<AdNetworkKit>, std::less<>> kits;
    static bool hooked = [] {
        Engine::OnReset([] { kits.clear(); });
        return true;
    }();
    (void)hooked;
    return kits;
}

std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

std::uint64_t NameHash(std::string_view s) {
    std::uint64_t h = 1469598103934665603ull;  // FNV-1a
    // The cast keeps bytes above 127 from being sign-extended where char is signed, which would
    // make the hash differ between platforms.
    for (char c : s) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
    return h;
}

Ref<SceneObject> gOverlay;
bool gPersonWatching = false;

}  // namespace

AdNetworkKit& AdNetworkKit::Get(std::string_view network) {
    auto& kits = Kits();
    auto it = kits.find(network);
    if (it == kits.end())
        it = kits.emplace(std::string(network), std::make_unique<AdNetworkKit>(std::string(network)))
                 .first;
    return *it->second;
}

SceneObject* AdNetworkKit::Overlay() {
    SceneObject* root = gOverlay.Get();
    return root && !root->IsDestroyPending() ? root : nullptr;
}

AdNetworkKit* AdNetworkKit::Showing() {
    for (auto& [name, kit] : Kits())
        if (kit->isShowing()) return kit.get();
    return nullptr;
}

void AdNetworkKit::SetPersonWatching(bool watching) {
    gPersonWatching = watching;
}

bool AdNetworkKit::personWatching() {
    return gPersonWatching;
}

void AdNetworkKit::UpdateAll() {
    for (auto& [name, kit] : Kits()) kit->Update();
}

AdNetworkKit::AdNetworkKit(std::string network) : network_(std::move(network)) {
    // The network's own stream: the same seed replays the same fills and skips, and the game's
    // sequence is left as it is.
    rng_ = Random::seed() ^ NameHash(network_);
}

AdNetworkKit::~AdNetworkKit() = default;

// Rates are read when a load comes due, but the latency is fixed by Load and the ad's length by
// Show, so a change here does not move loads or ads already under way.
void AdNetworkKit::Configure(const AdNetworkBehaviour& behaviour) {
    behaviour_ = behaviour;
}

void AdNetworkKit::CheckWorking() const {
    if (behaviour_.throwOnCalls) throw std::runtime_error(network_ + " kit: internal error");
}

void AdNetworkKit::Initialize(std::string appId, std::string appSignature,
                              std::vector<std::pair<std::string, AdFormat>> placements,
                              bool /*testMode*/) {
    CheckWorking();
    appId_ = std::move(appId);
    appSignature_ = std::move(appSignature);
    placements_ = std::move(placements);
    initialized_ = true;
    // A report left over from an earlier run is only picked up here. Update delivers it, so a
    // listener set between the two calls still hears it.
    if (PlayerPrefs::HasKey(Key("owed"))) {
        owed_ = std::make_unique<AdEvent>();
        owed_->serial = static_cast<std::uint64_t>(PlayerPrefs::GetInt(Key("owed")));
        owed_->placement = PlayerPrefs::GetString(Key("owedPlacement"));
        owed_->customData = PlayerPrefs::GetString(Key("owedData"));
        owed_->format = AdFormat::RewardedVideo;
    }
}

std::string AdNetworkKit::Key(std::string_view what) const {
    std::string key = "adkit.";
    key += network_;
    key += '.';
    key += what;
    return key;
}

// If the listener throws or the run ends before the delete, the record stays and a later
// Initialize picks it up. The same serial can therefore be reported twice, and a listener that
// grants rewards can tell the repeat by that number.
void AdNetworkKit::Complete(const AdEvent& e) {
    {
        PrefsBatch owed;
        PlayerPrefs::SetInt(Key("owed"), static_cast<int>(e.serial));
        PlayerPrefs::SetString(Key("owedPlacement"), e.placement);
        PlayerPrefs::SetString(Key("owedData"), e.customData);
        owed.Commit();
    }
    Raise(listener_.completed, e);
    PrefsBatch taken;
    for (const char* what : {"owed", "owedPlacement", "owedData"}) PlayerPrefs::DeleteKey(Key(what));
    taken.Commit();
}

AdFormat AdNetworkKit::FormatOf(std::string_view placement) const {
    for (const auto& [id, format] : placements_)
        if (id == placement) return format;
    return AdFormat::Interstitial;
}

bool AdNetworkKit::Chance(double p) {
    if (p <= 0) return false;
    if (p >= 1) return true;
    double u = static_cast<double>(SplitMix(rng_) >> 11) * (1.0 / 9007199254740992.0);
    return u < p;
}

void AdNetworkKit::Raise(const std::function<void(const AdEvent&)>& f, const AdEvent& e) {
    if (f) f(e);
}

void AdNetworkKit::Load(std::string_view placement) {
    CheckWorking();
    AdFormat format = FormatOf(placement);
    // FormatOf answers Interstitial for an unknown id, so its result cannot tell whether the
    // placement was configured.
    bool known = std::any_of(placements_.begin(), placements_.end(),
                             [&](const auto& p) { return p.first == placement; });
    if (!initialized_ || !known) {
        AdEvent e{std::string(placement), format, 0,
                  initialized_ ? "placement not configured" : "kit not initialized", ""};
        Raise(listener_.failed, e);
        return;
    }
    // One load at a time per placement: a second request joins the first.
    for (const Pending& p : pending_)
        if (p.placement == placement) return;
    pending_.push_back({std::string(placement), format,
                        Time::realtimeAsDouble() + std::max(0.0, behaviour_.loadLatency)});
}

bool AdNetworkKit::IsReady(std::string_view placement) const {
    CheckWorking();
    if (showing_) return false;
    return std::find(loaded_.begin(), loaded_.end(), placement) != loaded_.end();
}

bool AdNetworkKit::Show(std::string_view placement, std::string_view customData) {
    CheckWorking();
    auto it = std::find(loaded_.begin(), loaded_.end(), placement);
    // Showing() looks across all kits because they share the overlay and the time scale. A second
    // ad would save the frozen 0 as its previous time scale and later restore that.
    if (showing_ || it == loaded_.end() || Showing()) return false;
    loaded_.erase(it);
    AdFormat format = FormatOf(placement);
    // Showings are numbered across runs, so a report owed from an earlier run is told apart.
    serial_ = static_cast<std::uint64_t>(PlayerPrefs::GetInt(Key("shown"))) + 1;
    PlayerPrefs::SetInt(Key("shown"), static_cast<int>(serial_));
    AdEvent event{std::string(placement), format, serial_, "", std::string(customData)};
    // A banner never sets showing_, so it neither freezes the game nor opens the overlay, gets no
    // closed report and does not block another ad.
    if (format == AdFormat::Banner) {
        Raise(listener_.shown, event);
        return true;
    }
    auto s = std::make_unique<ShowingAd>();
    s->event = event;
    s->started = Time::realtimeAsDouble();
    s->length = format == AdFormat::RewardedVideo ? behaviour_.videoLength
                                                   : behaviour_.interstitialLength;
    s->closesEarlyAt = -1;
    if (format == AdFormat::RewardedVideo && Chance(behaviour_.earlyCloseChance)) {
        // The person gives up somewhere in the first half of the video.
        double u = static_cast<double>(SplitMix(rng_) >> 11) * (1.0 / 9007199254740992.0);
        // For a 15 s video, u = 0.5 gives 15 * 0.3 = 4.5 s after the start; the whole range runs
        // from 1.5 s to just under 7.5 s.
        s->closesEarlyAt = s->started + s->length * (0.1 + 0.4 * u);
    }
    s->previousTimeScale = Time::timeScale();
    showing_ = std::move(s);
    Time::SetTimeScale(0.0f);
    OpenOverlay();
    Raise(listener_.shown, showing_->event);
    return true;
}

void AdNetworkKit::CloseShowing() {
    if (!showing_) return;
    // A 15 s video started at 100 counts as skipped when closed at 110, and as completed from 115
    // on.
    bool early = Time::realtimeAsDouble() < showing_->started + showing_->length;
    Finish(early);
}

void AdNetworkKit::Finish(bool closedEarly) {
    // Emptying showing_ first means a listener can start the next ad at once without this call
    // wiping it; the reports below use the local copy. A video reports completed or skipped and
    // then closed, an interstitial only closed.
    std::unique_ptr<ShowingAd> s = std::move(showing_);
    CloseOverlay();
    // The game is given back as it was, unless it changed its own clock meanwhile.
    if (Time::timeScale() == 0.0f) Time::SetTimeScale(s->previousTimeScale);
    if (s->event.format == AdFormat::RewardedVideo) {
        if (closedEarly) {
            Raise(listener_.skipped, s->event);
        } else {
            Complete(s->event);
        }
    }
    Raise(listener_.closed, s->event);
}

void AdNetworkKit::Update() {
    if (owed_) {
        // Taken out before the report, so a listener that calls Update again does not have it
        // delivered twice.
        std::unique_ptr<AdEvent> owed = std::move(owed_);
        Complete(*owed);
    }
    double now = Time::realtimeAsDouble();
    // Loads that are due, oldest first; a listener may start another load meanwhile.
    std::vector<Pending> due;
    std::erase_if(pending_, [&](const Pending& p) {
        if (p.due > now) return false;
        due.push_back(p);
        return true;
    });
    for (const Pending& p : due) {
        AdEvent e{p.placement, p.format, 0, "", ""};
        bool offline =
            Application::internetReachability() == NetworkReachability::NotReachable;
        // The fill rate applies only to loads that did not fail: a failureRate of 0.2 and a
        // fillRate of 0.9 fill 0.8 * 0.9 = 72% of loads. An offline load draws no chance, so it
        // leaves the stream unmoved.
        if (offline) {
            e.error = "network unreachable";
        } else if (Chance(behaviour_.failureRate)) {
            e.error = "internal error";
        } else if (!Chance(behaviour_.fillRate)) {
            e.error = "no fill";
        }
        if (!e.error.empty()) {
            Raise(listener_.failed, e);
            continue;
        }
        // A placement may be loaded again while it is still listed. It is kept once, so two loads
        // allow one Show, though loaded is raised for both.
        if (std::find(loaded_.begin(), loaded_.end(), p.placement) == loaded_.end())
            loaded_.push_back(p.placement);
        Raise(listener_.loaded, e);
    }
    if (!showing_) return;
    if (showing_->closesEarlyAt >= 0 && now >= showing_->closesEarlyAt) {
        Finish(true);
        return;
    }
    if (Input::GetKeyDown(KeyCode::Escape)) {
        CloseShowing();
        return;
    }
    UpdateOverlay(now);
    // Without a person nobody may be there to press the button: the ad ends once its length has
    // run (and a moment more, so a watching bot sees the button).
    if (!gPersonWatching && now >= showing_->started + showing_->length + 2.0) Finish(false);
}

void AdNetworkKit::OpenOverlay() {
    CloseOverlay();
    SceneObject& root = CreateObject("AdOverlay");
    DontDestroyOnLoad(root);
    root.AddComponent<RectTransform>().Stretch();
    Image& back = root.AddComponent<Image>();
    back.color = Color(0.05f, 0.05f, 0.08f, 0.97f);
    SceneObject& title = CreateObject("AdNetworkText", &root.transform());
    title.AddComponent<RectTransform>().Place({0.5f, 0.6f}, {}, {900, 80});
    Text& t = title.AddComponent<Text>();
    t.text = network_ + (showing_->event.format == AdFormat::RewardedVideo ? " VIDEO AD" : " AD");
    t.fontSize = 48;
    SceneObject& close = CreateObject("AdCloseButton", &root.transform());
    close.AddComponent<RectTransform>().Place({1, 1}, {-20, -20}, {90, 90});
    close.AddComponent<Image>().color = Color(0.8f, 0.8f, 0.8f, 1);
    Button& b = close.AddComponent<Button>();
    b.onClick.Add([this] { CloseShowing(); });
    SceneObject& x = CreateObject("AdCloseText", &close.transform());
    x.AddComponent<Text>().text = "X";
    x.GetComponent<Text>()->color = Color::black();
    // UpdateOverlay finds the button by its object name, so the two strings must match. It appears
    // only after the ad's length has run, so pressing it ends a video as completed.
    close.SetActive(false);
    gOverlay = Ref<SceneObject>(&root);
}

void AdNetworkKit::UpdateOverlay(double now) {
    SceneObject* root = gOverlay.Get();
    // Without a panel there is no button to reveal, but the back key or the timeout in Update can
    // still end the ad.
    if (!root) return;
    if (Transform* close = root->transform().Find("AdCloseButton"))
        if (!close->gameObject().activeSelf() && now >= showing_->started + showing_->length)
            close->gameObject().SetActive(true);
}

void AdNetworkKit::CloseOverlay() {
    if (SceneObject* root = gOverlay.Get()) Destroy(root);
    gOverlay = {};
}

}  // namespace sable
