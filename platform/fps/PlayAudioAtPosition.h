// Plays a sound at a place in the world that outlives whoever asked for it (a death cry whose
// soldier is removed at once): a temporary object with its own audio source, destroyed when the
// clip has played.
#pragma once

#include "platform/audio/audio.h"
#include "platform/core/math.h"

namespace sable {

class PlayAudioAtPosition {
public:
    // Creates the object "OneShotAudio" at `position` in the current scene, plays `clip` on it
    // with the given settings and destroys it after the clip's length in game seconds. Returns
    // its source (transient: do not store), or nullptr without a clip.
    static AudioSource* PlayClipAt(const AudioClip* clip, Vector3 position, float volume = 1.0f,
                                   float spatialBlend = 1.0f, float pitch = 1.0f,
                                   float minDistance = 1.0f, float maxDistance = 500.0f);
};

}  // namespace sable
