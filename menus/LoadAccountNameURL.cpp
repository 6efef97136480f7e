/*
 * LoadData tries the first address and, if that fails, the fallback, leaving the link in
 * accountMoreGameURL with isURLoaded set. MoreGamesClicked does not wait for the fetch: it opens
 * the link if one is loaded and passes IsStoreAddress, and otherwise shows the not-available
 * pop-up.
 */
#include "menus/LoadAccountNameURL.h"

#include <memory>

#include "menus/GenericPopUp.h"
#include "menus/MainUIController.h"
#include "mission_play/SoundHooks.h"
#include "platform/core/log.h"
#include "platform/services/application.h"
#include "platform/services/xml.h"

namespace sable {
namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view Trimmed(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Folds only A to Z, so comparisons do not depend on the locale.
char Lower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (Lower(a[i]) != Lower(b[i])) return false;
    return true;
}

}  // namespace

bool LoadAccountNameURL::IsStoreAddress(std::string_view url, std::string_view host) {
    url = Trimmed(url);
    if (host.empty()) return false;
    // Whatever a browser might read differently (blanks, controls, backslashes) is refused.
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7F || c == '\\') return false;
    constexpr std::string_view scheme = "https://";
    if (url.size() < scheme.size() || !EqualsIgnoringCase(url.substr(0, scheme.size()), scheme))
        return false;
    std::string_view rest = url.substr(scheme.size());
    // The authority ends at the first slash, question mark or hash, or at the end of the string.
    // "Shop:443" then loses its port and matches the host "shop", while "shop.other" fails because
    // the whole name is compared.
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    // Text before an "@" is user information, not the host, so such an address is refused rather
    // than split.
    if (authority.find('@') != std::string_view::npos) return false;
    if (const std::size_t colon = authority.find(':'); colon != std::string_view::npos) {
        // A colon with nothing after it is refused too, since the empty port is not "443".
        if (authority.substr(colon + 1) != "443") return false;
        authority = authority.substr(0, colon);
    }
    return EqualsIgnoringCase(authority, host);
}

void LoadAccountNameURL::Awake() {
    // A copy whose claim is refused keeps registered_ false, so its Start fetches nothing.
    if (!Service::Claim(this)) return;
    registered_ = true;
}

void LoadAccountNameURL::Start() {
    if (registered_) StartRoutine("LoadData", LoadData());
}

Routine LoadAccountNameURL::LoadData() {
    // At most two passes: the first failure switches to the fallback address and sets
    // checkedLinkOfGDrive, and a second failure finds that flag set and leaves the loop. Offline,
    // both passes end without a wait.
    while (true) {
        std::string error;
        std::shared_ptr<WebRequest> request;
        if (Application::internetReachability() == NetworkReachability::NotReachable) {
            // Offline, the request could only fail; it is not sent.
            error = cloudURLFromDropbox + ": no internet connection";
        } else {
            request = WebRequest::Get(cloudURLFromDropbox, requestOptions);
            // Bounded: every request ends by its own time limit.
            co_await WaitUntil([&request] { return request->isDone(); });
            if (request->result() != WebResult::Success) error = request->error();
        }
        if (!error.empty()) {
            Log::Warning("ERROR: " + error);
            isURLoaded = false;
            if (checkedLinkOfGDrive) break;
            Log::Warning("DropBox Link Not Working");
            checkedLinkOfGDrive = true;
            cloudURLFromDropbox = cloudURLFromGDrive;
            continue;
        }
        const XmlDocument document = XmlDocument::Parse(request->text());
        // Only a failed request leads to the fallback. A document that arrives but is malformed or
        // lacks the node ends the fetch without a link.
        const std::string link = document.ok() ? document.SelectText(kDocumentNode) : "";
        if (!link.empty()) {
            // Trimmed here because IsStoreAddress ignores surrounding blanks, but OpenURL is
            // handed the stored string as it is.
            accountMoreGameURL = std::string(Trimmed(link));
            isURLoaded = true;
        } else {
            Log::Warning("The more-games document at " + request->url() + " has no " +
                         std::string(kDocumentNode) +
                         (document.ok() ? std::string() : " (" + document.error() + ")"));
        }
        break;
    }
    fetchDone_ = true;
}

void LoadAccountNameURL::MoreGamesClicked() {
    SoundHooks::PlayButtonClick();
    if (isURLoaded && IsStoreAddress(accountMoreGameURL, storeHost)) {
        Application::OpenURL(accountMoreGameURL);
        return;
    }
    // A menu already marked for destruction is looked up anew, so the pop-up is not attached to an
    // object about to vanish.
    if (!ref_MainUIController || ref_MainUIController->IsDestroyPending())
        ref_MainUIController = FindObjectOfType<MainUIController>();
    if (MainUIController* menu = ref_MainUIController.Get())
        menu->ShowPopUp(menu->PopUp2, kPopUpTitle, kPopUpMsg, "OK", GenericPopUp::kActionOK,
                        false);
}

}  // namespace sable
