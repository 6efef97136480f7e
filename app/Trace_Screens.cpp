// The trace's watch on the screens: which one the player sees, written when it changes.
#include "app/Trace.h"

#include "menus/MainUIController.h"
#include "menus/StarterScriptConsent.h"
#include "mission_play/BaseUI.h"
#include "mission_play/InGameController.h"

namespace sable {

void Trace::FindScreens() {
    starter_ = FindObjectOfType<StarterScriptConsent>(true);
    menu_ = FindObjectOfType<MainUIController>(true);
    shownScreen_.clear();
}

void Trace::PollScreens() {
    std::string shown;
    auto visible = [](const SceneObject* o) { return o && o->activeInHierarchy(); };
    if (const StarterScriptConsent* starter = starter_.Get()) {
        if (visible(starter->panel.Get())) shown = starter->panel->name();
        if (visible(starter->loadingPanel.Get())) shown = starter->loadingPanel->name();
    } else if (const MainUIController* menu = menu_.Get()) {
        for (const Ref<SceneObject>& screen : menu->MenuScreens)
            if (visible(screen.Get())) shown = screen->name();
        if (visible(menu->LoadingPanle.Get())) shown = menu->LoadingPanle->name();
    } else if (ended_) {
        // The result screens come up once the level has ended (then looked for every poll
        // until one shows).
        if (shownScreen_.empty() || shownScreen_ == "level")
            for (const BaseUI* screen : FindObjectsOfType<BaseUI>())
                if (screen->GO_TotalKill) shown = screen->name();
        if (shown.empty()) return;
    } else {
        return;
    }
    if (shown.empty() || shown == shownScreen_) return;
    shownScreen_ = shown;
    Write("screen", {{"name", shown}});
}

}  // namespace sable
