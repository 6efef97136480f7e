// Clears a dead body out of the level after a while: once enabled, it destroys its object when
// `bodyStayTime` game seconds have passed; disabling it first cancels the removal.
//
// Put it disabled on a living character's template (or let the death code add it): enabled, it
// counts from the moment it was enabled.
#pragma once

#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/scene.h"

namespace sable {

class RemoveBody : public Component {
public:
    // Game seconds the body stays once the remover is enabled. Read while counting, so it may be
    // set right after enabling (in the same frame) without restarting the count.
    float bodyStayTime = 15.0f;
    // Death cries that came with this body (the dead-body swap hands its cry over here); the
    // remover itself plays nothing.
    std::vector<const AudioClip*> dieSounds;

    // Enables the remover with `stayTime`, counting afresh from now even when it was enabled.
    void Enable(float stayTime);
    // Game time at which the body goes, or a negative value while disabled.
    float RemovalTime() const;

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    float enabledAt_ = 0;
    bool counting_ = false;
};

}  // namespace sable
