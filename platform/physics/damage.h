// How damage reaches whatever can take it: one mechanism for every source (hit-scan weapons,
// bullets, rockets, grenades, explosions, melee).
//
// A receiver is a component that also implements `DamageReceiver` (scripted enemy hit zones,
// tactical soldiers' body parts, vehicles, breakables, the player). A source that hits a
// collider calls `Damage::Deliver(hitObject, info)`: the receivers on that object, or failing
// that on its nearest ancestor that has any, get `TakeDamage` in component order.
#pragma once

#include <cstdint>

#include "platform/core/math.h"
#include "platform/core/object.h"

namespace sable {

class SceneObject;
class Component;

enum class DamageKind : std::uint8_t { Bullet, Explosion, Melee, Fall, Other };

struct DamageInfo {
    float amount = 0;  // hit points to take away (before the receiver's multipliers)
    DamageKind kind = DamageKind::Bullet;
    Vector3 point;               // world position of the hit
    Vector3 direction;           // normalised direction of travel of what hit (0 for none)
    Vector3 attackerPosition;    // where the shot or blast came from
    float force = 0;             // push given to a body that falls or breaks (newtons·s)
    Ref<SceneObject> attacker;   // who caused it (the shooter's root object), may be empty
    Ref<SceneObject> hitObject;  // the object whose collider was hit
    bool fromPlayer = false;     // the player's weapon, grenade or melee
    bool isGun = false;          // a firearm's shot (not a knife, grenade or launcher)
};

class DamageReceiver {
public:
    virtual ~DamageReceiver() = default;
    virtual void TakeDamage(const DamageInfo& info) = 0;
};

namespace Damage {
// The object whose receivers a hit of `hitObject` reaches: itself or its nearest ancestor with an
// enabled receiver; nullptr when there is none, or when the walk meets an object pending
// destruction first.
SceneObject* FindReceiverObject(SceneObject& hitObject);
// Hands `info` to the receivers on `hitObject` or its nearest ancestor that has any; returns how
// many received it (0: nothing there can take damage). Receivers of disabled components or of
// objects pending destruction are skipped.
int Deliver(SceneObject& hitObject, const DamageInfo& info);
}  // namespace Damage

}  // namespace sable
