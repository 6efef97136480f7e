/*
 * Turns the player's trigger, or automatic fire, into shots, and handles rounds and reloads.
 * Update decides whether the trigger pulls, Fire checks CanFire and branches on the weapon type,
 * and ShootRays casts the rays that push bodies and deliver damage. Swing and Reload are routines
 * that raise a flag while they wait, and CanFire refuses shots while either flag is up. Aiming
 * follows the main camera, and rays skip the player's own colliders.
 */
#include "platform/fps/Weapon.h"

#include "platform/render/effects.h"

#include "platform/packages/Rocket.h"

#include <algorithm>
#include <cmath>

#include "platform/audio/audio.h"
#include "platform/ui/camera.h"
#include "platform/physics/damage.h"
#include "platform/core/engine.h"
#include "platform/fps/FPSLook.h"
#include "platform/fps/FPSPlayer.h"
#include "platform/fps/InputRecord.h"
#include "platform/fps/WeaponSwitcher.h"
#include "platform/physics/physics.h"
#include "platform/core/random.h"

namespace sable {
namespace {

// A ray that starts inside the player's own capsule or lean collider meets them first: step
// past them, a few times at most, instead of asking for every hit (which allocates).
constexpr int kMaxSelfSkips = 4;
// Moves the next ray's start just beyond the surface it met, so that the same surface is not met
// again.
constexpr float kSkipEpsilon = 0.01f;

// Searches upwards from the struck object, so a body part counts when a parent carries the
// receiver. Disabled receivers and those about to be destroyed do not count.
bool HasReceiver(const SceneObject& object) {
    for (const Transform* t = &object.transform(); t; t = t->parent()) {
        for (const auto& c : t->gameObject().components())
            if (c->enabled() && !c->IsDestroyPending() && dynamic_cast<DamageReceiver*>(c.get()))
                return true;
    }
    return false;
}

bool BelongsTo(const SceneObject& object, const SceneObject* root) {
    return root && (&object == root || object.transform().IsChildOf(root->transform()));
}

// Nearest hit along the ray that is not part of `self`; false when there is none.
bool CastPastSelf(Vector3 origin, Vector3 direction, float range, int mask, const SceneObject* self,
                  RaycastHit& hit) {
    float travelled = 0.0f;
    for (int i = 0; i <= kMaxSelfSkips; ++i) {
        // Triggers count: soldiers' hit zones are triggers while they live. The mask decides.
        if (!Physics::Raycast(origin, direction, hit, range - travelled, mask,
                              QueryTriggerInteraction::UseGlobal))
            return false;
        // The distance is reported from the first origin. With an own collider at 0.30, the next
        // ray starts at 0.31; a wall 20 further on is returned as 20.31.
        if (!hit.collider || !BelongsTo(hit.collider->gameObject(), self)) {
            hit.distance += travelled;
            return true;
        }
        const float step = hit.distance + kSkipEpsilon;
        travelled += step;
        origin = origin + direction * step;
        if (travelled >= range) return false;
    }
    // Five casts in a row met the player's own colliders, which counts as no hit.
    return false;
}

}  // namespace

void Weapon::Start() {
    player_ = GetComponentInParent<FPSPlayer>();
    if (!player_) player_ = FindObjectOfType<FPSPlayer>();
    look_ = GetComponentInParent<FPSLook>();
    if (!inputSource) {
        // Looks for the input from the player's object first, and from the weapon's own object
        // when that finds none.
        inputSource = InputRecord::FindCarrier(player_ ? player_->gameObject() : gameObject());
        if (!inputSource) inputSource = InputRecord::FindCarrier(gameObject());
    }
    projectileCount = std::max(1, projectileCount);
}

void Weapon::Update() {
    const InputRecord* input = InputRecord::Of(inputSource);
    const FPSPlayer* player = player_.Get();
    // Neither a paused game nor a dead player shoots.
    if (Time::timeScale() <= 0.0f || (player && player->restarting)) {
        // Forgetting the trigger means that one still held when play resumes counts as a new pull.
        triggerWasDown_ = false;
        return;
    }
    const bool triggerDown = input && (input->fireHold || input->firePress);
    // The order of the tests keeps the aiming ray from being cast unless the trigger is up and
    // automatic fire is on.
    const bool autoFiring = !triggerDown && player && player->autoFire && AimsAtTarget();
    if (input && input->reloadPress && !reloading) StartReload();

    // Automatic fire holds the trigger while a target is in the sights, whatever the weapon.
    const bool pulls = autoFiring || (triggerDown && (automatic || !triggerWasDown_));
    // Stored only after the test above, which needs the previous frame's value to tell a new pull
    // from a held trigger in weapons that are not automatic.
    triggerWasDown_ = triggerDown;
    if (pulls) Fire();
}

void Weapon::OnDisable() {
    // Deactivation ends the reload routine; the magazine stays as it was.
    reloading = false;
    // Swing would have cleared this after its wait; left set, it would make CanFire refuse every
    // later shot.
    meleeActive = false;
}

bool Weapon::CanFire() const {
    if (!isActiveAndEnabled() || reloading || meleeActive) return false;
    if (weaponType == WeaponType::Unarmed) return false;
    if (const FPSPlayer* p = player_.Get(); p && p->restarting) return false;
    // fireRate is an interval in game seconds, not shots per second: at 0.1, a shot at 5.00 blocks
    // another at 5.05.
    if (Time::time() - lastShotTime < fireRate) return false;
    const bool usesRounds = weaponType == WeaponType::Gun || weaponType == WeaponType::Launcher;
    // Melee and grenade weapons pass without rounds in the magazine.
    return !usesRounds || bulletsLeft > 0;
}

bool Weapon::Fire() {
    if (!CanFire()) {
        const bool usesRounds = weaponType == WeaponType::Gun || weaponType == WeaponType::Launcher;
        // Pulling the trigger on an empty magazine starts the reload, even while the interval
        // since the last shot is still running.
        if (usesRounds && bulletsLeft <= 0 && !reloading && isActiveAndEnabled()) StartReload();
        return false;
    }
    if (!isEnemyAlert) {
        // Set before the event, so a handler that fires this weapon again does not raise
        // onFirstShot a second time.
        isEnemyAlert = true;
        onFirstShot.Invoke(*this);
    }
    lastShotTime = Time::time();
    ++shotsFired;

    switch (weaponType) {
        case WeaponType::Gun:
            --bulletsLeft;
            ShootRays();
            break;
        case WeaponType::Launcher: {
            --bulletsLeft;
            Vector3 origin, forward, right, up;
            Aim(origin, forward, right, up);
            // Out of the camera and clear of the player's own capsule.
            const Vector3 muzzle = origin + forward * 1.0f;
            // An installed handler replaces the template launch entirely, so the rocket's shooter
            // and blast owner below are not set for it.
            if (fireProjectile) {
                fireProjectile(*this, muzzle, forward);
            } else if (projectile) {
                SceneObject& shot =
                    Instantiate(*projectile, muzzle, Quaternion::LookRotation(forward));
                // The launcher's rockets: the player's own, flying clear of the player.
                if (Rocket* rocket = shot.GetComponent<Rocket>()) {
                    rocket->SetShooter(PlayerRoot());
                    rocket->blast.fromPlayer = true;
                }
            }
            break;
        }
        case WeaponType::Melee:
            // With a delay, the blow lands later in Swing, while the sound, recoil and onShot
            // below still happen now.
            if (swingDelay > 0.0f)
                StartRoutine("Swing", Swing());
            else
                ShootRays();
            break;
        case WeaponType::Grenade:
            if (auto* switcher = GetComponentInParent<WeaponSwitcher>()) switcher->ThrowGrenade();
            break;
        case WeaponType::Unarmed:
            break;
    }

    if (fireSound) {
        if (auto* source = GetComponent<AudioSource>(); source && source->isActiveAndEnabled())
            source->PlayOneShot(fireSound);
    }
    if (recoil != 0.0f) {
        if (FPSLook* look = look_.Get()) look->AddRecoil(recoil);
    }
    if (weaponType == WeaponType::Gun) {
        Vector3 origin, forward, right, up;
        Aim(origin, forward, right, up);
        VisualEffects::MuzzleFlash(origin + forward * 1.1f + right * 0.17f - up * 0.14f);
    }
    onShot.Invoke(*this);
    return true;
}

// The aim is read when the wait is over, so the blow goes where the player looks then, not where
// the swing began.
Routine Weapon::Swing() {
    meleeActive = true;
    co_await WaitForSeconds(swingDelay);
    meleeActive = false;
    ShootRays();
}

void Weapon::Aim(Vector3& origin, Vector3& forward, Vector3& right, Vector3& up) const {
    const Transform* from = &transform();
    // Without a main camera the weapon's own transform gives the aim.
    if (const Camera* camera = Camera::main()) from = &camera->transform();
    origin = from->position();
    forward = from->forward();
    right = from->right();
    up = from->up();
}

SceneObject* Weapon::PlayerRoot() const {
    if (const FPSPlayer* p = player_.Get()) return &p->gameObject();
    return nullptr;
}

void Weapon::ShootRays() {
    Vector3 origin, forward, right, up;
    Aim(origin, forward, right, up);
    SceneObject* self = PlayerRoot();
    // Spread is the largest angle off the aim, in degrees. At 5 the tangent is about 0.087, so a
    // point on the rim of the unit circle tilts the ray by 5 degrees. The clamp stays below 90,
    // where the tangent has no finite value.
    const float scatter = std::tan(Mathf::Clamp(spread, 0.0f, 89.0f) * Mathf::Deg2Rad);
    const int rays = weaponType == WeaponType::Melee ? 1 : std::max(1, projectileCount);
    for (int i = 0; i < rays; ++i) {
        Vector3 direction = forward;
        if (scatter > 0.0f) {
            const Vector2 d = Random::insideUnitCircle();
            direction = (forward + right * (d.x * scatter) + up * (d.y * scatter)).normalized();
        }
        RaycastHit hit;
        const bool struck = CastPastSelf(origin, direction, range, rayMask, self, hit);
        if (weaponType != WeaponType::Melee)
            VisualEffects::Tracer(origin + forward * 1.1f + right * 0.17f - up * 0.14f,
                                  struck ? hit.point : origin + direction * std::min(range, 200.0f));
        if (!struck) continue;
        SceneObject& hitObject = hit.collider->gameObject();
        // Push and damage apply per ray, so a target struck by three pellets of one shot gets both
        // three times.
        if (Rigidbody* body = hit.rigidbody(); body && force > 0.0f)
            body->AddForce(direction * force, ForceMode::Impulse);
        DamageInfo info;
        info.amount = damage;
        info.kind = weaponType == WeaponType::Melee ? DamageKind::Melee : DamageKind::Bullet;
        info.point = hit.point;
        info.direction = direction;
        info.attackerPosition = origin;
        info.force = force;
        // Null when no player was found; the damage is still marked as the player's.
        info.attacker = self;
        info.hitObject = &hitObject;
        info.fromPlayer = true;
        info.isGun = weaponType == WeaponType::Gun;
        Damage::Deliver(hitObject, info);
    }
}

// Tests the centre line only, without spread, but over the weapon's own range, so a melee weapon
// swings by itself only at something within reach.
bool Weapon::AimsAtTarget() const {
    if (weaponType == WeaponType::Unarmed || weaponType == WeaponType::Grenade) return false;
    Vector3 origin, forward, right, up;
    Aim(origin, forward, right, up);
    RaycastHit hit;
    if (!CastPastSelf(origin, forward, range, rayMask, PlayerRoot(), hit)) return false;
    return HasReceiver(hit.collider->gameObject());
}

bool Weapon::StartReload() {
    // A reload already running counts as success and is not restarted.
    if (reloading) return true;
    if (!isActiveAndEnabled() || ammo <= 0 || bulletsLeft >= bulletsPerMag) return false;
    if (weaponType == WeaponType::Melee || weaponType == WeaponType::Unarmed) return false;
    StartRoutine("Reload", Reload());
    // Reads the flag that Reload raises before its first wait.
    return reloading;
}

Routine Weapon::Reload() {
    reloading = true;
    onReload.Invoke(*this);
    co_await WaitForSeconds(reloadTime);
    // Rounds move only after the wait, so a reload cut short costs nothing from the reserve.
    reloading = false;
    const int wanted = std::max(0, bulletsPerMag - bulletsLeft);
    // The reserve may hold less than is wanted: with a magazine of 30, 12 left and 10 in reserve,
    // 18 are wanted and 10 taken, leaving 22 and 0.
    const int taken = std::min(wanted, std::max(0, ammo));
    bulletsLeft += taken;
    ammo -= taken;
}

}  // namespace sable
