/*
 * Builds the in-level screens in code and registers each builder under the resource path by which
 * the screen is loaded. A builder gets the template's root object, adds the component that drives
 * the screen, creates the children and stores pointers to them in that component's public fields.
 * Control then comes back through the button callbacks, which call methods of the same component.
 * The two result screens share one body builder and differ in title, buttons and video offer. The
 * pause and result screens finish by adding the same loading overlay, which starts hidden.
 */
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

using build::Backdrop;
using build::ButtonChild;
using build::Child;
using build::Fill;
using build::Label;
using build::Place;
using build::Style;

// Anchor points as fractions of the parent, with y pointing up: offsets from kTop are therefore
// negative and offsets from kBottom positive.
constexpr Vector2 kTop{0.5f, 1}, kMiddle{0.5f, 0.5f}, kBottom{0.5f, 0};
const Color kShade{0, 0, 0, 0.6f};
const Color kPanelColor{0.06f, 0.08f, 0.1f, 0.92f};

// A row of buttons along the bottom of a panel, centred, each with its caption.
void ButtonRow(std::initializer_list<std::pair<SceneObject*, const char*>> buttons, float y) {
    constexpr float kWidth = 200, kGap = 20;
    // Three buttons take 3 * 200 + 2 * 20 = 640 units, so their centres fall at -220, 0 and 220. A
    // single button lands at 0. A fourth would need 860, more than the 760 wide pause panel
    // offers.
    const float total = buttons.size() * kWidth + (buttons.size() - 1) * kGap;
    float x = -total / 2 + kWidth / 2;
    for (const auto& [button, caption] : buttons) {
        Place(*button, kBottom, {x, y}, {kWidth, 70});
        // The caption is a child of its button, so it moves with the button, and its name is
        // derived from the button's: "ResumeButton" gets "ResumeButtonCaption".
        Style(Label(*button, button->name() + "Caption", caption), 26);
        x += kWidth + kGap;
    }
}

// A statistic line of a result screen: its label on the left half, its value on the right.
void StatRow(SceneObject& row, float y) {
    Place(row, kTop, {0, y}, {640, 50});
}

// Adds the hidden, opaque loading cover and hands its object and bar to the screen. Callers add it
// after the main panel, which makes it the last child of the root; keep that order when adding
// further parts.
void AddLoadingOverlay(SceneObject& root, BaseUI& screen) {
    SceneObject& overlay = Child(root, "LoadingPanle", false);
    Fill(overlay);
    Backdrop(overlay, {0.02f, 0.02f, 0.03f, 1.0f});
    Style(Label(overlay, "LoadingText", "LOADING..."), 40);
    SceneObject& barObject = Child(overlay, "LoadingBar");
    Place(barObject, kBottom, {0, 120}, {800, 30});
    Image& bar = barObject.AddComponent<Image>();
    bar.color = {1.0f, 0.75f, 0.2f, 1.0f};
    // The bar shows progress by its fill amount, not its width, and has to start empty.
    bar.SetFillAmount(0.0f);
    screen.LoadingPanle = &overlay;
    screen.loadingBar = &bar;
}

