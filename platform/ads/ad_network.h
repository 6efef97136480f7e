// The advertising networks' software kits, as the game's adapters see them.
//
// No real ad network runs on our machines, so every kit here is simulated: it takes the narrow
// calls a real kit takes (initialise with an app id and placement ids, load, ready?, show) and
// answers through the callbacks a real kit raises (loaded, failed, shown, closed, completed,
// skipped). How a network behaves — how often it fills, how slowly it loads, how long its
// videos run, how often a person closes one early — is a setting (content data), and every
// chance is drawn from a stream seeded by the game's seed, so a seed replays the same ads.
// With the application offline every load fails.
//
// A shown ad is a full-screen panel naming the network over the frozen game (the time scale is
// 0 while it shows): "AdOverlay" with "AdNetworkText" and a close button "AdCloseButton" that
// appears after the ad's length. Closing a video before its end (the back key) counts as
// skipped. Unless a person is watching, an ad nobody closes closes itself once its length has
// run on the real clock.
//
// Credentials (app ids, signatures, placement ids) are kept inside the kit and never written
// to the log, the trace or an error message.
//
// Like a real network that owes a reward until the app has taken it, a kit records a completed
// video in the preferences store ("adkit.<network>.owed", with the showing's number, which
// counts on across runs) before it reports it, and clears the record once the report returned.
// A run that ended in between (a crash, a kill) hears of the video again when its kit starts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace sable {

class SceneObject;

enum class AdFormat { Interstitial, RewardedVideo, Banner };

// How one simulated network behaves. Chances are 0..1, times are real seconds.
struct AdNetworkBehaviour {
    double fillRate = 0.9;          // a load that does not fail finds an ad this often
    double failureRate = 0.0;       // a load ends in an error this often
    double loadLatency = 1.0;       // from a load to its outcome
    double videoLength = 15.0;      // how long a rewarded video plays
    double interstitialLength = 5.0;  // until an interstitial's close button shows
    double earlyCloseChance = 0.0;  // a person closes a video before its end this often
    bool throwOnCalls = false;      // every call raises an error (a broken kit, for tests)
};

// What a kit reports. `placement` is the placement id the call named; `serial` numbers the
// showings of this kit, so a listener can tell one video's reports from the next one's.
struct AdEvent {
    std::string placement;
    AdFormat format = AdFormat::Interstitial;
    std::uint64_t serial = 0;
    std::string error;       // for failed loads
    std::string customData;  // what the game passed with Show (a reward id), handed back
};

struct AdKitListener {
    std::function<void(const AdEvent&)> loaded, failed, shown, closed, completed, skipped;
};

class AdNetworkKit {
public:
    // The kit of `network` ("Facebook", "Chartboost", "Lumen"), made on first use and kept
    // for the run (Engine::Reset starts fresh kits).
    static AdNetworkKit& Get(std::string_view network);
    // The ad showing now on any network, or nullptr.
    static AdNetworkKit* Showing();
    // The full-screen panel of the ad showing now, or nullptr. Transient.
    static SceneObject* Overlay();
    // Every kit's Update, for runners that have no adapter to drive them.
    static void UpdateAll();
    // Whether a person sits at the screen to close ads (the window with a player); otherwise an
    // ad nobody closes ends by itself once its length has run. Off until a front end says so.
    static void SetPersonWatching(bool watching);
    static bool personWatching();

    explicit AdNetworkKit(std::string network);
    ~AdNetworkKit();
    AdNetworkKit(const AdNetworkKit&) = delete;
    AdNetworkKit& operator=(const AdNetworkKit&) = delete;

    const std::string& network() const { return network_; }
    void Configure(const AdNetworkBehaviour& behaviour);
    const AdNetworkBehaviour& behaviour() const { return behaviour_; }

    // Starts the kit for the app; the placements are the ids the game will load and show.
    // Throws (as a real kit may) when the kit is broken.
    void Initialize(std::string appId, std::string appSignature,
                    std::vector<std::pair<std::string, AdFormat>> placements, bool testMode);
    bool IsInitialized() const { return initialized_; }

    void SetListener(AdKitListener listener) { listener_ = std::move(listener); }
    // The adapter listening now; tests replay a network's reports through it in any order.
    const AdKitListener& listener() const { return listener_; }
    void ClearListener() { listener_ = {}; }

    // Starts loading an ad for the placement; the outcome arrives after the load latency.
    // A placement the kit was not initialised with fails at once with an error naming it.
    void Load(std::string_view placement);
    // An ad of the placement can be shown at once.
    bool IsReady(std::string_view placement) const;
    // Shows the loaded ad of the placement; false (nothing happens) when none is ready.
    // `customData` comes back with the showing's reports.
    bool Show(std::string_view placement, std::string_view customData = {});
    // The person closes the ad showing now (its close button, or the back key before it shows).
    void CloseShowing();
    // Forgets every loaded ad and every load under way (a network expiring its cache).
    void DiscardLoaded() {
        loaded_.clear();
        pending_.clear();
    }
    // Advances loads and the showing ad on the real clock; called every frame.
    void Update();

    bool isShowing() const { return showing_ != nullptr; }
    // How many placement ids the kit holds (credentials themselves cannot be read back).
    std::size_t placementCount() const { return placements_.size(); }

private:
    struct Pending {
        std::string placement;
        AdFormat format;
        double due;
    };
    struct ShowingAd {
        AdEvent event;
        double started;
        double length;
        double closesEarlyAt;  // < 0: the person watches to the end
        float previousTimeScale;
    };

    void CheckWorking() const;
    std::string Key(std::string_view what) const;
    void Complete(const AdEvent& e);
    AdFormat FormatOf(std::string_view placement) const;
    bool Chance(double p);
    void Raise(const std::function<void(const AdEvent&)>& f, const AdEvent& e);
    void Finish(bool closedEarly);
    void OpenOverlay();
    void UpdateOverlay(double now);
    void CloseOverlay();

    std::string network_;
    AdNetworkBehaviour behaviour_;
    std::uint64_t rng_ = 0;
    bool initialized_ = false;
    std::string appId_, appSignature_;
    std::vector<std::pair<std::string, AdFormat>> placements_;
    std::vector<Pending> pending_;
    std::vector<std::string> loaded_;
    std::unique_ptr<ShowingAd> showing_;
    std::uint64_t serial_ = 0;
    AdKitListener listener_;
    std::unique_ptr<AdEvent> owed_;  // a completion of an earlier run, reported on the next Update
};

}  // namespace sable
