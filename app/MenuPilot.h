// The autoplay bot's way through the menus: the consent panel, the main menu, the mission and
// level choice and the start button, read from what the screens show and done by taps, as a
// player would. The runner says which buttons lead to the mission; the pilot finds them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/Cli.h"
#include "app/ButtonReading.h"
#include "app/PlayCommand.h"
#include "mission_play/Mission.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class MenuPilot {
public:
    struct Goal {
        // Buttons tapped from the main menu to reach the mission's level selection, e.g.
        // {"StoryButton"} or {"MissionsButton", "MissionButton_Bonus Mission"}.
        std::vector<std::string> route;
        // The level to pick the first time (1 for the first); unset: the one the screen shows
        // selected. Later visits always take the selected one (the next after a win).
        std::optional<int> level;
        // A locked level is selected all the same (the development shortcut); otherwise the
        // pilot stops with a problem.
        bool allowLocked = false;
        // For messages.
        std::string mission;
    };

    // The buttons that lead to `mission` of the catalogue: the story and survival modes have
    // their own buttons on the main menu; every other mission is on the mission screen.
    static Goal GoalFor(const std::string& mission, const std::vector<Mission>& catalogue);

    explicit MenuPilot(Goal goal);

    // One look at a menu scene and at most one tap. False when the active scene is not a menu
    // scene (the level is the bot's), true when the pilot looked after it.
    bool Think();

    // Why the pilot stopped ("" while it goes on): a locked level it may not pick.
    const std::string& problem() const { return problem_; }
    // Taps made so far (for tests).
    int taps() const { return taps_; }

private:
    enum class Kind { None, Consent, Menu };
    void OnNewScene();
    bool TapWhenRead(Button* button);
    bool CloseAds();
    bool HandlePopUps();
    void AtLevelSelection(SceneObject& screen);
    SceneObject* Shown(const char* name);

    Goal goal_;
    std::string problem_;
    Kind kind_ = Kind::None;
    std::string scene_;
    Ref<SceneObject> marker_;   // an object of the menu scene; empty once the scene is gone
    // The button being read before the tap: a person reads a screen for 20 frames of 1/60 s.
    ButtonReading reading_{20};
    bool levelPicked_ = false;
    bool firstLevelDone_ = false;  // the goal's level was played; later visits take the selected
    bool started_ = false;
    int taps_ = 0;
};

// A call that would play a level this save has not unlocked, without --unlocked: the message
// to refuse it with; "" when the call is fine. Reads the save only when it exists (read only).
std::string LockedLevelProblem(const GlobalOptions& global, const PlayOptions& options,
                               const std::vector<Mission>& catalogue);

}  // namespace sable