// The pause screen: title, look sensitivity slider and three buttons, all placed on a body that
// sits in the middle from the start, unlike the result screens' sliding one.
void BuildPausePanel(SceneObject& root) {
    BaseUI& screen = root.AddComponent<BaseUI>();
    Fill(root);
    Backdrop(root, kShade);
    SceneObject& body = Child(root, "MainPanel");
    Place(body, kMiddle, {0, 0}, {760, 460});
    Backdrop(body, kPanelColor);
    screen.Go_MainPrefab = &body;
    screen.GO_Title = &Child(body, "Title");
    Place(*screen.GO_Title, kTop, {0, -30}, {700, 80});
    Style(Label(*screen.GO_Title, "TitleText", "PAUSED"), 56);

    // The order matters: the ButtonRow call below picks the buttons by index to give them their
    // captions and places, so a button inserted here shifts the captions of those after it.
    screen.uiButtons = {
        &ButtonChild(body, "ResumeButton", screen, [](BaseUI& s) { s.Resume(); }),
        &ButtonChild(body, "ReplayButton", screen, [](BaseUI& s) { s.Replay(); }),
        &ButtonChild(body, "HomeButton", screen, [](BaseUI& s) { s.Home(); }),
    };
    ButtonRow({{screen.uiButtons[0].Get(), "RESUME"}, {screen.uiButtons[1].Get(), "REPLAY"},
               {screen.uiButtons[2].Get(), "HOME"}},
              40);

    Text& sensitivityLabel = Label(body, "SensitivityLabel", "LOOK SENSITIVITY");
    Place(sensitivityLabel.gameObject(), kMiddle, {0, 50}, {600, 40});
    Style(sensitivityLabel, 26);
    SceneObject& sensitivity = Child(body, "SensitivityBar");
    Place(sensitivity, kMiddle, {0, 0}, {500, 30});
    Slider& slider = sensitivity.AddComponent<Slider>();
    // The range is set before the listener is added, so a value adjusted by the new limits can't
    // call CHANGESensitivity while the screen's SensitivityBar is still unset.
    slider.SetMinValue(0.1f);
    slider.SetMaxValue(5.0f);
    // The callback holds a Ref instead of a plain pointer and checks it on each call, so a slider
    // event that comes after the screen component is gone does nothing. The new value isn't passed
    // on, since CHANGESensitivity takes no argument.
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
    Fill(root);
    Backdrop(root, kShade);
    SceneObject& body = Child(root, "MainPanel");
    Place(body, kMiddle, {0, 0}, {900, 560});
    Backdrop(body, kPanelColor);
    // Has to follow Place, which positions the body too and would otherwise put it back in the
    // middle.
    body.transform().SetLocalPosition(kPanelStart);
    screen.Go_MainPrefab = &body;

    screen.GO_Title = &Child(body, "Title");
    Place(*screen.GO_Title, kTop, {0, -30}, {840, 80});
    Style(Label(*screen.GO_Title, "TitleText", std::move(title)), 56);
    // One entry per statistic: the row's object name, the label's object name, the text shown and
    // the value's object name. The assignments after the loop pick the rows by index, so
    // reordering the table means reordering them as well.
    constexpr struct {
        const char* row;
        const char* label;
        const char* caption;
        const char* value;
    } kRows[] = {{"TotalKill", "TotalKillLabel", "TOTAL KILLS", "TotalKillText"},
                 {"TotalHeadShot", "TotalHeadShotLabel", "HEAD SHOTS", "TotalHeadShotsText"},
                 {"TotalReward", "TotalRewardLabel", "REWARD", "TotalRewardText"}};
    Text* values[3] = {};
    SceneObject* rows[3] = {};
    for (int i = 0; i < 3; ++i) {
        SceneObject& row = Child(body, kRows[i].row);
        // The rows lie at -140, -200 and -260; being 50 high, they leave gaps of 10.
        StatRow(row, -140.0f - 60.0f * i);
        Text& caption = Label(row, kRows[i].label, kRows[i].caption);
        // The label's 400 units from the left edge and the value's 240 from the right add up to
        // the row's 640, so widening one means narrowing the other.
        Place(caption.gameObject(), {0, 0.5f}, {0, 0}, {400, 50});
        Style(caption, 32, TextAnchor::MiddleLeft);
        // Created without text; the number is written later through the pointer kept for the
        // screen.
        Text& value = Label(row, kRows[i].value);
        Place(value.gameObject(), {1, 0.5f}, {0, 0}, {240, 50});
        values[i] = &Style(value, 32, TextAnchor::MiddleRight);
        rows[i] = &row;
    }
    screen.GO_TotalKill = rows[0];
    screen.TotalKillText = values[0];
    screen.GO_TotalHeadShot = rows[1];
    screen.TotalHeadShotsText = values[1];
    screen.Go_TotalReward = rows[2];
    screen.TotalRewardText = values[2];

    screen.PopUp = Resources::Load(GenericPopUp::kTemplatePath);
    return body;
}

void BuildMissionFailed(SceneObject& root) {
    BaseUI& screen = root.AddComponent<BaseUI>();
    SceneObject& body = BuildResultBody(root, screen, "MISSION FAILED");

    // WatchVideoButtonClicked serves both result screens, and the string is what tells this offer
    // from the double reward.
    SceneObject& unlock = ButtonChild(body, "UnlockLevelVideoButton", screen, [](BaseUI& s) {
        s.WatchVideoButtonClicked("UnlockLevelWithVideo");
    });
    // Shown instead of the offer once the video unlocked the next level, which the catalogue
    // has then selected: replaying plays it.
    SceneObject& next =
        ButtonChild(body, "UnlockedNextButton", screen, [](BaseUI& s) { s.Replay(); });
    // This button shares its place with the unlock offer, so only one of the two may be visible at
    // a time.
    next.SetActive(false);
    screen.watchVideoOnLevelFailed = {&unlock, &next};

    // The unlock offer is listed here as well as in watchVideoOnLevelFailed, whereas its
    // replacement is only in the latter.
    screen.uiButtons = {
        &ButtonChild(body, "ReplayButton", screen, [](BaseUI& s) { s.Replay(); }),
        &ButtonChild(body, "HomeButton", screen, [](BaseUI& s) { s.Home(); }),
        &ButtonChild(body, "LevelListButton", screen, [](BaseUI& s) { s.LoadNextLevel(); }),
        &unlock,
    };
    ButtonRow({{screen.uiButtons[0].Get(), "REPLAY"}, {screen.uiButtons[1].Get(), "HOME"},
               {screen.uiButtons[2].Get(), "LEVELS"}},
              40);
    // The offer's row is 90 above the row at 40; with buttons 70 high that leaves a gap of 20.
    ButtonRow({{&unlock, "UNLOCK NEXT"}}, 130);
    ButtonRow({{&next, "NEXT"}}, 130);
    AddLoadingOverlay(root, screen);
}

