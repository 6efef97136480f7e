// The player's body: a capsule that walks, sprints, crouches, lies prone and jumps on the input
// record, falls under gravity and reports what it touches on every physics step. Sits on the
// player's root object with a CharacterController (added at Awake when missing); the object's
// position is the capsule's centre.
#pragma once

#include <vector>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"

namespace sable {

class KitPlayerController;

class FPSBodyController : public Component {
public:
    // --- settings ---
    // Ground speeds, world units per second.
    float walkSpeed = 4.0f;
    float sprintSpeed = 6.5f;
    float crouchSpeed = 2.0f;
    float proneSpeed = 1.0f;
    // Upward speed a jump starts with, world units per second.
    float jumpSpeed = 5.0f;
    // Capsule heights per stance and its radius, world units.
    float standingHeight = 2.0f;
    float crouchHeight = 1.2f;
    float proneHeight = 0.6f;
    float capsuleRadius = 0.3f;
    // How fast the capsule grows or shrinks between stances, world units per second.
    float stanceChangeSpeed = 4.0f;
    // The eyes sit this far below the top of the capsule.
    float eyeBelowTop = 0.25f;
    // Smoothing time the camera rig may use to follow eyeHeight, seconds.
    float cameraDampSpeed = 0.1f;
    // Sideways reach of a full lean, world units, and how fast leaning changes (per second).
    float leanDistance = 0.5f;
    float leanSpeed = 4.0f;
    // Layers whose colliders count as touched for onBodyContact.
    int contactMask = ~0;
    // How far beyond the capsule's surface a collider still counts as touched.
    float contactSkin = 0.08f;
    // Placed at the eyes every frame when set and a child of this object (the look controller's
    // camera holder). A camera rig that places its own camera leaves it unset.
    Ref<SceneObject> cameraHolder;
    // The component carrying the input record; found on this object or its parents at Start
    // when unset.
    Ref<Component> inputSource;

    // --- state ---
    bool sprintActive = false;  // running (written by the game's auto-walk too)
    // Held in place: no walking, falling or being pushed, and no stance change (a level that
    // plants the player at a firing post). Looking round is the look controller's and goes on.
    bool frozen = false;
    bool crouched = false;
    bool prone = false;
    bool grounded = false;
    bool jumping = false;  // from take-off until landing
    // Current capsule height (moves towards the stance's height).
    float capsuleHeight = 2.0f;
    // Eye height above the object's position (the capsule's centre).
    float eyeHeight = 0.75f;
    // -1 (full left) .. 1 (full right), and the sideways offset of the lean point it gives.
    float leanAmount = 0.0f;
    float leanPosition = 0.0f;
    // Game time of the last landing (or of the spawn).
    float dropTime = 0.0f;
    // Vertical speed, world units per second (+ up).
    float verticalSpeed = 0.0f;
    // The head while leaning: a child object at the eyes shifted by leanPosition, carrying
    // leanCollider (enabled only while leaning). Made at Awake when unset; the lean collider's
    // object gets a LeanColliderDamage there, so soldiers' shots at the head reach the player.
    Ref<SceneObject> leanPoint;
    Ref<SphereCollider> leanCollider;

    // --- hooks ---
    // On every physics step, for each object whose collider the body touches: (object, true);
    // once contact with an object ends: (object, false). Objects destroyed meanwhile are
    // dropped without a report.
    Event<SceneObject&, bool> onBodyContact;

    // The capsule (the collision shape soldiers see and shoot at).
    CharacterController* controller() const { return controller_.Get(); }

    void Awake() override;
    void Start() override;
    void Update() override;
    void FixedUpdate() override;
    void OnDisable() override;

private:
    void ReadInput();
    void UpdateStance(float dt);
    bool HasHeadroom(float height) const;
    void Move(float dt);
    void PlaceHeadObjects();
    void ReportContacts();
    void EndAllContacts();

    Ref<CharacterController> controller_;
    // The weapon kit's view of the movement on this object, when it has one (found at Awake).
    Ref<KitPlayerController> kit_;
    // Input latched in Update for the movement and the stance logic.
    float moveX_ = 0.0f, moveY_ = 0.0f;
    bool jumpRequested_ = false;
    bool crouchWasHeld_ = false, proneWasHeld_ = false;
    bool leanLeft_ = false, leanRight_ = false;
    bool airborne_ = false;
    // Contacts of the last physics step and the query buffer; their capacity is kept, so steps
    // do not allocate once the largest crowd has been met.
    std::vector<Ref<SceneObject>> touching_, touchingNow_;
    std::vector<Collider*> overlap_;
};

}  // namespace sable
