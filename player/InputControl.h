// The player's input controller: turns the on-screen controls (joystick, look pad, buttons) and
// the engine's own buttons into the input record the body, look controller and weapons read
// every frame, walks the player along the navigation mesh to a firing position the level flow
// chooses, and lets the grenade button through only while the player has grenades.
//
// Sits on the player's root object beside the package's player and body controller and a
// NavMeshAgent. The body moves the player during an auto-walk: the agent only plans the path
// (its updatePosition stays off), so the object is never moved twice.
#pragma once

#include "platform/fps/InputRecord.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

class FPSBodyController;
class FPSLook;
class FPSPlayer;
class InGameController;
class InGameUIController;
class NavMeshAgent;

class InputControl final : public Component, public InputRecord {
public:
    // The package's player on this object (taken at Start); its restarting flag freezes input.
    Ref<FPSPlayer> player;
    // The navigation agent on this object (taken at Start) that plans the auto-walk.
    Ref<NavMeshAgent> agent;
    // An auto-walk is under way: the agent steers, touch look, zoom and reload are ignored.
    bool isAgentMove = false;
    // The HUD; taken from the scene at Start when unset.
    Ref<InGameUIController> ref_InGameUIController;
    // The package's body controller on this object (taken at Start); its sprintActive is
    // written during a walk.
    Ref<FPSBodyController> bodyController;
    // The look controller; taken from the scene at Awake when unset. Its sensitivity is
    // written during and after a walk.
    Ref<FPSLook> lookController;
    // The last destination object given to the auto-walk; a second request for it is ignored.
    Ref<SceneObject> playerLastPos;

    // Remaining path distance, metres, at or under which the walk counts as arrived.
    static constexpr float kArrivalDistance = 1.0f;
    // Look sensitivity while the walk swings the view along the path.
    static constexpr float kWalkSensitivity = 6.0f;

    // Takes the first look controller of the scene when none is set.
    void Awake() override;
    // Takes the body controller, the package's player and the agent from this object (the agent
    // is disabled and set not to move the object), and the HUD from the scene when unset.
    void Start() override;
    // Fills the record for this frame (see the numbered steps in the source).
    void Update() override;

    // Walks the player to the current position of `targetPos`: the agent is enabled at once,
    // given the destination 0.5 s later, and the walk starts 1 s after that. The same object
    // as playerLastPos (or none) ends at once. Run it on the level flow's object:
    //   flow.StartRoutine(input.SetNavMeshAgnetPos(marker));
    Routine SetNavMeshAgnetPos(Ref<SceneObject> targetPos);
    // One step of the walk: steer along the agent's desired velocity, or arrive (stop, crouch,
    // restore sensitivity and open the level-0 tutorial prompts). Called by Update while
    // isAgentMove.
    void PlayerMove();
    // The on-screen grenade button: true on press, false on release. Passes through to
    // grenadeHold while grenades are owned (or everything is unlocked); otherwise clears it and
    // opens the grenade-for-a-video offer.
    void GrenadeThrow(bool throwGrenade);
    // input × 0.125 × (|input| × 8) × smoothed frame time × 60: a curve that makes small
    // stick moves finer. Not used by the game itself.
    float AccelerateInput(float input) const;

private:
    // Starts the plan again from the body when the body has left the agent behind.
    void KeepAgentWithBody(NavMeshAgent& a);
    // The level-0 hints a walk's arrival opens, by the wave flow's current wave.
    void OpenArrivalPrompt();

    Ref<InGameController> controller_;
    // Where the walk under way is going (the target's position when it was given).
    Vector3 destination_;
};

}  // namespace sable
