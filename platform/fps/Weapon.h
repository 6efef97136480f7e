// One weapon of the player: magazine and reserve, fire rate, hit-scan shots from the main camera
// that hand damage to whatever they hit, reload, and the hooks the weapon's visuals listen to.
// Sits on each weapon object under the weapon switcher; only the shown (active) one fires.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/physics/physics.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

class AudioClip;
class FPSPlayer;
class FPSLook;

enum class WeaponType : std::uint8_t {
    Gun,       // hit-scan firearm
    Melee,     // short hit-scan swing, no ammunition
    Launcher,  // fires a projectile (the rocket launcher)
    Grenade,   // firing throws a grenade through the weapon switcher
    Unarmed,   // empty hands: never fires
};

class Weapon : public Component {
public:
    // --- settings ---
    WeaponType weaponType = WeaponType::Gun;
    // Fires while the trigger is held (otherwise once per press).
    bool automatic = true;
    // Rounds a full magazine holds.
    int bulletsPerMag = 30;
    // Seconds of game time between two shots.
    float fireRate = 0.1f;
    // Hit points one ray takes away (before the receiver's multipliers).
    float damage = 20.0f;
    // How far a ray reaches, world units.
    float range = 200.0f;
    // Half-angle of the cone shots scatter in, degrees (0: dead straight).
    float spread = 1.0f;
    // Rays per shot (a shotgun fires several), at least 1.
    int projectileCount = 1;
    // Push given to a rigid body that is hit (impulse, newton-seconds per ray).
    float force = 2.0f;
    // Degrees the view kicks up per shot.
    float recoil = 0.0f;
    // Seconds of game time a reload takes.
    float reloadTime = 1.5f;
    // Layers the rays hit (a mask). The player's own capsule is passed over whatever the mask.
    int rayMask = Physics::DefaultRaycastLayers;
    // The shot makes no noise soldiers could hear.
    bool silentShots = false;
    // Melee weapons: seconds from the swing's start to its hit (0: at once).
    float swingDelay = 0.0f;
    // Played on the weapon's AudioSource (when it has one) at every shot.
    const AudioClip* fireSound = nullptr;
    // Launcher: what its shot fires. With `fireProjectile` set the hook launches it (the
    // rocket package does); otherwise `projectile` is instantiated at the muzzle facing the aim.
    const Template* projectile = nullptr;
    std::function<void(Weapon&, Vector3 origin, Vector3 direction)> fireProjectile;
    // The component carrying the input record; found on the player at Start when unset.
    Ref<Component> inputSource;

    // --- state ---
    // Rounds in the magazine. For the rocket launcher this is its ammunition count: its
    // magazine is its whole supply of rockets.
    int bulletsLeft = 30;
    // Reserve rounds a reload draws from.
    int ammo = 90;
    // Game time at which the last shot started; long ago before the first.
    float lastShotTime = -1000.0f;
    // A reload is under way.
    bool reloading = false;
    // A melee swing is under way (from its start to its hit).
    bool meleeActive = false;
    // The first shot of this weapon has been announced (onFirstShot); set once.
    bool isEnemyAlert = false;
    // Shots fired since the weapon was created.
    int shotsFired = 0;

    // --- hooks ---
    // After each shot, once the magazine count went down (read bulletsLeft for the rounds left).
    Event<Weapon&> onShot;
    // Once, before this weapon's first shot (the game alerts the enemies).
    Event<Weapon&> onFirstShot;
    // When a reload starts (the visible shells are hidden and restored on it).
    Event<Weapon&> onReload;

    // Fires one shot now when the weapon is ready (shown, not reloading, fire rate elapsed,
    // rounds left, its player alive); true when it fired. An empty magazine with reserve
    // left starts a reload instead.
    bool Fire();
    // Whether Fire() would fire now.
    bool CanFire() const;
    // Starts a reload (named "Reload", run by this weapon) when the magazine is not full and
    // reserve is left; true when one started or is already running.
    bool StartReload();
    // The reload itself: waits reloadTime, then fills the magazine from the reserve. Hiding
    // the weapon meanwhile cancels it.
    Routine Reload();
    // Whether a ray straight along the aim (no spread) within range meets something that can
    // take damage and is not the player: what automatic fire fires at.
    bool AimsAtTarget() const;

    void Start() override;
    void Update() override;
    void OnDisable() override;

private:
    // Where shots start and which way they go: the main camera, or this weapon without one.
    void Aim(Vector3& origin, Vector3& forward, Vector3& right, Vector3& up) const;
    void ShootRays();
    Routine Swing();
    SceneObject* PlayerRoot() const;

    Ref<FPSPlayer> player_;
    Ref<FPSLook> look_;
    bool triggerWasDown_ = false;
};

}  // namespace sable
