// Hit points and death of a tactical soldier (EnemyAIController). Hits arrive from the
// first-person package's body parts (LocationDamage, which finds this component above it as the
// character's damage receiver). A hard enough hit turns the soldier on its attacker; the death is
// reported once to InGameController.EnemyDead, then carried out either as a ragdoll fall of the
// soldier's own body (more than one rigid body under it) or as the swap to a prepared dead body,
// with a push from the fatal hit, the held weapon dropped and the body cleared after a while.
#pragma once

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/event.h"
#include "platform/core/math.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/fps/CharacterDamage.h"

namespace sable {

class EnemyAIController;
class EnemyHealthBar;
class RemoveBody;
class Rigidbody;

class EnemyAIDamage final : public Component, public CharacterDamageReceiver {
public:
    // Layer of the soldiers' body parts, which the death push looks for.
    static constexpr int kBodyPartMask = 8192;

    bool isSpecialEnemy = false;
    Event<> onDie;
    Ref<EnemyAIController> AIComponent;
    Ref<RemoveBody> RemoveBodyComponent;
    float hitPoints = 100.0f;
    float initialHitPoints = 100.0f;
    float attackForce = 2.75f;
    const Template* gunItem = nullptr;  // the pickup dropped at death
    Ref<SceneObject> gunObj;            // held in the hands
    Ref<SceneObject> gunInst;           // the dropped pickup, once made
    Vector3 gunItemRotation{0.0f, 180.0f, 180.0f};
    std::vector<Ref<Rigidbody>> bodies;
    bool ragdollActive = false;
    bool ragdollState = false;
    const Template* deadReplacement = nullptr;
    Ref<SceneObject> dead;
    const AudioClip* dieSound = nullptr;
    bool notParent = false;
    bool removeBody = false;
    float bodyStayTime = 15.0f;
    float gunStayTime = -1.0f;  // 0 or less: the dropped weapon stays
    float sloMoDeathChance = 0.0f;
    bool sloMoBackstab = true;
    float sloMoDeathTime = 0.9f;
    float sloMoBackstabTime = 0.9f;
    Vector3 attackerPos2;
    Vector3 attackDir2;
    Ref<SceneObject> myTransform;
    bool explosionCheck = false;
    int raymask = kBodyPartMask;
    // Layer the parts of a fallen ragdoll move to (out of sight rays and shots); -1 keeps theirs.
    int deadLayer = -1;
    Ref<EnemyHealthBar> enemyHealthBar;
    Ref<AudioSource> dieAudioSource;

    // CharacterDamageReceiver: a hit (see the class comment). Hits on a dead soldier are ignored.
    void ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos, SceneObject* attacker,
                     bool isPlayer, bool isExplosion, Rigidbody* hitBody,
                     float bodyForce) override;
    bool IsDead() const override { return hitPoints <= 0.0f; }

    void RagDollDie(Rigidbody* hitBody, float bodyForce);
    void Die();
    Routine ApplyForce(Ref<Rigidbody> body, float force);
    // `dst` takes `src`'s pose, node by node where the names match.
    static void CopyTransformsRecurse(const Transform& src, Transform& dst);

    void OnEnable() override;
    void Update() override;

private:
    void Unregister();
    void IgnorePlayer(SceneObject& object);
};

}  // namespace sable
