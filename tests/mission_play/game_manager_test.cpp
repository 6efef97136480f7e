// The level scene's game hub and its toggles: menu, pause, back key, game over, references.
#include <gtest/gtest.h>

#include "mission_play/GameManager_Master.h"
#include "mission_play/GameManager_References.h"
#include "mission_play/GameManager_ToggleMenu.h"
#include "mission_play/GameManager_TogglePause.h"
#include "platform/core/engine.h"
#include "platform/input/input.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Each test builds a small level scene, or just a bare hub object, and drives it through the hub's
// CallEvent methods or a scripted back key. The menu and pause toggles react, and the tests read
// the outcome from the hub's flags, the menu object's active state and the time scale. LoadLevel
// fills the pointers the tests use, and the start-up toggle has already run when it returns. With
// the default layout a test therefore begins with the menu shown and time stopped, not in play.
constexpr const char* kPlayerTagWarning =
    "Please type in the name of the player tag in the GameManager_Reference";

// A level scene as the editor lays it out: "GameManager" with the hub and its toggles, the
// in-level menu, and the player.
struct LevelLayout {
    bool menuStartsShown = false;
    // When false, PauseMenu still exists in the scene but the toggle has no reference to it.
    bool assignMenu = true;
    std::string playerTag = "Player";
};

class GameManagerTest : public tests::GameFixture {
protected:
    // The layout is captured by value, so the registered builder does not depend on this call's
    // argument staying alive. The lookups come after the load because the components exist only
    // once the builder has run.
    void LoadLevel(LevelLayout layout = {}) {
        SceneManager::RegisterScene("TestLevel", [layout] {
            SceneObject& menu = CreateObject("PauseMenu");
            menu.SetActive(layout.menuStartsShown);
            SceneObject& player = CreateObject("Player");
            player.SetTag("Player");
            SceneObject& gm = CreateObject("GameManager");
            gm.AddComponent<GameManager_Master>();
            auto& toggle = gm.AddComponent<GameManager_ToggleMenu>();
            if (layout.assignMenu) toggle.menu = &menu;
            gm.AddComponent<GameManager_TogglePause>();
            gm.AddComponent<GameManager_References>().playerTag = layout.playerTag;
        });
        LoadScene("TestLevel");
        SceneObject* gm = SceneObject::Find("GameManager");
        ASSERT_NE(gm, nullptr);
        master = gm->GetComponent<GameManager_Master>();
        toggleMenu = gm->GetComponent<GameManager_ToggleMenu>();
        togglePause = gm->GetComponent<GameManager_TogglePause>();
        menu = layout.assignMenu ? toggleMenu->menu.Get() : nullptr;
    }
    // A release of the back key, and the frames that see it.
    void PressBack() {
        Input::Scripted().TapKey(KeyCode::Escape);
        Step(2);
    }
    bool MenuShown() const { return menu && menu->activeSelf(); }

    GameManager_Master* master = nullptr;
    GameManager_ToggleMenu* toggleMenu = nullptr;
    GameManager_TogglePause* togglePause = nullptr;
    SceneObject* menu = nullptr;
};

TEST_F(GameManagerTest, RaisingWithoutSubscribersDoesNothingAndGameOverStaysFalse) {
    GameManager_Master& hub = CreateObject("GameManager").AddComponent<GameManager_Master>();
    hub.CallEventMenuToggle();
    hub.CallEventInventoryUIToggle();
    hub.CallEventRestartLevel();
    hub.CallEventGoToMenuScene();
    hub.CallEventGameOver();
    // Raising game over sets the flag only when the event has a handler, so it is still false here
    // and turns true after the subscription below.
    EXPECT_FALSE(hub.isGameOver);
    EXPECT_FALSE(hub.isMenuOn);
    EXPECT_FALSE(hub.isInventoryUIOn);

    int calls = 0;
    hub.GameOverEvent.Add([&] {
        EXPECT_TRUE(hub.isGameOver) << "handlers already see the game as over";
        ++calls;
    });
    hub.CallEventGameOver();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(hub.isGameOver);
}

