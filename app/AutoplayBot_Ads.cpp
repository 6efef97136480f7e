// The bot and the adverts: what a patient player does with them.
#include "app/AutoplayBot.h"
#include "platform/ads/ad_network.h"

namespace sable {
namespace {

// Losses of one level after which the bot takes the unlock-level offer.
constexpr int kLossesBeforeUnlock = 2;
// Frames the bot takes to see the close button before it taps it.
constexpr int kAdReadFrames = 20;
// Frames the bot waits at a result screen for its video offer to become tappable.
constexpr int kOfferWaitFrames = 600;

}  // namespace

bool AutoplayBot::WatchAd() {
    // The panel is the one the kits put up; no search of the scene is needed.
    SceneObject* overlay = AdNetworkKit::Overlay();
    if (!overlay || !overlay->activeInHierarchy()) {
        adFrames_ = 0;
        return false;
    }
    // A full-screen ad covers everything: nothing under it can be reached until it closes.
    ReleaseAll();
    ++adFrames_;
    if (Transform* close = overlay->transform().Find("AdCloseButton")) {
        SceneObject& button = close->gameObject();
        if (button.activeInHierarchy() && adFrames_ >= kAdReadFrames) {
            if (Button* b = button.GetComponent<Button>(); b && UI::Click(*b)) ++stats_.adsClosed;
        }
    }
    return true;
}

bool AutoplayBot::TakeVideoOffer(Transform& resultBody) {
    if (videoOfferTaken_) return false;
    const char* offer = resultWon_ ? "DoubleRewardButton"
                                   : (lossesInRow_ + 1 >= kLossesBeforeUnlock ? "UnlockLevelVideoButton"
                                                                              : nullptr);
    if (!offer) return false;
    Transform* t = resultBody.Find(offer);
    if (!t) return false;
    Button* b = t->gameObject().GetComponent<Button>();
    if (!b) return false;
    // The offer pops in with the screen's sequence: the bot gives it a few seconds to appear.
    if (!t->gameObject().activeInHierarchy() || !UI::IsClickable(*b))
        return resultFrames_ < kOfferWaitFrames;
    videoOfferTaken_ = true;
    if (UI::Click(*b)) ++stats_.videoOffersTaken;
    // Whatever the answer (a video, or a "no video" pop-up), the bot looks again next frame.
    return true;
}

}  // namespace sable
