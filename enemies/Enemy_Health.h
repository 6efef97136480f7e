// The health of a scripted enemy soldier: takes the damage its hit zones pass on, shows a
// short-lived health bar over the soldier, plays the hit reaction, and at death stops the
// soldier, swaps it for a ragdoll body flung away from the shooter and reports the kill once to
// the level's controller.
#pragma once

#include <string>

#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"

namespace sable {

class AudioClip;
class AudioSource;
class Enemy_Controller;
class Enemy_Master;
class Image;
class RemoveBody;

class Enemy_Health final : public Component {
public:
    // Seconds the health bar stays up after the latest hit.
    static constexpr float kHealthBarTime = 1.5f;
    // The layer the ragdoll bodies lie on, the only one the death push looks for by default.
    static constexpr int kRagdollLayer = 22;

    // --- editor values ---
    // The health-bar panel; its first child carries the fill image.
    const Template* EnemyHealthObj = nullptr;
    // The ragdoll body that replaces the living soldier; none leaves the soldier where it died.
    const Template* deadReplacement = nullptr;
    // Played on every hit that lands.
    const AudioClip* dieSound = nullptr;
    // Whether the ragdoll body is cleared away after `bodyStayTime` seconds.
    bool removeBody = false;
    float bodyStayTime = 15.0f;
    // Anchor of the health bar, in the soldier's local space.
    Vector3 localOffset;
    // Added to the bar's position in its parent's space (interface units).
    Vector3 screenOffset{0.0f, 110.0f, 0.0f};
    // Layers the death push's sphere cast can hit.
    LayerMask raymask{1 << kRagdollLayer};
    // Current health; the value at start is the full health.
    float enemyHealth = 100.0f;

    // --- state ---
    // The panel made from EnemyHealthObj, under the HUD.
    Ref<SceneObject> HealthBarPanel;
    // The panel's first child's image; fill = health / full health.
    Ref<Image> HealthBar;
    // The hub on this object.
    Ref<Enemy_Master> enemyMaster;
    // `enemyHealth` as it was at start.
    float TotalHealth = 0.0f;
    // The movement controller on this object.
    Ref<Enemy_Controller> EnemyController;
    // The ragdoll body made at death.
    Ref<SceneObject> dead;
    // The body remover: this object's at start, the ragdoll body's after death.
    Ref<RemoveBody> RemoveBodyComponent;
    // Where the last hit came from and where it went.
    Vector3 attackerPos2;
    Vector3 attackDir2;
    // The audio source on this object.
    Ref<AudioSource> audioSource;
    // The bar is being shown, and for how many more seconds.
    bool displayHealth = false;
    float disalbeHealth = kHealthBarTime;

    // Takes the full health, finds its collaborators and makes the health bar under the HUD.
    void Start() override;
    // Keeps a shown health bar over the soldier and hides it once its time is up.
    void Update() override;
    // A soldier removed by other means takes its bar off the HUD with it.
    void OnDestroy() override;

    // A hit from one of the zones. Hits on a dead soldier are ignored; the hit that takes the
    // health to 0 or below kills it. `attacker`, `isPlayer`, `isExplosion`, `hitBody` and
    // `bodyForce` are not used.
    void ApplyDamage(float damage, const std::string& Hit, Vector3 attackDir, Vector3 attackerPos,
                     SceneObject* attacker = nullptr, bool isPlayer = false,
                     bool isExplosion = false, Rigidbody* hitBody = nullptr,
                     float bodyForce = 0.0f);
    // Stops the soldier and swaps it for the ragdoll body (destroying this object at the end of
    // the frame). Does not report the death.
    void Die();
    // Kills the soldier at once, whatever its health (a development shortcut), and reports it.
    void DestoryEnemyForTesting();

    // True once the soldier died (by a hit or the shortcut); its death is never reported again.
    bool IsDead() const { return reported_ || enemyHealth <= 0.0f; }

private:
    // Bar off, dead body in, death reported: the one way a soldier dies.
    void Kill();
    void DestroyHealthBar();
    void StopController();
    void PushRagdoll(Vector3 livingPosition);
    void PlaceHealthBar();

    bool reported_ = false;     // the death went to the level's controller
    bool bodySwapped_ = false;  // Die ran: stopped, and the ragdoll body made
};

}  // namespace sable
