#include "player/explosionForce.h"

#include "platform/physics/damage.h"
#include "platform/physics/physics.h"
#include "platform/core/random.h"

namespace sable {

void explosionForce::Awake() {
    transform().SetRotation(Quaternion::Euler(myrotation));
    Destroy(gameObject(), waitTime);

    // The first clip is never picked; with fewer than two there is nothing to pick from, so the
    // explosion stays silent instead of reading past the list.
    const int count = static_cast<int>(explodeSounds.size());
    if (AudioSource* source = GetComponent<AudioSource>(); source && count >= 2) {
        source->clip = explodeSounds[static_cast<std::size_t>(Random::Range(1, count))];
        source->loop = false;
        source->pitch = 0.9f + 0.1f * Random::value();
        source->Play();
    }

    const Vector3 center = transform().position();
    // Hit zones of living soldiers are triggers: they must hear the blast too.
    const std::vector<Collider*> inRadius = Physics::OverlapSphere(
        center, radius, Physics::AllLayers, QueryTriggerInteraction::Collide);
    DamageInfo info;
    info.amount = damage;
    info.kind = DamageKind::Explosion;
    info.attackerPosition = center;
    for (Collider* collider : inRadius) {
        if (Rigidbody* body = collider->attachedRigidbody())
            body->AddExplosionForce(power, center, radius, kUpwardsModifier);
        SceneObject& hit = collider->gameObject();
        info.point = collider->ClosestPoint(center);
        info.direction = (info.point - center).normalized();
        info.hitObject = &hit;
        Damage::Deliver(hit, info);
    }
}

}  // namespace sable
