// A self-contained enemy gun: volleys of bursts aimed at a target, a line-of-sight check before
// each burst, pauses between volleys and a reload after a number of shots. Independent of the
// controller's own per-frame gunfire; a scene drives it through BulletFiringCycle.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

class Enemy_Controller;

class Enemy_GunScript final : public Component {
public:
    // --- editor values ---
    Ref<AudioSource> audioSource;            // the bulletSpawn object's source when unset
    const Template* bulletObject = nullptr;  // the bullet; its root may carry a SquadBullet
    const AudioClip* bulletSound = nullptr;
    float bulletSoundVolume = 1.0f;
    Ref<SceneObject> bulletSpawn;           // the muzzle: position and forward axis
    const Template* muzzleFlash = nullptr;  // created at muzzleFlashSpawn for each shot
    Ref<SceneObject> muzzleFlashSpawn;
    float flashDestroyTime = 0.3f;  // game seconds a flash stays
    bool canCurrentlyFire = true;
    int pelletsPerShot = 1;
    bool isRocketLauncher = false;    // its bullets home on the target
    float minPauseTime = 1.0f;        // game seconds between volleys, at least
    float randomPauseTimeAdd = 2.0f;  // up to this much more
    int minRoundsPerVolley = 1;
    int maxRoundsPerVolley = 10;
    float rateOfFire = 2.0f;      // bursts per second
    float burstFireRate = 12.0f;  // shots per second within a burst
    int shotsPerBurst = 1;
    int bulletsUntilReload = 60;
    const AudioClip* reloadSound = nullptr;
    float reloadSoundVolume = 1.0f;
    float reloadTime = 2.0f;       // game seconds
    float inaccuracy = 1.0f;       // maximum spread per axis, degrees
    float maxFiringAngle = 10.0f;  // degrees; halved at start (aim cone half-angle)
    Ref<SceneObject> target;       // aimed at; the controller's Target at start when unset
    Ref<SceneObject> LOSTarget;    // the line of sight and distance are checked against it
    LayerMask LOSLayermask;        // what blocks the line of sight; empty: nothing
    float distInFrontOfTargetAllowedForCover = 3.0f;  // metres short of LOSTarget not checked
    float minimumDistToFireGun = 0.0f;                // metres; squared at start
    float maximumDistToFireGun = 9999.0f;             // metres; squared at start
    Ref<Enemy_Controller> ref_Enemy_Controller;       // this object's controller when unset

    // --- state ---
    bool isFiring = false;   // a volley is under way
    bool isWaiting = false;  // the pause or reload after a volley is under way
    int currentBulletsUntilReload = 0;
    int currentRoundsPerVolley = 0;  // bursts left in the volley
    int minBurstsPerVolley = 0;
    int maxBurstsPerVolley = 0;
    float timeBetweenBursts = 0.0f;        // game seconds
    float timeBetweenBurstBullets = 0.0f;  // game seconds
    float rayDist = 0.0f;

    void Start() override;

    // One volley and the pause or reload after it.
    Routine BulletFiringCycle();
    // The volley: bursts while the line-of-sight target is there and firing is allowed.
    Routine Fire();
    // Aims at `newTarget` and checks sight and distance against `newLOSTarget`.
    void AssignTarget(SceneObject* newTarget, SceneObject* newLOSTarget);
    void SetCanCurrentlyFire(bool b);
    // True while a volley is under way.
    bool IsFiring() const;

private:
    void FireOneShot();
};

}  // namespace sable
