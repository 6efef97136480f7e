// A melee blow for any held weapon of the weapon kit (a rifle butt, a bayonet): a random swing
// clip and the attack sound, then the kit's ray-cast firer's melee ray a moment later.
#pragma once

#include <string>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class Animation;
class RaycastFirer;

class meleeWeapon : public Component {
public:
    // --- editor values ---
    const AudioClip* attackSound = nullptr;
    Ref<AudioSource> myAudioSource;
    std::vector<std::string> attackAnims;  // swing clip names of this object's Animation
    Ref<SceneObject> rayfirer;             // carries the RaycastFirer
    float firedelay = 0.2f;                // game seconds from the swing to the melee ray

    // The kit's "melee": while no clip of this object's Animation plays, swings (random clip,
    // attack sound with a slightly varied pitch) and fires the melee ray `firedelay` later.
    // During a swing it does nothing.
    void melee();

    void Awake() override;

private:
    void FireMeleeRay();

    Ref<Animation> animation_;
    Ref<RaycastFirer> firer_;
};

}  // namespace sable
