// The button click of the in-level screens: every leave, resume and video button of the pause
// and result screens, and closing a tutorial hint, click first (when sound effects are on and
// the sound controller exists).
#include <gtest/gtest.h>

#include "menus/SoundController.h"
#include "mission_play/BaseUI.h"
#include "mission_play/InGameTutorial.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/PrefKeys.h"
#include "platform/services/prefs.h"
#include "tests/menus/MenuFixture.h"

namespace sable {
namespace {

using ClickSoundTest = tests::MenuFixture;

// Calls the screens' handlers directly instead of tapping, so the count depends on the handlers
// alone. Each pass covers five screen actions and the tutorial's close: six clicks with sound on,
// none with it off.
TEST_F(ClickSoundTest, TheInLevelScreensButtonsClickWhileSoundEffectsAreOn) {
    SceneManager::RegisterScene("Screens", [] { CreateObject("Canvas"); });
    LoadScene("Screens");
    CreateServices();
    Step();
    ASSERT_NE(SoundController::Instance(), nullptr);

    using Press = void (*)(BaseUI&);
    // Captureless lambdas convert to plain function pointers, so one table can hold a different
    // action for each screen.
    const struct {
        const char* screen;
        Press press;
    } cases[] = {
        {InGameUIController::kPausePanelPath.data(), [](BaseUI& s) { s.Resume(); }},
        {InGameUIController::kPausePanelPath.data(), [](BaseUI& s) { s.Replay(); }},
        {InGameUIController::kMissionCompletedPath.data(), [](BaseUI& s) { s.Home(); }},
        {InGameUIController::kMissionCompletedPath.data(), [](BaseUI& s) { s.LoadNextLevel(); }},
        {InGameUIController::kMissionFailedPath.data(),
         [](BaseUI& s) { s.WatchVideoButtonClicked("UnlockLevelWithVideo"); }},
    };
    for (bool soundOn : {true, false}) {
        // The stored value is inverted: 0 means sound on and 1 means sound off.
        PlayerPrefs::SetInt(prefkeys::sound, soundOn ? 0 : 1);
        for (const auto& c : cases) {
            SCOPED_TRACE(c.screen);
            SceneObject& screen = Instantiate(*Resources::Load(c.screen),
                                              &SceneObject::Find("Canvas")->transform());
            // The click history keeps growing through the loop, so each case compares with the
            // count taken just before its own press.
            const int before = Clicks();
            c.press(*screen.GetComponent<BaseUI>());
            EXPECT_EQ(Clicks(), before + (soundOn ? 1 : 0));
            // The screen is removed and a frame run, so the next case does not start with the old
            // one still on the canvas.
            Destroy(screen);
            Step();
        }
        const int before = Clicks();
        InGameTutorial& tutorial = CreateObject("Tutorial").AddComponent<InGameTutorial>();
        tutorial.DisableTutorialPanel();
        EXPECT_EQ(Clicks(), before + (soundOn ? 1 : 0));
    }
}

}  // namespace
}  // namespace sable
