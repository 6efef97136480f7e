// The gun: the per-frame fire and reload, aiming, the bullets, the shot sounds, the rockets.
#include "enemies/Enemy_Controller.h"

#include <string>

#include "enemies/Enemy_Master.h"
#include "platform/core/diagnostics.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/packages/SquadBullet.h"

namespace sable {

// The gun's part of the frame: the reload, the shots at FireRate, the muzzle flash.
void Enemy_Controller::UpdateGunfire(float dt) {
    if (!isRocketLauncher) {
        if (ReloadAnim) {
            // 1. Reloading: silent until the reload time has passed.
            SetMuzzleVisible(false);
            RaiseFire(false);
            reloadTime += dt;
            if (reloadTime > ReloadDelay) {
                ReloadAnim = false;
                reloadTime = 0.0f;
            }
        } else if (isFiring) {
            // 2. Firing: one shot whenever FireRate has passed since the last one.
            TimeToFire += dt;
            if (TimeToFire > FireRate) {
                TimeToFire = 0.0f;
                StartFiring();
                SetMuzzleVisible(true);
                if (CanReload) {
                    fireClip -= 1;
                    if (fireClip <= 0) {
                        ReloadAnim = true;
                        fireClip = totalClip;
                        if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyReload();
                    }
                }
            } else {
                SetMuzzleVisible(false);
            }
        } else {
            // 3.
            RaiseFire(false);
        }
    }
    if (!isFiring && !RocketLauncher) SetMuzzleVisible(false);
}

void Enemy_Controller::RotateTowardTarget() {
    SceneObject* target = Target.Get();
    if (!target) return;
    const Vector3 targetPosition = target->transform().position();
    if (isRocketLauncher) {
        transform().LookAt(targetPosition);
        return;
    }
    Vector3 heading = (targetPosition - transform().position()).normalized();
    heading.y = 0.0f;
    if (heading.sqrMagnitude() < 1e-8f) return;  // straight above or below: no heading
    transform().SetRotation(Quaternion::Slerp(
        transform().rotation(), Quaternion::LookRotation(heading), Time::deltaTime() * 10.0f));
}

void Enemy_Controller::StartFiring() {
    // 1.
    RaiseFire(true);
    SceneObject* target = Target.Get();
    SceneObject* muzzle = bulletSpawn.Get();
    if (!target || !muzzle) return;  // nothing to aim at, or nowhere to fire from
    // 2.
    const Vector3 from = muzzle->transform().position();
    fireRotation = Quaternion::LookRotation(target->transform().position() - from);
    // 3.
    const float a = Random::Range(-inaccuracy, inaccuracy);
    const float b = Random::Range(-inaccuracy, inaccuracy);
    fireRotation = fireRotation * Quaternion::Euler(a, b, 0.0f);
    // 4.
    if (isRocketLauncher) return;
    // 5.
    if (bulletObject) {
        SceneObject& bullet = Instantiate(*bulletObject, from, fireRotation);
        auto* flight = bullet.GetComponent<SquadBullet>();
        if (!flight) {
            // Said once for the soldier, not for each of its bullets.
            SetupDiagnostics::Missing(gameObject(),
                                      "SquadBullet on its bullet template: its shots do no damage");
            return;
        }
        flight->SetDamage(Damage);
        flight->SetShooter(&gameObject());
    }
    // 6.
    if (FireSound) {
        if (curFireSoundIndex < static_cast<int>(gunSound.size())) {
            if (AudioSource* source = gunSound[static_cast<std::size_t>(curFireSoundIndex)].Get())
                source->PlayOneShot(FireSound);
            curFireSoundIndex += 1;
        }
        if (curFireSoundIndex >= static_cast<int>(gunSound.size())) curFireSoundIndex = 0;
    }
}

void Enemy_Controller::SetMuzzleVisible(bool visible) {
    if (SceneObject* flash = BulletMuzzle.Get(); flash && flash->activeSelf() != visible)
        flash->SetActive(visible);
}

void Enemy_Controller::RaiseFire(bool isFire) {
    if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyFire(isFire);
}

void Enemy_Controller::FireRocket() {
    if (WeaponLauncher* launcher = RocketLauncher.Get()) launcher->Shoot();
}

}  // namespace sable
