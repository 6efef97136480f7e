// The game's first scene: consent asked once, the persistent services created after it, the
// main menu loaded behind the bar.
#include <gtest/gtest.h>

#include "menus/LoadAccountNameURL.h"
#include "menus/SoundController.h"
#include "menus/StarterScriptConsent.h"
#include "mission_play/PrefKeys.h"
#include "platform/core/log.h"
#include "platform/services/prefs.h"
#include "tests/menus/MenuFixture.h"

namespace sable {
namespace {

// Adds a count of main menu loads, which reveals a second load that the active scene name alone
// would not show.
class ConsentTest : public tests::MenuFixture {
protected:
    int MenuLoads() const { return menuLoads_; }
    void CountMenuLoads() {
        handler_ = SceneManager::sceneLoaded().Add([this](const std::string& name) {
            if (name == "MainMenuUI") ++menuLoads_;
        });
    }
    void TearDown() override {
        // The handler captures this fixture, so it has to go before the fixture does.
        SceneManager::sceneLoaded().Remove(handler_);
        MenuFixture::TearDown();
    }
    bool MenuUp() {
        // Gives up after 400 frames and returns false, so a menu that never loads fails the test
        // instead of hanging it.
        return StepUntil([] { return SceneManager::GetActiveSceneName() == "MainMenuUI"; }, 400);
    }

private:
    int menuLoads_ = 0;
    std::size_t handler_ = 0;
};

TEST_F(ConsentTest, TheFirstStartAsksAndAcceptingCreatesTheServicesAndLoadsTheMenu) {
    CountMenuLoads();
    LoadScene(kConsentSceneName);
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::PrivacyPolicy), "consentRequired");
    EXPECT_TRUE(Shown("ConsentPanel"));
    EXPECT_FALSE(Shown("LoadingPanel"));
    EXPECT_EQ(SoundController::Instance(), nullptr);  // nothing before the answer
    EXPECT_FALSE(Log::IsEnabled());
    // 120 frames without an answer must not move the game on by themselves.
    Step(120);
    EXPECT_EQ(SceneManager::GetActiveSceneName(), kConsentSceneName);  // it waits

    TapAndStep("ReadButton");
    ASSERT_EQ(Application::OpenedURLs().size(), 1u);
    EXPECT_EQ(Application::OpenedURLs()[0], "https://sableops.example/privacy-policy");

    ASSERT_TRUE(Tap("AcceptButton"));
    // Calls the handler directly, so the second press arrives even if the button no longer takes
    // taps. The single menu load checked below shows that it started nothing twice.
    FindObjectOfType<StarterScriptConsent>()->AcceptBtnClicked();  // a second tap
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::PrivacyPolicy), "Consented");
    Step();
    EXPECT_FALSE(Shown("ConsentPanel"));
    EXPECT_TRUE(Shown("LoadingPanel"));
    // One frame after accepting, the bar must have started but still be near its beginning,
    // between 0.005 and 0.15.
    const float fill = SceneObject::Find("LoadingFiller")->GetComponent<Image>()->fillAmount();
    EXPECT_GE(fill, 0.005f);
    EXPECT_LE(fill, 0.15f);
    ASSERT_NE(SoundController::Instance(), nullptr);
    ASSERT_NE(LoadAccountNameURL::Instance(), nullptr);

    ASSERT_TRUE(MenuUp());
    // Thirty more frames give a second load time to show up before the count is read.
    Step(30);
    EXPECT_EQ(MenuLoads(), 1);
    // The services outlived the first scene, and the menu plays its music on them.
    ASSERT_NE(SoundController::Instance(), nullptr);
    EXPECT_TRUE(SoundController::Instance()->audioSource->isPlaying());
    EXPECT_TRUE(Shown("MainMenu"));
}

TEST_F(ConsentTest, ALaterStartGoesStraightToLoadingAndKeepsTheServicesItHas) {
    PlayerPrefs::SetString(prefkeys::PrivacyPolicy, "Consented");
    // Recording starts after the consent is stored, so the empty list below speaks only for what
    // the scene itself writes.
    RecordPrefWrites();
    LoadScene(kConsentSceneName);
    EXPECT_FALSE(Shown("ConsentPanel"));
    EXPECT_TRUE(Shown("LoadingPanel"));
    EXPECT_TRUE(prefWrites.empty());
    ASSERT_TRUE(MenuUp());
    const SoundController* sound = SoundController::Instance();
    ASSERT_NE(sound, nullptr);

    // The first scene again (the services exist): its copies remove themselves.
    LoadScene(kConsentSceneName);
    ASSERT_TRUE(MenuUp());
    // Comparing the pointers proves that the first controller survived, not merely that one
    // exists. The counts below pass true to include inactive objects, so a switched-off copy would
    // be found too.
    EXPECT_EQ(SoundController::Instance(), sound);
    EXPECT_EQ(FindObjectsOfType<SoundController>(true).size(), 1u);
    EXPECT_EQ(FindObjectsOfType<LoadAccountNameURL>(true).size(), 1u);
}

TEST_F(ConsentTest, AFirstSceneWithoutAConsentPanelLoadsTheMenuWithoutAsking) {
    SceneManager::RegisterScene("BareStart", [] {
        // Only the services template is set, and the consent panel stays unassigned. Loading must
        // then begin without a tap, although the stored state still says that consent is required.
        SceneObject& o = CreateObject("Starter");
        o.AddComponent<StarterScriptConsent>().pluginMangers = Resources::Load(kPluginMangersPath);
    });
    LoadScene("BareStart");
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::PrivacyPolicy), "consentRequired");
    EXPECT_TRUE(FindObjectOfType<StarterScriptConsent>()->loadingStarted());
    EXPECT_TRUE(MenuUp());
}

}  // namespace
}  // namespace sable
