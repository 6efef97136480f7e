// The player's input controller: the stick's dead zone and the clamped movement axes, the
// frozen record of a dead player, the auto-walk with its states, ignored repeat and locked
// controls, the hints opened on arrival in the first level, and the grenade button's gate.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "menus/WeaponsStoreController.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/input/input.h"
#include "platform/navigation/navigation.h"
#include "platform/services/prefs.h"
#include "tests/player/PlayerTestScene.h"

namespace sable {
namespace {

// Waits are written as multiples of this, since Step counts frames; they are right only while one
// step advances the game by a sixtieth of a second.
constexpr int kFramesPerSecond = 60;

class InputControlTest : public tests::PlayerSceneFixture {
protected:
    void SetUp() override {
        PlayerSceneFixture::SetUp();
        // The scene has to be loaded before the pointers below are taken, because they are read
        // from the player's input component that the load provides.
        LoadPlayerScene(0);
        // The wave levels hide the stick; these tests use it.
        controller->JoyStick->SetActive(true);
        agent = input->agent.Get();
        body = input->bodyController.Get();
        look = input->lookController.Get();
        // A fatal failure in SetUp keeps the test body from running, so the tests may use the
        // three pointers without checking them again.
        ASSERT_NE(agent, nullptr);
        ASSERT_NE(body, nullptr);
        ASSERT_NE(look, nullptr);
    }

    // Sets both axes and runs one frame, so that the controller has read the stick before the
    // caller looks at the results. Anything else the test set by hand beforehand takes effect in
    // the same frame.
    void Stick(float x, float y) {
        Input::Scripted().SetAxis("Horizontal", x);
        Input::Scripted().SetAxis("Vertical", y);
        Step();
    }

    SceneObject& Marker(std::string name, Vector3 at) {
        SceneObject& m = CreateObject(std::move(name));
        m.transform().SetPosition(at);
        return m;
    }

    // Runs the walk the way the level flow does: as a routine of the flow's object.
    void WalkTo(SceneObject& marker) { flow->StartRoutine(input->SetNavMeshAgnetPos(&marker)); }

    // Distance over the ground only. Height is left out, so a marker lying lower or higher than
    // the player's own origin does not add to the error.
    static float Flat(Vector3 a, Vector3 b) { return std::hypot(a.x - b.x, a.z - b.z); }
    Vector3 PlayerPos() const { return input->transform().position(); }

