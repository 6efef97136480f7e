// The trigger of a mine: something on `detonationLayers` entering the mine's trigger collider
// (or bumping into its solid one) sets off the ExplosiveObject on the same object, which does the
// blast. Hits reach that explosive directly, so a shot mine blows up as well.
#pragma once

#include "platform/core/object.h"
#include "platform/physics/physics.h"
#include "platform/core/scene.h"

namespace sable {

class ExplosiveObject;

class MineExplosion : public Component {
public:
    // Layers whose objects set the mine off.
    int detonationLayers = ~0;

    // Sets the mine off as a hit would (see ExplosiveObject::ApplyDamage).
    void ApplyDamage(float damage);
    // Sets the mine off now.
    void Detonate();
    // Whether an object on `layer` sets the mine off.
    bool DetonatesFor(int layer) const { return (detonationLayers >> layer & 1) != 0; }

    void Awake() override;
    void OnTriggerEnter(Collider& other) override;
    void OnCollisionEnter(const Collision& collision) override;

private:
    void Touched(const SceneObject& other);
    Ref<ExplosiveObject> explosive_;
};

}  // namespace sable
