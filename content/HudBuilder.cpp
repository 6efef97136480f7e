/*
 * Builds the HUD objects under the canvas and ties them both ways: buttons and the sensitivity
 * slider call methods of InGameUIController or InGameController, and those two get pointers to the
 * texts, bars and panels they change. BuildHud makes the parts that belong to the HUD, then the
 * grenade panel, and last the mission parts if there is a controller. Panels needed later are
 * built at once but hidden, so their pointers are set from the start.
 */
#include "content/HudBuilder.h"

#include <string>

#include "content/Builders.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

// Range of the look-sensitivity slider (degrees per unit of look input); the stored default
// 1.5 lies well inside.
constexpr float kMinSensitivity = 0.1f;
constexpr float kMaxSensitivity = 5.0f;
// The hold-to-act bar counts seconds held; bomb and hostage hold for 3 by default.
constexpr float kHoldSeconds = 3.0f;

using build::Backdrop;
using build::ButtonChild;
using build::Child;
using build::Fill;
using build::Label;
using build::Place;
using build::Style;

// Where things sit on the 1280x720 canvas: anchors as fractions of the parent, offsets and sizes
// in canvas units.
constexpr Vector2 kTopLeft{0, 1}, kTop{0.5f, 1}, kTopRight{1, 1};
// Vertical anchors run from 0 at the bottom to 1 at the top. Offsets from a right or top edge are
// therefore negative to move inwards: the pause button at {-20, -20} sits 20 units in from both.
constexpr Vector2 kBottomRight{1, 0}, kMiddle{0.5f, 0.5f}, kBottom{0.5f, 0};
const Color kPanelColor{0.06f, 0.08f, 0.1f, 0.85f};

// A centred pop-up body with a message line and one or two buttons in a row under it.
SceneObject& PopUpBody(SceneObject& parent, std::string name, bool shown = true) {
    SceneObject& body = Child(parent, std::move(name), shown);
    Place(body, kMiddle, {0, 0}, {640, 300});
    Backdrop(body, kPanelColor);
    return body;
}

Text& MessageLine(SceneObject& body, std::string name, std::string text) {
    Text& line = Label(body, std::move(name), std::move(text));
    Place(line.gameObject(), kTop, {0, -40}, {600, 120});
    return Style(line, 30);
}

// Here x is counted from the middle of the body. With 220-wide buttons at -130 and 130 the inner
// edges lie at -20 and 20, a gap of 40; a single button goes at 0.
SceneObject& PopUpButton(SceneObject& button, float x, std::string caption) {
    Place(button, kBottom, {x, 30}, {220, 70});
    Style(Label(button, button.name() + "Caption", std::move(caption)), 26);
    return button;
}

// Three bodies share one dimmed full-screen panel. The panel starts hidden with its offer shown
// and the other two hidden, so switching on the panel alone brings up the offer. The close buttons
// of all three call ResumeGameAfterVideo.
void BuildGrenadeVideoPanel(SceneObject& canvas, InGameUIController& hud) {
    SceneObject& panel = Child(canvas, "GrenadeVideoPanel", false);
    Fill(panel);
    Backdrop(panel, {0, 0, 0, 0.5f});
    hud.GrenadeVideoPanel = &panel;

    SceneObject& offer = PopUpBody(panel, "GreadeVideoMain");
    MessageLine(offer, "GrenadeOfferText", "WATCH A VIDEO TO GET 2 GRENADES");
    PopUpButton(ButtonChild(offer, "GrenadeWatchVideoButton", hud,
                            &InGameUIController::WatchVideoToGetGrenade),
                -130, "WATCH");
    PopUpButton(ButtonChild(offer, "GrenadeOfferCloseButton", hud,
                            &InGameUIController::ResumeGameAfterVideo),
                130, "CLOSE");
    hud.GreadeVideoMain = &offer;

    SceneObject& noVideo = PopUpBody(panel, "GrenadeVideoNotAvaiblePanel", false);
    MessageLine(noVideo, "GrenadeNoVideoText", "VIDEO ADS ARE NOT AVAILABLE TRY LATER");
    PopUpButton(ButtonChild(noVideo, "GrenadeNoVideoCloseButton", hud,
                            &InGameUIController::ResumeGameAfterVideo),
                0, "OK");
    hud.GrenadeVideoNotAvaiblePanel = &noVideo;

    SceneObject& success = PopUpBody(panel, "GrenadeVideoSuccessfulPanle", false);
    MessageLine(success, "GrenadeSuccessText", "2 GRENADES ADDED");
    PopUpButton(ButtonChild(success, "GrenadeSuccessCloseButton", hud,
                            &InGameUIController::ResumeGameAfterVideo),
                0, "OK");
    hud.GrenadeVideoSuccessfulPanle = &success;
}

void BuildControllerPieces(SceneObject& canvas, InGameController& controller) {
    Text& targets = Label(canvas, "EnemyLeftText", "TARGET:0");
    Place(targets.gameObject(), kTop, {0, -20}, {320, 50});
    controller.EnemyLeftText = &Style(targets, 36);

    // Hidden until the first timer update shows it.
    SceneObject& timer = Child(canvas, "TimeObject");
    // The target counter takes 50 units from -20 down to -70, so -72 leaves a gap of 2.
    Place(timer, kTop, {0, -72}, {240, 40});
    controller.TimeObject = &timer;
    controller.TimerText = &Style(Label(timer, "TimerText"), 30);

    SceneObject& begin = Child(canvas, "BeginGamePanel", false);
    Fill(begin);
    Backdrop(begin, {0, 0, 0, 0.6f});
    controller.BeginGamePanel = &begin;
    Text& mission = Label(begin, "MissionText");
    Place(mission.gameObject(), kMiddle, {0, 90}, {1000, 180});
    controller.MissionText = &Style(mission, 34);
    SceneObject& go =
        ButtonChild(begin, "BeginGameButton", controller, &InGameController::BeginGameBtnPressed);
    Place(go, kMiddle, {0, -120}, {300, 90});
    Style(Label(go, "BeginGameCaption", "START"), 36);
}

}  // namespace

