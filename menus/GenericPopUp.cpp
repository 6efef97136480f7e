/*
 * Both public fill methods pass through Fill, which writes the texts, stores the action id and
 * raises PopUpShown. When the main button is pressed, PopUpAction compares the stored id with the
 * known ones and carries out the match, in several cases ending in ClosePopUp.
 */
#include "menus/GenericPopUp.h"

#include "menus/MenuAds.h"
#include "mission_play/SoundHooks.h"
#include "platform/core/engine.h"
#include "platform/services/application.h"

namespace sable {

void GenericPopUp::SetPopUp(std::string_view Title, std::string_view Msg,
                            std::string_view buttonText, std::string_view Action,
                            bool HasExitButton) {
    Fill(Title, Msg, buttonText, Action, HasExitButton, "EXIT");
}

void GenericPopUp::SetPopUpWithExit(std::string_view Title, std::string_view Msg,
                                    std::string_view buttonText, std::string_view Action,
                                    bool HasExitButton) {
    Fill(Title, Msg, buttonText, Action, HasExitButton, "LATER");
}

void GenericPopUp::Fill(std::string_view Title, std::string_view Msg, std::string_view buttonText,
                        std::string_view Action, bool HasExitButton, std::string_view exitLabel) {
    if (Text* t = popUpTitleText.Get()) t->text = Title;
    if (Text* t = MsgText.Get()) t->text = Msg;
    if (Text* t = ButtonText.Get()) t->text = buttonText;
    if (Text* t = ExitButtonText.Get()) t->text = exitLabel;
    ButtonAction = Action;
    if (SceneObject* exit = ExitButton.Get()) exit->SetActive(HasExitButton);
    // Raised last, so handlers run when the texts, action and exit button are already set.
    PopUpShown().Invoke(Title);
}

Event<std::string_view>& GenericPopUp::PopUpShown() {
    static Event<std::string_view> shown;
    // The static initialiser runs once, on the first call, so the reset hook is registered a
    // single time however many pop-ups are filled.
    static bool hooked = [] {
        Engine::OnReset([] { shown.Clear(); });
        return true;
    }();
    (void)hooked;
    return shown;
}

void GenericPopUp::PopUpAction() {
    if (ButtonAction == kActionOK) {
        ClosePopUp();
    } else if (ButtonAction == kActionClose) {
        // Unlike "OK", this only hides the object: it is not destroyed and no click sound is
        // played.
        gameObject().SetActive(false);
    } else if (ButtonAction == kActionRateUs) {
        Application::OpenURL(GameStorePageURL());
        ClosePopUp();
    } else if (ButtonAction == kActionPrivacyPolicy) {
        Application::OpenURL(privacyPolicyURL);
        ClosePopUp();
    } else if (ButtonAction == kActionWatchVideo) {
        if (AskForRewardedVideo()) {
            ClosePopUp();
        } else if (Text* msg = MsgText.Get()) {
            // The pop-up stays open with its action unchanged, so pressing the button again asks
            // for a video again.
            msg->text = kVideoNotAvailableMsg;
        }
    }
}

void GenericPopUp::ClosePopUp() {
    SoundHooks::PlayButtonClick();
    Destroy(gameObject());
}

std::string GenericPopUp::GameStorePageURL() const {
    std::string url = storeDetailsURL;
    // An address without a query gets "?id=", while one that already contains a "?" gets "&id=",
    // keeping its existing keys.
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += "id=";
    url += Application::identifier();
    return url;
}

bool GenericPopUp::AskForRewardedVideo() {
    return MenuAds::isAnyRewardedVideoAvailable(kWatchVideoRewardId);
}

}  // namespace sable
