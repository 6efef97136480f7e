// Places the main camera every frame: in first person it follows the player's body with a short
// lag, lowers with the stance, adds the package's bob and angle animations, rolls on strafing,
// sprinting and bullet time, and dips on landing; a complete third-person orbit mode (zoom, and
// a collision test that pulls the camera in front of obstacles) waits behind its switches.
// Sits on the main camera, whose parent is the look controller's camera holder. Other parts of
// the game find the player (`playerObj`) and its weapons holder (`weaponObj`) through it.
#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"

namespace sable {

class Animation;
class FPSBodyController;
class FPSCameraAnimation;
class FPSLook;
class FPSPlayer;
class FPSSights;
class FPSWeaponSway;
class FPSWorldRecenter;
class InputRecord;
class Weapon;
class WeaponSwitcher;

class CameraControl : public Component {
public:
    // --- references ---
    // The player object (the package's player and body are on it) and the weapons holder (the
    // weapon switcher is on it or among its children). When playerObj is unset, the first
    // package player in the scene is taken at Start; weaponObj comes from that player.
    Ref<SceneObject> playerObj;
    Ref<SceneObject> weaponObj;

    // --- first-person follow ---
    // Smoothing time of the position lag, seconds, and the one in use now.
    float camSmoothSpeed = 0.075f;
    float lerpSpeedAmt = 0.0f;
    // Game time of the last forced move of the player (a teleport, a ride): the lag is off for
    // 0.75 s after it. Whoever moves the player by force writes it.
    float movingTime = -1000.0f;
    // Where the camera wants to be, where the lag has it, the lag's velocity, and the final
    // camera position.
    Vector3 targetPos{1.0f, 1.0f, 1.0f};
    Vector3 tempLerpPos{1.0f, 1.0f, 1.0f};
    Vector3 dampVel;
    Vector3 camPos;
    // Third-person shoulder offset (x sideways, y height, world units) and its current value.
    Vector2 offset{0.5f, 1.0f};
    Vector2 offsetAmt;
    // Stance height offset (third person) and its smoothed value, world units.
    float stancePos = 0.0f;
    float stancePosAmt = 0.0f;
    // Smoothed eye height of the body and the smoothing's velocity.
    float dampOrg = 0.0f;
    float dampVelocity = 0.0f;
    // Speed at which the camera's angle offsets go back to neutral, per second.
    float returnSpeedAmt = 4.0f;
    // Current strafe roll and look roll factors.
    float rollAmt = 0.0f;
    float lookRollAmt = 0.0f;
    // Angle offsets an animation adds (x pitch, y yaw, z roll per frame at 75 fps-equivalent),
    // and the bob's.
    Vector3 CameraAnglesAnim;
    Vector3 bobAngles;

    // --- landing dip ---
    // Length of the dip (seconds) and its depth per second of frame time.
    float landTime = 0.35f;
    float landAmt = 1.0f;
    // A landing has started and not yet ended; when it started; its current value (<= 0); the
    // gun's share of it handed to the sights.
    bool landState = false;
    float landStartTime = -1000.0f;
    float landValue = 0.0f;
    float gunDown = 0.0f;

    // --- third person ---
    bool allowThirdPerson = true;
    bool allowFirstPerson = true;
    bool thirdPersonActive = false;
    // Degrees the free orbit turns per unit of look delta (lookX / lookY).
    float horizontalRotateSpeed = 5.0f;
    float verticalRotateSpeed = 5.0f;
    // Zoom range, world units; pitch range, degrees.
    float minZoom = 1.45f;
    float maxZoom = 10.0f;
    float verticalMin = -25.0f;
    float verticalMax = 85.0f;
    // Radius of the obstacle test and the distance added to its result, world units.
    float sphereSizeTpCol = 0.3f;
    float rayTestPadding = -0.5f;
    // Head height and orbit distance used while switching back to first person.
    float fpZoomHeadHeight = 1.27f;
    float tpModeSwitchZoomDist = 0.65f;
    // Layers that block the third-person camera.
    int clipMask = Physics::DefaultRaycastLayers;
    // Orbit state: the wanted zoom, the eased distance, the obstacle correction (<= 0), the
    // distance in use, the orbit direction (pivot to camera) and the orbit rotation.
    float zoomDistance = 0.0f;
    float smoothedDistance = 0.0f;
    float currentDistance = 0.0f;
    float targetDistance = 0.0f;
    Vector3 direction{0.0f, 0.0f, -1.0f};
    Quaternion camRotation;

    // `angle` taken modulo 360 (keeping its sign), then clamped to [min, max]. Degrees.
    static float ClampAngle(float angle, float min, float max);
    // Obstacle test of the third-person camera: a ball of radius sphereSizeTpCol swept from
    // `target` along `direction` over zoomDistance against clipMask. The hit distance -
    // zoomDistance + rayTestPadding when it meets a collider whose object is tagged neither
    // "Usable" nor "NoHitMark"; otherwise 0.
    float AdjustLineOfSight(Vector3 target, Vector3 direction) const;

    // Third person is being left (easing back to the head).
    bool switchingToFirstPerson() const { return switchingToFirst_; }

    // Remembers when the level loaded (the camera is made with its scene).
    void Awake() override;
    // Finds the player's parts, the look controller and the weapons holder's parts.
    void Start() override;
    // Places the camera once the body and the look controller have moved this frame; does
    // nothing while the time scale is 0 or no player is set.
    void LateUpdate() override;

private:
    void FindReferences();
    void UpdateThirdPersonToggle(const InputRecord* input, bool aiming, bool scoped);
    void UpdateLag(float dt);
    void PlaceFirstPerson(const InputRecord* input, float dt);
    void PlaceThirdPerson(const InputRecord* input, bool aiming, float dt);
    void UpdateLanding(bool aiming, float dt);

    Ref<FPSPlayer> player_;
    Ref<FPSBodyController> body_;
    Ref<FPSLook> look_;
    Ref<FPSCameraAnimation> cameraAnimation_;
    Ref<FPSWeaponSway> weaponSway_;
    Ref<WeaponSwitcher> switcher_;
    Ref<FPSSights> sights_;
    Ref<Component> inputSource_;
    Ref<FPSWorldRecenter> recenter_;
    Ref<Animation> ownAnimation_;
    Ref<Weapon> weapon_;

    float levelLoadTime_ = 0.0f;
    float smoothDeltaTime_ = 0.0f;
    // Third-person toggle: when the press began (game time, and frames), whether it was held
    // long enough to rotate, and whether aiming a scope forced first person.
    float toggleDownTime_ = -1000.0f;
    std::uint64_t toggleDownFrame_ = 0;
    bool toggleHeld_ = false;
    bool rotating_ = false;
    bool scopeForcedFirst_ = false;
    bool pressBeganInThird_ = false;
    bool switchingToFirst_ = false;
    bool wasThirdPerson_ = false;
    float distanceVel_ = 0.0f;
    // Free orbit around an idle body: its held facing and the orbit's own angles (the orbit's
    // pitch is + down, as the engine's).
    bool freeOrbit_ = false;
    float heldBodyYaw_ = 0.0f;
    float orbitYaw_ = 0.0f;
    float orbitPitch_ = 0.0f;
    // Highest point of the current fall (the body's position while grounded).
    float fallTop_ = 0.0f;
};

}  // namespace sable
