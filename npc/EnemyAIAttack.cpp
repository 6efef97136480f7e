/*
 * Fires an enemy soldier's gun in bursts. A call to Fire lets off the first shot and clears
 * doneShooting; Update then keeps calling Fire until the burst is used up or the target is no
 * longer valid. The shooting flag and shootStartTime space the shots by fireRate, and LateUpdate
 * uses the same start time for the muzzle flash. FireOneShot takes its aim from the
 * EnemyAIController, spends a bullet and starts Reload when the clip runs empty.
 */
#include "npc/EnemyAIAttack.h"

#include "enemies/Enemy_Master.h"
#include "npc/EnemyAIController.h"
#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/fps/FPSBodyController.h"
#include "platform/fps/NPCAttack.h"
#include "platform/fps/WeaponEffects.h"
#include "platform/packages/WeaponLauncher.h"
#include "platform/ui/camera.h"
#include "player/CameraControl.h"

namespace sable {

void EnemyAIAttack::Start() {
    enemyMaster = GetComponent<Enemy_Master>();
    myTransform = &gameObject();
    if (SceneObject* flash = muzzleFlash.Get(); flash && !muzzleFlashTransform)
        muzzleFlashTransform = flash;
    if (!AIComponent) AIComponent = GetComponent<EnemyAIController>();
    if (!WeaponEffectsComponent) WeaponEffectsComponent = NPCShot::PlayerWeaponEffects();
    if (Camera* camera = Camera::main())
        if (auto* control = camera->GetComponent<CameraControl>())
            playerObj = control->playerObj.Get();
    // The tag search runs only when the main camera gave no player.
    if (!playerObj) playerObj = SceneObject::FindWithTag("Player");
    if (SceneObject* player = playerObj.Get())
        FPSWalker = player->GetComponentInChildren<FPSBodyController>(true);
    aSource = GetComponent<AudioSource>();
    bulletsLeft = bulletsPerClip;
    // Puts the last shot far enough back that the first is not held up: with fireRate 0.1 this is
    // -0.2, which at time 0 is past both the firing interval and the flash window.
    shootStartTime = -2.0f * fireRate;
}

// Without a controller no target counts as valid, which ends a burst in Update.
bool EnemyAIAttack::TargetValid() const {
    const EnemyAIController* controller = AIComponent.Get();
    return controller && controller->TargetStillValid();
}

void EnemyAIAttack::Update() {
    const float now = Time::time();
    // Must come before the Fire call below, which would otherwise find the flag still set and skip
    // the shot for this frame.
    if (shootStartTime + fireRate < now) shooting = false;
    // With burstShots 3 and randShotsAmt 2, bullets are fired until shotsFired reaches 5. An empty
    // clip does not end the burst: Fire returns at once, the count stands, and firing goes on
    // after the refill if the target is still valid.
    if (!doneShooting && shotsFired < burstShots + randShotsAmt && TargetValid()) {
        Fire();
        if (!randBurstState) {
            // Drawn once per burst, as randBurstState guards it; drawing every frame would keep
            // moving the burst's limit.
            randShotsAmt = Random::Range(0, randomShots);
            randBurstState = true;
        }
    } else {
        shotsFired = 0;
        doneShooting = true;
        randBurstState = false;
    }
}

void EnemyAIAttack::LateUpdate() {
    // The flash is lit for the first third of the firing interval: with fireRate 0.3, about 0.1 s.
    if (Time::time() - shootStartTime < 0.33f * fireRate) {
        if (!mFlashState) return;
        SceneObject* flash = muzzleFlash.Get();
        if (!flash) return;
        ShowFlash(*flash, true);
        // Uses up the request made by FireOneShot, which lets the other branch switch the flash
        // off when the window has passed.
        mFlashState = false;
    } else if (!mFlashState &&
               (flashShown_ != FlashShown::No || flashHandle_ != muzzleFlash.GetHandle())) {
        // Between shots the flash stays off: once switched off it is left alone, rather than
        // looking at an object elsewhere in memory every frame of every soldier.
        if (SceneObject* flash = muzzleFlash.Get()) ShowFlash(*flash, false);
    }
}

void EnemyAIAttack::ShowFlash(SceneObject& flash, bool shown) {
    flash.SetActive(shown);
    flashShown_ = shown ? FlashShown::Yes : FlashShown::No;
    // Remembering which object was switched lets LateUpdate notice that muzzleFlash now refers to
    // another one, and switch that one off too.
    flashHandle_ = flash.GetHandle();
}

void EnemyAIAttack::HideFlash() {
    if (SceneObject* flash = muzzleFlash.Get()) ShowFlash(*flash, false);
}

void EnemyAIAttack::Fire() {
    if (bulletsLeft <= 0) return;
    if (reloading) {
        shooting = false;
        return;
    }
    const float now = Time::time();
    if (!shooting) {
        // Type 0 fires a ray and type 1 a launcher; any other value fires nothing but still takes
        // up the interval.
        if (enemyType == 0) {
            FireOneShot();
        } else if (enemyType == 1) {
            if (WeaponLauncher* launcher = RocketLauncher.Get()) {
                // The launcher fires along its muzzle: point it at the aim first.
                if (const EnemyAIController* controller = AIComponent.Get()) {
                    SceneObject* muzzle = launcher->muzzle ? launcher->muzzle.Get()
                                                           : &launcher->gameObject();
                    muzzle->transform().LookAt(controller->lastVisibleTargetPosition);
                    launcher->target = controller->target.Get();
                }
                launcher->Shoot();
            }
        }
        shootStartTime = now;
        shooting = true;
        // Hands the rest of the burst over to Update.
        doneShooting = false;
    }
    // A call that finds the interval over only clears the flag; the shot itself comes with the
    // next call.
    if (shooting && shootStartTime + fireRate < now) shooting = false;
}

void EnemyAIAttack::FireOneShot() {
    const EnemyAIController* controller = AIComponent.Get();
    if (!controller) return;
    // 1. Aim point.
    const Vector3 L = controller->lastVisibleTargetPosition;
    const float d = Vector3::Distance(transform().position(), L);
    const Vector3 o{Random::Range(-inaccuracy, inaccuracy), Random::Range(-inaccuracy, inaccuracy),
                    Random::Range(-inaccuracy, inaccuracy)};
    Vector3 aim = L;
    // Within 2.5 units the aim is the last visible position itself, with neither scatter nor lift.
    if (d > 2.5f) {
        if (controller->TargetAIComponent) {
            aim = L + o;
        } else {
            const FPSBodyController* body = FPSWalker.Get();
            const bool low = body && (body->crouched || body->prone);
            const Vector3 playerUp = body ? body->transform().up() : Vector3::up();
            // For a standing player the point is raised by the target's eye height: with 1.5 it
            // lies 1.5 along the body's up direction, plus the scatter. A crouched or prone body
            // gets the scatter alone.
            aim = low ? L + o : L + o + playerUp * controller->targetEyeHeight;
        }
    }
    // 2.
    targetPos = aim;
    rayOrigin = transform().position() + transform().up() * controller->eyeHeight;
    targetDir = (targetPos - rayOrigin).normalized();
    WeaponEffects* effects = WeaponEffectsComponent.Get();
    // 3.
    if (const SceneObject* muzzle = muzzleFlashTransform.Get(); muzzle && effects)
        effects->BulletTracers(targetDir, muzzle->transform().position(), -3.0f, false, false);
    // 4, 5.
    damageAmt = Random::Range(damage, 2.0f * damage);
    const NPCShot::Result result = NPCShot::FireRay(gameObject(), rayOrigin, targetPos,
                                                    controller->searchMask, force, damageAmt,
                                                    isMeleeAttack, hits, effects);
    hitObject = result.hitObject;
    // 6. Every shot sounds at 0.8, whatever the source's own volume.
    if (AudioSource* source = aSource.Get(); source && firesnd) {
        source->pitch = Random::Range(fireFxRandPitch, 1.0f);
        // Dividing cancels the source's own volume: at 0.5 the scale is 1.6, and 0.5 * 1.6 = 0.8.
        // The test above zero avoids a division by zero and leaves a muted source silent.
        if (source->volume > 0.0f) source->PlayOneShot(firesnd, 0.8f / source->volume);
    }
    // 7.
    mFlashState = true;
    --bulletsLeft;
    ++shotsFired;
    // The rest of the burst and the flash depend on Update and LateUpdate, so the component has to
    // be enabled after a shot.
    SetEnabled(true);
    if (bulletsLeft <= 0) {
        // Stopping the old routine first keeps two reloads from running side by side and refilling
        // twice.
        StopRoutine("Reload");
        StartRoutine("Reload", Reload());
    }
}

Routine EnemyAIAttack::Reload() {
    // With no ammunition in reserve the clip stays empty and reloading stays false; Fire then
    // stops at its empty-clip test.
    if (ammo <= 0) co_return;
    reloading = true;
    if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyReload();
    co_await WaitForSeconds(reloadTime);
    // The clip is refilled only after the wait, so no bullets are available during reloadTime.
    reloading = false;
    NPCShot::RefillClip(bulletsLeft, ammo, bulletsPerClip);
}

}  // namespace sable