void BuildHud(SceneObject& canvas, InGameUIController& hud, InGameController* controller) {
    hud.Canvas_Ref = &canvas;
    Fill(canvas);

    SceneObject& medikit =
        ButtonChild(canvas, "MediKitButton", hud, &InGameUIController::RestorePlayerHealth);
    Place(medikit, kBottomRight, {-350, 30}, {100, 100});
    Style(Label(medikit, "MediKitCaption", "+"), 56);
    Text& medikits = Label(canvas, "MediKitText");
    // The count sits just above its button: 30 up plus 100 high plus a gap of 2 gives 132.
    Place(medikits.gameObject(), kBottomRight, {-350, 132}, {100, 36});
    hud.MediKitText = &Style(medikits, 26);
    Text& grenades = Label(canvas, "GrandeCount");
    // The grenade button is not made here: BuildLevelSkeleton puts it at {-230, 30}, and this
    // count has to keep the same x to stay above it.
    Place(grenades.gameObject(), kBottomRight, {-230, 132}, {100, 36});
    hud.GrandeCount = &Style(grenades, 26);
    SceneObject& pause = ButtonChild(canvas, "PauseButton", hud, &InGameUIController::pauseClicked);
    Place(pause, kTopRight, {-20, -20}, {80, 80});
    Style(Label(pause, "PauseCaption", "II"), 40);

    SceneObject& sensitivity = Child(canvas, "SensitivitySlider");
    Place(sensitivity, kTopLeft, {20, -20}, {260, 28});
    Slider& sensBar = sensitivity.AddComponent<Slider>();
    // The range comes before the value, because a slider keeps its value inside its range and the
    // default of 1.5 could be cut down by an earlier one. SetValueWithoutNotify then fills it in
    // without acting as if the player had moved it.
    sensBar.SetMinValue(kMinSensitivity);
    sensBar.SetMaxValue(kMaxSensitivity);
    sensBar.SetValueWithoutNotify(InGameUIController::kDefaultSensitivity);
    Ref<InGameUIController> hudRef(&hud);
    // The passed value is dropped, as the HUD holds the slider itself in sensBar; the Ref covers a
    // HUD that is gone by then.
    sensBar.onValueChanged.Add([hudRef](float) {
        if (InGameUIController* h = hudRef.Get()) h->CHANGESensitivity();
    });
    hud.sensBar = &sensBar;

    // Entry 0 shows while automatic fire is on, entry 1 while it is off; either one flips it.
    hud.AutoFireObjects = {
        &ButtonChild(canvas, "AutoFireOn", hud, &InGameUIController::IsToSetAutoFire),
        &ButtonChild(canvas, "AutoFireOff", hud, &InGameUIController::IsToSetAutoFire)};
    for (const Ref<SceneObject>& autoFireRef : hud.AutoFireObjects) {
        SceneObject* autoFire = autoFireRef.Get();
        // Both switches take the same place, since only one shows at a time.
        Place(*autoFire, kBottomRight, {-20, 400}, {110, 56});
        Style(Label(*autoFire, autoFire->name() + "Caption",
                    autoFire->name() == "AutoFireOn" ? "AUTO" : "SINGLE"),
              22);
    }

    SceneObject& rescue = Child(canvas, "HostageRescue", false);
    Place(rescue, kBottom, {0, 160}, {420, 30});
    SceneObject& rescueObject = Child(rescue, "RescueSlider");
    Fill(rescueObject);
    Slider& rescueBar = rescueObject.AddComponent<Slider>();
    // The value is in seconds, not a fraction, so after 1.5 of the 3 seconds the bar is half full.
    rescueBar.SetMaxValue(kHoldSeconds);
    rescueBar.interactable = false;  // filled by holding still, not by dragging
    hud.HostageRescue = &rescue;
    hud.rescueSlider = &rescueBar;

    // The objective overlay: a tap anywhere on it starts the wave.
    SceneObject& overlay = Child(canvas, "TapToPlay", false);
    Fill(overlay);
    SceneObject& tapArea = ButtonChild(overlay, "TapToPlayButton", hud, &InGameUIController::TAPTOPlay);
    Fill(tapArea);
    Backdrop(tapArea, {0, 0, 0, 0.55f});
    // Title and message start without text; the HUD can fill them through the pointers it gets
    // here.
    Text& title = Label(overlay, "Title");
    Place(title.gameObject(), kMiddle, {0, 120}, {1100, 80});
    hud.Title = &Style(title, 48);
    Text& message = Label(overlay, "Msg");
    Place(message.gameObject(), kMiddle, {0, -10}, {1100, 160});
    hud.Msg = &Style(message, 30);
    Text& hint = Label(overlay, "TapToPlayHint", "TAP TO PLAY");
    Place(hint.gameObject(), kBottom, {0, 80}, {600, 50});
    Style(hint, 28).color = {1.0f, 0.85f, 0.3f, 1.0f};
    hud.tapToPlay = &overlay;

    BuildGrenadeVideoPanel(canvas, hud);
    // Without a controller there is no target counter, timer or begin panel; the rest of the HUD
    // is built all the same.
    if (controller) BuildControllerPieces(canvas, *controller);
}

}  // namespace sable
