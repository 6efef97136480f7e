// The in-game tutorial: four one-time hint panels, each shown once per installation, opened by
// routines that the callers run on their own objects.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "mission_play/InGameController.h"
#include "mission_play/InGameTutorial.h"
#include "mission_play/PrefKeys.h"
#include "platform/core/engine.h"
#include "platform/services/prefs.h"
#include "platform/core/scene.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Stands in for the wave flow or the input controller: something that asks for a hint.
class HintCaller final : public Component {};

// Each name serves as the object's name, the argument of a request and the end of its preference
// key, as in "TutorialPanel_MediPack".
constexpr const char* kPanels[] = {"MoveForward", "Crouching", "Grenade", "MediPack"};

// A test loads a level, asks for hints through a separate caller component and steps frames so
// that the routines can run. It then checks three things that must agree: which panels are shown,
// the time scale, and the stored key that marks a hint as used.
class TutorialTest : public tests::GameFixture {
protected:
    // A level scene with the controller, the tutorial with its panel root and four panels (all
    // built shown, as an editor may leave them), and a caller.
    void LoadLevel(bool withPanelRoot = true) {
        // The flag is captured by value because the builder runs later, when the scene is loaded.
        SceneManager::RegisterScene("TestLevel", [withPanelRoot] {
            CreateObject("InGameController").AddComponent<InGameController>();
            SceneObject& root = CreateObject("PanelRoot");
            auto& tutorial = CreateObject("InGameTutorial").AddComponent<InGameTutorial>();
            // Without this reference the panels still hang under the root object, but the tutorial
            // has no link to it.
            if (withPanelRoot) tutorial.PanelRoot = &root;
            for (const char* name : kPanels)
                tutorial.TutorialPanels.push_back(&CreateObject(name, &root.transform()));
            CreateObject("Caller").AddComponent<HintCaller>();
        });
        LoadScene("TestLevel");
        // Looked up again on every load, since a second LoadLevel() builds new objects and the old
        // pointers no longer apply.
        tutorial = FindObjectOfType<InGameTutorial>();
        caller = FindObjectOfType<HintCaller>();
        ASSERT_NE(tutorial, nullptr);
        ASSERT_NE(caller, nullptr);
    }
    // As every caller does: the tutorial's routines stopped, the panel routine run by itself.
    void Ask(const std::string& panel, float delay) {
        // This stops only routines running on the tutorial. Panel routines run on the caller, so
        // an earlier request still waiting there is not cancelled.
        tutorial->StopAllRoutines();
        caller->StartRoutine(tutorial->OpenThisPanel(panel, delay));
    }
    SceneObject& Panel(const std::string& name) {
        for (const Ref<SceneObject>& p : tutorial->TutorialPanels)
            if (p->name() == name) return *p;
        // The failure is not fatal, so some panel must still be returned as a reference.
        ADD_FAILURE() << name;
        return *tutorial->TutorialPanels.front();
    }
    bool RootShown() {
        // The root is reached through a panel's parent, which works even when PanelRoot was not
        // set.
        return tutorial->TutorialPanels.front()->transform().parent()->gameObject().activeSelf();
    }

    InGameTutorial* tutorial = nullptr;
    HintCaller* caller = nullptr;
};

TEST_F(TutorialTest, CreationHidesEveryPanelAndStartRegistersWithTheController) {
    LoadLevel();
    EXPECT_FALSE(RootShown());
    for (const char* name : kPanels)
        EXPECT_FALSE(Panel(name).activeSelf()) << name;
    ASSERT_NE(InGameController::Instance(), nullptr);
    EXPECT_EQ(InGameController::Instance()->GameTutorail.Get(), tutorial);
}

TEST_F(TutorialTest, WithoutAPanelRootNothingIsHiddenAtCreation) {
    LoadLevel(/*withPanelRoot=*/false);
    // The panel was built shown and stays so, because hiding at creation depends on PanelRoot.
    EXPECT_TRUE(Panel("MoveForward").activeSelf());
}

