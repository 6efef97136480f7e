// The package's NPC gun, and the shot every non-player soldier's gun fires.
//
// NPCShot::FireRay is the hit-scan shot itself: one ray (all hits) from a soldier's eyes towards
// an aim point; the first hit that is not part of the shooter gets a physical push and, by the
// layer it lies on, damage for the package's receivers. The game's own soldier guns call it too,
// so the layer rules live in one place.
//
// NPCAttack is the package's own gun of a soldier: bursts at a fire interval, a magazine and a
// reserve, reloads. It asks its soldier's controller (an NPCAttackOwner on the same object) where
// to aim and whether the target still counts.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/physics/physics.h"

namespace sable {

class WeaponEffects;

// Layers a soldier's shot treats alike (the scenes put their objects on them).
namespace NPCLayers {
inline constexpr int kWorld = 0;         // scenery; breakables, explosives and mines
inline constexpr int kPlayer = 11;       // the player's capsule
inline constexpr int kPlayerLean = 20;   // the player's lean collider
inline constexpr int kSoldierPart = 13;  // soldiers' body parts (hit zones)
// What a soldier's sight and shots see: layers 0, 10, 11, 13, 20 and 26.
inline constexpr int kSearchMask = 68168705;
}  // namespace NPCLayers

namespace NPCShot {

// What one shot did. Transient.
struct Result {
    bool hitObject = false;  // something not of the shooter was hit
    Vector3 point;
    Collider* collider = nullptr;  // transient
    int layer = -1;
};

// Casts from `origin` towards `targetPos` (over their distance) against `mask`, keeping all hits
// in `hits` (its capacity is reused). The first hit not under `shooter` gets a push of
// `force` × direction / (fixed step × 100) when it has a rigid body, the impact effects of
// `effects` (when given, and not on the player's layers), and `damage` by its layer:
//   0      a falling object, then the first present of breakable / explosive / mine;
//   11, 20 the player: the leaning head's LeanColliderDamage when struck there, otherwise the
//          package player on the hit object or above; the shooter and `isMelee` passed on;
//   13     the body part's or character's damage (not by the player, not an explosion);
//   other  nothing.
Result FireRay(SceneObject& shooter, Vector3 origin, Vector3 targetPos, int mask, float force,
               float damage, bool isMelee, std::vector<RaycastHit>& hits,
               WeaponEffects* effects = nullptr);

// The weapon effects on the player's weapon object, which show every soldier's shots; nullptr
// without a player or without effects there. Searches the scene: call it once, at Start.
WeaponEffects* PlayerWeaponEffects();

// A reload from the stock: the clip is filled as far as `ammo` allows.
inline void RefillClip(int& bulletsLeft, int& ammo, int bulletsPerClip) {
    if (ammo < bulletsPerClip) {
        bulletsLeft += ammo;
        ammo = 0;
    } else {
        ammo = ammo + bulletsLeft - bulletsPerClip;
        bulletsLeft = bulletsPerClip;
    }
}

}  // namespace NPCShot

// What the package's gun asks of the soldier it belongs to.
class NPCAttackOwner {
public:
    virtual ~NPCAttackOwner() = default;
    // Where the soldier last saw its target (the aim point before spread).
    virtual Vector3 AimPosition() const = 0;
    // The target is still worth shooting at (the player, or a living soldier).
    virtual bool TargetStillValid() const = 0;
    // The target is another soldier (not the player).
    virtual bool TargetIsSoldier() const = 0;
    virtual float EyeHeightOfOwner() const = 0;
    virtual float TargetEyeHeightOfOwner() const = 0;
    virtual int SearchMaskOfOwner() const = 0;
};

class NPCAttack : public Component {
public:
    // --- settings ---
    float inaccuracy = 0.5f;   // largest random offset of the aim point per axis, metres
    float fireRate = 0.097f;   // least game seconds between two shots
    int burstShots = 0;        // shots per burst: this + a random whole number in [0, randomShots)
    int randomShots = 0;
    float force = 20.0f;       // push of a hit
    float damage = 10.0f;      // a hit deals a random amount in [damage, 2 × damage]
    int bulletsPerClip = 50;   // magazine size
    int ammo = 150;            // reserve
    float reloadTime = 1.75f;  // game seconds
    const AudioClip* firesnd = nullptr;
    float fireFxRandPitch = 0.86f;
    // Where the shots leave the gun: tracers and the flash start here. Without it they start at
    // the soldier's eyes, where the shot's ray does.
    Ref<SceneObject> muzzle;
    // The weapon effects that show the shots; taken at Start from the player's weapon object
    // when unset. Without any the shots are not shown.
    Ref<WeaponEffects> weaponEffects;

    // --- state ---
    int bulletsLeft = 0;  // filled from bulletsPerClip at Start
    bool doneShooting = true;
    int shotsFired = 0;
    bool randBurstState = false;
    int randShotsAmt = 0;
    bool shooting = false;
    bool reloading = false;
    float shootStartTime = 0.0f;
    Vector3 targetPos;

    // Fires when the interval allows; the controller calls it to open a burst, the gun goes on
    // by itself until the burst's count is reached or the target no longer counts.
    void Fire();
    void FireOneShot();
    Routine Reload();
    int GetBulletsLeft() const { return bulletsLeft; }

    void Start() override;
    void Update() override;

private:
    NPCAttackOwner* Owner() const;
    std::vector<RaycastHit> hits_;
};

}  // namespace sable
