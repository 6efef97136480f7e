#include "menus/StarterScriptConsent.h"

#include <memory>

#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/services/application.h"
#include "platform/services/prefs.h"

namespace sable {

void StarterScriptConsent::Awake() {
    if (!PlayerPrefs::HasKey(prefkeys::PrivacyPolicy))
        PlayerPrefs::SetString(prefkeys::PrivacyPolicy, kConsentRequired);
    SceneObject* consent = panel.Get();
    if (!consent || PlayerPrefs::GetString(prefkeys::PrivacyPolicy) == kConsented) {
        StartLoading();
    } else {
        consent->SetActive(true);
    }
}

void StarterScriptConsent::Start() {
    // Log lines are for developers; the player's run keeps quiet.
    Log::SetEnabled(false);
}

void StarterScriptConsent::ReadBtnClicked() {
    SoundHooks::PlayButtonClick();
    Application::OpenURL(privacyPolicyURL);
}

void StarterScriptConsent::AcceptBtnClicked() {
    SoundHooks::PlayButtonClick();
    PlayerPrefs::SetString(prefkeys::PrivacyPolicy, kConsented);
    StartLoading();
}

void StarterScriptConsent::StartLoading() {
    // The accept button stays up for a frame after a tap; a second tap starts nothing.
    if (loading_) return;
    loading_ = true;
    StartRoutine("Loading", Loading());
}

Routine StarterScriptConsent::Loading() {
    if (SceneObject* p = loadingPanel.Get()) p->SetActive(true);
    if (SceneObject* p = panel.Get()) p->SetActive(false);
    if (pluginMangers) Instantiate(*pluginMangers);
    const float start = Random::Range(0.005f, 0.15f);
    if (Image* bar = loadingFiller.Get()) bar->SetFillAmount(start);
    co_await WaitForSecondsRealtime(2.0f);
    // An unknown scene answers done at once, so this wait always ends.
    std::shared_ptr<AsyncOperation> load = SceneManager::LoadSceneAsync(kMenuScene);
    co_await WaitForSecondsRealtime(0.2f);
    while (!load->isDone()) {
        if (Image* bar = loadingFiller.Get(); bar && load->progress() > start)
            bar->SetFillAmount(load->progress());
        co_await WaitForSecondsRealtime(0.1f);
    }
}

}  // namespace sable
