/*
 * Moves the player's capsule by the input record and reports what it touches. On each frame in
 * which time passes, Update latches the input, fits the capsule to the stance, moves it and places
 * the head objects. That order matters: the stance and the move work on the latched input, and the
 * head follows the height just set. Contacts run apart from this on the physics step, by comparing
 * the objects touched now with those of the step before.
 */
#include "platform/fps/FPSBodyController.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/InputRecord.h"
#include "platform/fps/LeanColliderDamage.h"
#include "platform/packages/KitPlayerController.h"
#include "platform/physics/physics.h"

namespace sable {
namespace {

constexpr float kLeanColliderRadius = 0.25f;
// Kept while standing, so the next Move still meets the floor and reports it.
constexpr float kGroundStickSpeed = 1.0f;
// Reserved contact slots: a body rarely touches more things at once.
constexpr std::size_t kContactCapacity = 32;

// Turns a NaN or infinite axis value into 0, so it cannot spread through the motion into the
// body's position.
float Finite(float v) {
    return std::isfinite(v) ? v : 0.0f;
}

// True for the player's object and everything below it, so the headroom and contact tests ignore
// the player's own colliders.
bool IsSelf(const SceneObject& object, const SceneObject& self) {
    return &object == &self || object.transform().IsChildOf(self.transform());
}

// Pass a live object: null would match an entry whose object is gone.
bool Holds(const std::vector<Ref<SceneObject>>& list, const SceneObject* object) {
    for (const Ref<SceneObject>& r : list)
        if (r.Get() == object) return true;
    return false;
}

}  // namespace

void FPSBodyController::Awake() {
    CharacterController* cc = GetComponent<CharacterController>();
    if (!cc) cc = &gameObject().AddComponent<CharacterController>();
    controller_ = cc;
    kit_ = GetComponent<KitPlayerController>();
    capsuleHeight = standingHeight;
    // A zero centre makes the object's position the capsule's middle, which the headroom, stance
    // and contact calculations rely on.
    cc->center = Vector3::zero();
    cc->radius = capsuleRadius;
    cc->height = capsuleHeight;

    if (!leanPoint) {
        SceneObject& head = CreateObject("LeanPoint", &transform());
        head.SetLayer(gameObject().layer());
        leanPoint = &head;
    }
    if (!leanCollider) {
        // A sphere already on the lean point is used with its own radius; only a new one gets
        // kLeanColliderRadius.
        SphereCollider* sphere = leanPoint->GetComponent<SphereCollider>();
        if (!sphere) {
            sphere = &leanPoint->AddComponent<SphereCollider>();
            sphere->radius = kLeanColliderRadius;
        }
        leanCollider = sphere;
    }
    // Only a leaning head sticks out of the capsule; a shot that finds it hurts the player.
    leanCollider->SetEnabled(false);
    if (!leanCollider->GetComponent<LeanColliderDamage>())
        leanCollider->gameObject().AddComponent<LeanColliderDamage>();

    touching_.reserve(kContactCapacity);
    touchingNow_.reserve(kContactCapacity);
    overlap_.reserve(kContactCapacity);
    dropTime = Time::time();
    eyeHeight = std::max(0.0f, capsuleHeight * 0.5f - eyeBelowTop);
}

void FPSBodyController::Start() {
    if (!inputSource) inputSource = InputRecord::FindCarrier(gameObject());
    if (!cameraHolder) {
        if (auto* look = GetComponentInChildren<FPSLook>(true)) cameraHolder = &look->gameObject();
    }
    PlaceHeadObjects();
}

void FPSBodyController::Update() {
    // A paused game takes no orders from the controls.
    const float dt = Time::deltaTime();
    if (dt <= 0.0f || !controller_) return;
    ReadInput();
    // The kit's weapons (the knife's running pose) read the gait from there.
    if (KitPlayerController* kit = kit_.Get()) kit->running = sprintActive;
    // Input is still read and the head still placed while frozen, so leaning goes on.
    if (frozen) {
        sprintActive = false;
        PlaceHeadObjects();
        return;
    }
    UpdateStance(dt);
    Move(dt);
    PlaceHeadObjects();
}

void FPSBodyController::FixedUpdate() {
    ReportContacts();
}

// FixedUpdate stops with the component, so listeners would otherwise never hear that the current
// contacts ended.
void FPSBodyController::OnDisable() {
    EndAllContacts();
}

void FPSBodyController::ReadInput() {
    const FPSPlayer* player = GetComponent<FPSPlayer>();
    if (player && player->restarting) {
        // A dead player drops to the ground and lies still.
        moveX_ = moveY_ = 0.0f;
        jumpRequested_ = false;
        sprintActive = false;
        leanLeft_ = leanRight_ = false;
        // Update still goes on to UpdateStance and Move, which shrink the capsule and let it fall.
        prone = true;
        crouched = false;
        return;
    }
    const InputRecord* input = InputRecord::Of(inputSource);
    if (!input) {
        moveX_ = moveY_ = 0.0f;
        return;
    }
    moveX_ = Mathf::Clamp(Finite(input->moveX), -1.0f, 1.0f);
    moveY_ = Mathf::Clamp(Finite(input->moveY), -1.0f, 1.0f);
    leanLeft_ = input->leanLeftHold;
    leanRight_ = input->leanRightHold;

    // Crouch and prone toggle on each push of their control.
    if (input->crouchHold && !crouchWasHeld_) {
        // From prone, the crouch control rises one step instead of toggling, which leaves only one
        // of the two flags set.
        if (prone) {
            prone = false;
            crouched = true;
        } else {
            crouched = !crouched;
        }
    }
    if (input->proneHold && !proneWasHeld_) {
        prone = !prone;
        if (prone) crouched = false;
    }
    // Remembering the hold makes a control held for many frames count as one push.
    crouchWasHeld_ = input->crouchHold;
    proneWasHeld_ = input->proneHold;

    if (input->jumpPress) {
        // Jumping from a low stance only gets the player up.
        if (crouched || prone)
            crouched = prone = false;
        else
            jumpRequested_ = true;
    }
    const bool moving = moveX_ != 0.0f || moveY_ != 0.0f;
    // Decided after the stance changes above, so a push that crouches ends the sprint in the same
    // frame.
    sprintActive = input->sprintHold && moving && !crouched && !prone;
}

// Sweeps a ball up from the centre of the capsule's top cap by the height still missing. Going
// from 1.2 to 2.0 with radius 0.3, a ball of 0.285 starts 0.3 above the centre and travels 0.85.
// The extra 0.05 makes up the 0.015 lost to the thinner ball and leaves a small margin.
bool FPSBodyController::HasHeadroom(float height) const {
    const float rise = height - capsuleHeight;
    if (rise <= 0.0f) return true;
    const Vector3 up = Vector3::up();
    const float r = capsuleRadius * 0.95f;
    const Vector3 topSphere = transform().position() + up * (capsuleHeight * 0.5f - capsuleRadius);
    RaycastHit hit;
    if (!Physics::SphereCast(topSphere, r, up, hit, rise + 0.05f, Physics::DefaultRaycastLayers,
                             QueryTriggerInteraction::Ignore))
        return true;
    return IsSelf(hit.collider->gameObject(), gameObject());
}

void FPSBodyController::UpdateStance(float dt) {
    float target = prone ? proneHeight : crouched ? crouchHeight : standingHeight;
    // A capsule cannot be lower than its two end caps: radius 0.3 allows no less than 0.6.
    target = std::max(target, 2.0f * capsuleRadius);
    if (target == capsuleHeight) return;
    // Rising is checked against the whole height wanted, so a body under a low ceiling never
    // ends up wedged half way.
    if (target > capsuleHeight && !HasHeadroom(target)) {
        // No room to rise: the flags say the stance the body is really in.
        prone = capsuleHeight <= proneHeight + 1e-3f;
        // With the default heights, a body held at 0.6 is prone again and one held at 0.9
        // crouched.
        crouched = !prone;
        return;
    }
    const float next = Mathf::MoveTowards(capsuleHeight, target, stanceChangeSpeed * dt);
    // Feet stay where they are while the capsule grows or shrinks around its centre.
    const float shift = (next - capsuleHeight) * 0.5f;
    // Growing from 1.2 to 1.4 lifts the centre by 0.1. In the air the centre stays put and both
    // ends move.
    if (grounded) transform().SetPosition(transform().position() + Vector3::up() * shift);
    capsuleHeight = next;
    controller_->height = capsuleHeight;
}

void FPSBodyController::Move(float dt) {
    Vector3 forward = transform().forward();
    forward.y = 0.0f;
    forward = forward.normalized();
    const Vector3 right = Vector3::Cross(Vector3::up(), forward);
    Vector3 wish = right * moveX_ + forward * moveY_;
    // Full forward plus full right has length 1.41 and is cut to 1; a half-pushed stick keeps its
    // slower pace.
    if (wish.sqrMagnitude() > 1.0f) wish = wish.normalized();
    const float speed = prone          ? proneSpeed
                        : crouched     ? crouchSpeed
                        : sprintActive ? sprintSpeed
                                       : walkSpeed;

    // Here grounded is still the result of the previous Move.
    if (jumpRequested_ && grounded && !crouched && !prone) {
        verticalSpeed = jumpSpeed;
        jumping = true;
    }
    // Dropped even when no jump came of it, so a press in mid-air is not saved up for the landing.
    jumpRequested_ = false;
    verticalSpeed += Physics::gravity.y * dt;

    const Vector3 motion = wish * (speed * dt) + Vector3::up() * (verticalSpeed * dt);
    const CollisionFlags flags = controller_->Move(motion);
    const bool wasGrounded = grounded;
    grounded = HasFlag(flags, CollisionFlags::Below);
    if (grounded) {
        // A body that spawns on the floor was never airborne, so its first contact leaves the
        // dropTime set in Awake.
        if (!wasGrounded && airborne_) {
            dropTime = Time::time();
            jumping = false;
        }
        airborne_ = false;
        // Gravity would otherwise pile up while standing and make a step off a ledge start as a
        // fast fall. Upward speed is left alone, so a jump survives a move that still touches the
        // floor.
        if (verticalSpeed < 0.0f) verticalSpeed = -kGroundStickSpeed;
    } else {
        airborne_ = true;
        // Ends the rise at a ceiling, instead of hanging there until gravity has used up the
        // speed.
        if (HasFlag(flags, CollisionFlags::Above) && verticalSpeed > 0.0f) verticalSpeed = 0.0f;
    }
}

void FPSBodyController::PlaceHeadObjects() {
    const float dt = Time::deltaTime();
    // Holding both lean controls cancels out. At leanSpeed 4 a full lean from upright takes a
    // quarter of a second.
    const float wanted = leanLeft_ == leanRight_ ? 0.0f : leanRight_ ? 1.0f : -1.0f;
    leanAmount = Mathf::MoveTowards(leanAmount, wanted, leanSpeed * dt);
    leanPosition = leanAmount * leanDistance;
    eyeHeight = std::max(0.0f, capsuleHeight * 0.5f - eyeBelowTop);
    const Vector3 head{leanPosition, eyeHeight, 0.0f};
    if (SceneObject* point = leanPoint.Get()) point->transform().SetLocalPosition(head);
    if (SphereCollider* sphere = leanCollider.Get()) {
        const bool leaning = std::fabs(leanAmount) > 0.01f;
        if (sphere->enabled() != leaning) sphere->SetEnabled(leaning);
    }
    // The offset is local to this object, so a holder with another parent would land in the wrong
    // place.
    if (SceneObject* holder = cameraHolder.Get();
        holder && holder->transform().parent() == &transform())
        holder->transform().SetLocalPosition(head);
}

void FPSBodyController::ReportContacts() {
    const CharacterController* cc = controller_.Get();
    if (!cc) return;
    SceneObject& self = gameObject();
    touchingNow_.clear();

    // The capsule as a row of balls a skin larger than it, spaced so that together they cover
    // its whole surface.
    const float r = capsuleRadius + contactSkin;
    const float axis = std::max(0.0f, capsuleHeight - 2.0f * capsuleRadius);
    // Two balls of radius r set this far apart still meet at capsuleRadius from the axis, so no
    // gap opens between them. With r 0.38 and radius 0.3 that is about 0.47; a crouched axis of
    // 0.6 then needs two gaps, hence three balls. The 0.05 minimum below keeps a zero skin from
    // dividing by zero.
    const float maxGap = 2.0f * std::sqrt(r * r - capsuleRadius * capsuleRadius);
    const int balls = 1 + static_cast<int>(std::ceil(axis / std::max(maxGap, 0.05f)));
    const Vector3 bottom = transform().position() - Vector3::up() * (axis * 0.5f);
    for (int i = 0; i < balls; ++i) {
        const float along = balls > 1 ? axis * static_cast<float>(i) / (balls - 1) : 0.0f;
        Physics::OverlapSphereNonAlloc(bottom + Vector3::up() * along, r, overlap_, contactMask,
                                       QueryTriggerInteraction::Collide);
        for (Collider* c : overlap_) {
            if (!c) continue;
            SceneObject* other = &c->gameObject();
            // Colliders of one rigidbody count as one object, and Holds drops those that several
            // balls find.
            if (Rigidbody* body = c->attachedRigidbody()) other = &body->gameObject();
            if (IsSelf(*other, self) || Holds(touchingNow_, other)) continue;
            touchingNow_.emplace_back(other);
        }
    }

    // Handlers may destroy objects or end contacts themselves; the lists are only read here.
    for (const Ref<SceneObject>& r2 : touchingNow_)
        if (SceneObject* o = r2.Get()) onBodyContact.Invoke(*o, true);
    for (const Ref<SceneObject>& before : touching_) {
        SceneObject* o = before.Get();
        if (o && !Holds(touchingNow_, o)) onBodyContact.Invoke(*o, false);
    }
    // This step's list becomes the one to compare with next time; swapping keeps the storage of
    // both.
    touching_.swap(touchingNow_);
}

void FPSBodyController::EndAllContacts() {
    touchingNow_.clear();
    // Empties touching_ before the events go out, so these contacts are not reported as ended
    // again later.
    touching_.swap(touchingNow_);
    for (const Ref<SceneObject>& before : touchingNow_)
        if (SceneObject* o = before.Get()) onBodyContact.Invoke(*o, false);
    touchingNow_.clear();
}

}  // namespace sable
