// The game's one message pop-up: how SetPopUp fills it, and what its buttons and action ids do.
#include <gtest/gtest.h>

#include <string>

#include "content/ScreenTemplates.h"
#include "menus/GenericPopUp.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/SoundHooks.h"
#include "platform/services/application.h"
#include "platform/services/prefs.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Raises the message pop-up from its template in a scene that holds only a canvas, presses its
// buttons by name and checks the texts, the visibility, the pages opened and the click sounds. The
// sound provider here counts button clicks and ignores the other calls, so a test can tell a
// silent close from an audible one. Each test raises a pop-up first, then clicks, then steps a
// frame to see whether the object is gone.
class CountingSound final : public SoundProvider {
public:
    void PlayButtonClick() override { ++clicks; }
    void PlayInGameMusic() override {}
    void StopMusic() override {}
    void PlayHitSound() override {}
    void PlaytypeSound(int) override {}
    int clicks = 0;
};

class PopUpTest : public tests::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        SoundHooks::SetProvider(&sound);
        RegisterScreenTemplates();
        // The canvas must carry this name, because Raise looks it up to get the parent.
        SceneManager::RegisterScene("PopUpScene", [] { CreateObject("Canvas"); });
        LoadScene("PopUpScene");
    }

    // A pop-up raised the way callers do: instantiated under a canvas and filled at once.
    GenericPopUp& Raise(const char* action, bool hasExit = true) {
        const Template* tmpl = Resources::Load(GenericPopUp::kTemplatePath);
        EXPECT_NE(tmpl, nullptr);
        SceneObject& root = Instantiate(*tmpl, &SceneObject::Find("Canvas")->transform());
        GenericPopUp& popUp = *root.GetComponent<GenericPopUp>();
        // Only the action id and the exit flag vary; the expected texts in the tests repeat these
        // literals.
        popUp.SetPopUp("RATE US", "IF YOU LIKE OUR GAME PLEASE RATE US 5 STAR THANKS", "RATE US",
                       action, hasExit);
        Ref<GenericPopUp> ref(&popUp);
        // Follows the latest pop-up only: a second Raise in the same test replaces the first here.
        raised = ref;
        return popUp;
    }
    // The pop-up is still in the scene after the frame ends.
    bool StillThere() {
        // The frame has to run before the reference is read, so that a pop-up destroyed by a click
        // has left the scene and the reference turns false.
        Step();
        return static_cast<bool>(raised);
    }

    CountingSound sound;
    Ref<GenericPopUp> raised;
};

TEST_F(PopUpTest, SetPopUpFillsTheTextsAndShowsTheExitButtonOnRequest) {
    GenericPopUp& withExit = Raise("RATEUS", true);
    EXPECT_EQ(withExit.popUpTitleText->text, "RATE US");
    EXPECT_EQ(withExit.MsgText->text, "IF YOU LIKE OUR GAME PLEASE RATE US 5 STAR THANKS");
    EXPECT_EQ(withExit.ButtonText->text, "RATE US");
    EXPECT_EQ(withExit.ExitButtonText->text, "EXIT");
    EXPECT_EQ(withExit.ButtonAction, "RATEUS");
    EXPECT_TRUE(withExit.ExitButton->activeSelf());

    // The first pop-up is still in the scene, so the checks go through the returned references and
    // not through object names.
    GenericPopUp& noExit = Raise("OK", false);
    EXPECT_FALSE(noExit.ExitButton->activeSelf());

    // Refills the same pop-up: the hidden exit button comes back, now labelled LATER.
    noExit.SetPopUpWithExit("Free Cash", "WATCH VIDEO AD TO GET 500 FREE CASH", "WATCH AD",
                            "WatchVideo", true);
    EXPECT_EQ(noExit.ExitButtonText->text, "LATER");
    EXPECT_EQ(noExit.ButtonAction, "WatchVideo");
    EXPECT_TRUE(noExit.ExitButton->activeSelf());
}

// What one press of the main button leaves behind. The staysShown and message values are compared
// only when staysInScene is true.
struct ActionCase {
    const char* action;
    bool staysInScene;
    bool staysShown;
    int clicks;
    const char* openedURL;  // nullptr: none
    const char* message;    // the message afterwards
};

