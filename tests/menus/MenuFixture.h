// The main-menu scenes as a player meets them: the game's content, offline (nothing reaches
// beyond the machine), taps at the middle of a button's rectangle, and the sounds heard.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "ads/CustomAdsController.h"
#include "content/ConsentScene.h"
#include "menus/GenericPopUp.h"
#include "menus/MainUIController.h"
#include "platform/audio/audio.h"
#include "platform/services/application.h"
#include "platform/ui/ui.h"
#include "tests/support/GameFixture.h"

namespace sable::tests {

class MenuFixture : public GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        Application::SetInternetReachability(NetworkReachability::NotReachable);
        CustomAdsController::showAdAfter3Load() = 1;  // a fresh run
        RegisterGameContent();
    }

    // The services the first scene creates (sound controller, more-games loader, ads).
    void CreateServices() {
        const Template* services = Resources::Load(kPluginMangersPath);
        ASSERT_NE(services, nullptr);
        Instantiate(*services);
    }

    // The main menu with the first scene's services, after its first frames.
    MainUIController& OpenMenu(int frames = 2) {
        LoadScene("MainMenuUI", 0);
        CreateServices();
        Step(frames);
        MainUIController* ui = FindObjectOfType<MainUIController>();
        EXPECT_NE(ui, nullptr);
        return *ui;
    }

    // A tap where a finger would land: the middle of the shown object's rectangle. Fails the
    // test when something else is on top there.
    bool Tap(std::string_view name) {
        SceneObject* object = SceneObject::Find(name);
        if (!object) {
            ADD_FAILURE() << "nothing called " << name << " is shown";
            return false;
        }
        const Vector2 point = UI::RectOf(*object).center();
        Button* hit = UI::ButtonAt(point);
        Button* own = object->GetComponent<Button>();
        if (hit != own) {
            ADD_FAILURE() << name << " is covered by "
                          << (hit ? hit->gameObject().name() : std::string("nothing tappable"));
            return false;
        }
        return UI::ClickAt(point);
    }

    // Taps `name`, then lets the frame run.
    void TapAndStep(std::string_view name, int frames = 1) {
        EXPECT_TRUE(Tap(name)) << name;
        Step(frames);
    }

    // Button clicks heard since the last Engine::Reset.
    static int Clicks() {
        int n = 0;
        for (const AudioPlayRecord& r : AudioSource::History())
            if (r.clip == "ButtonClick") ++n;
        return n;
    }

    static bool Shown(std::string_view name) {
        const SceneObject* o = SceneObject::Find(name);
        return o && o->activeInHierarchy();
    }

    // The title of the pop-up on top, "" for none.
    static std::string PopUpTitle() {
        std::string title;
        for (const GenericPopUp* p : FindObjectsOfType<GenericPopUp>())
            if (p->popUpTitleText) title = p->popUpTitleText->text;
        return title;
    }

    // Frames until `done` holds, at most `frames`; true when it held.
    template <class F>
    bool StepUntil(F done, int frames = 600) {
        for (int i = 0; i < frames; ++i) {
            if (done()) return true;
            Step();
        }
        return done();
    }
};

}  // namespace sable::tests
