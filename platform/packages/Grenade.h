// The weapon kit's hand grenade: a physical body (the template gives it a Rigidbody and a
// collider) that bounces where it was thrown and explodes once its fuse has burnt down, with
// radius damage and a push (see Blast) and an optional explosion effect.
//
// The fuse burns on the game clock from the moment the grenade is created, so it stands still
// while the game is paused.
#pragma once

#include "platform/core/object.h"
#include "platform/packages/Blast.h"
#include "platform/core/scene.h"

namespace sable {

class Grenade : public Component {
public:
    // Game seconds from creation to the explosion.
    float fuseTime = 3.0f;
    // The explosion. `center` and `attacker` are filled in when it goes off. Set `damage` and
    // `force` to 0 when the explosion effect does its own damage and push.
    BlastSettings blast = [] {
        BlastSettings b;
        b.radius = 5.0f;
        b.damage = 150.0f;
        b.force = 15.0f;
        b.upwardsModifier = 1.0f;
        b.fromPlayer = true;
        return b;
    }();
    // Created where it explodes; may be null.
    const Template* explosionEffect = nullptr;

    // Who threw it (named as the attacker); may be destroyed before the blast.
    void SetThrower(SceneObject* thrower) { thrower_ = thrower; }
    // Blows up now (once; later calls do nothing) and destroys the grenade.
    void Explode();
    bool exploded() const { return exploded_; }
    const BlastResult& blastResult() const { return result_; }
    // Game seconds the fuse has burnt.
    float age() const { return age_; }

    void Update() override;

private:
    Ref<SceneObject> thrower_;
    BlastResult result_;
    float age_ = 0.0f;
    bool exploded_ = false;
};

}  // namespace sable
