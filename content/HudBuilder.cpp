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

using build::ButtonChild;
using build::Child;
using build::Label;

void BuildGrenadeVideoPanel(SceneObject& canvas, InGameUIController& hud) {
    SceneObject& panel = Child(canvas, "GrenadeVideoPanel", false);
    hud.GrenadeVideoPanel = &panel;

    SceneObject& offer = Child(panel, "GreadeVideoMain");
    Label(offer, "GrenadeOfferText", "WATCH A VIDEO TO GET 2 GRENADES");
    ButtonChild(offer, "GrenadeWatchVideoButton", hud, &InGameUIController::WatchVideoToGetGrenade);
    ButtonChild(offer, "GrenadeOfferCloseButton", hud, &InGameUIController::ResumeGameAfterVideo);
    hud.GreadeVideoMain = &offer;

    SceneObject& noVideo = Child(panel, "GrenadeVideoNotAvaiblePanel", false);
    Label(noVideo, "GrenadeNoVideoText", "VIDEO ADS ARE NOT AVAILABLE TRY LATER");
    ButtonChild(noVideo, "GrenadeNoVideoCloseButton", hud,
                &InGameUIController::ResumeGameAfterVideo);
    hud.GrenadeVideoNotAvaiblePanel = &noVideo;

    SceneObject& success = Child(panel, "GrenadeVideoSuccessfulPanle", false);
    Label(success, "GrenadeSuccessText", "2 GRENADES ADDED");
    ButtonChild(success, "GrenadeSuccessCloseButton", hud,
                &InGameUIController::ResumeGameAfterVideo);
    hud.GrenadeVideoSuccessfulPanle = &success;
}

void BuildControllerPieces(SceneObject& canvas, InGameController& controller) {
    controller.EnemyLeftText = &Label(canvas, "EnemyLeftText", "TARGET:0");

    // Hidden until the first timer update shows it.
    SceneObject& timer = Child(canvas, "TimeObject");
    controller.TimeObject = &timer;
    controller.TimerText = &Label(timer, "TimerText");

    SceneObject& begin = Child(canvas, "BeginGamePanel", false);
    controller.BeginGamePanel = &begin;
    controller.MissionText = &Label(begin, "MissionText");
    ButtonChild(begin, "BeginGameButton", controller, &InGameController::BeginGameBtnPressed);
}

}  // namespace

void BuildHud(SceneObject& canvas, InGameUIController& hud, InGameController* controller) {
    hud.Canvas_Ref = &canvas;

    hud.MediKitText = &Label(canvas, "MediKitText");
    hud.GrandeCount = &Label(canvas, "GrandeCount");
    ButtonChild(canvas, "MediKitButton", hud, &InGameUIController::RestorePlayerHealth);
    ButtonChild(canvas, "PauseButton", hud, &InGameUIController::pauseClicked);

    SceneObject& sensitivity = Child(canvas, "SensitivitySlider");
    Slider& sensBar = sensitivity.AddComponent<Slider>();
    sensBar.SetMinValue(kMinSensitivity);
    sensBar.SetMaxValue(kMaxSensitivity);
    sensBar.SetValueWithoutNotify(InGameUIController::kDefaultSensitivity);
    Ref<InGameUIController> hudRef(&hud);
    sensBar.onValueChanged.Add([hudRef](float) {
        if (InGameUIController* h = hudRef.Get()) h->CHANGESensitivity();
    });
    hud.sensBar = &sensBar;

    // Entry 0 shows while automatic fire is on, entry 1 while it is off; either one flips it.
    hud.AutoFireObjects = {
        &ButtonChild(canvas, "AutoFireOn", hud, &InGameUIController::IsToSetAutoFire),
        &ButtonChild(canvas, "AutoFireOff", hud, &InGameUIController::IsToSetAutoFire)};

    SceneObject& rescue = Child(canvas, "HostageRescue", false);
    Slider& rescueBar = Child(rescue, "RescueSlider").AddComponent<Slider>();
    rescueBar.SetMaxValue(kHoldSeconds);
    rescueBar.interactable = false;  // filled by holding still, not by dragging
    hud.HostageRescue = &rescue;
    hud.rescueSlider = &rescueBar;

    SceneObject& overlay = Child(canvas, "TapToPlay", false);
    hud.Title = &Label(overlay, "Title");
    hud.Msg = &Label(overlay, "Msg");
    ButtonChild(overlay, "TapToPlayButton", hud, &InGameUIController::TAPTOPlay);
    hud.tapToPlay = &overlay;

    BuildGrenadeVideoPanel(canvas, hud);
    if (controller) BuildControllerPieces(canvas, *controller);
}

}  // namespace sable
