// The game's first scene: asks once for consent to the privacy policy, then creates the
// persistent service objects and loads the main menu "MainMenuUI" behind a progress bar.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class StarterScriptConsent final : public Component {
public:
    static constexpr std::string_view kMenuScene = "MainMenuUI";
    static constexpr std::string_view kConsentRequired = "consentRequired";
    static constexpr std::string_view kConsented = "Consented";

    // The persistent service objects, created when loading starts (after consent).
    const Template* pluginMangers = nullptr;
    Ref<SceneObject> panel;          // the consent panel; may be absent
    Ref<SceneObject> loadingPanel;   // may be absent
    Ref<Image> loadingFiller;        // may be absent; fill 0..1
    // Setting: the privacy-policy page.
    std::string privacyPolicyURL;

    // Writes "consentRequired" when there is no answer yet; loads at once when consent was
    // given or there is no panel to ask with, else shows the panel.
    void Awake() override;
    // Log output off for the whole run.
    void Start() override;

    void ReadBtnClicked();
    void AcceptBtnClicked();

    // Loading has started (it starts once).
    bool loadingStarted() const { return loading_; }

private:
    void StartLoading();
    Routine Loading();
    bool loading_ = false;
};

}  // namespace sable
