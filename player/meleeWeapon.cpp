/*
 * Plays a swing with its sound and, after a delay, fires a melee ray through another object's
 * ray-cast component. Awake finds that component and registers the name that melee() later gives
 * to Invoke, so it has to run first.
 */
#include "player/meleeWeapon.h"

#include "platform/animation/animation.h"
#include "platform/packages/RaycastFirer.h"
#include "platform/core/random.h"

namespace sable {

void meleeWeapon::Awake() {
    animation_ = GetComponent<Animation>();
    if (SceneObject* o = rayfirer.Get()) firer_ = o->GetComponent<RaycastFirer>();
    RegisterInvokable("FireMeleeRay", &meleeWeapon::FireMeleeRay);
}

void meleeWeapon::melee() {
    Animation* animation = animation_.Get();
    if (animation && animation->isPlaying()) return;
    // An empty list swings without a clip rather than picking from nothing.
    const std::string* swing = nullptr;
    if (!attackAnims.empty())
        swing = &attackAnims[static_cast<std::size_t>(
            Random::Range(0, static_cast<int>(attackAnims.size())))];
    if (AudioSource* source = myAudioSource.Get()) {
        source->clip = attackSound;
        source->pitch = 0.9f + 0.1f * Random::value();
        source->Play();
    }
    if (animation && swing) animation->Play(*swing);
    // Runs even when the clip or the sound is absent: the ray depends on the delay alone, 0.2 s
    // unless the editor value differs.
    Invoke("FireMeleeRay", firedelay);
}

void meleeWeapon::FireMeleeRay() {
    if (RaycastFirer* f = firer_.Get()) f->FireMelee();
}

}  // namespace sable
