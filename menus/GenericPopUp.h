// The one message pop-up of the game: a title, a message, a main button whose action id the
// pop-up carries out itself, and an optional exit button. Callers instantiate a pop-up template,
// fill it with SetPopUp and keep no reference to it.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/event.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class GenericPopUp final : public Component {
public:
    // Resource path of the template that brings its own canvas (pop-ups raised in a level).
    static constexpr std::string_view kTemplatePath = "PrefabUI/GenericPopUp";

    // Action ids the main button carries out (compared for exact equality).
    static constexpr std::string_view kActionOK = "OK";
    static constexpr std::string_view kActionClose = "Close";
    static constexpr std::string_view kActionRateUs = "RATEUS";
    static constexpr std::string_view kActionPrivacyPolicy = "PrivacyPolicy";
    static constexpr std::string_view kActionWatchVideo = "WatchVideo";
    // Reward id asked for by "WatchVideo", and the message shown when no video started.
    static constexpr std::string_view kWatchVideoRewardId = "FreeCash200";
    static constexpr std::string_view kVideoNotAvailableMsg =
        "VIDEO ADS ARE NOT AVAILABLE TRY LATER";

    // --- template references ---
    Ref<Text> popUpTitleText;
    Ref<Text> MsgText;
    // Label of the main button.
    Ref<Text> ButtonText;
    // Label of the exit button.
    Ref<Text> ExitButtonText;
    // Action id carried out by the main button.
    std::string ButtonAction;
    // The exit button's object; shown only when the caller asks for it.
    Ref<SceneObject> ExitButton;

    // --- settings ---
    // The store's details address; the game's page is this with the query key `id` set to the
    // application identifier.
    std::string storeDetailsURL = "https://play.google.com/store/apps/details";
    std::string privacyPolicyURL = "https://sableops.example/privacy-policy";

    // Fills the pop-up: title, message, main-button label, action id; the exit-button label
    // becomes "EXIT"; the exit button is shown when `HasExitButton` is true, hidden otherwise.
    void SetPopUp(std::string_view Title, std::string_view Msg, std::string_view buttonText,
                  std::string_view Action, bool HasExitButton);
    // The same, with the exit-button label "LATER".
    void SetPopUpWithExit(std::string_view Title, std::string_view Msg, std::string_view buttonText,
                          std::string_view Action, bool HasExitButton);
    // The main button: carries out ButtonAction; an unknown id does nothing.
    void PopUpAction();
    // The exit button (and "OK"): click sound, then the pop-up object is destroyed.
    void ClosePopUp();

    // Raised with the title whenever a pop-up is filled (shown to the player), for instruments
    // such as the play trace. Handlers are dropped by Engine::Reset.
    static Event<std::string_view>& PopUpShown();

    // The address opened by "RATEUS": storeDetailsURL with `id` = the application identifier.
    std::string GameStorePageURL() const;

private:
    void Fill(std::string_view Title, std::string_view Msg, std::string_view buttonText,
              std::string_view Action, bool HasExitButton, std::string_view exitLabel);
    // Asks the ad manager for the "FreeCash200" video; true when one started.
    bool AskForRewardedVideo();
};

}  // namespace sable
