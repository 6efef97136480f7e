#include "enemies/Enemy_GunScript.h"

#include <algorithm>

#include "enemies/Enemy_Controller.h"
#include "platform/packages/SquadBullet.h"
#include "platform/core/random.h"

namespace sable {

void Enemy_GunScript::Start() {
    if (!audioSource)
        if (SceneObject* muzzle = bulletSpawn.Get())
            audioSource = muzzle->GetComponent<AudioSource>();
    if (!ref_Enemy_Controller) ref_Enemy_Controller = GetComponent<Enemy_Controller>();
    if (!target)
        if (Enemy_Controller* controller = ref_Enemy_Controller.Get()) target = controller->Target;
    // The aim cone is compared as a half-angle and the distances as squares from here on.
    maxFiringAngle /= 2.0f;
    minimumDistToFireGun *= minimumDistToFireGun;
    maximumDistToFireGun *= maximumDistToFireGun;
    // A burst of no shots set in the editor would divide by zero and take the game down; such a
    // gun counts its volleys as if each burst were one shot (and still fires none).
    const int shotsCounted = std::max(1, shotsPerBurst);
    minBurstsPerVolley = minRoundsPerVolley / shotsCounted;
    maxBurstsPerVolley = maxRoundsPerVolley / shotsCounted;
    timeBetweenBurstBullets = 1.0f / burstFireRate;
    timeBetweenBursts = 1.0f / rateOfFire;
    currentBulletsUntilReload = bulletsUntilReload;
    isFiring = false;
    isWaiting = false;
}

Routine Enemy_GunScript::BulletFiringCycle() {
    // 1.
    isFiring = true;
    // 2. One volley.
    co_await Fire();
    // 3.
    isFiring = false;
    isWaiting = true;
    // 4. A pause between volleys, or a reload once the magazine is spent.
    if (currentBulletsUntilReload >= 1 && reloadTime > 0.0f) {
        co_await WaitForSeconds(minPauseTime + Random::value() * randomPauseTimeAdd);
    } else {
        if (reloadSound)
            if (AudioSource* source = audioSource.Get())
                source->PlayOneShot(reloadSound, reloadSoundVolume);
        co_await WaitForSeconds(reloadTime);
        currentBulletsUntilReload = bulletsUntilReload;
        co_await WaitForSeconds(minPauseTime * Random::value());
    }
    // 5.
    isWaiting = false;
}

Routine Enemy_GunScript::Fire() {
    SceneObject* muzzle = bulletSpawn ? bulletSpawn.Get() : &gameObject();
    // 1. Only a target within the gun's distances gets a volley.
    if (SceneObject* los = LOSTarget.Get()) {
        float sqrDist =
            (los->transform().position() - muzzle->transform().position()).sqrMagnitude();
        if (sqrDist >= minimumDistToFireGun && sqrDist <= maximumDistToFireGun)
            currentRoundsPerVolley = std::min(Random::Range(minBurstsPerVolley, maxBurstsPerVolley),
                                              currentBulletsUntilReload);
    }
    // 2. Burst after burst.
    while (currentRoundsPerVolley > 0 && enabled() && LOSTarget && canCurrentlyFire) {
        muzzle = bulletSpawn ? bulletSpawn.Get() : &gameObject();
        Vector3 from = muzzle->transform().position();
        Vector3 toLos = LOSTarget->transform().position() - from;
        // 2.1 The last stretch before the target may hold its own cover.
        rayDist = std::max(0.00001f, toLos.magnitude() - distInFrontOfTargetAllowedForCover);
        // 2.2 No burst through a wall.
        if (!Physics::Raycast(from, toLos, rayDist, LOSLayermask)) {
            for (int i = 0; i < shotsPerBurst; ++i) {
                if (i != shotsPerBurst - 1) co_await WaitForSeconds(timeBetweenBurstBullets);
                --currentBulletsUntilReload;
                FireOneShot();
            }
        }
        // 2.3
        --currentRoundsPerVolley;
        if (currentRoundsPerVolley > 0) co_await WaitForSeconds(timeBetweenBursts);
    }
}

void Enemy_GunScript::FireOneShot() {
    // 1.
    SceneObject* aim = target.Get();
    if (!aim) return;
    SceneObject* muzzle = bulletSpawn ? bulletSpawn.Get() : &gameObject();
    Transform& spawn = muzzle->transform();
    // 2. Aim at the target only when it lies within the muzzle's cone.
    Vector3 toTarget = aim->transform().position() - spawn.position();
    float angle = Vector3::Angle(spawn.forward(), toTarget);
    // 3. The pellets.
    for (int p = 0; p < pelletsPerShot; ++p) {
        Quaternion direction = angle < maxFiringAngle ? Quaternion::LookRotation(toTarget)
                                                      : Quaternion::LookRotation(spawn.forward());
        direction = direction * Quaternion::Euler(Random::Range(-inaccuracy, inaccuracy),
                                                  Random::Range(-inaccuracy, inaccuracy), 0.0f);
        if (!bulletObject) continue;
        SceneObject& bullet = Instantiate(*bulletObject, spawn.position(), direction);
        if (SquadBullet* squadBullet = bullet.GetComponent<SquadBullet>()) {
            squadBullet->SetShooter(&transform().root().gameObject());
            if (isRocketLauncher) squadBullet->SetHomingTarget(aim);
        }
    }
    // 4.
    if (bulletSound)
        if (AudioSource* source = audioSource.Get())
            source->PlayOneShot(bulletSound, bulletSoundVolume);
    // 5.
    if (muzzleFlash) {
        Transform* flashSpawn = muzzleFlashSpawn ? &muzzleFlashSpawn->transform() : &spawn;
        SceneObject& flash =
            Instantiate(*muzzleFlash, flashSpawn->position(), flashSpawn->rotation(), flashSpawn);
        Destroy(flash, flashDestroyTime);
    }
}

void Enemy_GunScript::AssignTarget(SceneObject* newTarget, SceneObject* newLOSTarget) {
    target = newTarget;
    LOSTarget = newLOSTarget;
}

void Enemy_GunScript::SetCanCurrentlyFire(bool b) {
    canCurrentlyFire = b;
}

bool Enemy_GunScript::IsFiring() const {
    return isFiring;
}

}  // namespace sable
