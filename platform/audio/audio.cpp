/*
 * Holds the clip registry, the play history and the playback state of each source. Playing a clip
 * notes the clip and the real time it began, adds a history record and then tells the installed
 * output, if there is one; position and end are later derived from the clock rather than stored.
 * Registry, history and output pointer are process-wide statics shared by all sources, and none of
 * them is locked here.
 */
#include "platform/audio/audio.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace sable {
namespace {

constexpr std::size_t kHistoryLimit = 10000;

// Clips are never removed, so the pointers handed out stay valid for the whole run.
std::map<std::string, std::unique_ptr<AudioClip>, std::less<>>& Clips() {
    // Built on first use, so a clip may be registered from another static's initialiser.
    // std::less<> lets Find search by string_view without making a string.
    static std::map<std::string, std::unique_ptr<AudioClip>, std::less<>> clips;
    return clips;
}

std::deque<AudioPlayRecord>& MutableHistory() {
    static std::deque<AudioPlayRecord> history;
    return history;
}

void Record(const AudioSource& source, const AudioClip& clip, float volume, bool oneShot) {
    auto& history = MutableHistory();
    if (history.size() >= kHistoryLimit) history.pop_front();
    history.push_back(
        {source.name(), clip.name(), Time::realtimeAsDouble(), volume, source.mute, oneShot});
}

audio_detail::Output*& CurrentOutput() {
    static audio_detail::Output* output = nullptr;
    return output;
}

}  // namespace

// --- AudioClip ----------------------------------------------------------------------------------

const AudioClip* AudioClip::Register(std::string name, float lengthSeconds) {
    float length = (std::isnan(lengthSeconds) || lengthSeconds < 0) ? 0.0f : lengthSeconds;
    auto& clips = Clips();
    if (auto it = clips.find(name); it != clips.end()) {
        it->second->length_ = length;
        return it->second.get();
    }
    std::string key = name;
    auto clip = std::unique_ptr<AudioClip>(new AudioClip(std::move(name), length));
    return clips.emplace(std::move(key), std::move(clip)).first->second.get();
}

std::vector<const AudioClip*> AudioClip::All() {
    std::vector<const AudioClip*> all;
    for (const auto& [name, clip] : Clips())
        all.push_back(clip.get());
    return all;
}

const AudioClip* AudioClip::Find(std::string_view name) {
    auto& clips = Clips();
    auto it = clips.find(name);
    return it == clips.end() ? nullptr : it->second.get();
}

// --- AudioSource --------------------------------------------------------------------------------

float SpatialGain(const AudioSource& source, float distance) {
    const float blend = std::clamp(source.spatialBlend, 0.0f, 1.0f);
    if (blend <= 0.0f) return 1.0f;
    // The floors order the distances as 0.01 <= near <= far. With near equal to far, anything
    // beyond near is already silent, so the linear branch never divides by zero.
    const float near = std::max(source.minDistance, 0.01f);
    const float far = std::max(source.maxDistance, near);
    float fall = 1.0f;
    // Written as a negation so that a NaN distance counts as near and gives full volume.
    if (!(distance > near)) {
        fall = 1.0f;
    } else if (distance >= far) {
        fall = 0.0f;
    } else if (source.rolloffMode == AudioRolloffMode::Linear) {
        fall = 1.0f - (distance - near) / (far - near);
    } else {
        fall = near / distance;
    }
    // With near 1, distance 4 and logarithmic roll-off the fall is 0.25; a blend of 0.5 then gives
    // 0.5 + 0.125 = 0.625.
    return 1.0f - blend + blend * fall;
}

double AudioSource::Elapsed() const {
    return (paused_ ? pausedAt_ : Time::realtimeAsDouble()) - startReal_;
}

void AudioSource::Play() {
    if (!clip) return;
    // Judged by the flags rather than by OnEnable having run, so a neighbour's Awake may
    // already start this source, as on the familiar engine.
    if (!enabled() || !gameObject().activeInHierarchy()) {
        if (!warnedInactive_)
            Log::Warning("AudioSource on '" + name() + "': cannot play while disabled or inactive");
        warnedInactive_ = true;
        return;
    }
    // Remembered apart from `clip`, so that assigning another clip later makes isPlaying and time
    // treat this one as over.
    playing_ = clip;
    startReal_ = Time::realtimeAsDouble();
    paused_ = false;
    Record(*this, *clip, volume, false);
    if (auto* out = CurrentOutput()) {
        out->Stopped(*this, false);  // restarting replaces the clip, not the one-shots
        out->Played(*this, *clip, volume, false);
    }
}

void AudioSource::Stop() {
    // playing_ outlives the clip's natural end, so the output may be told to stop a sound it has
    // already finished.
    if (auto* out = CurrentOutput(); out && playing_) out->Stopped(*this, false);
    playing_ = nullptr;
    paused_ = false;
}

void AudioSource::Pause() {
    if (!isPlaying()) return;
    paused_ = true;
    pausedAt_ = Time::realtimeAsDouble();
    if (auto* out = CurrentOutput()) out->Paused(*this, true);
}

void AudioSource::UnPause() {
    if (!paused_) return;
    // Moves the start forward by the length of the pause: started at 10, paused at 12, resumed at
    // 20 gives 18, so Elapsed is still 2.
    startReal_ += Time::realtimeAsDouble() - pausedAt_;
    paused_ = false;
    if (auto* out = CurrentOutput()) out->Paused(*this, false);
}

void AudioSource::PlayOneShot(const AudioClip* oneShot, float volumeScale) {
    if (!oneShot) return;
    if (!enabled() || !gameObject().activeInHierarchy()) {
        if (!warnedInactive_)
            Log::Warning("AudioSource on '" + name() + "': cannot play while disabled or inactive");
        warnedInactive_ = true;
        return;
    }
    Record(*this, *oneShot, volume * volumeScale, true);
    if (auto* out = CurrentOutput()) out->Played(*this, *oneShot, volume * volumeScale, true);
}

bool AudioSource::isPlaying() const {
    if (!playing_ || playing_ != clip || paused_) return false;
    return loop || Elapsed() < playing_->length();
}

float AudioSource::time() const {
    if (!playing_ || playing_ != clip) return 0.0f;
    double elapsed = Elapsed();
    double length = playing_->length();
    // Seven seconds into a 3-second loop reads 1; a length of 0 must not reach fmod, which would
    // give NaN.
    if (loop) return length > 0 ? static_cast<float>(std::fmod(elapsed, length)) : 0.0f;
    return elapsed < length ? static_cast<float>(elapsed) : 0.0f;
}

const std::deque<AudioPlayRecord>& AudioSource::History() {
    return MutableHistory();
}

void AudioSource::OnEnable() {
    // The isPlaying test avoids a second start and history record when another component's Awake
    // has already played this source.
    if (playOnAwake && clip && !isPlaying()) Play();
}

void AudioSource::OnDisable() {
    Stop();
    // One-shots end with their source too.
    if (auto* out = CurrentOutput()) out->Stopped(*this, true);
}

namespace audio_detail {
void Reset() {
    MutableHistory().clear();
}

void SetOutput(Output* output) {
    // Only later calls reach the new output; sources already playing are not announced to it.
    CurrentOutput() = output;
}
}  // namespace audio_detail

}  // namespace sable
