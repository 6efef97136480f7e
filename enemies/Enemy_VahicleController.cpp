/*
 * Runs an armed vehicle from its delayed departure to its wreck. Start takes the full health,
 * builds the health bar and launches the routine that starts the path and later supplies the
 * player's rocket. Update does nothing about aiming until VahicleReachedToPointOfFire sets
 * StartShooting; after that it turns the turret and fires on a timer. Hits arrive through
 * TakeDamage and end in ApplyDamage, which also restarts the bar's countdown and, once the health
 * is used up, reports the kill and destroys the vehicle.
 */
#include "enemies/Enemy_VahicleController.h"

#include <cmath>

#include "mission_play/InGameController.h"
#include "platform/core/diagnostics.h"
#include "platform/core/engine.h"
#include "platform/ui/camera.h"

namespace sable {

void Enemy_VahicleController::Start() {
    VahicleMoveScript = GetComponent<PathFollower>();
    if (!Target) Target = SceneObject::FindWithTag("Player");
    // ApplyDamage divides by this value, so it must be taken while enemyHealth is still at its
    // full amount.
    TotalHealth = enemyHealth;
    // Rockets must not blow up inside the vehicle that fires them.
    if (sable::WeaponLauncher* launcher = WeaponLauncher.Get())
        if (!launcher->owner) launcher->owner = &gameObject();
    StartRoutine(AlertVahicle());
    if (EnemyHealthObj) {
        Transform* canvas = MainCanvas ? &MainCanvas->transform() : nullptr;
        HealthBarPanel = &Instantiate(*EnemyHealthObj, canvas, false);
        // Child indices start at 0, so 1 is the second child.
        if (Transform* second = HealthBarPanel->transform().GetChild(1))
            HealthBar = second->gameObject().GetComponent<Image>();
        if (Image* bar = HealthBar.Get())
            bar->SetFillAmount(1.0f);
        else
            SetupDiagnostics::Missing(*HealthBarPanel, "fill Image as its second child");
    }
}

// With AlertDelay at 2 the rocket comes 4 s after Start; a missing path follower does not hold it
// back.
Routine Enemy_VahicleController::AlertVahicle() {
    // 1. Hold back a moment.
    co_await WaitForSeconds(AlertDelay);
    // 2. Set off along the path.
    if (PathFollower* follower = VahicleMoveScript.Get()) follower->StartMove();
    // 3. Give the player time to see it coming.
    co_await WaitForSeconds(2.0f);
    // 4. The player gets one rocket to answer it with.
    if (InGameController* controller = InGameController::Instance()) {
        controller->SetTotalRPGForCurrentWave(1, 0);
        controller->PlayerRPGRequest(1, 0);
    }
}

void Enemy_VahicleController::Update() {
    if (!isDead && StartShooting && enemyHealth > 0.0f) {
        RotateTowardTarget();
        // The time counts only while shooting, so the first rocket leaves just over fireDelay
        // seconds after the firing point is reached, not at once.
        TimeToFire += Time::deltaTime();
        if (TimeToFire > fireDelay) {
            TimeToFire = 0.0f;
            if (sable::WeaponLauncher* launcher = WeaponLauncher.Get()) launcher->Shoot();
        }
    }
    if (displayHealth) {
        disalbeHealth -= Time::deltaTime();
        SceneObject* panel = HealthBarPanel.Get();
        if (panel) {
            panel->SetActive(true);
            PlaceHealthBar();
        }
        if (disalbeHealth <= 0.0f) {
            disalbeHealth = kHealthBarTime;
            if (panel) panel->SetActive(false);
            displayHealth = false;
        }
    }
}

void Enemy_VahicleController::RotateTowardTarget() {
    SceneObject* target = Target.Get();
    SceneObject* turret = Turret.Get();
    if (!target || !turret) return;
    Vector3 toTarget = target->transform().position() - turret->transform().position();
    // With the turret practically on top of the target there is no direction to normalize, so the
    // turret keeps its rotation.
    if (toTarget.sqrMagnitude() < 1e-12f) return;
    Quaternion desired = Quaternion::LookRotation(toTarget.normalized());
    // Each frame closes a share of the remaining angle: a 0.02 s frame gives 0.02 * 5 = 0.1, a
    // tenth of it, so the turn slows as it nears the target.
    turret->transform().SetRotation(
        Quaternion::Slerp(turret->transform().rotation(), desired, Time::deltaTime() * 5.0f));
}

void Enemy_VahicleController::PlaceHealthBar() {
    Camera* camera = Camera::main();
    SceneObject* panel = HealthBarPanel.Get();
    if (!camera || !panel) return;
    Vector3 anchor = transform().position() + Vector3(0.0f, healthPanelOffset, 0.0f);
    panel->transform().SetPosition(camera->WorldToScreenPoint(anchor));
}

void Enemy_VahicleController::VahicleReachedToPointOfFire() {
    StartShooting = true;
}

void Enemy_VahicleController::TakeDamage(const DamageInfo& info) {
    ApplyDamage(info.amount);
}

// Health at or below 0 marks the vehicle as finished, which keeps the kill report and the wreck to
// one each even if more hits land before the object is gone.
void Enemy_VahicleController::ApplyDamage(float damage) {
    // The rockets still in the air when it blew up change nothing.
    if (enemyHealth <= 0.0f) return;
    displayHealth = true;
    disalbeHealth = kHealthBarTime;
    enemyHealth -= damage;
    // A hit of 25 on a full health of 100 leaves the bar at 0.75.
    if (Image* bar = HealthBar.Get()) bar->SetFillAmount(enemyHealth / TotalHealth);
    if (enemyHealth > 0.0f) return;
    if (PathFollower* follower = VahicleMoveScript.Get()) follower->SetEnabled(false);
    displayHealth = false;
    // The panel hangs under the canvas, not under the vehicle, so it has to be destroyed
    // separately.
    if (SceneObject* panel = HealthBarPanel.Get()) Destroy(panel);
    HealthBarPanel.Reset();
    HealthBar.Reset();
    isDead = true;
    StartShooting = false;
    if (InGameController* controller = InGameController::Instance()) controller->EnemyDead(false);
    DestroyVahicle();
}

void Enemy_VahicleController::DestroyVahicle() {
    Vector3 position = transform().position();
    Quaternion rotation = transform().rotation();
    if (DeadVahicle) Instantiate(*DeadVahicle, position, rotation);
    if (Explosion) Instantiate(*Explosion, position, rotation);
    // Ends AlertVahicle as well: a vehicle destroyed before the routine's last step never hands
    // over the rocket.
    StopAllRoutines();
    Destroy(gameObject());
}

}  // namespace sable
