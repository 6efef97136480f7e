/*
 * Builds a throwaway object with a configured audio source, starts it and schedules its
 * destruction, so the sound depends on no caller's object.
 */
#include "platform/fps/PlayAudioAtPosition.h"

#include "platform/core/scene.h"

namespace sable {

AudioSource* PlayAudioAtPosition::PlayClipAt(const AudioClip* clip, Vector3 position, float volume,
                                             float spatialBlend, float pitch, float minDistance,
                                             float maxDistance) {
    if (!clip) return nullptr;
    SceneObject& object = CreateObject("OneShotAudio");
    object.transform().SetPosition(position);
    auto& source = object.AddComponent<AudioSource>();
    // Leaves the start to the explicit Play below, once the clip and all settings are in place.
    source.playOnAwake = false;
    source.clip = clip;
    source.volume = volume;
    source.spatialBlend = spatialBlend;
    source.pitch = pitch;
    source.minDistance = minDistance;
    source.maxDistance = maxDistance;
    source.Play();
    Destroy(object, clip->length());
    return &source;
}

}  // namespace sable