    // Borrowed from the loaded scene and looked up again for each test; the fixture does not own
    // them.
    NavMeshAgent* agent = nullptr;
    FPSBodyController* body = nullptr;
    FPSLook* look = nullptr;
};

// The dead zone has a radius of 0.2 and the rest of the travel is stretched back to 0..1: a push
// of 0.6 gives (0.6 - 0.2) / (1 - 0.2) = 0.5, and a full push stays 1. The length of the stick
// vector is what gets rescaled, not each axis separately.
TEST_F(InputControlTest, TheStickIsRescaledPastItsDeadZoneAndRunsWheneverPushed) {
    struct Case {
        Vector2 stick;
        Vector2 moveInput;
    };
    // Sine and cosine of 45 degrees: a stick of (-0.6d, 0.6d) has length 0.6, so its rescaled
    // length is 0.5 and each axis reads 0.5d.
    const float d = std::sqrt(0.5f);
    const std::vector<Case> cases = {
        {{0.19f, 0.0f}, {0.0f, 0.0f}},
        {{0.0f, 0.6f}, {0.0f, 0.5f}},
        {{1.0f, 0.0f}, {1.0f, 0.0f}},
        {{0.0f, -1.0f}, {0.0f, -1.0f}},
        {{-0.6f * d, 0.6f * d}, {-0.5f * d, 0.5f * d}},  // the direction is kept
        {{0.2f, 0.0f}, {0.0f, 0.0f}},                    // the edge itself reads 0
    };
    for (const Case& c : cases) {
        Stick(c.stick.x, c.stick.y);
        SCOPED_TRACE(testing::Message() << "stick " << c.stick.x << "," << c.stick.y);
        EXPECT_NEAR(input->moveInput.x, c.moveInput.x, 1e-5f);
        EXPECT_NEAR(input->moveInput.y, c.moveInput.y, 1e-5f);
        EXPECT_NEAR(input->moveX, c.moveInput.x, 1e-5f);
        EXPECT_NEAR(input->moveY, c.moveInput.y, 1e-5f);
        // Running has no threshold of its own. It starts with the first movement past the dead
        // zone and is off for a push that is rescaled to 0.
        EXPECT_EQ(input->sprintHold, c.moveInput.magnitude() > 0.0f);
    }
}

TEST_F(InputControlTest, MovementNeverLeavesTheUnitRangeWhenWalkAndStickAddUp) {
    struct Case {
        Vector2 button, stick, move;
    };
    const std::vector<Case> cases = {
        {{0.8f, -0.8f}, {1.0f, 0.0f}, {1.0f, -0.8f}},
        {{-0.8f, 0.5f}, {-1.0f, 0.0f}, {-1.0f, 0.5f}},
        {{0.0f, 0.9f}, {0.0f, 1.0f}, {0.0f, 1.0f}},
        {{0.5f, 0.0f}, {-1.0f, 0.0f}, {-0.5f, 0.0f}},
    };
    for (const Case& c : cases) {
        input->moveXButton = c.button.x;
        input->moveYButton = c.button.y;
        Stick(c.stick.x, c.stick.y);
        EXPECT_FLOAT_EQ(input->moveX, c.move.x);
        EXPECT_FLOAT_EQ(input->moveY, c.move.y);
    }
}

TEST_F(InputControlTest, AHiddenStickKeepsTheLastValueItGave) {
    Stick(1.0f, 0.0f);
    controller->JoyStick->SetActive(false);
    // Only the stick's part is held while it is hidden. The button's part is still read, so moveX
    // becomes -0.5 + 1.0 = 0.5 although the axis is back at 0.
    input->moveXButton = -0.5f;
    Stick(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(input->moveInput.x, 1.0f);
    EXPECT_FLOAT_EQ(input->moveX, 0.5f);
    EXPECT_TRUE(input->sprintHold);

    // Once the stick is shown again the axis is read again, the held 1 gives way to 0, and only
    // the button's -0.5 remains.
    controller->JoyStick->SetActive(true);
    Stick(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(input->moveInput.x, 0.0f);
    EXPECT_FLOAT_EQ(input->moveX, -0.5f);
}

TEST_F(InputControlTest, ADeadPlayersRecordIsFrozenButNeverFires) {
    Stick(1.0f, 0.0f);
    input->GetComponent<FPSPlayer>()->restarting = true;
    // Set by hand so that the check below proves the flag is actively cleared, not merely left
    // unset. The movement record is treated the other way: it keeps the 1 from before the death
    // although the axis now reads 0.
    input->fireHold = true;
    Input::Scripted().Tap("Fire");
    Input::Scripted().Press("Jump");
    Stick(0.0f, 0.0f);
    EXPECT_FALSE(input->fireHold);
    EXPECT_FALSE(input->firePress);
    EXPECT_FALSE(input->jumpHold);
    EXPECT_FLOAT_EQ(input->moveInput.x, 1.0f);
}

TEST_F(InputControlTest, TheWalkStartsInStagesSteersAlongThePathAndArrivesCrouched) {
    // The player's own sensitivity is stored so that the end of the test can see it come back
    // after the walk has used its own.
    PlayerPrefs::SetFloat("Sensitivity", 2.5f);
    // With this key stored the arrival opens no crouching hint, which would otherwise stop game
    // time and hold up the checks after the walk.
    PlayerPrefs::SetString(prefkeys::TutorialPanelKey(prefkeys::TutorialPanelCrouching), "true");
    SceneObject& marker = Marker("FiringPos", {8, 0, 0});  // to the player's right
    const Vector3 start = PlayerPos();
    WalkTo(marker);

    // Starting: the agent is on, the destination comes half a second later.
    EXPECT_EQ(input->playerLastPos.Get(), &marker);
    EXPECT_TRUE(agent->isActiveAndEnabled());
    EXPECT_FALSE(input->isAgentMove);
    // The two waits straddle the half second: 27 frames are 0.45 s, with no path yet, and 6 more
    // make 0.55 s, with the path there. Three frames of slack on each side absorb rounding.
    Step(kFramesPerSecond / 2 - 3);
    EXPECT_FALSE(agent->hasPath());
    Step(6);
    EXPECT_TRUE(agent->hasPath());
    EXPECT_FALSE(input->isAgentMove);
    EXPECT_LT(Flat(PlayerPos(), start), 0.01f) << "nothing walks before the walk starts";
    Step(kFramesPerSecond);

    // Walking: the body steers itself along the path, the view swinging round to it.
    ASSERT_TRUE(input->isAgentMove);
    Step(kFramesPerSecond);
    EXPECT_FLOAT_EQ(look->sensitivity, InputControl::kWalkSensitivity);
    EXPECT_GT(PlayerPos().x, start.x + 1.0f);
    // A marker straight to the right asks for a turn of about 90 degrees, so 45 shows that the
    // view is well on its way without fixing the turning speed.
    EXPECT_GT(look->yaw, 45.0f) << "the view turns towards the walk";

    // RunUntil gives up after 20 s of frames and returns false, so a walk that gets stuck fails
    // here and does not hang the test.
    ASSERT_TRUE(Engine::RunUntil([&] { return !input->isAgentMove; }, 20 * kFramesPerSecond));
    // The flag drops at the moment of arrival; the extra second gives the crouch and the restored
    // settings time to show.
    Step(kFramesPerSecond);
    EXPECT_LE(Flat(PlayerPos(), marker.transform().position()), 1.25f);
    EXPECT_TRUE(body->crouched);
    EXPECT_FALSE(agent->isActiveAndEnabled());
    EXPECT_FLOAT_EQ(input->moveXButton, 0.0f);
    EXPECT_FLOAT_EQ(input->moveYButton, 0.0f);
    EXPECT_FLOAT_EQ(look->sensitivity, 2.5f);
    EXPECT_FALSE(input->crouchHold) << "the crouch button takes over again";
}

TEST_F(InputControlTest, ARepeatedTargetIsIgnoredAndAnotherOneWalksAgain) {
    PlayerPrefs::SetString(prefkeys::TutorialPanelKey(prefkeys::TutorialPanelCrouching), "true");
    SceneObject& first = Marker("First", {0, 0, 6});
    SceneObject& second = Marker("Second", {0, 0, -6});
    WalkTo(first);
    ASSERT_TRUE(Engine::RunUntil([&] { return input->isAgentMove; }, 3 * kFramesPerSecond));
    ASSERT_TRUE(Engine::RunUntil([&] { return !input->isAgentMove; }, 20 * kFramesPerSecond));
    const Vector3 arrived = PlayerPos();

    // The last target is remembered after the arrival too. Asking for it again returns before the
    // agent is even switched on, which is why the agent is checked without a step in between.
    WalkTo(first);
    EXPECT_FALSE(agent->isActiveAndEnabled());
    Step(3 * kFramesPerSecond);
    EXPECT_FALSE(input->isAgentMove);
    EXPECT_LT(Flat(PlayerPos(), arrived), 0.01f);

    WalkTo(second);
    ASSERT_TRUE(Engine::RunUntil([&] { return input->isAgentMove; }, 3 * kFramesPerSecond));
    ASSERT_TRUE(Engine::RunUntil([&] { return !input->isAgentMove; }, 20 * kFramesPerSecond));
    EXPECT_LE(Flat(PlayerPos(), second.transform().position()), 1.25f);
    // The last arrival left the player crouched; the walk stood it up, the arrival crouches.
    Step(kFramesPerSecond);
    EXPECT_TRUE(body->crouched);
}

// The walk keeps its old destination for half a second after the new request: at 27 frames it
// still heads for z = 15, at 33 frames for x = -12. The markers lie on different axes so that one
// coordinate tells them apart.
TEST_F(InputControlTest, ANewTargetDuringAWalkRedirectsItHalfASecondLater) {
    SceneObject& first = Marker("First", {0, 0, 15});
    SceneObject& second = Marker("Second", {-12, 0, 0});
    WalkTo(first);
    ASSERT_TRUE(Engine::RunUntil([&] { return input->isAgentMove; }, 3 * kFramesPerSecond));
    WalkTo(second);
    Step(kFramesPerSecond / 2 - 3);
    EXPECT_GT(agent->destination().z, 10.0f);
    Step(6);
    EXPECT_LT(agent->destination().x, -10.0f);
    ASSERT_TRUE(Engine::RunUntil([&] { return !input->isAgentMove; }, 30 * kFramesPerSecond));
    EXPECT_LE(Flat(PlayerPos(), second.transform().position()), 1.25f);
}

TEST_F(InputControlTest, DuringAWalkZoomAndReloadAreIgnoredButFireIsNot) {
    // Twenty metres keep the walk going while the locked controls are checked.
    WalkTo(Marker("FiringPos", {0, 0, 20}));
    ASSERT_TRUE(Engine::RunUntil([&] { return input->isAgentMove; }, 3 * kFramesPerSecond));
    Input::Scripted().Tap("Fire");
    Input::Scripted().Tap("Reload");
    Input::Scripted().Press("Zoom");
    Step();
    EXPECT_TRUE(input->firePress);
    EXPECT_FALSE(input->reloadPress);
    EXPECT_FALSE(input->zoomPress);
    EXPECT_FALSE(input->zoomHold);
    // The mouse must not reach lookX while walking, because the walk writes the look itself to
    // steer the body; any other value than the scripted 5 passes.
    Input::Scripted().SetAxis("Mouse X", 5.0f);
    Step();
    EXPECT_NE(input->lookX, 5.0f) << "the walk owns the look";

    // Once arrived, the same controls work again.
    Input::Scripted().Release("Zoom");
    Input::Scripted().SetAxis("Mouse X", 0.0f);
    ASSERT_TRUE(Engine::RunUntil([&] { return !input->isAgentMove; }, 20 * kFramesPerSecond));
    Time::SetTimeScale(1.0f);  // a hint may have opened
    Input::Scripted().Tap("Reload");
    Input::Scripted().Press("Zoom");
    Input::Scripted().SetAxis("Mouse X", 5.0f);
    Step();
    EXPECT_TRUE(input->reloadPress);
    EXPECT_TRUE(input->zoomPress);
    EXPECT_TRUE(input->zoomHold);
    EXPECT_FLOAT_EQ(input->lookX, 5.0f);
}

TEST_F(InputControlTest, AWalkThatCannotBePlannedEndsWhereItStands) {
    // Far beyond the ground: no path leads there.
    WalkTo(Marker("OffTheMap", {0, -50, 500}));
    // Two seconds go well past the half second after which the destination is set, so the failed
    // plan has been noticed by then. The reload afterwards shows that the controls did not stay
    // locked.
    Step(2 * kFramesPerSecond);
    EXPECT_FALSE(input->isAgentMove);
    EXPECT_FALSE(agent->isActiveAndEnabled());
    Input::Scripted().Tap("Reload");
    Step();
    EXPECT_TRUE(input->reloadPress);
}

// --- hints on arrival --------------------------------------------------------------------

struct PromptCase {
    // Names the generated test, so it must be unique and made of letters and digits only.
    const char* label;
    const char* mission;
    int level;
    int wave;
    bool keyStored;
    const char* panel;  // nullptr: no hint
    // Frames from the arrival to the hint: 30 is half a second, 60 a full one. In rows without a
    // hint it only sets how long the test waits before seeing that nothing opened.
    int delayFrames;
    bool crouched;
    bool timeStops;
};

class ArrivalPromptTest : public tests::PlayerSceneFixture,
                          public testing::WithParamInterface<PromptCase> {};

// Skips the walk itself and tests the arrival: the mission, level, wave and stored keys decide
// which panel opens, whether time stops and whether the player crouches.
TEST_P(ArrivalPromptTest, OpensTheHintOfTheWaveAfterItsDelay) {
    const PromptCase& c = GetParam();
    PlayerPrefs::SetInt(prefkeys::totalGrenades, 2);
    if (c.keyStored) {
        PlayerPrefs::SetString(prefkeys::TutorialPanelKey(prefkeys::TutorialPanelCrouching),
                               "true");
        PlayerPrefs::SetString(prefkeys::TutorialPanelKey(prefkeys::TutorialPanelGrenade), "true");
    }
    LoadPlayerScene(c.level, {}, c.mission);
    ASSERT_EQ(controller->levelNo, c.level);
    ASSERT_EQ(controller->SelectedMission, c.mission);
    flow->CurrentWave = c.wave;
    input->isAgentMove = true;  // the agent is off, so the next step arrives at once
    Step();
    ASSERT_FALSE(input->isAgentMove);
    // The checks sit five frames on either side of the delay: for a delay of 30 no panel may be
    // open after 25 frames, and the expected one must be open after 35.
    Step(c.delayFrames - 5);
    for (const Ref<SceneObject>& p : tutorial->TutorialPanels)
        EXPECT_FALSE(p->activeSelf()) << p->name() << " before the delay";
    Step(10);
    // Goes through all the panels, so a second hint opening beside the right one fails too. With a
    // null panel the test for null comes first, no name is compared, and each panel must be
    // closed.
    for (const Ref<SceneObject>& p : tutorial->TutorialPanels)
        EXPECT_EQ(p->activeSelf(), c.panel && p->name() == c.panel) << p->name();
    EXPECT_EQ(Time::timeScale() == 0.0f, c.timeStops);
    // Time is set running again before the wait, so that the crouch is read after real game time
    // has passed, even in the row whose hint stopped it.
    Time::SetTimeScale(1.0f);
    Step(30);
    EXPECT_EQ(input->bodyController->crouched, c.crouched);
}

// The grenade hint is the one case that leaves the player standing; the same wave with its key
// stored ends in a crouch like the others. Wave 1, another level and another mission open nothing
// even though no key is stored.
INSTANTIATE_TEST_SUITE_P(
    WavesLevelsAndMissions, ArrivalPromptTest,
    testing::Values(
        PromptCase{"Wave0Crouching", "Mission_1", 0, 0, false, "Crouching", 30, true, true},
        PromptCase{"Wave2GrenadeStanding", "Mission_1", 0, 2, false, "Grenade", 60, false, false},
        PromptCase{"Wave0KeyStored", "Mission_1", 0, 0, true, nullptr, 30, true, false},
        PromptCase{"Wave2KeyStored", "Mission_1", 0, 2, true, nullptr, 60, true, false},
        PromptCase{"Wave1", "Mission_1", 0, 1, false, nullptr, 60, true, false},
        PromptCase{"Level1Wave0", "Mission_1", 1, 0, false, nullptr, 60, true, false},
        // Another mission's first level has no wave flow running it.
        PromptCase{"TypedMission", "Mission_2", 0, 0, false, nullptr, 60, true, false}),
    [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.label); });

// --- the grenade button ------------------------------------------------------------------

TEST_F(InputControlTest, TheGrenadeButtonPassesOnlyWithGrenadesOrEverythingUnlocked) {
    // Grenades count only while the store exists: one grenade passes with it, three without it do
    // not. The unlock works with or without the store, but only as the exact text "true"; "TRUE"
    // is refused.
    struct Case {
        bool store;
        int grenades;
        const char* unlockedAll;
        bool passes;
    };
    // The menu left its store behind; the cases without one come last, once it is gone.
    const std::vector<Case> cases = {
        {true, 0, "", false},     {true, 1, "", true},   {true, 0, "true", true},
        {true, 0, "TRUE", false}, {false, 3, "", false}, {false, 0, "true", true},
    };
    InGameUIController* hud = controller->ref_InGameUIController.Get();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "store " << c.store << " grenades " << c.grenades
                                        << " unlockedAll '" << c.unlockedAll << "'");
        if (!c.store && WeaponsStoreController::Instance()) {
            // The frame after Destroy lets the removal take effect before the instance is asked
            // for again. A destroyed store does not come back, so the rows that need one have to
            // run first.
            Destroy(&WeaponsStoreController::Instance()->gameObject());
            Step();
        }
        ASSERT_EQ(WeaponsStoreController::Instance() != nullptr, c.store);
        PlayerPrefs::SetInt(prefkeys::totalGrenades, c.grenades);
        PlayerPrefs::SetString(prefkeys::unlockedAll, c.unlockedAll);
        // A refused case stops time and opens the panel, so both are put back before the next row;
        // otherwise its checks could pass on what the last one left.
        Time::SetTimeScale(1.0f);
        hud->GrenadeVideoPanel->SetActive(false);

        input->GrenadeThrow(true);
        EXPECT_EQ(input->grenadeHold, c.passes);
        EXPECT_EQ(hud->GrenadeVideoPanel->activeSelf(), !c.passes);
        EXPECT_EQ(Time::timeScale() == 0.0f, !c.passes);

        // Closed by hand between press and release, so that finding it open again proves the
        // release went through the same gate as the press. The hold flag is off after a release in
        // either case.
        hud->GrenadeVideoPanel->SetActive(false);
        input->GrenadeThrow(false);
        EXPECT_FALSE(input->grenadeHold);
        EXPECT_EQ(hud->GrenadeVideoPanel->activeSelf(), !c.passes) << "on release too";
    }
}

}  // namespace
}  // namespace sable