void BuildMissionCompleted(SceneObject& root) {
    BaseUI& screen = root.AddComponent<BaseUI>();
    SceneObject& body = BuildResultBody(root, screen, "MISSION COMPLETED");

    SceneObject& doubleReward = ButtonChild(body, "DoubleRewardButton", screen, [](BaseUI& s) {
        s.WatchVideoButtonClicked("WatchVideoForDoubleReward");
    });
    // Here the screen keeps the Button component itself, while the failed screen keeps its offer
    // as whole objects.
    screen.rewardVideoButton = doubleReward.GetComponent<Button>();

    // After a win the catalogue already selected the next level, so replaying plays it.
    screen.uiButtons = {
        &ButtonChild(body, "NextButton", screen, [](BaseUI& s) { s.Replay(); }),
        &ButtonChild(body, "HomeButton", screen, [](BaseUI& s) { s.Home(); }),
        &ButtonChild(body, "LevelListButton", screen, [](BaseUI& s) { s.LoadNextLevel(); }),
        &doubleReward,
    };
    ButtonRow({{screen.uiButtons[0].Get(), "NEXT"}, {screen.uiButtons[1].Get(), "HOME"},
               {screen.uiButtons[2].Get(), "LEVELS"}},
              40);
    ButtonRow({{&doubleReward, "DOUBLE REWARD"}}, 130);
    AddLoadingOverlay(root, screen);
}

// A pop-up that brings its own canvas, for notices raised in a level.
void BuildGenericPopUp(SceneObject& root) {
    // Title, message and main button text are created empty, because they belong to the notice
    // being raised; only the exit button has a standing caption.
    GenericPopUp& popUp = root.AddComponent<GenericPopUp>();
    Fill(root);
    Backdrop(root, kShade);
    SceneObject& body = Child(root, "PopUpPanel");
    Place(body, kMiddle, {0, 0}, {700, 360});
    Backdrop(body, kPanelColor);
    Text& title = Label(body, "popUpTitleText");
    Place(title.gameObject(), kTop, {0, -25}, {660, 60});
    popUp.popUpTitleText = &Style(title, 40);
    Text& message = Label(body, "MsgText");
    Place(message.gameObject(), kMiddle, {0, 20}, {660, 120});
    popUp.MsgText = &Style(message, 28);

    SceneObject& main =
        ButtonChild(body, "PopUpButton", popUp, [](GenericPopUp& p) { p.PopUpAction(); });
    // At 220 wide, centres at -130 and 130 leave 40 units between the two buttons.
    Place(main, kBottom, {-130, 30}, {220, 70});
    popUp.ButtonText = &Style(Label(main, "ButtonText"), 26);

    SceneObject& exit =
        ButtonChild(body, "ExitButton", popUp, [](GenericPopUp& p) { p.ClosePopUp(); });
    Place(exit, kBottom, {130, 30}, {220, 70});
    popUp.ExitButtonText = &Style(Label(exit, "ExitButtonText", "EXIT"), 26);
    popUp.ExitButton = &exit;
}

}  // namespace

void RegisterScreenTemplates() {
    // The pop-up first: the result screens take its template when they are built.
    Resources::Register(std::string(GenericPopUp::kTemplatePath), "GenericPopUp",
                        BuildGenericPopUp);
    // These paths are constants of the class that loads the screens, so the registered key and the
    // requested one can't drift apart.
    Resources::Register(std::string(InGameUIController::kPausePanelPath), "PausePanel",
                        BuildPausePanel);
    Resources::Register(std::string(InGameUIController::kMissionFailedPath), "MissionFailed",
                        BuildMissionFailed);
    Resources::Register(std::string(InGameUIController::kMissionCompletedPath), "MissionCompleted",
                        BuildMissionCompleted);
}

}  // namespace sable
