/*
 * Turns hits into lost hit points and, at most once, into a death. TakeDamage unpacks a DamageInfo
 * and hands it to ApplyDamage, which body parts may also call directly. ApplyDamage subtracts,
 * raises onDamaged and goes on to Die when nothing is left. It also keeps the latest hit's
 * direction and force, because Die pushes the replacement body with them.
 */
#include "platform/fps/CharacterDamage.h"

#include <cmath>

#include "platform/fps/LocationDamage.h"
#include "platform/fps/NPCRegistry.h"
#include "platform/fps/PlayAudioAtPosition.h"
#include "platform/fps/RemoveBody.h"
#include "platform/physics/physics.h"

namespace sable {

void CharacterDamage::ApplyDamage(float damage, Vector3 attackDir, Vector3 attackerPos,
                                  SceneObject* attacker, bool isPlayer, bool isExplosion,
                                  Rigidbody* hitBody, float bodyForce) {
    // NaN would stick: hitPoints would turn NaN, and since NaN <= 0 is false, no later hit could
    // kill.
    if (dead_ || std::isnan(damage)) return;
    hitPoints -= damage;
    lastAttackDir_ = attackDir;
    lastForce_ = bodyForce;

    DamageInfo info;
    info.amount = damage;
    info.kind = isExplosion ? DamageKind::Explosion : DamageKind::Bullet;
    info.point = hitBody ? hitBody->position() : transform().position();
    info.direction = attackDir;
    info.attackerPosition = attackerPos;
    info.force = bodyForce;
    info.attacker = attacker;
    info.hitObject = hitBody ? &hitBody->gameObject() : &gameObject();
    info.fromPlayer = isPlayer;
    onDamaged.Invoke(info);

    // Read again after the listeners ran, so one that restores hit points can still prevent the
    // death.
    if (hitPoints <= 0) Die();
}

void CharacterDamage::TakeDamage(const DamageInfo& info) {
    if (auto* part = GetComponent<LocationDamage>(); part && part->enabled()) return;
    SceneObject* struck = info.hitObject.Get();
    Rigidbody* body = struck ? struck->GetComponent<Rigidbody>() : nullptr;
    ApplyDamage(info.amount, info.direction, info.attackerPosition, info.attacker.Get(),
                info.fromPlayer, info.kind == DamageKind::Explosion, body, info.force);
}

void CharacterDamage::Die() {
    if (dead_) return;
    // Set before the handlers below run, so a Die or ApplyDamage called from one of them returns
    // at once.
    dead_ = true;
    hitPoints = 0;

    if (NPCRegistry* registry = NPCRegistry::Instance()) registry->Unregister(gameObject());
    if (NPCSpawner* spawner = spawner_.Get()) spawner->UnregisterSpawnedNPC(gameObject());
    onDie.Invoke();

    const Vector3 position = transform().position();
    const Quaternion rotation = transform().rotation();
    PlayAudioAtPosition::PlayClipAt(dieSound, position);
    if (!deadReplacement) return;

    SceneObject& body = Instantiate(*deadReplacement, position, rotation);
    dead = &body;
    auto* remover = body.GetComponent<RemoveBody>();
    if (!remover && removeBody) remover = &body.AddComponent<RemoveBody>();
    if (remover) {
        if (removeBody)
            remover->Enable(bodyStayTime);
        else
            remover->SetEnabled(false);
    }
    // The dead body falls the way the killing hit pushed.
    if (lastForce_ > 0 && lastAttackDir_.sqrMagnitude() > 0) {
        const Vector3 impulse = lastAttackDir_.normalized() * lastForce_;
        // Each part gets the full impulse, not a share: a force of 5 on ten bodies adds up to 50
        // N·s.
        for (Rigidbody* part : body.GetComponentsInChildren<Rigidbody>())
            part->AddForce(impulse, ForceMode::Impulse);
    }
    Destroy(gameObject());
}

}  // namespace sable
