/*
 * Moves through the menu scenes by looking at which named objects are visible and tapping at most
 * one button a look. Think is the entry: it notices a changed scene, lets OnNewScene classify it,
 * then clears ads and pop-ups before acting on the screen below. Every tap goes through
 * TapWhenRead, which holds back until the button has been read, so one tap spans several calls. A
 * locked level sets problem_, which ends all tapping for good. LockedLevelProblem stands apart and
 * judges a call from the save file alone.
 */
#include "app/MenuPilot.h"

#include <filesystem>

#include "platform/services/prefs.h"

namespace sable {
namespace {

constexpr const char* kSelectedLevelSprite = "LevelButtonSelected";

// Null passes straight through, so a lookup that found nothing can be nested in the call. A button
// on the object itself wins over one on a child.
Button* ButtonOn(SceneObject* object) {
    if (!object) return nullptr;
    if (Button* b = object->GetComponent<Button>()) return b;
    return object->GetComponentInChildren<Button>();
}

bool Visible(const SceneObject* o) {
    return o && o->activeInHierarchy() && !o->IsDestroyPending();
}

}  // namespace

MenuPilot::Goal MenuPilot::GoalFor(const std::string& mission,
                                   const std::vector<Mission>& catalogue) {
    Goal goal;
    goal.mission = mission;
    // The place in the catalogue decides, not the name: entry 0 is reached by StoryButton and
    // entry 1 by SurvivalButton. A later "Bonus Mission" gets MissionsButton, then
    // "MissionButton_Bonus Mission", and so does a name the catalogue lacks.
    if (!catalogue.empty() && catalogue[0].MissionName == mission)
        goal.route = {"StoryButton"};
    else if (catalogue.size() > 1 && catalogue[1].MissionName == mission)
        goal.route = {"SurvivalButton"};
    else
        goal.route = {"MissionsButton", "MissionButton_" + mission};
    return goal;
}

MenuPilot::MenuPilot(Goal goal) : goal_(std::move(goal)) {}

// Clears what belongs to one visit. firstLevelDone_, problem_ and taps_ outlive it on purpose,
// since they describe the whole run.
void MenuPilot::OnNewScene() {
    kind_ = Kind::None;
    marker_.Reset();
    reading_.Reset();
    levelPicked_ = false;
    started_ = false;
    for (const auto& object : AllSceneObjects()) {
        // An object that outlives its scene would be a useless marker: it would not go empty when
        // the menu does.
        if (object->IsDestroyPending() || object->sceneName() == "DontDestroyOnLoad") continue;
        if (object->name() == "ConsentPanel") kind_ = Kind::Consent;
        if (object->name() == "MainMenu" && object->GetComponent<Image>()) kind_ = Kind::Menu;
        if (kind_ != Kind::None) {
            marker_ = object.get();
            break;
        }
    }
}

SceneObject* MenuPilot::Shown(const char* name) {
    SceneObject* o = SceneObject::Find(name);
    return Visible(o) ? o : nullptr;
}

// True means there was a button to deal with, not that a tap landed; only taps_ tells that.
bool MenuPilot::TapWhenRead(Button* button) {
    switch (reading_.Look(button)) {
        case ButtonReading::Step::Nothing: return false;
        case ButtonReading::Step::Reading: return true;
        case ButtonReading::Step::Done: break;
    }
    // Where a finger would land: the middle of the button's rectangle (something laid over it
    // takes the tap instead, and the pilot looks again).
    if (UI::ClickAt(UI::RectOf(button->gameObject()).center())) ++taps_;
    return true;
}

bool MenuPilot::CloseAds() {
    // A full-screen ad (a network's or our own) covers the menu until its close button shows.
    for (const auto& o : AllSceneObjects()) {
        if (o->transform().parent() || !Visible(o.get())) continue;
        const char* close = o->name() == "AdOverlay"            ? "AdCloseButton"
                            : o->name() == "CustomFullScreenAd" ? "CustomAdCloseButton"
                                                                : nullptr;
        if (!close) continue;
        Transform* t = o->transform().Find(close);
        SceneObject* button = t ? &t->gameObject() : nullptr;
        // With no visible close button yet there is nothing to tap, but the caller still returns
        // true, so nothing under the ad is tried.
        TapWhenRead(Visible(button) ? ButtonOn(button) : nullptr);
        return true;
    }
    return false;
}

bool MenuPilot::HandlePopUps() {
    // A request (rate us, free cash) is put off; a notice is acknowledged; a side panel that
    // came up is closed.
    SceneObject* closer = Shown("ExitButton");
    if (!closer) closer = Shown("PopUpButton");
    // NoButton counts only while ExitPanel is up.
    if (!closer && Shown("ExitPanel")) closer = Shown("NoButton");
    if (!closer) closer = Shown("CloseSettingsButton");
    if (!closer) closer = Shown("StoreBackButton");
    if (!closer) return false;
    TapWhenRead(ButtonOn(closer));
    return true;
}

void MenuPilot::AtLevelSelection(SceneObject& screen) {
    // The shown mission's level buttons.
    SceneObject* levels = nullptr;
    // There is no early exit, so the last active "Levels_" child is the one used.
    for (std::size_t i = 0; i < screen.transform().childCount(); ++i) {
        SceneObject& child = screen.transform().GetChild(i)->gameObject();
        if (child.name().starts_with("Levels_") && child.activeInHierarchy()) levels = &child;
    }
    if (!levels) return;
    if (!levelPicked_) {
        Button* target = nullptr;
        // The asked-for level applies until a start tap has landed; after that the screen's own
        // selection is followed.
        if (goal_.level && !firstLevelDone_) {
            Transform* t = levels->transform().Find("LevelButton_" + std::to_string(*goal_.level));
            target = t ? ButtonOn(&t->gameObject()) : nullptr;
            if (target && !target->interactable && !goal_.allowLocked) {
                problem_ = "level " + std::to_string(*goal_.level) + " of \"" + goal_.mission +
                           "\" is locked for this save";
                return;
            }
            if (target && !target->interactable) {
                // The development shortcut: the locked level's button is pressed as if open.
                target->interactable = true;
            }
        } else {
            for (std::size_t i = 0; i < levels->transform().childCount() && !target; ++i) {
                SceneObject& b = levels->transform().GetChild(i)->gameObject();
                const Image* bg = b.GetComponent<Image>();
                if (bg && bg->sprite == kSelectedLevelSprite) target = ButtonOn(&b);
            }
        }
        if (!target) return;
        const int before = taps_;
        TapWhenRead(target);
        // Set only when the tap landed, so a blocked one is tried again at a later look.
        if (taps_ > before) levelPicked_ = true;
        return;
    }
    if (started_) return;
    const int before = taps_;
    TapWhenRead(ButtonOn(Shown("StartButton")));
    if (taps_ > before) {
        started_ = true;
        firstLevelDone_ = true;
    }
}

bool MenuPilot::Think() {
    const std::string& active = SceneManager::GetActiveSceneName();
    // The name alone would miss a reload of the same scene; the emptied marker catches it. In a
    // scene with no menu found the marker stays empty, so each look searches again and finds a
    // panel that appears late.
    if (active != scene_ || !marker_) {
        scene_ = active;
        OnNewScene();
    }
    if (kind_ == Kind::None) return false;
    if (!problem_.empty()) return true;
    if (kind_ == Kind::Consent) {
        if (CloseAds()) return true;
        TapWhenRead(ButtonOn(Shown("AcceptButton")));
        return true;
    }
    // Once start is tapped, nothing more is touched until a new scene resets started_.
    if (started_ || Shown("LoadingPanle")) return true;
    if (CloseAds() || HandlePopUps()) return true;
    if (SceneObject* level = Shown("LevelSelection")) {
        AtLevelSelection(*level);
        return true;
    }
    if (Shown("MainMenu")) {
        if (!goal_.route.empty()) TapWhenRead(ButtonOn(Shown(goal_.route[0].c_str())));
        return true;
    }
    if (Shown("MissionSelection")) {
        if (goal_.route.size() > 1) {
            TapWhenRead(ButtonOn(Shown(goal_.route[1].c_str())));
        } else {
            // A one-button route starts from the main menu, so this screen is a wrong turn.
            TapWhenRead(ButtonOn(Shown("BackButton")));
        }
        return true;
    }
    // Any other screen (the weapons screen): back to where the pilot knows its way.
    TapWhenRead(ButtonOn(Shown("BackButton")));
    return true;
}

std::string LockedLevelProblem(const GlobalOptions& global, const PlayOptions& options,
                               const std::vector<Mission>& catalogue) {
    if (options.unlocked || !options.level) return "";
    const std::string mission = options.mission ? *options.mission : StoredMission(global, catalogue);
    const std::filesystem::path path = ResolveDataDir(global.dataDir) / kPrefsFileName;
    int unlocked = 0;  // a fresh save opens the first level of every mission
    if (std::filesystem::exists(path)) unlocked = PrefsStore::OpenFile(path)->GetInt(mission);
    // The stored number counts levels opened beyond the first. With 2 stored, level 3 passes (3 -
    // 1 <= 2), while level 4 is refused with "levels 1 to 3 are open".
    if (*options.level - 1 <= unlocked) return "";
    const int open = unlocked + 1;
    return "level " + std::to_string(*options.level) + " of \"" + mission +
           "\" is locked for this save (" +
           (open == 1 ? std::string("only level 1 is") : "levels 1 to " + std::to_string(open) + " are") +
           " open); pass --unlocked to play it anyway";
}

}  // namespace sable
