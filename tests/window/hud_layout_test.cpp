// The level's HUD and screens have real places: every shown widget lies on the canvas, and a tap
// at the middle of every shown button reaches that button and no other.
#include <gtest/gtest.h>

#include "content/Content.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "mission_play/MissionManager.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

class HudLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::SetEnabled(false);
        RegisterContent();
        SceneManager::LoadSceneImmediate("MainMenuUI");
        Engine::RunFrames(3);
        MissionManager* catalogue = MissionManager::Instance();
        catalogue->SetSelectedMission(catalogue->TotalMissions.front().MissionName);
        catalogue->SelectedLevel = 0;
        SceneManager::LoadScene(catalogue->GetSceneName());
        ASSERT_TRUE(Engine::RunUntil([] { return InGameController::Instance() != nullptr; }, 600));
        Engine::RunFrames(5);
    }
    void TearDown() override { Engine::Reset(); }

    // Every shown button: on the canvas, with a size, and the topmost tap target at its middle.
    // Only the buttons of `panel` (every one when null): a full-screen panel covers the rest.
    void ExpectButtonsReachable(const char* moment, const SceneObject* panel = nullptr) {
        const Vector2 canvas = UI::CanvasSize();
        int buttons = 0;
        for (Button* b : FindObjectsOfType<Button>()) {
            if (!UI::IsClickable(*b)) continue;
            if (panel && !b->transform().IsChildOf(panel->transform()) && &b->gameObject() != panel) continue;
            const Rect r = UI::RectOf(b->gameObject());
            const std::string& name = b->gameObject().name();
            EXPECT_GT(r.width, 10.0f) << moment << ": " << name;
            EXPECT_GT(r.height, 10.0f) << moment << ": " << name;
            EXPECT_GE(r.x, -1.0f) << moment << ": " << name;
            EXPECT_GE(r.y, -1.0f) << moment << ": " << name;
            EXPECT_LE(r.x + r.width, canvas.x + 1.0f) << moment << ": " << name;
            EXPECT_LE(r.y + r.height, canvas.y + 1.0f) << moment << ": " << name;
            EXPECT_EQ(UI::ButtonAt(r.center()), b) << moment << ": " << name << " is covered";
            ++buttons;
        }
        EXPECT_GT(buttons, 0) << moment;
    }
};

TEST_F(HudLayoutTest, EveryShownButtonOfTheLevelCanBeTappedWhereItIsDrawn) {
    ExpectButtonsReachable("the objective overlay", SceneObject::Find("TapToPlay"));
    // Past the overlays into play, where the HUD's own buttons show.
    for (int i = 0; i < 200; ++i) {
        for (const char* name : {"TapToPlayButton", "BeginGameButton", "CloseButton", "MoveOnButton"})
            UI::ClickByName(name);
        Engine::Step();
    }
    ExpectButtonsReachable("playing");
    const Rect targets = UI::RectOf(*SceneObject::Find("EnemyLeftText"));
    EXPECT_GT(targets.y, UI::CanvasSize().y * 0.85f) << "the target counter is at the top";
    ASSERT_TRUE(UI::ClickByName("PauseButton"));
    Engine::RunFrames(5);
    const SceneObject* panel = nullptr;
    for (const auto& o : AllSceneObjects())
        if (o->name() == "PausePanel" && o->activeInHierarchy()) panel = o.get();
    ASSERT_TRUE(panel);
    ExpectButtonsReachable("the pause panel", panel);
    // The panel takes every tap outside its buttons: the HUD under it is out of reach.
    const Rect pause = UI::RectOf(*SceneObject::Find("PauseButton"));
    EXPECT_EQ(UI::ButtonAt(pause.center()), nullptr);
}

}  // namespace
}  // namespace sable
