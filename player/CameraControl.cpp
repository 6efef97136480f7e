/*
 * Places the camera after the rest of the frame has moved, either at the player's eyes or on an
 * orbit around the body. LateUpdate runs a fixed chain: the toggle picks the view, the body's
 * position gives targetPos, UpdateLag smooths it into tempLerpPos, and camPos is built from that
 * for PlaceFirstPerson or PlaceThirdPerson. thirdPersonActive selects the view, while
 * wasThirdPerson_ lags behind it so that each placement can spot its first frame and take over the
 * other's angles. Start must have found the references first; apart from the player, missing ones
 * are mostly replaced by neutral values.
 */
#include "player/CameraControl.h"

#include <algorithm>
#include <cmath>

#include "platform/animation/animation.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/FPSCameraAnimation.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/FPSScope.h"
#include "platform/fps/FPSSights.h"
#include "platform/fps/FPSWeaponSway.h"
#include "platform/fps/FPSWorldRecenter.h"
#include "platform/fps/InputRecord.h"
#include "platform/fps/Weapon.h"
#include "platform/fps/WeaponSwitcher.h"

namespace sable {
namespace {

// A forced move (a teleport, the start of a ride) is followed without lag for this long.
constexpr float kNoLagAfterMove = 0.75f;
// Angle offsets snap back fast while the level settles in.
constexpr float kSettleSeconds = 1.0f;
// Multiplied by the frame time to give the share of the offset removed per frame: at 60 frames a
// second 32 / 60 removes about 53%.
constexpr float kSettleReturnSpeed = 32.0f;
// Smoothing time while the player rides something (a vehicle, a platform).
constexpr float kAttachedSmoothTime = 0.01f;
// A fall shorter than this does not dip the view on landing, world units.
constexpr float kLandingFall = 1.25f;
// Holding the toggle this long (seconds) rotates the orbit; a release within this many frames
// counts as a tap.
constexpr float kRotateHoldTime = 0.2f;
// Counted in frames of the current length: 0.5 s at 60 frames a second. Rotation starting after
// kRotateHoldTime usually rules out a tap sooner; this limit becomes the tighter one above 150
// frames a second, where 30 frames last less than 0.2 s.
constexpr float kTapFrames = 30.0f;
// Camera placement shared by the stance and the orbit.
constexpr float kPivotHeight = 1.25f;
constexpr float kObstacleSmoothTime = 0.15f;
// The most by which the eased obstacle correction may trail the measured one, in world units.
constexpr float kObstacleSlack = 0.5f;
// The orbit hands over to first person once its distance is this close to tpModeSwitchZoomDist.
constexpr float kSwitchBackTolerance = 0.2f;
constexpr float kZoomPerWheelUnit = 5.0f;
// How the smoothed frame time follows the frame time, per frame.
constexpr float kSmoothDeltaRate = 0.2f;

// Critically damped spring towards `target` with smoothing time `smoothTime` (the familiar
// smooth-damp); `velocity` carries over between calls.
float SmoothDamp(float current, float target, float& velocity, float smoothTime, float dt) {
    // The floor keeps the division below finite when a smoothing time of zero is passed.
    smoothTime = std::max(0.0001f, smoothTime);
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const float change = current - target;
    const float temp = (velocity + omega * change) * dt;
    velocity = (velocity - omega * temp) * decay;
    float result = target + (change + temp) * decay;
    // Never overshoot the target.
    if ((target - current > 0.0f) == (result > target)) {
        result = target;
        // The result has just been set to the target, so the velocity becomes 0 and the next call
        // starts from rest.
        velocity = dt > 0.0f ? (result - target) / dt : 0.0f;
    }
    return result;
}

// Each axis is a spring of its own with its own velocity, and the overshoot check also works per
// axis.
Vector3 SmoothDamp(Vector3 current, Vector3 target, Vector3& velocity, float smoothTime, float dt) {
    return {SmoothDamp(current.x, target.x, velocity.x, smoothTime, dt),
            SmoothDamp(current.y, target.y, velocity.y, smoothTime, dt),
            SmoothDamp(current.z, target.z, velocity.z, smoothTime, dt)};
}

// Turns an angle from 0 to 360 into one around zero, so 350 becomes -10. Angles up to and
// including 180 pass unchanged.
float Signed(float degrees) {
    return degrees > 180.0f ? degrees - 360.0f : degrees;
}

}  // namespace

// fmod keeps the sign, so 370 becomes 10 and -370 becomes -10 before the limits apply.
float CameraControl::ClampAngle(float angle, float min, float max) {
    return Mathf::Clamp(std::fmod(angle, 360.0f), min, max);
}

// Returns a correction to add to the orbit distance, not a distance: 0 when the way is clear,
// otherwise usually negative. With zoomDistance 4, a hit at 2.5 and a padding of 0.2 it is 2.5 - 4
// + 0.2 = -1.3.
float CameraControl::AdjustLineOfSight(Vector3 target, Vector3 dir) const {
    RaycastHit hit;
    if (!Physics::SphereCast(target, sphereSizeTpCol, dir, hit, zoomDistance, clipMask,
                             QueryTriggerInteraction::Ignore))
        return 0.0f;
    const SceneObject& blocker = hit.collider->gameObject();
    // Objects with these tags do not pull the camera in when they are what the cast hits.
    if (blocker.CompareTag("Usable") || blocker.CompareTag("NoHitMark")) return 0.0f;
    return hit.distance - zoomDistance + rayTestPadding;
}

void CameraControl::Awake() {
    // Starts the settling period during which PlaceFirstPerson uses the fast return speed.
    levelLoadTime_ = Time::time();
}

void CameraControl::Start() {
    FindReferences();
    currentDistance = 0.0f;
    zoomDistance = 0.0f;
    offsetAmt = offset;
    // Starting at the current eye height keeps the view from rising out of the floor in the first
    // frames.
    if (const FPSBodyController* body = body_.Get()) dampOrg = body->eyeHeight;
    // Seeds the average that LateUpdate maintains; placement waits until it is above zero.
    smoothDeltaTime_ = Time::deltaTime();
}

void CameraControl::FindReferences() {
    // A player assigned beforehand is kept; the scene is searched only when there is none.
    if (!playerObj) {
        if (FPSPlayer* found = FindObjectOfType<FPSPlayer>()) playerObj = &found->gameObject();
    }
    if (SceneObject* player = playerObj.Get()) {
        player_ = player->GetComponent<FPSPlayer>();
        body_ = player->GetComponent<FPSBodyController>();
        sights_ = player->GetComponent<FPSSights>();
        inputSource_ = InputRecord::FindCarrier(*player);
        recenter_ = player->GetComponent<FPSWorldRecenter>();
    }
    // Has to come before the weapon lookups below, which start from weaponObj.
    if (player_ && player_->weaponObj) weaponObj = player_->weaponObj;
    if (Transform* parent = transform().parent()) {
        look_ = parent->gameObject().GetComponent<FPSLook>();
        cameraAnimation_ = parent->gameObject().GetComponent<FPSCameraAnimation>();
    }
    // The look controller on the parent is preferred, and the scene search is a fallback.
    if (!look_) look_ = FindObjectOfType<FPSLook>();
    if (SceneObject* weapons = weaponObj.Get()) {
        weaponSway_ = weapons->GetComponent<FPSWeaponSway>();
        switcher_ = weapons->GetComponentInChildren<WeaponSwitcher>(true);
    }
    ownAnimation_ = GetComponent<Animation>();
}

void CameraControl::LateUpdate() {
    const float dt = Time::deltaTime();
    // Follows a fifth of the difference per frame, so one long frame barely shows: from 0.016 a
    // frame of 0.1 raises it to about 0.033. Runs before the pause check, so the average keeps
    // following during a pause.
    smoothDeltaTime_ += (dt - smoothDeltaTime_) * kSmoothDeltaRate;
    // A paused (or not yet running) game leaves the camera exactly where it is.
    if (Time::timeScale() <= 0.0f || dt <= 0.0f || smoothDeltaTime_ <= 0.0f || Time::time() <= 0.0f)
        return;
    SceneObject* player = playerObj.Get();
    if (!player) return;
    // May be null; the code below then treats the player as giving no input.
    const InputRecord* input = InputRecord::Of(inputSource_);

    // 1. The weapon in hand.
    const WeaponSwitcher* switcher = switcher_.Get();
    // Looked up anew each frame because the weapon can change, and stored because PlaceThirdPerson
    // reads it as well.
    weapon_ = switcher ? switcher->CurrentWeapon() : nullptr;
    const Weapon* weapon = weapon_.Get();
    const bool aiming = input && input->zoomHold;
    const FPSScope* scope = weapon ? weapon->GetComponent<FPSScope>() : nullptr;
    const bool scoped = scope && scope->firstPersonScope;

    // 2. Third-person toggle.
    if (allowThirdPerson) UpdateThirdPersonToggle(input, aiming, scoped);

    // 3. An angle kick lasts as long as the camera's own animation.
    if (const Animation* anim = ownAnimation_.Get();
        anim && !anim->clip.empty() && anim->NormalizedTime(anim->clip) > 0.99f)
        CameraAnglesAnim = Vector3::zero();

    // 4. Where the camera wants to be.
    const FPSBodyController* body = body_.Get();
    const Vector3 playerPos = player->transform().position();
    targetPos = playerPos;
    // Leaning shifts the eyes sideways in first person only; the orbit stays centred on the body.
    if (!thirdPersonActive && body) targetPos += player->transform().right() * body->leanPosition;

    // 5. Lag.
    UpdateLag(dt);

    // 6. Eye height.
    if (body)
        dampOrg = SmoothDamp(dampOrg, body->eyeHeight, dampVelocity, body->cameraDampSpeed, dt);

    // 7. Stance (the orbit's pivot follows it).
    const bool moving = input && (input->moveX != 0.0f || input->moveY != 0.0f);
    const FPSSights* sights = sights_.Get();
    // The order decides: crouching counts only while moving and comes before prone. With
    // offsetAmt.y at 1 the results are 0.5, -0.7 for prone, -0.3 for swimming while aiming, and 0
    // otherwise.
    if (body && body->crouched && moving)
        stancePos = 0.5f * offsetAmt.y;
    else if (body && body->prone)
        stancePos = -0.7f * offsetAmt.y;
    else if (sights && sights->swimming && aiming)
        stancePos = -0.3f * offsetAmt.y;
    else
        stancePos = 0.0f;
    // Closes about a fifteenth of the gap per frame at 60 frames a second, so a change of stance
    // glides.
    stancePosAmt = Mathf::Lerp(stancePosAmt, stancePos, 4.0f * dt);

    // 8. Final position.
    if (!thirdPersonActive) {
        const FPSCameraAnimation* anim = cameraAnimation_.Get();
        const Vector3 animOffset = anim ? anim->cameraOffset : Vector3::zero();
        // A factor of 1 leaves the animation's offset unscaled when there are no sights to supply
        // one.
        const Vector2 bob = sights ? sights->positionBob : Vector2{1.0f, 1.0f};
        camPos = tempLerpPos + player->transform().right() * (animOffset.x * bob.x) +
                 Vector3{0.0f, dampOrg + animOffset.y * bob.y, 0.0f};
    } else {
        // Eye height is left out here because PlaceThirdPerson raises the pivot by its own height.
        camPos = tempLerpPos + player->transform().up() * stancePosAmt;
    }

    // 9. / 10. Place the camera.
    if (!thirdPersonActive)
        PlaceFirstPerson(input, dt);
    else
        PlaceThirdPerson(input, aiming, dt);

    // 11. Landing dip.
    UpdateLanding(aiming, dt);
}

// A press in first person opens the orbit at once. In the orbit the choice waits for the release:
// a short tap returns to first person, a longer hold rotates.
void CameraControl::UpdateThirdPersonToggle(const InputRecord* input, bool aiming, bool scoped) {
    const float now = Time::time();
    if (input) {
        if (input->toggleCameraDown) {
            toggleDownTime_ = now;
            toggleDownFrame_ = Time::frameCount();
            // Taken before the switch below, so releasing the press that opened the orbit does not
            // close it again.
            pressBeganInThird_ = thirdPersonActive && !switchingToFirst_;
            if (!thirdPersonActive) {
                thirdPersonActive = true;
                switchingToFirst_ = false;
                // The distance is 0 after Start, which would leave the orbit inside the head.
                if (zoomDistance < minZoom) zoomDistance = minZoom;
            }
        }
        if (input->toggleCameraHold) {
            toggleHeld_ = true;
            if (thirdPersonActive && !aiming && now - toggleDownTime_ > kRotateHoldTime)
                rotating_ = true;
        } else if (toggleHeld_) {
            // Reached once per press, on the first frame the toggle is no longer held.
            toggleHeld_ = false;
            const float held = now - toggleDownTime_;
            if (pressBeganInThird_ && !rotating_ && held <= kTapFrames * Time::deltaTime() &&
                allowFirstPerson)
                switchingToFirst_ = true;
            rotating_ = false;
            pressBeganInThird_ = false;
        }
    }
    // A scope needs the first-person view; the orbit comes back once aiming ends.
    if (thirdPersonActive && aiming && scoped) {
        thirdPersonActive = false;
        switchingToFirst_ = false;
        // Remembers that the scope, not the player, closed the orbit, so that only such a closing
        // is undone when aiming ends.
        scopeForcedFirst_ = true;
    } else if (scopeForcedFirst_ && !aiming) {
        scopeForcedFirst_ = false;
        thirdPersonActive = true;
    }
}

void CameraControl::UpdateLag(float dt) {
    const SceneObject* player = playerObj.Get();
    const float now = Time::time();
    // Just after the world has been shifted, the position is taken directly, since smoothing would
    // show the shift as a long glide. The window shrinks with the time scale: 0.05 s at half
    // speed.
    if (const FPSWorldRecenter* recenter = recenter_.Get();
        recenter && now - recenter->recenterTime < 0.1f * Time::timeScale()) {
        tempLerpPos = player->transform().position();
        return;
    }
    if (now - movingTime < kNoLagAfterMove) {
        lerpSpeedAmt = 0.0f;
    } else {
        // The value chosen is a smoothing time, so larger means more lag. It moves by at most dt
        // per frame, so lag returns gradually after a forced move: reaching 0.1 from 0 takes 0.1
        // s. A player with a parent gets a tiny value and is followed almost rigidly.
        const bool free = player->transform().parent() == nullptr;
        lerpSpeedAmt =
            Mathf::MoveTowards(lerpSpeedAmt, free ? camSmoothSpeed : kAttachedSmoothTime, dt);
    }
    if (lerpSpeedAmt <= 0.0f) {
        // No lag: the camera is exactly where the body is.
        tempLerpPos = targetPos;
        // Leftover velocity would give the camera a push once smoothing resumes.
        dampVel = Vector3::zero();
    } else {
        tempLerpPos = SmoothDamp(tempLerpPos, targetPos, dampVel, lerpSpeedAmt, dt);
    }
}

void CameraControl::PlaceFirstPerson(const InputRecord* input, float dt) {
    if (wasThirdPerson_) {
        // Back from the orbit: the view looks where the orbit looked.
        wasThirdPerson_ = false;
        freeOrbit_ = false;
        if (FPSLook* look = look_.Get()) {
            // The orbit's pitch is positive downward and the look controller's upward, hence the
            // minus: an orbit pitch of 350 is -10 and becomes a look pitch of 10.
            const Vector3 e = camRotation.eulerAngles();
            look->SetAngles(Signed(e.y), -Signed(e.x));
        }
        if (FPSWeaponSway* sway = weaponSway_.Get()) sway->SetEnabled(true);
        // The camera's own rotation now holds only small offsets on top of its parent's, so the
        // orbit's rotation must be cleared.
        transform().SetLocalRotation(Quaternion::identity());
    }
    // The parent goes first, because moving it carries the camera along; setting the camera
    // afterwards puts both at camPos.
    if (Transform* parent = transform().parent()) parent->SetPosition(camPos);
    transform().SetPosition(camPos);

    const FPSSights* sights = sights_.Get();
    const FPSBodyController* body = body_.Get();
    const float scale = Time::timeScale();
    if (Time::time() - levelLoadTime_ < kSettleSeconds)
        returnSpeedAmt = kSettleReturnSpeed;
    else if (sights)
        returnSpeedAmt = sights->underWater ? sights->rollReturnSpeedSwim : sights->rollReturnSpeed;

    // Picks how strongly strafing and turning tilt the view. Slow motion adds tilt by how far time
    // is slowed: at a scale of 0.5 the factor is -250 when walking and -500 when sprinting, times
    // bulletTimeRoll. Under water swimLookRoll takes precedence over slow motion unless sprinting.
    if (sights) {
        if (body && body->sprintActive) {
            rollAmt = sights->sprintStrafeRoll;
            lookRollAmt = (1.0f - scale) * -1000.0f * sights->bulletTimeRoll;
        } else {
            rollAmt = sights->walkStrafeRoll;
            if (sights->underWater)
                lookRollAmt = -100.0f * sights->swimLookRoll;
            else if (scale < 1.0f)
                lookRollAmt = (1.0f - scale) * -500.0f * sights->bulletTimeRoll;
            else
                lookRollAmt = -100.0f * sights->lookRoll;
        }
    }

    const FPSCameraAnimation* anim = cameraAnimation_.Get();
    const Vector3 animAngles = anim ? anim->cameraAngles : Vector3::zero();
    bobAngles = animAngles;
    const Vector3 angleBob = sights ? sights->angleBob : Vector3::one();
    const float lean = body ? body->leanAmount : 0.0f;
    const float strafe = input ? input->moveX : 0.0f;
    const float side = sights ? sights->sideAmount : 0.0f;

    // Last frame's offsets are the starting point: they shrink towards zero first, then this
    // frame's kicks are added. Kicks therefore fade by themselves once they stop coming.
    const Quaternion settled =
        Quaternion::Slerp(transform().localRotation(), Quaternion::identity(), dt * returnSpeedAmt);
    const Vector3 e = settled.eulerAngles();
    // Animation angles act as rates: at 60 frames a second a value of 1 adds 1.25 degrees per
    // frame. The cap limits what one very long frame can add.
    const float d = 75.0f * std::min(dt, 1.0f);
    // Lean and strafe are scaled by the same share that the return removes, so the roll settles at
    // a fixed angle whatever the return speed: a lean of 1 tends towards -3 degrees.
    const float turn = dt * returnSpeedAmt;
    // The animation's y drives pitch and its x drives yaw, while CameraAnglesAnim uses x for pitch
    // and y for yaw.
    const float pitch = e.x - animAngles.y * angleBob.y * d + d * CameraAnglesAnim.x;
    const float yaw = e.y - animAngles.x * angleBob.x * d + d * CameraAnglesAnim.y;
    const float roll = e.z - animAngles.z * angleBob.z * d + d * CameraAnglesAnim.z -
                       3.0f * lean * turn - strafe * rollAmt * turn - side * lookRollAmt * turn;
    transform().SetLocalEulerAngles({pitch, yaw, roll});
}

void CameraControl::PlaceThirdPerson(const InputRecord* input, bool aiming, float dt) {
    if (!wasThirdPerson_) {
        wasThirdPerson_ = true;
        // Starting from the present view at distance 0 makes the orbit pull out from the head
        // instead of jumping.
        camRotation = transform().rotation();
        smoothedDistance = 0.0f;
        if (FPSWeaponSway* sway = weaponSway_.Get()) sway->SetEnabled(false);
    }
    const float sdt = smoothDeltaTime_;
    if (Transform* parent = transform().parent()) parent->SetPosition(camPos);

    if (switchingToFirst_) {
        // Easing back to the head; first person resumes once the orbit has closed in.
        offsetAmt = Vector2{Mathf::Lerp(offsetAmt.x, 0.0f, 9.0f * sdt),
                            Mathf::Lerp(offsetAmt.y, fpZoomHeadHeight, 9.0f * sdt)};
        // Gives smoothedDistance a goal near the head; the check at the end of this method waits
        // for it to arrive.
        zoomDistance = tpModeSwitchZoomDist;
    } else {
        offsetAmt = Vector2{Mathf::Lerp(offsetAmt.x, offset.x, 9.0f * sdt),
                            Mathf::Lerp(offsetAmt.y, offset.y, 9.0f * sdt)};
        const Weapon* weapon = weapon_.Get();
        const WeaponSwitcher* switcher = switcher_.Get();
        const bool ready = weapon && !weapon->reloading && switcher && !switcher->switching;
        // Aiming pulls the orbit in to minZoom, but not while reloading or switching weapons. The
        // wheel zooms only while the toggle is being held to rotate, and a positive turn moves
        // closer.
        if (aiming && ready)
            zoomDistance = minZoom;
        else if (rotating_ && input)
            zoomDistance = Mathf::Clamp(zoomDistance - kZoomPerWheelUnit * input->mouseWheel,
                                        minZoom, maxZoom);
        else
            zoomDistance = Mathf::Clamp(zoomDistance, minZoom, maxZoom);
    }

    // Standing idle (or holding the toggle) the orbit turns on its own around a body that keeps
    // its facing; otherwise it looks where the look controller looks (its pitch is + up, the
    // orbit's + down).
    FPSLook* look = look_.Get();
    const bool idle = input && input->moveX == 0.0f && input->moveY == 0.0f && !input->fireHold &&
                      !input->grenadeHold && !input->meleePress && !aiming;
    const bool freeOrbit = (idle || rotating_) && !switchingToFirst_;
    SceneObject* player = playerObj.Get();
    if (freeOrbit) {
        // On the first free frame the orbit starts from the look controller's angles and the
        // body's facing is recorded, so nothing jumps.
        if (!freeOrbit_) {
            freeOrbit_ = true;
            heldBodyYaw_ = player ? player->transform().eulerAngles().y : 0.0f;
            orbitYaw_ = look ? look->yaw : heldBodyYaw_;
            orbitPitch_ = ClampAngle(look ? -look->pitch : 0.0f, verticalMin, verticalMax);
        }
        if (input) {
            // Wraps the yaw into -180 to 180, so 190 becomes -170 and long turning does not build
            // up a huge angle.
            orbitYaw_ = std::remainder(orbitYaw_ + input->lookX * horizontalRotateSpeed, 360.0f);
            orbitPitch_ = ClampAngle(orbitPitch_ - input->lookY * verticalRotateSpeed, verticalMin,
                                     verticalMax);
        }
        // Set again on each free frame, so the body keeps its recorded facing while the orbit
        // turns.
        if (player) player->transform().SetRotation(Quaternion::Euler(0.0f, heldBodyYaw_, 0.0f));
    } else {
        if (freeOrbit_) {
            // Moving off: the body turns to where the orbit looks.
            freeOrbit_ = false;
            // Must come before the angles are read back from the look controller below, or the
            // orbit's direction would be lost.
            if (look) look->SetAngles(orbitYaw_, -orbitPitch_);
        }
        orbitYaw_ = look ? look->yaw : transform().eulerAngles().y;
        orbitPitch_ = ClampAngle(look ? -look->pitch : Signed(transform().eulerAngles().x),
                                 verticalMin, verticalMax);
    }
    const Quaternion wanted = Quaternion::Euler(orbitPitch_, orbitYaw_, 0.0f);
    // Closes 35% of the gap per frame at 60 frames a second. Dividing by the time scale offsets
    // the shorter scaled frames of slow motion; LateUpdate has already returned if the scale is
    // zero.
    camRotation = Quaternion::Slerp(camRotation, wanted, sdt * 0.35f * 60.0f / Time::timeScale());

    smoothedDistance = Mathf::Lerp(smoothedDistance, zoomDistance, 9.0f * sdt);
    const Vector3 up = player ? player->transform().up() : Vector3::up();
    // The sideways offset follows the camera's rotation, so the body stays on the same side of the
    // picture as the orbit turns.
    const Vector3 pivot =
        camPos + up * (kPivotHeight * offsetAmt.y) + camRotation * Vector3::right() * offsetAmt.x;
    direction = camRotation * Vector3::back();
    const float los = AdjustLineOfSight(pivot, direction);
    currentDistance = SmoothDamp(currentDistance, los, distanceVel_, kObstacleSmoothTime, dt);
    // If an obstacle suddenly asks for -3, the correction drops to -2.5 or lower at once and only
    // the rest is eased. Moving back out is eased throughout.
    currentDistance = std::min(currentDistance, los + kObstacleSlack);
    // The correction shortens the eased distance, for example 4 - 1.3 = 2.7, and the floor keeps
    // the camera from passing in front of the pivot.
    targetDistance = std::max(0.0f, smoothedDistance + currentDistance);
    transform().SetPositionAndRotation(pivot + direction * targetDistance, camRotation);

    // Only the mode changes here; wasThirdPerson_ stays set, so the next frame's PlaceFirstPerson
    // takes over the orbit's angles.
    if (switchingToFirst_ &&
        std::fabs(smoothedDistance - tpModeSwitchZoomDist) <= kSwitchBackTolerance) {
        switchingToFirst_ = false;
        thirdPersonActive = false;
    }
}

void CameraControl::UpdateLanding(bool aiming, float dt) {
    const FPSBodyController* body = body_.Get();
    const float now = Time::time();
    if (body) {
        // How far the body has dropped since it left the ground.
        const float y = body->transform().position().y;
        // On the ground the top follows the body, so the drop is 0; in the air it keeps the
        // highest point reached.
        if (body->grounded) {
            fallTop_ = y;
        } else {
            fallTop_ = std::max(fallTop_, y);
        }
        const float fallen = fallTop_ - y;
        // landState means the dip for this landing has been started. A jump or a drop of
        // kLandingFall clears it once landTime has passed, and the next landing starts a new dip.
        // Walking off a ledge of 0.5 leaves it set, so the view does not dip.
        if (fallen < kLandingFall && !body->jumping) {
            if (!landState) {
                landState = true;
                landStartTime = now;
            }
        } else if (landState && now - landStartTime > landTime) {
            landState = false;
        }
    }
    const float since = now - landStartTime;
    if (since >= 0.0f && since < landTime) {
        const float step = landAmt * std::min(0.1f, dt);
        // The view sinks for the first half of landTime and rises for the second, stopping at 0.
        // With landAmt 1 and landTime 0.4 it bottoms out near -0.2.
        if (since < landTime * 0.5f)
            landValue -= step;
        else
            landValue = std::min(0.0f, landValue + step);
    } else {
        landValue = 0.0f;
    }
    gunDown = landValue * (aiming ? 0.1f : 0.3f);
    // The dip is withheld from the sights shortly after a forced move, so a teleport does not look
    // like a landing.
    if (FPSSights* sights = sights_.Get())
        sights->jumpAmount = now - movingTime < kNoLagAfterMove ? 0.0f : gunDown;
}

}  // namespace sable
