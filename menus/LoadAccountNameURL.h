// The more-games link: fetches, once per run, a small XML document naming the maker's
// developer page on the app store, and opens that page from the main menu's more-games button.
// Only an https address on exactly the configured store host is ever opened.
#pragma once

#include <string>
#include <string_view>

#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/core/single_service.h"
#include "platform/services/web.h"

namespace sable {

class MainUIController;

class LoadAccountNameURL final : public Component {
public:
    using Service = SingleService<LoadAccountNameURL>;
    static LoadAccountNameURL* Instance() { return Service::Instance(); }

    static constexpr std::string_view kDocumentNode = "/AccountURL/URL";
    static constexpr std::string_view kPopUpTitle = "MORE GAMES";
    static constexpr std::string_view kPopUpMsg =
        "SORRY! MORE GAMES ARE NOT AVAILABLE RIGHT NOW TRY LATER!";

    // --- settings ---
    // The document's address, tried first, and the fallback tried once after it fails.
    std::string cloudURLFromDropbox;
    std::string cloudURLFromGDrive;
    // The app store's host name: the only host a more-games link may lead to.
    std::string storeHost;
    // Limits of each fetch.
    WebRequestOptions requestOptions;

    // --- state ---
    bool checkedLinkOfGDrive = false;
    bool isURLoaded = false;
    std::string accountMoreGameURL;
    Ref<MainUIController> ref_MainUIController;

    // The first loader registers and survives scene loads; a later copy destroys itself.
    void Awake() override;
    // Starts fetching the document.
    void Start() override;

    // The main menu's more-games button.
    void MoreGamesClicked();

    // The fetch has ended, with or without a link (for tools and tests).
    bool isFetchDone() const { return fetchDone_; }

    // True when `url` (surrounding blanks ignored) is an https address whose host is exactly
    // `host` (letter case aside), with no user part and no port other than 443.
    static bool IsStoreAddress(std::string_view url, std::string_view host);

private:
    Routine LoadData();
    bool registered_ = false;
    bool fetchDone_ = false;
};

}  // namespace sable
