#include "player/PlayerVahicleGetAttacked.h"

#include "platform/fps/FPSPlayer.h"
#include "platform/physics/physics.h"

namespace sable {

void PlayerVahicleGetAttacked::GetAttackedByEnemies(bool isRocketLauncher) {
    if (!isRocketLauncher) return;
    Transform& vehicle = transform();

    if (Explosion) Instantiate(*Explosion, vehicle.position(), vehicle.rotation(), &vehicle);

    for (const Ref<SceneObject>& ref : unParentObjects) {
        SceneObject* part = ref.Get();
        if (!part) continue;
        part->transform().SetParent(nullptr, true);
        if (MeshCollider* mesh = part->GetComponent<MeshCollider>()) {
            mesh->material = PhysicsMaterial{};
            mesh->convex = true;
        } else {
            part->AddComponent<BoxCollider>();
        }
        if (Rigidbody* body = part->GetComponent<Rigidbody>()) {
            body->constraints = RigidbodyConstraints::None;
            body->isKinematic = false;
            body->useGravity = true;
        } else {
            part->AddComponent<Rigidbody>();
        }
    }

    // The push points away from the world's origin through the vehicle.
    const Vector3 push = vehicle.position().normalized() * kRiderImpulse;
    for (FPSPlayer* rider : GetComponentsInChildren<FPSPlayer>()) {
        rider->ApplyDamage(kRiderDamage, nullptr, false);
        // The player walks on a character capsule, not a body: adding one here would fight its
        // movement, so such a rider is hurt but not thrown.
        if (Rigidbody* body = rider->GetComponent<Rigidbody>())
            body->AddForce(push, ForceMode::Impulse);
    }

    for (const Ref<SceneObject>& flame : flames)
        if (SceneObject* f = flame.Get()) f->SetActive(true);
}

void PlayerVahicleGetAttacked::DestroyThisObject() {
    for (const Ref<SceneObject>& part : unParentObjects)
        if (SceneObject* p = part.Get()) Destroy(p);
    Destroy(gameObject());
}

}  // namespace sable
