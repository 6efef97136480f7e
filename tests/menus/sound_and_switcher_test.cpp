// The sound controller's typing sounds on their three sources, and the small scene switcher of
// the mission screens.
#include <gtest/gtest.h>

#include "content/Builders.h"
#include "menus/MissionSelection.h"
#include "menus/SoundController.h"
#include "mission_play/PrefKeys.h"
#include "platform/services/prefs.h"
#include "tests/menus/MenuFixture.h"

namespace sable {
namespace {

using SoundControllerTest = tests::MenuFixture;

// Checks which clips the sound controller starts and which scenes the mission switcher loads. Both
// tests build on a shared menu fixture, load a bare scene and then step the engine frame by frame,
// because clips run out and loads finish over frames. Sounds are judged from the audio play
// history, which Plays counts by clip name; the count only grows within a test, so later
// expectations include earlier plays. Scene changes are judged from the names that a sceneLoaded
// handler collects.
int Plays(const char* clip) {
    int n = 0;
    for (const AudioPlayRecord& r : AudioSource::History())
        if (r.clip == clip) ++n;
    return n;
}

TEST_F(SoundControllerTest, ATypingSoundIsDroppedWhileItsSourceStillPlaysOne) {
    SceneManager::RegisterScene("Empty", [] {});
    LoadScene("Empty");
    CreateServices();
    Step();
    SoundController& sound = *SoundController::Instance();
    sound.PlaytypeSound();
    sound.PlaytypeSound();  // the first still plays: dropped
    EXPECT_EQ(Plays("Type"), 1);
    sound.PlaytypeSound2();
    sound.PlaytypeSound3();
    EXPECT_EQ(Plays("Type"), 3);  // three may overlap
    Step(10);                     // the clip is over
    sound.PlaytypeSound();
    EXPECT_EQ(Plays("Type"), 4);

    PlayerPrefs::SetInt(prefkeys::sound, 1);
    // The steps let the last typing clip run out, so the refusal that follows comes from the
    // setting, where 1 means muted, and not from a busy source.
    Step(10);
    sound.PlaytypeSound();
    sound.PlayHitSound();
    sound.PlayerDeathSound();
    sound.PlayButtonClick();
    EXPECT_EQ(Plays("Type"), 4);
    EXPECT_EQ(Plays("Hit"), 0);
    EXPECT_EQ(Plays("PlayerHitByEnemy"), 0);
    EXPECT_EQ(Clicks(), 0);
    // No step follows, so the controller must read the setting at the moment of each play.
    PlayerPrefs::SetInt(prefkeys::sound, 0);
    sound.PlayHitSound();
    sound.PlayerDeathSound();
    EXPECT_EQ(Plays("Hit"), 1);
    EXPECT_EQ(Plays("PlayerHitByEnemy"), 1);
}

using MissionSelectionSwitcherTest = tests::MenuFixture;

TEST_F(MissionSelectionSwitcherTest, ItLoadsTheSurvivalSceneBehindItsBarTheLevelListAndTheMenu) {
    std::vector<std::string> loaded;
    const std::size_t handler =
        SceneManager::sceneLoaded().Add([&](const std::string& name) { loaded.push_back(name); });
    SceneManager::RegisterScene("ArabicScene", [] {});
    SceneManager::RegisterScene("LevelSelection", [] {});
    auto build = [] {
        SceneObject& root = CreateObject("Switcher");
        MissionSelection& s = root.AddComponent<MissionSelection>();
        SceneObject& panel = build::Child(root, "loadingPanel", false);
        s.loadingPanel = &panel;
        s.LoadingBar = &build::Child(panel, "LoadingBar").AddComponent<Slider>();
    };
    SceneManager::RegisterScene("Switching", build);
    // Five frames keep the load unfinished at the third step, where the bar is read.
    SceneManager::SetAsyncLoadFrames(5);

    LoadScene("Switching");
    MissionSelection* s = FindObjectOfType<MissionSelection>();
    s->LoadSurvivalMode();
    EXPECT_TRUE(s->loadingPanel->activeSelf());
    Step(3);
    EXPECT_GT(s->LoadingBar->value(), 0.0f);
    // Loading "Switching" has already been recorded, so the wait looks at the last name, not at
    // the list's size.
    EXPECT_TRUE(StepUntil([&] { return !loaded.empty() && loaded.back() == "ArabicScene"; }, 60));

    // The survival scene replaced the switcher, so it is loaded and looked up again.
    LoadScene("Switching");
    FindObjectOfType<MissionSelection>()->LoadLevelMode();
    Step(2);
    EXPECT_EQ(loaded.back(), "LevelSelection");
    LoadScene("Switching");
    FindObjectOfType<MissionSelection>()->BackClicked();
    Step(2);
    EXPECT_EQ(loaded.back(), "MainMenuUI");
    // The handler holds a reference to the local list and must go before the list does.
    SceneManager::sceneLoaded().Remove(handler);
}

}  // namespace
}  // namespace sable
