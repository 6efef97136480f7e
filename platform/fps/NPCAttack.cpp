/*
 * Fires bursts for an NPCAttackOwner on the same object. Update decides whether the burst goes on,
 * Fire spaces the shots by fireRate, and FireOneShot aims, spends a bullet and calls
 * NPCShot::FireRay, which passes the damage to the component that suits the struck layer. Emptying
 * the clip starts Reload; the burst stays open meanwhile while the target is valid, because
 * shotsFired does not move. Once Update has set doneShooting, it fires nothing until something
 * else clears that flag.
 */
#include "platform/fps/NPCAttack.h"

#include "platform/core/engine.h"
#include "platform/core/random.h"
#include "platform/fps/BreakableObject.h"
#include "platform/fps/CharacterDamage.h"
#include "platform/fps/ExplosiveObject.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/FallingObject.h"
#include "platform/fps/LeanColliderDamage.h"
#include "platform/fps/LocationDamage.h"
#include "platform/fps/MineExplosion.h"
#include "platform/fps/WeaponEffects.h"
#include "platform/render/effects.h"

namespace sable {

namespace NPCShot {

Result FireRay(SceneObject& shooter, Vector3 origin, Vector3 targetPos, int mask, float force,
               float damage, bool isMelee, std::vector<RaycastHit>& hits,
               WeaponEffects* effects) {
    Result result;
    const Vector3 toTarget = targetPos - origin;
    const float distance = toTarget.magnitude();
    // A target right on the origin gives no direction, and the division below would be by zero.
    if (distance <= 0.0f) return result;
    const Vector3 dir = toTarget / distance;
    Physics::RaycastNonAlloc(origin, dir, hits, distance, mask);
    const RaycastHit* hit = nullptr;
    // Steps over colliders in the shooter's own hierarchy, so a ray starting inside its body does
    // not end there.
    for (const RaycastHit& h : hits)
        if (!h.collider->transform().IsChildOf(shooter.transform())) {
            hit = &h;
            break;
        }
    if (!hit) return result;
    result.hitObject = true;
    result.point = hit->point;
    result.collider = hit->collider;

    // With a fixed step of 0.02 s the divisor is 2, so a force of 10 becomes an impulse of 5.
    if (Rigidbody* body = hit->rigidbody())
        body->AddForceAtPosition(dir * force / (Time::fixedDeltaTime() * 100.0f), hit->point,
                                 ForceMode::Impulse);

    SceneObject& struck = hit->collider->gameObject();
    result.layer = struck.layer();
    // The player sees no puff on their own body.
    if (effects && result.layer != NPCLayers::kPlayer && result.layer != NPCLayers::kPlayerLean)
        effects->ImpactEffects(hit->collider, hit->point, true, isMelee, hit->normal);
    const Vector3 shooterPos = shooter.transform().position();
    switch (struck.layer()) {
        case NPCLayers::kWorld:
            // Asked apart from the chain below, so something both hung up and breakable takes the
            // damage in both roles.
            if (auto* loose = struck.GetComponent<FallingObject>()) loose->ApplyDamage(damage);
            // At most one of these takes the hit. A mine passes damage on to the ExplosiveObject
            // beside it, so asking both would count the shot twice.
            if (auto* breakable = struck.GetComponent<BreakableObject>())
                breakable->ApplyDamage(damage);
            else if (auto* explosive = struck.GetComponent<ExplosiveObject>())
                explosive->ApplyDamage(damage);
            else if (auto* mine = struck.GetComponent<MineExplosion>())
                mine->ApplyDamage(damage);
            break;
        case NPCLayers::kPlayer:
        case NPCLayers::kPlayerLean:
            // The leaning head hands its hit to the player itself; counting it here as well
            // would hurt the player twice.
            if (auto* head = struck.GetComponent<LeanColliderDamage>())
                head->ApplyDamage(damage, &shooter, isMelee);
            else if (auto* player = struck.GetComponentInParent<FPSPlayer>())
                player->ApplyDamage(damage, &shooter, isMelee);
            break;
        case NPCLayers::kSoldierPart:
            if (auto* character = struck.GetComponent<CharacterDamage>())
                character->ApplyDamage(damage, Vector3::zero(), shooterPos, &shooter, false, false,
                                       nullptr, 0.0f);
            // With isPlayer false the zone leaves out damageMultiplier and skips its kill effects.
            if (auto* part = struck.GetComponent<LocationDamage>())
                part->ApplyDamage(damage, Vector3::zero(), shooterPos, &shooter, false, false);
            break;
        default:
            break;
    }
    return result;
}

}  // namespace NPCShot

NPCAttackOwner* NPCAttack::Owner() const {
    for (const auto& c : gameObject().components())
        if (auto* owner = dynamic_cast<NPCAttackOwner*>(c.get()); owner && c->enabled())
            return owner;
    return nullptr;
}

WeaponEffects* NPCShot::PlayerWeaponEffects() {
    const FPSPlayer* player = FindObjectOfType<FPSPlayer>();
    const SceneObject* weapons = player ? player->weaponObj.Get() : nullptr;
    return weapons ? weapons->GetComponent<WeaponEffects>() : nullptr;
}

void NPCAttack::Start() {
    bulletsLeft = bulletsPerClip;
    // Dates the last shot back so that the interval has already run out at time 0: a fireRate of
    // 0.5 gives -1, and -1 + 0.5 is below 0.
    shootStartTime = -2.0f * fireRate;
    if (!weaponEffects) weaponEffects = NPCShot::PlayerWeaponEffects();
}

void NPCAttack::Update() {
    const float now = Time::time();
    if (shootStartTime + fireRate < now) shooting = false;
    NPCAttackOwner* owner = Owner();
    if (!doneShooting && shotsFired < burstShots + randShotsAmt && owner &&
        owner->TargetStillValid()) {
        Fire();
        // Drawn once per burst, after its first Fire; the else branch clears the flag so the next
        // burst draws again. With burstShots 3 and a draw of 2, the burst ends after five shots.
        if (!randBurstState) {
            randShotsAmt = randomShots > 0 ? Random::Range(0, randomShots) : 0;
            randBurstState = true;
        }
    } else {
        shotsFired = 0;
        doneShooting = true;
        randBurstState = false;
    }
}

void NPCAttack::Fire() {
    if (bulletsLeft <= 0) return;
    if (reloading) {
        shooting = false;
        return;
    }
    const float now = Time::time();
    // While shooting is set, the interval after the last shot is still running and calls fire
    // nothing, so the frame rate does not set the pace.
    if (!shooting) {
        FireOneShot();
        shootStartTime = now;
        shooting = true;
        doneShooting = false;
    }
    if (shooting && shootStartTime + fireRate < now) shooting = false;
}

void NPCAttack::FireOneShot() {
    NPCAttackOwner* owner = Owner();
    if (!owner) return;
    const Vector3 aim = owner->AimPosition();
    const Vector3 offset{Random::Range(-inaccuracy, inaccuracy),
                         Random::Range(-inaccuracy, inaccuracy),
                         Random::Range(-inaccuracy, inaccuracy)};
    const float d = Vector3::Distance(transform().position(), aim);
    // Within 2.5 units the shot goes exactly to the aim point; farther off, each axis strays by up
    // to inaccuracy.
    targetPos = d > 2.5f ? aim + offset : aim;
    const Vector3 origin = transform().position() + Vector3::up() * owner->EyeHeightOfOwner();
    WeaponEffects* effects = weaponEffects.Get();
    const SceneObject* from = muzzle.Get();
    // Only the tracer and flash start at the muzzle; the ray that deals damage starts at eye
    // height.
    const Vector3 start = from ? from->transform().position() : origin;
    if (effects) {
        effects->BulletTracers(targetPos - origin, start, -3.0f, false, false);
        VisualEffects::MuzzleFlash(start);
    }
    NPCShot::FireRay(gameObject(), origin, targetPos, owner->SearchMaskOfOwner(), force,
                     Random::Range(damage, 2.0f * damage), false, hits_, effects);
    if (auto* source = GetComponent<AudioSource>(); source && firesnd && source->volume > 0) {
        source->pitch = Random::Range(fireFxRandPitch, 1.0f);
        // Dividing by the source's volume evens it out: at 0.5 the scale is 1.6, and 1.6 * 0.5 is
        // 0.8. The volume test above prevents a division by zero.
        source->PlayOneShot(firesnd, 0.8f / source->volume);
    }
    --bulletsLeft;
    ++shotsFired;
    if (bulletsLeft <= 0) {
        StopRoutine("Reload");
        StartRoutine("Reload", Reload());
    }
}

Routine NPCAttack::Reload() {
    // Without spare ammo the clip stays empty, and Fire returns at its first check.
    if (ammo <= 0) co_return;
    reloading = true;
    co_await WaitForSeconds(reloadTime);
    reloading = false;
    NPCShot::RefillClip(bulletsLeft, ammo, bulletsPerClip);
}

}  // namespace sable
