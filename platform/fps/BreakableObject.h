// Something that breaks when hurt enough (a crate, a window): it takes hits through the common
// damage path, and once its hit points run out it leaves an optional broken version in its place
// and goes.
#pragma once

#include "platform/audio/audio.h"
#include "platform/physics/damage.h"
#include "platform/core/event.h"
#include "platform/core/scene.h"

namespace sable {

class BreakableObject : public Component, public DamageReceiver {
public:
    // Settings (editor values).
    float hitPoints = 20.0f;
    const Template* brokenObject = nullptr;  // left at its place on breaking; optional
    const AudioClip* breakSound = nullptr;   // played at its place on breaking; optional
    bool destroyOnBreak = true;              // otherwise the object is only deactivated

    // Raised once, when it breaks (before it goes).
    Event<> onBreak;

    // Takes `damage` hit points; breaks once they reach 0. Ignored once broken.
    void ApplyDamage(float damage);
    void TakeDamage(const DamageInfo& info) override { ApplyDamage(info.amount); }
    // Breaks now, whatever its hit points; only the first call counts.
    void Break();
    bool broken() const { return broken_; }

private:
    bool broken_ = false;
};

}  // namespace sable
