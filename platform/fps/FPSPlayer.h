// The first-person player: hit points (100 is full health), damage and healing, death, bullet
// time and the automatic-fire switch. Sits on the player's root object beside the body
// controller; enemy fire reaches it through Damage::Deliver or ApplyDamage.
#pragma once

#include <functional>

#include "platform/physics/damage.h"
#include "platform/core/event.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"

namespace sable {

class FPSPlayer : public Component, public DamageReceiver {
public:
    // --- settings ---
    float maxHitPoints = 100.0f;
    // Time scale while bullet time runs, (0, 1].
    float bulletTimeScale = 0.3f;
    // The object holding the weapons (the weapon switcher is on it or among its children);
    // taken from the first weapon switcher under the player at Awake when unset.
    Ref<SceneObject> weaponObj;
    // Asked every frame whether automatic fire is chosen (the game's automatic-fire setting);
    // when unset, `autoFire` keeps whatever was written to it.
    std::function<bool()> autoFireSource;

    // --- state ---
    // Current hit points, 0..maxHitPoints; the editor may start it lower.
    float hitPoints = 100.0f;
    // Set once hit points fell below 1: the player is dead and its controls stand still. Stays
    // set for the rest of the level.
    bool restarting = false;
    // Automatic fire on: the held weapon fires by itself while it aims at something that can
    // take damage. Refreshed from autoFireSource every frame.
    bool autoFire = false;
    // Bullet time is running (set and cleared by the BulletTime routine).
    bool bulletTimeActive = false;

    // --- hooks ---
    // Raised once, when damage brings hit points below 1, before the death handling runs.
    Event<> onHitPointsBelowOne;
    // Raised after damage that leaves the player alive, with the hit points left (>= 1).
    Event<float> onDamaged;

    // Takes `amount` hit points away (non-positive, NaN or after death: nothing). Below 1 the
    // player dies: hit points 0, onHitPointsBelowOne, then the death handling. `attacker` and
    // `isMeleeAttack` say who and how (they change nothing here).
    void ApplyDamage(float amount, SceneObject* attacker = nullptr, bool isMeleeAttack = false);
    // DamageReceiver: the amount of every hit goes to ApplyDamage.
    void TakeDamage(const DamageInfo& info) override;
    // Adds `amount` hit points, capped at maxHitPoints. A dead player is not healed; a
    // non-positive or NaN amount changes nothing.
    void HealPlayer(float amount);
    bool isDead() const { return restarting; }

    // Bullet time for `seconds` of real time: the time scale drops to bulletTimeScale, then goes
    // back to 1 — unless something else (a pause) changed it meanwhile, which is then left
    // alone. Run it on the player object: StartRoutine(player.BulletTime(s)).
    Routine BulletTime(float seconds);
    // Runs BulletTime on this player under the name "BulletTime", restarting a running one.
    void StartBulletTime(float seconds);

    void Awake() override;
    void Update() override;
};

}  // namespace sable
