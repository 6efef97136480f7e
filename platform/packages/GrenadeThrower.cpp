#include "platform/packages/GrenadeThrower.h"

#include "platform/animation/animation.h"
#include "platform/packages/Grenade.h"
#include "platform/packages/WeaponSelector.h"
#include "platform/physics/physics.h"

namespace sable {

void GrenadeThrower::Awake() {
    if (!selector) selector = GetComponentInParent<WeaponSelector>();
    RegisterInvokable("Release", &GrenadeThrower::Release);
}

bool GrenadeThrower::Throw() {
    if (!grenade) return false;
    WeaponSelector* s = selector.Get();
    if (s && s->grenadeCount <= 0) return false;
    if (s) --s->grenadeCount;
    if (auto* animation = GetComponent<Animation>(); animation && animation->HasClip("throwAnim"))
        animation->Play("throwAnim");
    // A delayed call, not a routine: the kit hides the throwing hand once its animation ends,
    // and a routine would end with it.
    if (releaseDelay > 0.0f)
        Invoke("Release", releaseDelay);
    else
        Release();
    return true;
}

void GrenadeThrower::Release() {
    if (!grenade) return;
    SceneObject* from = throwPoint.Get();
    Transform& point = from ? from->transform() : transform();
    SceneObject* thrower = owner.Get();
    if (!thrower) thrower = &transform().root().gameObject();

    SceneObject& g = Instantiate(*grenade, point.position(), point.rotation());
    lastGrenade_ = &g;
    if (auto* fuse = g.GetComponent<Grenade>()) fuse->SetThrower(thrower);
    // The grenade leaves from inside the thrower's reach; without this it would bounce off the
    // thrower's own capsule.
    for (Collider* mine : g.GetComponentsInChildren<Collider>())
        for (Collider* theirs : thrower->GetComponentsInChildren<Collider>())
            Physics::IgnoreCollision(*mine, *theirs);
    if (auto* body = g.GetComponent<Rigidbody>())
        body->AddForce(point.forward() * throwForce, ForceMode::Impulse);
    thrown.Invoke();
}

}  // namespace sable