TEST_F(GameManagerTest, EachCallRaisesItsOwnEvent) {
    GameManager_Master& hub = CreateObject("GameManager").AddComponent<GameManager_Master>();
    std::string raised;
    hub.MenuToggleEvent.Add([&] { raised += "menu "; });
    hub.InventoryUIToggleEvent.Add([&] { raised += "inventory "; });
    hub.RestartLevelEvent.Add([&] { raised += "restart "; });
    hub.GoToMenuSceneEvent.Add([&] { raised += "tomenu "; });
    // The calls run in the reverse order of the subscriptions, so the string proves both which
    // event each call raises and that it raises no other.
    hub.CallEventGoToMenuScene();
    hub.CallEventRestartLevel();
    hub.CallEventInventoryUIToggle();
    hub.CallEventMenuToggle();
    EXPECT_EQ(raised, "tomenu restart inventory menu ");
}

TEST_F(GameManagerTest, AHiddenMenuIsShownWithTimeStoppedAtLevelStart) {
    LoadLevel({.menuStartsShown = false});
    EXPECT_TRUE(MenuShown());
    EXPECT_TRUE(master->isMenuOn);
    EXPECT_TRUE(togglePause->isPause);
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(GameManagerTest, TwoBackKeyReleasesToggleMenuAndTimeAndBack) {
    // The start-up toggle flips the menu the scene was built with and always stops time, so a
    // menu left shown in the editor ends up out of step with the pause: level scenes keep it
    // hidden.
    for (const bool menuStartsShown : {false, true}) {
        SCOPED_TRACE(menuStartsShown ? "menu starts shown" : "menu starts hidden");
        // The second pass needs a new engine and scene; LoadLevel then replaces the pointers left
        // from the first pass.
        Engine::Reset();
        LoadLevel({.menuStartsShown = menuStartsShown});
        // The flag is compared with its own start value because only its flipping matters here.
        // For a menu built shown, start-up hides it and stops time, the first press shows it with
        // time at 1, and the second hides it with time at 0.
        const bool flagAtStart = master->isMenuOn;
        EXPECT_EQ(MenuShown(), !menuStartsShown);
        EXPECT_EQ(Time::timeScale(), 0.0f);

        PressBack();
        EXPECT_EQ(MenuShown(), menuStartsShown);
        EXPECT_EQ(master->isMenuOn, !flagAtStart);
        EXPECT_EQ(Time::timeScale(), 1.0f);

        PressBack();
        EXPECT_EQ(MenuShown(), !menuStartsShown);
        EXPECT_EQ(master->isMenuOn, flagAtStart);
        EXPECT_EQ(Time::timeScale(), 0.0f);
    }
}

TEST_F(GameManagerTest, TheBackKeyActsOnReleaseOnly) {
    LoadLevel();
    ASSERT_TRUE(MenuShown());
    // PressKey leaves the key down across the three frames, unlike the tap in PressBack, so press
    // and release can be told apart.
    Input::Scripted().PressKey(KeyCode::Escape);
    Step(3);
    EXPECT_TRUE(MenuShown()) << "holding the key does nothing yet";
    Input::Scripted().ReleaseKey(KeyCode::Escape);
    Step(1);
    EXPECT_FALSE(MenuShown());
}

TEST_F(GameManagerTest, GameOverTogglesTheMenuOnceAndDisablesTheBackKey) {
    LoadLevel();
    PressBack();  // play: menu hidden, time running
    ASSERT_FALSE(MenuShown());
    ASSERT_EQ(Time::timeScale(), 1.0f);

    // Game over acts as a toggle, so the menu has to be hidden first for it to end up shown with
    // time stopped.
    master->CallEventGameOver();
    EXPECT_TRUE(master->isGameOver);
    EXPECT_TRUE(MenuShown());
    EXPECT_TRUE(master->isMenuOn);
    EXPECT_EQ(Time::timeScale(), 0.0f);

    PressBack();
    PressBack();
    EXPECT_TRUE(MenuShown());
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(GameManagerTest, AnOpenInventoryBlocksTheBackKey) {
    LoadLevel();
    // The flag is set directly instead of raising the inventory event, which would also flip the
    // pause. Without the flag, this press would hide the menu and set time running.
    master->isInventoryUIOn = true;
    PressBack();
    EXPECT_TRUE(MenuShown());
    EXPECT_EQ(Time::timeScale(), 0.0f);
}

TEST_F(GameManagerTest, TheInventoryToggleAlsoPausesAndResumes) {
    LoadLevel();
    PressBack();
    ASSERT_EQ(Time::timeScale(), 1.0f);
    // The pause toggle answers this event as well as the menu event, so time goes from 1 to 0 and
    // back to 1.
    master->CallEventInventoryUIToggle();
    EXPECT_EQ(Time::timeScale(), 0.0f);
    master->CallEventInventoryUIToggle();
    EXPECT_EQ(Time::timeScale(), 1.0f);
    EXPECT_FALSE(MenuShown()) << "the inventory toggle leaves the menu alone";
}

TEST_F(GameManagerTest, AMissingMenuOnlyWarns) {
    int toggles = 0;
    LoadLevel({.assignMenu = false});
    // The counter is added after start-up, so it sees only what the back key below raises. Without
    // a menu the toggle warns and stops before changing the flag or raising the event, which is
    // why time keeps running.
    master->MenuToggleEvent.Add([&] { ++toggles; });
    EXPECT_GE(CountLogged(LogLevel::Warning, "menu"), 1) << "the start-up toggle warned";
    EXPECT_FALSE(master->isMenuOn);
    EXPECT_FALSE(togglePause->isPause);
    EXPECT_EQ(Time::timeScale(), 1.0f);

    // Start-up has already logged a warning, so the press is measured against this count.
    const int warningsBefore = CountLogged(LogLevel::Warning, "menu");
    PressBack();
    EXPECT_EQ(CountLogged(LogLevel::Warning, "menu"), warningsBefore + 1);
    EXPECT_FALSE(master->isMenuOn);
    EXPECT_EQ(toggles, 0);
    EXPECT_EQ(Time::timeScale(), 1.0f);
}

TEST_F(GameManagerTest, DisabledTogglesStopListeningAndReenablingSubscribesOnce) {
    LoadLevel();
    ASSERT_EQ(Time::timeScale(), 0.0f);
    togglePause->SetEnabled(false);
    master->CallEventMenuToggle();
    EXPECT_EQ(Time::timeScale(), 0.0f);

    togglePause->SetEnabled(true);
    // A second subscription left over from re-enabling would flip time twice, from 0 to 1 and back
    // to 0.
    master->CallEventMenuToggle();
    EXPECT_EQ(Time::timeScale(), 1.0f) << "one toggle per raise, not two";
    EXPECT_EQ(master->MenuToggleEvent.HandlerCount(), 1u);

    toggleMenu->SetEnabled(false);
    // The menu toggle is the only listener for game over here. With it disabled, the call below
    // finds no handler and leaves the flag false.
    EXPECT_FALSE(master->GameOverEvent.HasHandlers());
    master->CallEventGameOver();
    EXPECT_FALSE(master->isGameOver);
}

TEST_F(GameManagerTest, ReferencesPublishTheTagsAndThePlayer) {
    LoadLevel();
    EXPECT_EQ(GameManager_References::_playerTag, "Player");
    EXPECT_EQ(GameManager_References::_enemyTag, "Enemy");
    EXPECT_EQ(GameManager_References::_player.Get(), SceneObject::Find("Player"));
    EXPECT_EQ(CountLogged(LogLevel::Warning, "GameManager_Reference"), 0);

    // The published references are static and outlive the scene, so the engine reset has to clear
    // them or the next level would see old values.
    Engine::Reset();
    EXPECT_EQ(GameManager_References::_playerTag, "");
    EXPECT_EQ(GameManager_References::_enemyTag, "");
    EXPECT_FALSE(GameManager_References::_player);
}

TEST_F(GameManagerTest, AnEmptyPlayerTagIsWarnedAboutAndPublishedAnyway) {
    LoadLevel({.playerTag = ""});
    EXPECT_EQ(CountLogged(LogLevel::Warning, kPlayerTagWarning), 1);
    EXPECT_EQ(GameManager_References::_playerTag, "");
    EXPECT_EQ(GameManager_References::_enemyTag, "Enemy");
    // The player object is in the scene all the same; the reference stays unset because it is
    // looked up by the published tag.
    EXPECT_FALSE(GameManager_References::_player);
}

}  // namespace
}  // namespace sable
