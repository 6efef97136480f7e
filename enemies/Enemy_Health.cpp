#include "enemies/Enemy_Health.h"

#include <cmath>
#include <vector>

#include "enemies/Enemy_Controller.h"
#include "enemies/Enemy_Master.h"
#include "mission_play/InGameController.h"
#include "mission_play/InGameUIController.h"
#include "platform/audio/audio.h"
#include "platform/core/diagnostics.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/fps/RemoveBody.h"
#include "platform/navigation/navigation.h"
#include "platform/ui/camera.h"
#include "platform/ui/ui.h"

namespace sable {

namespace {

// Impulse (N·s) that throws the ragdoll away from the shot.
constexpr float kDeathForce = 10.0f;
// The death push's sphere cast.
constexpr float kDeathCastRadius = 0.2f;
constexpr float kDeathCastLength = 750.0f;

// The ragdoll takes the living soldier's pose: each node of the dead body
// matches the living node of the same name, down the two hierarchies; unmatched
// nodes keep the template's pose.
void CopyPose(Transform& living, Transform& deadNode) {
    deadNode.SetPosition(living.position());
    deadNode.SetRotation(living.rotation());
    for (std::size_t i = 0; i < deadNode.childCount(); ++i) {
        Transform* deadChild = deadNode.GetChild(i);
        for (std::size_t j = 0; j < living.childCount(); ++j) {
            Transform* livingChild = living.GetChild(j);
            if (livingChild->gameObject().name() == deadChild->gameObject().name()) {
                CopyPose(*livingChild, *deadChild);
                break;
            }
        }
    }
}

}  // namespace

void Enemy_Health::Start() {
    TotalHealth = enemyHealth;
    enemyMaster = FindSoldierHub(*this);
    EnemyController = GetComponent<Enemy_Controller>();
    audioSource = GetComponent<AudioSource>();
    RemoveBodyComponent = GetComponent<RemoveBody>();
    if (!EnemyHealthObj) return;
    Transform* hud = nullptr;
    if (InGameController* controller = InGameController::Instance())
        if (InGameUIController* ui = controller->ref_InGameUIController.Get())
            hud = &ui->transform();
    HealthBarPanel = &Instantiate(*EnemyHealthObj, hud, false);
    if (Transform* first = HealthBarPanel->transform().GetChild(0))
        HealthBar = first->gameObject().GetComponent<Image>();
    if (HealthBar)
        HealthBar->SetFillAmount(1.0f);
    else
        SetupDiagnostics::Missing(*HealthBarPanel, "fill Image as its first child");
}

void Enemy_Health::Update() {
    if (!displayHealth) return;
    disalbeHealth -= Time::deltaTime();
    if (SceneObject* panel = HealthBarPanel.Get()) {
        panel->SetActive(true);
        PlaceHealthBar();
    }
    if (disalbeHealth <= 0.0f) {
        disalbeHealth = kHealthBarTime;
        if (SceneObject* panel = HealthBarPanel.Get()) panel->SetActive(false);
        displayHealth = false;
    }
}

void Enemy_Health::OnDestroy() {
    // The bar lives under the HUD, not under the soldier: it would stay on screen otherwise.
    DestroyHealthBar();
}

void Enemy_Health::PlaceHealthBar() {
    Camera* camera = Camera::main();
    if (!camera) return;
    Vector3 anchor = transform().TransformPoint(localOffset);
    Vector3 viewport = camera->WorldToViewportPoint(anchor) - Vector3(0.5f, 0.5f, 0.5f);
    Vector3 place{viewport.x * Screen::width, viewport.y * Screen::height, 0.0f};
    HealthBarPanel->transform().SetLocalPosition(place + screenOffset);
}

void Enemy_Health::ApplyDamage(float damage, const std::string& Hit, Vector3 attackDir,
                               Vector3 attackerPos, SceneObject* /*attacker*/, bool /*isPlayer*/,
                               bool /*isExplosion*/, Rigidbody* /*hitBody*/, float /*bodyForce*/) {
    // Already dead: the bullets still in the air change nothing.
    if (IsDead()) return;
    displayHealth = true;
    disalbeHealth = kHealthBarTime;
    enemyHealth -= damage;
    if (HealthBar) HealthBar->SetFillAmount(enemyHealth / TotalHealth);
    if (AudioSource* source = audioSource.Get()) source->PlayOneShot(dieSound);
    if (Enemy_Master* hub = enemyMaster.Get()) hub->CallEventEnemyHit(Hit);
    attackerPos2 = attackerPos;
    attackDir2 = attackDir;
    if (enemyHealth <= 0.0f) Kill();
}

void Enemy_Health::DestoryEnemyForTesting() {
    Kill();
}

void Enemy_Health::Kill() {
    if (reported_) return;
    reported_ = true;
    displayHealth = false;
    DestroyHealthBar();
    Die();
    if (InGameController* controller = InGameController::Instance()) controller->EnemyDead(false);
}

void Enemy_Health::DestroyHealthBar() {
    if (SceneObject* panel = HealthBarPanel.Get()) Destroy(panel);
    HealthBarPanel.Reset();
    HealthBar.Reset();
}

void Enemy_Health::StopController() {
    Enemy_Controller* controller = EnemyController.Get();
    if (!controller) return;
    if (NavMeshAgent* agent = controller->agent.Get())
        if (agent->isActiveAndEnabled()) agent->Stop();
    controller->StopAllRoutines();
    if (SceneObject* muzzle = controller->BulletMuzzle.Get()) muzzle->SetActive(false);
    // A dead soldier left standing (no ragdoll body) must not go on turning and
    // firing.
    controller->SetEnabled(false);
}

void Enemy_Health::Die() {
    if (bodySwapped_) return;
    bodySwapped_ = true;
    StopController();
    if (!deadReplacement) return;

    Vector3 livingPosition = transform().position();
    SceneObject& body = Instantiate(*deadReplacement, livingPosition, transform().rotation());
    dead = &body;
    RemoveBodyComponent = body.GetComponent<RemoveBody>();
    CopyPose(transform(), body.transform());
    PushRagdoll(livingPosition);

    if (RemoveBody* remover = RemoveBodyComponent.Get()) {
        if (removeBody)
            remover->Enable(bodyStayTime);
        else
            remover->SetEnabled(false);
    }
    Destroy(gameObject());
}

void Enemy_Health::PushRagdoll(Vector3 livingPosition) {
    SceneObject& body = *dead;
    // The shot's line finds the part it struck; only a part of this ragdoll
    // counts (the living soldier's zones, about to go, or an older body in the
    // way would swallow the push).
    if (attackDir2.x != 0.0f) {
        for (const RaycastHit& hit : Physics::SphereCastAll(
                 attackerPos2, kDeathCastRadius, attackDir2, kDeathCastLength, raymask)) {
            Rigidbody* part = hit.rigidbody();
            if (!part || !part->transform().IsChildOf(body.transform())) continue;
            part->AddForce(attackDir2 * kDeathForce, ForceMode::Impulse);
            Log::Info("apply damage force to NPC ragdoll");
            return;
        }
    }
    Log::Info("else damage force to NPC ragdoll");
    Vector3 away = (livingPosition - attackerPos2).normalized();
    for (Rigidbody* part : body.GetComponentsInChildren<Rigidbody>())
        if (part->enabled()) part->AddForce(away * kDeathForce, ForceMode::Impulse);
}

}  // namespace sable
