// The gun of a tactical soldier (EnemyAIController). The controller opens a burst with Fire();
// the gun then fires on its own, one shot per fire interval, until the burst's count is reached
// or the controller's target no longer counts. A rifle shot is a hit-scan ray from the soldier's
// eyes towards where the target was last seen, with spread; what it hits gets a push and damage
// by its layer (NPCShot::FireRay). The rocket type fires the weapon-launcher package's launcher
// instead, without counting shots or magazines.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace sable {

class EnemyAIController;
class Enemy_Master;
class FPSBodyController;
class WeaponEffects;
class WeaponLauncher;

class EnemyAIAttack final : public Component {
public:
    // What Update and LateUpdate read on every frame of every soldier, kept together at the
    // front of the object: a crowd's guns then cost a cache line or two each per frame, not five.
    float fireRate = 0.097f;  // seconds between two shots of a burst
    int burstShots = 0;
    int randomShots = 0;
    float shootStartTime = 0.0f;  // game time of the last shot
    int shotsFired = 0;
    int randShotsAmt = 0;
    bool doneShooting = true;
    bool randBurstState = false;
    bool shooting = false;
    bool reloading = false;
    bool mFlashState = false;

private:
    // What this gun last made of its flash (the object of flashHandle_); Unknown until it first
    // sets it.
    enum class FlashShown : std::uint8_t { Unknown, No, Yes };
    FlashShown flashShown_ = FlashShown::Unknown;
    Handle flashHandle_;

public:
    Ref<SceneObject> muzzleFlash;  // shown for a moment at each shot
    Ref<EnemyAIController> AIComponent;

    // --- settings ---
    int enemyType = 0;  // 0 rifle, 1 rocket launcher; other values fire nothing
    Ref<WeaponLauncher> RocketLauncher;
    // The package's weapon effects on the player's weapon object (tracers, impact effects).
    Ref<WeaponEffects> WeaponEffectsComponent;
    Ref<FPSBodyController> FPSWalker;  // the player's body (crouched and prone flags)
    Ref<SceneObject> playerObj;
    Ref<SceneObject> myTransform;  // the soldier's own object
    Vector3 targetPos;
    float range = 100.0f;  // not used by the shot
    float inaccuracy = 0.5f;
    float force = 20.0f;
    float damage = 10.0f;
    bool isMeleeAttack = false;
    float damageAmt = 0.0f;
    int bulletsPerClip = 50;
    int ammo = 150;
    float reloadTime = 1.75f;

    // --- state ---
    Vector3 rayOrigin;
    Vector3 targetDir;
    std::vector<RaycastHit> hits;  // transient
    bool hitObject = false;
    Ref<SceneObject> muzzleFlashTransform;  // the flash's own place (the muzzle): tracers start here
    const AudioClip* firesnd = nullptr;
    float fireFxRandPitch = 0.86f;
    Ref<AudioSource> aSource;
    int bulletsLeft = 0;
    Ref<Enemy_Master> enemyMaster;

    void Fire();
    void FireOneShot();
    // Refills the magazine after reloadTime (run under the name "Reload").
    Routine Reload();
    int GetBulletsLeft() const { return bulletsLeft; }
    // Switches the muzzle flash off (a soldier falling).
    void HideFlash();

    void Start() override;
    void Update() override;
    void LateUpdate() override;

private:
    bool TargetValid() const;
    void ShowFlash(SceneObject& flash, bool shown);

};

}  // namespace sable
