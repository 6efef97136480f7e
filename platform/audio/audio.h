// Sound clips and the sources that play them.
//
// Headless, nothing is heard: a source knows which clip it plays, from when and for how long,
// and every play is written to a process-wide history that tests read. Audio runs on the
// unscaled clock (Time::realtimeSinceStartup), so stopping game time for the pause menu does
// not cut sounds off; only Pause() or Stop() does.
#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene.h"

namespace sable {

// A named sound of a known length. Clips live in a registry for the whole run (Engine::Reset
// keeps them), so a clip pointer stays valid and can be stored in templates.
class AudioClip {
public:
    const std::string& name() const { return name_; }
    // Playing time at pitch 1, seconds (never negative).
    float length() const { return length_; }

    // Every registered clip, in name order. Transient: do not store the vector.
    static std::vector<const AudioClip*> All();

    // Registers the clip called `name`, or updates the length of the one already registered
    // (same pointer). Negative or NaN lengths count as 0.
    static const AudioClip* Register(std::string name, float lengthSeconds);
    // The registered clip of that name, or nullptr.
    static const AudioClip* Find(std::string_view name);

    AudioClip(const AudioClip&) = delete;
    AudioClip& operator=(const AudioClip&) = delete;

private:
    AudioClip(std::string name, float length) : name_(std::move(name)), length_(length) {}
    std::string name_;
    float length_;
};

class AudioSource;

// How a 3D source grows quieter with the listener's distance (AudioSource::rolloffMode).
enum class AudioRolloffMode : std::uint8_t { Logarithmic, Linear };

// The share of a source's volume heard at `distance` metres from the listener (0..1): its
// spatialBlend mixes full volume (2D) with the 3D fall of its roll-off between minDistance and
// maxDistance. The window build's mixer applies it to every play.
float SpatialGain(const AudioSource& source, float distance);

// One play, as the history keeps it.
struct AudioPlayRecord {
    std::string source;  // name of the source's object at the time of the play
    std::string clip;    // name of the clip
    double time = 0;     // Time::realtimeAsDouble() when it started, seconds
    float volume = 1;    // source volume × one-shot scale
    bool muted = false;  // the source was muted (the play still counts)
    bool oneShot = false;
};

// Plays clips on its object. Fields as the editor sets them; Play/Stop/Pause drive playback.
// Disabling the source or deactivating its object stops it (and re-enabling plays again when
// playOnAwake is set), as on the familiar engine.
class AudioSource : public Component {
public:
    const AudioClip* clip = nullptr;
    float volume = 1.0f;  // 0..1, as set (not clamped)
    float pitch = 1.0f;   // recorded only: headless playback timing ignores pitch
    bool loop = false;
    bool mute = false;  // a muted source still "plays" (isPlaying, history)
    // Plays `clip` whenever the source becomes enabled and active (object creation included).
    bool playOnAwake = true;
    // Placement in space, heard through the window build's mixer. spatialBlend: 0 = 2D (the
    // same everywhere), 1 = fully 3D (by the listener's distance, the main camera's); in between
    // a mix of the two.
    float spatialBlend = 0.0f;
    // Metres: full volume up to minDistance; beyond maxDistance nothing is heard.
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    // How a 3D source fades between the two distances: Logarithmic as minDistance / distance;
    // Linear straight down from full at minDistance to silence at maxDistance.
    AudioRolloffMode rolloffMode = AudioRolloffMode::Logarithmic;
    // Pitch shift by the speed of source and listener, 0 (none) .. 5. Recorded only: the mixer
    // shifts no pitch by speed.
    float dopplerLevel = 1.0f;
    // Leave out the source's own effects, the listener's effects and reverb zones. Recorded
    // only: the mixer has none of them, so every source already sounds dry.
    bool bypassEffects = false;
    bool bypassListenerEffects = false;
    bool bypassReverbZones = false;

    // Starts `clip` from the beginning (restarting it when it plays). Without a clip nothing
    // happens; on a disabled source or inactive object a warning is logged (once per source)
    // and nothing happens.
    void Play();
    // Ends playback; time() reads 0 afterwards. Does nothing when not playing.
    void Stop();
    // Freezes playback at the current position (isPlaying reads false) until UnPause.
    void Pause();
    void UnPause();
    // Plays `oneShot` over whatever the source plays, without touching `clip` or isPlaying;
    // recorded in the history only. nullptr does nothing.
    void PlayOneShot(const AudioClip* oneShot, float volumeScale = 1.0f);

    // True from Play until the clip's length has passed in real time, always while looping,
    // false while paused, after Stop, without a clip, or once `clip` was changed to another.
    bool isPlaying() const;
    // Playback position within the clip, seconds (real time since Play, wrapped when looping);
    // the frozen position while paused; 0 when stopped or finished.
    float time() const;

    // Every play (Play and PlayOneShot) since the last Engine::Reset, oldest first. Only the
    // latest 10000 are kept, so a long demo run does not grow without end.
    static const std::deque<AudioPlayRecord>& History();

    // Lifecycle: enabling plays when playOnAwake is set; disabling stops.
    void OnEnable() override;
    void OnDisable() override;

private:
    double Elapsed() const;
    const AudioClip* playing_ = nullptr;  // the clip Play started; nullptr when stopped
    double startReal_ = 0;                // real time at which position 0 played
    double pausedAt_ = 0;
    bool paused_ = false;
    bool warnedInactive_ = false;
};

namespace audio_detail {
// Clears the play history (the clip registry stays). Called by Engine::Reset.
void Reset();

// Where plays go to be heard (the window build's mixer); none headless. Called on the main
// thread as the sources change; `source` identifies the source only and may be gone later.
class Output {
public:
    virtual ~Output() = default;
    virtual void Played(const AudioSource& source, const AudioClip& clip, float volume,
                        bool oneShot) = 0;
    // The source's clip ended early (Stop, a restart); `oneShotsToo`: its one-shots as well.
    virtual void Stopped(const AudioSource& source, bool oneShotsToo) = 0;
    virtual void Paused(const AudioSource& source, bool paused) = 0;
};
// Installs the output (not owned; nullptr for none). It must outlive its installation.
void SetOutput(Output* output);
}  // namespace audio_detail

}  // namespace sable
