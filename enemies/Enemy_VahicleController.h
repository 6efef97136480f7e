// An armed enemy vehicle: sets off along its spline path after a short delay, hands the player a
// rocket two seconds later, aims its turret and fires rockets at the player from its firing
// point, shows a health bar while hit, and on destruction leaves a wreck and an explosion and
// counts once as a killed enemy.
#pragma once

#include "platform/physics/damage.h"
#include "platform/core/object.h"
#include "platform/packages/PathFollower.h"
#include "platform/packages/WeaponLauncher.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/ui/ui.h"

namespace sable {

class Enemy_VahicleController final : public Component, public DamageReceiver {
public:
    // Game seconds the health bar stays up after the latest hit.
    static constexpr float kHealthBarTime = 1.5f;

    // --- editor values ---
    const Template* Explosion = nullptr;    // created where the vehicle is destroyed
    const Template* DeadVahicle = nullptr;  // the wreck, created there before the explosion
    Ref<SceneObject> MainCanvas;            // the interface canvas that holds the health bar
    // The health-bar panel; its second child carries the fill image.
    const Template* EnemyHealthObj = nullptr;
    float healthPanelOffset = 0.15f;  // height of the bar's anchor above the vehicle, metres
    float enemyHealth = 100.0f;       // current health; the value at start is the full health
    // The rocket launcher on the turret.
    Ref<sable::WeaponLauncher> WeaponLauncher;
    float AlertDelay = 2.0f;  // game seconds before the vehicle sets off
    float fireDelay = 3.0f;   // game seconds between two rockets
    Ref<SceneObject> Target;  // what the turret aims at; the object tagged "Player" when unset
    Ref<SceneObject> Turret;  // the gun node turned toward the target

    // --- state ---
    Ref<SceneObject> HealthBarPanel;  // the panel made from EnemyHealthObj
    Ref<Image> HealthBar;             // its second child's image; fill = health / TotalHealth
    float TotalHealth = 0.0f;
    bool StartShooting = false;            // at the firing point: aims and fires
    Ref<PathFollower> VahicleMoveScript;   // the spline follower on this object
    float TimeToFire = 0.0f;               // game seconds since the last rocket
    bool displayHealth = false;            // the bar is shown
    bool isDead = false;                   // destroyed
    float disalbeHealth = kHealthBarTime;  // game seconds left before the bar hides

    void Start() override;
    void Update() override;

    // A hit of `damage` hit points. Ignored once the health is gone; the hit that takes it to 0
    // or below destroys the vehicle and reports the kill once.
    void ApplyDamage(float damage);
    // DamageReceiver: the player's shots and rockets and any explosion reach ApplyDamage.
    void TakeDamage(const DamageInfo& info) override;
    // Wired to the path's waypoint event at the firing point: from now on it aims and fires.
    void VahicleReachedToPointOfFire();
    // Turns the turret toward Target, eased by the frame time.
    void RotateTowardTarget();

    // Waits AlertDelay, sets off along the path, and 2 s later has the in-game controller hand
    // the player one rocket.
    Routine AlertVahicle();

private:
    // Wreck and explosion in, routines ended, the vehicle gone at the end of the frame.
    void DestroyVahicle();
    void PlaceHealthBar();
};

}  // namespace sable
