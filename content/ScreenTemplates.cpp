#include "content/ScreenTemplates.h"

#include <string>

#include "content/Builders.h"
#include "menus/GenericPopUp.h"
#include "mission_play/BaseUI.h"
#include "mission_play/InGameUIController.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

// Where the result panel starts before it slides in to the middle of the canvas.
constexpr Vector3 kPanelStart = {0.0f, 900.0f, 0.0f};

using build::ButtonChild;
using build::Child;
using build::Label;

void AddLoadingOverlay(SceneObject& root, BaseUI& screen) {
    SceneObject& overlay = Child(root, "LoadingPanle", false);
    Image& bar = Child(overlay, "LoadingBar").AddComponent<Image>();
    bar.SetFillAmount(0.0f);
    screen.LoadingPanle = &overlay;
    screen.loadingBar = &bar;
}

void BuildPausePanel(SceneObject& root) {
    BaseUI& screen = root.AddComponent<BaseUI>();
    SceneObject& body = Child(root, "MainPanel");
    screen.Go_MainPrefab = &body;
    screen.GO_Title = &Child(body, "Title");
    Label(*screen.GO_Title, "TitleText", "PAUSED");

    screen.uiButtons = {
        &ButtonChild(body, "ResumeButton", screen, [](BaseUI& s) { s.Resume(); }),
        &ButtonChild(body, "ReplayButton", screen, [](BaseUI& s) { s.Replay(); }),
        &ButtonChild(body, "HomeButton", screen, [](BaseUI& s) { s.Home(); }),
    };

    SceneObject& sensitivity = Child(body, "SensitivityBar");
    Slider& slider = sensitivity.AddComponent<Slider>();
    slider.SetMinValue(0.1f);
    slider.SetMaxValue(5.0f);
    Ref<BaseUI> ref(&screen);
    slider.onValueChanged.Add([ref](float) {
        if (BaseUI* s = ref.Get()) s->CHANGESensitivity();
    });
    screen.SensitivityBar = &slider;

    AddLoadingOverlay(root, screen);
}

// The parts both result screens share: the sliding body, the title row, the three statistic
// rows and the pop-up for a missing video.
SceneObject& BuildResultBody(SceneObject& root, BaseUI& screen, std::string title) {
    SceneObject& body = Child(root, "MainPanel");
    body.transform().SetLocalPosition(kPanelStart);
    screen.Go_MainPrefab = &body;

    screen.GO_Title = &Child(body, "Title");
    Label(*screen.GO_Title, "TitleText", std::move(title));
    screen.GO_TotalKill = &Child(body, "TotalKill");
    Label(*screen.GO_TotalKill, "TotalKillLabel", "TOTAL KILLS");
    screen.TotalKillText = &Label(*screen.GO_TotalKill, "TotalKillText");
    screen.GO_TotalHeadShot = &Child(body, "TotalHeadShot");
    Label(*screen.GO_TotalHeadShot, "TotalHeadShotLabel", "HEAD SHOTS");
    screen.TotalHeadShotsText = &Label(*screen.GO_TotalHeadShot, "TotalHeadShotsText");
    screen.Go_TotalReward = &Child(body, "TotalReward");
    Label(*screen.Go_TotalReward, "TotalRewardLabel", "REWARD");
    screen.TotalRewardText = &Label(*screen.Go_TotalReward, "TotalRewardText");

    screen.PopUp = Resources::Load(GenericPopUp::kTemplatePath);
    return body;
}

void BuildMissionFailed(SceneObject& root) {
    BaseUI& screen = root.AddComponent<BaseUI>();
    SceneObject& body = BuildResultBody(root, screen, "MISSION FAILED");

    SceneObject& unlock = ButtonChild(body, "UnlockLevelVideoButton", screen, [](BaseUI& s) {
        s.WatchVideoButtonClicked("UnlockLevelWithVideo");
    });
    // Shown instead of the offer once the video unlocked the next level, which the catalogue
    // has then selected: replaying plays it.
    SceneObject& next =
        ButtonChild(body, "UnlockedNextButton", screen, [](BaseUI& s) { s.Replay(); });
    next.SetActive(false);
    screen.watchVideoOnLevelFailed = {&unlock, &next};

    screen.uiButtons = {
        &ButtonChild(body, "ReplayButton", screen, [](BaseUI& s) { s.Replay(); }),
        &ButtonChild(body, "HomeButton", screen, [](BaseUI& s) { s.Home(); }),
        &ButtonChild(body, "LevelListButton", screen, [](BaseUI& s) { s.LoadNextLevel(); }),
        &unlock,
    };
    AddLoadingOverlay(root, screen);
}

void BuildMissionCompleted(SceneObject& root) {
    BaseUI& screen = root.AddComponent<BaseUI>();
    SceneObject& body = BuildResultBody(root, screen, "MISSION COMPLETED");

    SceneObject& doubleReward = ButtonChild(body, "DoubleRewardButton", screen, [](BaseUI& s) {
        s.WatchVideoButtonClicked("WatchVideoForDoubleReward");
    });
    screen.rewardVideoButton = doubleReward.GetComponent<Button>();

    // After a win the catalogue already selected the next level, so replaying plays it.
    screen.uiButtons = {
        &ButtonChild(body, "NextButton", screen, [](BaseUI& s) { s.Replay(); }),
        &ButtonChild(body, "HomeButton", screen, [](BaseUI& s) { s.Home(); }),
        &ButtonChild(body, "LevelListButton", screen, [](BaseUI& s) { s.LoadNextLevel(); }),
        &doubleReward,
    };
    AddLoadingOverlay(root, screen);
}

// A pop-up that brings its own canvas, for notices raised in a level.
void BuildGenericPopUp(SceneObject& root) {
    GenericPopUp& popUp = root.AddComponent<GenericPopUp>();
    SceneObject& body = Child(root, "PopUpPanel");
    popUp.popUpTitleText = &Label(body, "popUpTitleText");
    popUp.MsgText = &Label(body, "MsgText");

    SceneObject& main =
        ButtonChild(body, "PopUpButton", popUp, [](GenericPopUp& p) { p.PopUpAction(); });
    popUp.ButtonText = &Label(main, "ButtonText");

    SceneObject& exit =
        ButtonChild(body, "ExitButton", popUp, [](GenericPopUp& p) { p.ClosePopUp(); });
    popUp.ExitButtonText = &Label(exit, "ExitButtonText", "EXIT");
    popUp.ExitButton = &exit;
}

}  // namespace

void RegisterScreenTemplates() {
    // The pop-up first: the result screens take its template when they are built.
    Resources::Register(std::string(GenericPopUp::kTemplatePath), "GenericPopUp",
                        BuildGenericPopUp);
    Resources::Register(std::string(InGameUIController::kPausePanelPath), "PausePanel",
                        BuildPausePanel);
    Resources::Register(std::string(InGameUIController::kMissionFailedPath), "MissionFailed",
                        BuildMissionFailed);
    Resources::Register(std::string(InGameUIController::kMissionCompletedPath), "MissionCompleted",
                        BuildMissionCompleted);
}

}  // namespace sable
