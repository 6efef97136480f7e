/*
 * Counts game time up to the fuse and then, or earlier on an outside call, sets off a single blast
 * and destroys the object.
 */
#include "platform/packages/Grenade.h"

#include "platform/core/engine.h"

namespace sable {

void Grenade::Update() {
    if (exploded_) return;
    age_ += Time::deltaTime();
    if (age_ >= fuseTime) Explode();
}

void Grenade::Explode() {
    if (exploded_) return;
    // Set first, so a call arriving during the blast returns above.
    exploded_ = true;
    BlastSettings settings = blast;
    settings.center = transform().position();
    settings.attacker = thrower_;
    result_ = Blast::Explode(settings);
    if (explosionEffect) Instantiate(*explosionEffect, settings.center, Quaternion::identity());
    Destroy(&gameObject());
}

}  // namespace sable
