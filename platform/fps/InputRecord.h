// The player's input record: one set of flags and axes, filled each frame by whatever turns the
// controls into intentions (the game's input controller, a test, a bot) and read by the body,
// look controller, weapon switcher and weapons.
//
// The record is a mix-in, not a component: the component that fills it derives from Component
// and from InputRecord, so the readers find it on the player hierarchy with
// GetComponentInParent<InputRecord>() and hold it through InputRecord::FindCarrier / Of.
//
// Readers read it once per frame, in Update. Whatever the order of the writer's and the readers'
// Update, each reader then sees every frame's values exactly once (this frame's or, a frame
// late, the previous one's), so one-frame presses are never lost.
#pragma once

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class InputRecord {
public:
    // Polymorphic, so that the carrying component and the record cast to each other.
    virtual ~InputRecord() = default;

    // The component carrying a record on `from` or its nearest ancestor; empty when none.
    static Ref<Component> FindCarrier(const SceneObject& from) {
        return Ref<Component>(dynamic_cast<Component*>(from.GetComponentInParent<InputRecord>()));
    }
    // The record carried by `carrier`; nullptr when it is empty, destroyed or carries none.
    static InputRecord* Of(const Ref<Component>& carrier) {
        Component* c = carrier.Get();
        return c ? c->As<InputRecord>() : nullptr;
    }

    // --- flags, in the package's order ---
    bool fireHold = false;       // fire held (automatic weapons fire while it is)
    bool firePress = false;      // fire went down this frame
    bool reloadPress = false;    // reload went down this frame
    bool fireModePress = false;  // fire-mode switch went down this frame
    bool jumpHold = false;
    bool jumpPress = false;   // jump went down this frame (stands up when crouched or prone)
    bool crouchHold = false;  // each time it becomes held, crouching is toggled
    bool proneHold = false;   // each time it becomes held, lying prone is toggled
    bool sprintHold = false;  // run while moving forward
    bool zoomHold = false;    // aiming down the sights
    bool zoomPress = false;
    bool leanLeftHold = false;
    bool leanRightHold = false;
    bool useHold = false;
    bool usePress = false;
    bool usePressUp = false;
    bool toggleCameraHold = false;
    bool toggleCameraDown = false;
    bool grenadeHold = false;  // each time it becomes held, one grenade is thrown
    bool deadzonePress = false;
    bool meleePress = false;
    bool flashlightPress = false;
    bool holsterPress = false;
    bool dropPress = false;
    bool bulletTimePress = false;
    bool moveHold = false;
    bool movePress = false;
    bool throwHold = false;
    bool helpPress = false;
    bool menuPress = false;
    bool pausePress = false;
    bool selectNextPress = false;
    bool selectPrevPress = false;
    bool selectGrenPress = false;
    bool selectWeap1Press = false;
    bool selectWeap2Press = false;
    bool selectWeap3Press = false;
    bool selectWeap4Press = false;
    bool selectWeap5Press = false;
    bool selectWeap6Press = false;
    bool selectWeap7Press = false;
    bool selectWeap8Press = false;
    bool selectWeap9Press = false;
    bool selectWeap0Press = false;

    // --- axes and the writer's working values ---
    float mouseWheel = 0.0f;
    bool leftHold = false;
    bool rightHold = false;
    bool forwardHold = false;
    bool backHold = false;
    float moveXButton = 0.0f;  // movement injected besides the stick (sideways, forwards)
    float moveYButton = 0.0f;
    float deadzone = 0.2f;  // stick dead zone, 0..1
    Vector2 moveInput;      // stick value after the dead zone
    Vector2 lookInput;      // extra look input added to the look pad's
    float moveX = 0.0f;     // final movement: sideways (+ right), -1..1
    float moveY = 0.0f;     // final movement: forwards (+ ahead), -1..1
    float lookX = 0.0f;     // look delta of this frame: yaw (+ right), before sensitivity
    float lookY = 0.0f;     // look delta of this frame: pitch (+ up), before sensitivity

    // --- directional pad: holds, presses and latch states ---
    bool xboxDpadLeftHold = false;
    bool xboxDpadRightHold = false;
    bool xboxDpadUpHold = false;
    bool xboxDpadDownHold = false;
    bool xboxDpadLeftPress = false;
    bool xboxDpadRightPress = false;
    bool xboxDpadUpPress = false;
    bool xboxDpadDownPress = false;
    bool xbdpLstate = false;
    bool xbdpRstate = false;
    bool xbdpUstate = false;
    bool xbdpDstate = false;
};

}  // namespace sable
