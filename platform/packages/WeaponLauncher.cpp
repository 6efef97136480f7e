/*
 * Creates a rocket from the template at the muzzle, then hands the launcher's speed, shooter and
 * homing target to the new object's Rocket, leaving the template itself unchanged.
 */
#include "platform/packages/WeaponLauncher.h"

#include "platform/core/log.h"
#include "platform/packages/Rocket.h"

namespace sable {

SceneObject* WeaponLauncher::Shoot() {
    if (!rocket) return nullptr;
    SceneObject* from = muzzle.Get();
    Transform& point = from ? from->transform() : transform();
    SceneObject& shot = Instantiate(*rocket, point.position(), point.rotation());
    ++shotsFired_;
    if (shootSound)
        if (auto* source = GetComponent<AudioSource>()) source->PlayOneShot(shootSound);
    auto* r = shot.GetComponent<Rocket>();
    if (!r) {
        Log::Error("WeaponLauncher on '" + name() + "': template '" + rocket->name +
                   "' has no Rocket");
        return &shot;
    }
    if (initialSpeed > 0.0f) r->speed = initialSpeed;
    // Can only turn the flag on: a template already marked as the player's stays so when the
    // launcher's own flag is false.
    r->blast.fromPlayer = r->blast.fromPlayer || fromPlayer;
    SceneObject* shooter = owner.Get();
    r->SetShooter(shooter ? shooter : &gameObject());
    r->SetHomingTarget(target.Get());
    return &shot;
}

}  // namespace sable
