// The HUD objects of a level scene, built under the HUD canvas and wired to the HUD and the
// in-game controller: counters, medikit and pause buttons, sensitivity slider, automatic-fire
// switch, hold-to-act bar, tap-to-play overlay, grenade-video panel, timer, target counter and
// begin panel. Object names are the ones the buttons are found by.
#pragma once

namespace sable {

class SceneObject;
class InGameUIController;
class InGameController;

// Builds the HUD under `canvas` (call it from a scene builder, before the objects awake), sets
// the HUD's fields (Canvas_Ref included) and, when `controller` is given, its begin panel,
// target counter and timer fields.
void BuildHud(SceneObject& canvas, InGameUIController& hud, InGameController* controller);

}  // namespace sable
