// The weapon-launcher package's launcher: fires one rocket from its muzzle per Shoot call, at
// its initial speed, homing on its target when it has one. The rocket flies and explodes on its
// own (see Rocket), so it lives on when the launcher or its owner is destroyed.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class WeaponLauncher : public Component {
public:
    // What is fired: a template whose root carries a Rocket.
    const Template* rocket = nullptr;
    // The launch point and direction (its forward axis); the launcher's own object when empty.
    Ref<SceneObject> muzzle;
    // Metres per second given to each rocket; 0 leaves the template's speed.
    float initialSpeed = 30.0f;
    // Rockets home on this object while it lives; empty: they fly straight.
    Ref<SceneObject> target;
    // Who fires: rockets fly through its colliders (its object and children) and name it as the
    // attacker. The launcher's own object when empty; set it to the soldier or vehicle that
    // carries the launcher.
    Ref<SceneObject> owner;
    // Rockets of the player's weapon (their blasts say so).
    bool fromPlayer = false;
    // Played once on the launcher's audio source (when it has one) at each shot; may be null.
    const AudioClip* shootSound = nullptr;

    // Fires one rocket and returns its object (transient: hold a Ref). Without a template
    // nothing is fired and nullptr is returned; a template without a Rocket is a set-up error:
    // the object is created, an error is logged and it is returned unguided.
    SceneObject* Shoot();
    // Rockets fired so far.
    int shotsFired() const { return shotsFired_; }

private:
    int shotsFired_ = 0;
};

}  // namespace sable