TEST_F(PopUpTest, MainButtonCarriesOutItsActionId) {
    constexpr const char* kMsg = "IF YOU LIKE OUR GAME PLEASE RATE US 5 STAR THANKS";
    const ActionCase cases[] = {
        {.action = "OK",
         .staysInScene = false,
         .staysShown = false,
         .clicks = 1,
         .openedURL = nullptr,
         .message = kMsg},
        {.action = "Close",
         .staysInScene = true,
         .staysShown = false,
         .clicks = 0,
         .openedURL = nullptr,
         .message = kMsg},
        {.action = "RATEUS",
         .staysInScene = false,
         .staysShown = false,
         .clicks = 1,
         .openedURL = "https://play.google.com/store/apps/details?id=com.sableops.game",
         .message = kMsg},
        {.action = "PrivacyPolicy",
         .staysInScene = false,
         .staysShown = false,
         .clicks = 1,
         .openedURL = "https://sableops.example/privacy-policy",
         .message = kMsg},
        // No ad manager, so no video starts: the pop-up stays and says so.
        {.action = "WatchVideo",
         .staysInScene = true,
         .staysShown = true,
         .clicks = 0,
         .openedURL = nullptr,
         .message = "VIDEO ADS ARE NOT AVAILABLE TRY LATER"},
        {.action = "ok",
         .staysInScene = true,
         .staysShown = true,
         .clicks = 0,
         .openedURL = nullptr,
         .message = kMsg},  // ids match exactly
        {.action = "",
         .staysInScene = true,
         .staysShown = true,
         .clicks = 0,
         .openedURL = nullptr,
         .message = kMsg},
    };
    for (const ActionCase& c : cases) {
        SCOPED_TRACE(c.action);
        // Pages and clicks add up over the whole table, so each case compares with the counts
        // before it. PrivacyPolicy, for example, starts at 2 clicks and 1 page, and must end at 3
        // and 2.
        const std::size_t urlsBefore = Application::OpenedURLs().size();
        const int clicksBefore = sound.clicks;
        GenericPopUp& popUp = Raise(c.action);
        SceneObject& object = popUp.gameObject();

        ASSERT_TRUE(UI::ClickByName("PopUpButton"));
        if (c.staysInScene) {
            EXPECT_EQ(object.activeSelf(), c.staysShown);
            EXPECT_EQ(raised->MsgText->text, c.message);
        }
        EXPECT_EQ(StillThere(), c.staysInScene);
        EXPECT_EQ(sound.clicks - clicksBefore, c.clicks);
        if (c.openedURL) {
            ASSERT_EQ(Application::OpenedURLs().size(), urlsBefore + 1);
            EXPECT_EQ(Application::OpenedURLs().back(), c.openedURL);
        } else {
            EXPECT_EQ(Application::OpenedURLs().size(), urlsBefore);
        }
        // Close, WatchVideo and the unmatched ids leave their pop-up behind. It must go before the
        // next case, which finds its button by name.
        if (raised) Destroy(raised->gameObject());
        Step();
    }
}

TEST_F(PopUpTest, ExitButtonClosesWithAClick) {
    Raise("WatchVideo", true);
    // The exit button does not run the action: WatchVideo on the main button would have kept the
    // pop-up open.
    ASSERT_TRUE(UI::ClickByName("ExitButton"));
    EXPECT_FALSE(StillThere());
    EXPECT_EQ(sound.clicks, 1);
}

TEST_F(PopUpTest, ClosingMakesNoSoundWhenSoundEffectsAreOff) {
    // A stored 1 means effects are off. The same OK press gives one click in the table above, so
    // the zero below comes from this flag.
    PlayerPrefs::SetInt(prefkeys::sound, 1);
    Raise("OK");
    ASSERT_TRUE(UI::ClickByName("PopUpButton"));
    EXPECT_FALSE(StillThere());
    EXPECT_EQ(sound.clicks, 0);
}

}  // namespace
}  // namespace sable