TEST_F(TutorialTest, AHintShowsOnceStopsTimeAndItsCloseButtonRestartsIt) {
    LoadLevel();
    Ask("MediPack", 0);
    // The routine needs frames to run even with a delay of 0.
    Step(2);
    EXPECT_TRUE(RootShown());
    EXPECT_TRUE(Panel("MediPack").activeSelf());
    EXPECT_FALSE(Panel("MoveForward").activeSelf());
    EXPECT_EQ(Time::timeScale(), 0.0f);
    // The key is spelled out here instead of built by the helper, which pins the stored format: a
    // changed format would show old hints again.
    EXPECT_EQ(PlayerPrefs::GetString("TutorialPanel_MediPack"), "true");

    tutorial->DisableTutorialPanel();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(RootShown());
    EXPECT_FALSE(Panel("MediPack").activeSelf());

    // The key is already "true", so this request must neither open the panel nor stop time.
    Ask("MediPack", 0);
    Step(2);
    EXPECT_FALSE(Panel("MediPack").activeSelf()) << "the second request does nothing";
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(TutorialTest, AShownHintStaysShownAcrossLevelsOfTheSameInstallation) {
    LoadLevel();
    Ask("MoveForward", 0);
    Step(2);
    tutorial->DisableTutorialPanel();

    LoadLevel();  // the next level: a fresh scene, the same preferences store
    Ask("MoveForward", 0);
    // Both requests run side by side on the caller; the ignored first one must not block the
    // second.
    Ask("Crouching", 0);
    Step(2);
    EXPECT_FALSE(Panel("MoveForward").activeSelf());
    EXPECT_TRUE(Panel("Crouching").activeSelf()) << "only hints never shown before appear";
}

// One request and its outcome: `shown` applies to the root and the panel alike, and `timeScale`
// tells a pausing hint from one that lets play continue.
struct MarkedCase {
    const char* name;
    std::string panel;
    int grenades;
    bool shown;
    float timeScale;
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// MarkedCase; failures then print the case name.
void PrintTo(const MarkedCase& c, std::ostream* os) {
    *os << c.name;
}

class TutorialMarks : public TutorialTest, public ::testing::WithParamInterface<MarkedCase> {};

TEST_P(TutorialMarks, TheKeyIsStoredOnTheFirstRequestWhetherOrNotAnythingShows) {
    const MarkedCase& c = GetParam();
    PlayerPrefs::SetInt(prefkeys::totalGrenades, c.grenades);
    LoadLevel();
    Ask(c.panel, 0);
    Step(2);
    // A request uses up its hint even when nothing appears: asking for "Grenade" with none owned
    // stores the key, so that hint will not come later.
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::TutorialPanelKey(c.panel)), "true");
    EXPECT_EQ(RootShown(), c.shown);
    // No object is called "Nowhere", and Panel() would report a failure for it.
    if (c.panel != "Nowhere") {
        EXPECT_EQ(Panel(c.panel).activeSelf(), c.shown);
    }
    EXPECT_EQ(Time::timeScale(), c.timeScale);
}

// The name function supplies the test name suffixes, which must be unique and free of spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Cases, TutorialMarks,
                         ::testing::Values(
                             // The throw hint needs a grenade in hand and lets play go on.
                             MarkedCase{"GrenadeWithNoneOwned", "Grenade", 0, false, 1.0f},
                             MarkedCase{"GrenadeWithOneOwned", "Grenade", 1, true, 1.0f},
                             MarkedCase{"UnknownPanel", "Nowhere", 0, false, 1.0f},
                             MarkedCase{"Crouching", "Crouching", 0, true, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TutorialTest, ADelayedHintWaitsItsDelayOnGameTime) {
    LoadLevel();
    Ask("Crouching", 0.5f);
    Engine::RunForGameSeconds(0.4);
    EXPECT_FALSE(Panel("Crouching").activeSelf());
    // The key is written only after the delay has passed; writing it on request would use up a
    // hint that might never be seen.
    EXPECT_FALSE(PlayerPrefs::HasKey("TutorialPanel_Crouching"));
    // 0.4 + 0.2 = 0.6 seconds, just past the delay of 0.5.
    Engine::RunForGameSeconds(0.2);
    EXPECT_TRUE(Panel("Crouching").activeSelf());
}

TEST_F(TutorialTest, ADelayedHintIsDroppedWhenTheCallersRoutinesStopFirst) {
    LoadLevel();
    Ask("Grenade", 1.0f);
    Engine::RunForGameSeconds(0.5);
    // Stopped halfway through the delay; the run that follows reaches 1.5 seconds, well past the
    // moment it would have opened.
    caller->StopAllRoutines();
    Engine::RunForGameSeconds(1.0);
    EXPECT_FALSE(PlayerPrefs::HasKey("TutorialPanel_Grenade")) << "still due another time";
    EXPECT_FALSE(RootShown());
}

TEST_F(TutorialTest, ALaterRequestHidesTheHintShownBefore) {
    LoadLevel();
    Ask("MoveForward", 0);
    Step(2);
    // The first hint is not closed before this, so opening the second must hide it.
    Ask("MediPack", 0);
    Step(2);
    EXPECT_FALSE(Panel("MoveForward").activeSelf());
    EXPECT_TRUE(Panel("MediPack").activeSelf());
}

TEST_F(TutorialTest, ARepeatedRequestLeavesTheShownHintAndItsStoppedTimeAlone) {
    LoadLevel();
    Ask("MediPack", 0);
    Step(2);
    // The check for a used key has to come before other panels are hidden. Otherwise this request
    // would remove the shown hint and leave time at 0 with no button to restart it.
    Ask("MediPack", 0);  // a second hit below the threshold while the hint shows
    Step(2);
    EXPECT_TRUE(Panel("MediPack").activeSelf()) << "the close button must stay reachable";
    EXPECT_EQ(Time::timeScale(), 0.0f);
    tutorial->DisableTutorialPanel();
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

}  // namespace
}  // namespace sable
