/*
 * Makes the sources audible through SDL: each clip gets a waveform synthesised from words in its
 * name, and a mixer adds the running voices into the device's buffer. A play looks up or makes the
 * clip's samples, fixes its gain and appends a voice; SDL's audio thread then reads the voices
 * block by block and drops the finished ones. The device lock guards the voice list, while the
 * music and sound switches are atomics that Update copies from the preferences. Open installs the
 * mixer as the output, and the destructor removes it before closing the device.
 */
#include "platform/audio/audio_output.h"

#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <numbers>

#include "platform/audio/audio.h"
#include "platform/services/prefs.h"
#include "platform/ui/camera.h"

namespace sable {
namespace {

using Samples = std::shared_ptr<const std::vector<float>>;

constexpr float kMasterGain = 0.6f;

bool Has(const std::string& lower, std::initializer_list<const char*> words) {
    for (const char* w : words)
        if (lower.find(w) != std::string::npos) return true;
    return false;
}

std::string Lower(const std::string& s) {
    std::string out = s;
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool IsMusic(const std::string& clipName) {
    return Has(Lower(clipName), {"music", "theme", "menuloop", "bgm"});
}

// A small generator of its own, so the synthesised sounds are the same on every run and never
// touch the game's seeded generator.
struct Noise {
    std::uint32_t state;
    float Next() {
        state = state * 1664525u + 1013904223u;
        // The top 24 bits give 0 to 16777215; dividing by 8388608 and taking away 1 leaves a value
        // from -1 up to just under 1.
        return static_cast<float>(state >> 8) / 8388608.0f - 1.0f;
    }
};

std::uint32_t Hash(const std::string& s) {
    std::uint32_t h = 2166136261u;
    for (unsigned char c : s)
        h = (h ^ c) * 16777619u;
    return h;
}

}  // namespace

// The first group of words that matches decides the sound, so the order of the branches matters:
// "rifle_reload" clicks, because `reload` is tested before `rifle`. The result depends only on the
// clip's name and length.
std::vector<float> AudioOutput::Synthesise(const AudioClip& clip) {
    const std::string name = Lower(clip.name());
    const std::uint32_t h = Hash(clip.name());
    Noise noise{h | 1u};
    const float rate = kSampleRate;
    const float variety = (h % 1000) / 1000.0f;  // each weapon sounds a little different
    auto seconds = [&](float fallback) {
        const float l = clip.length();
        // A 30-second clip gets at most 8 seconds of samples, which the mixer repeats; a length of
        // 0 takes the branch's fallback.
        return std::clamp(l > 0.0f ? l : fallback, 0.05f, 8.0f);
    };
    std::vector<float> out;
    constexpr float kTau = 2.0f * std::numbers::pi_v<float>;
    if (IsMusic(clip.name())) {
        // A slow minor arpeggio over a bass note, looping cleanly on whole bars.
        const float length = 8.0f;
        out.resize(static_cast<std::size_t>(length * rate));
        const float notes[] = {220.0f, 261.63f, 329.63f, 392.0f, 329.63f, 261.63f, 246.94f, 293.66f};
        for (std::size_t i = 0; i < out.size(); ++i) {
            const float t = i / rate;
            // Four notes a second: at t = 1.3, t * 4 is 5.2, so note 5 plays and is 0.2 of the way
            // through its slot. All eight take 2 seconds, so the 8-second buffer holds four whole
            // passes.
            const int step = static_cast<int>(t * 4) % 8;
            const float local = std::fmod(t * 4, 1.0f);
            const float env = std::exp(-local * 3.0f);
            const float lead = std::sin(kTau * notes[step] * t) * env * 0.18f;
            const float bass = std::sin(kTau * (step < 4 ? 110.0f : 98.0f) * t) * 0.12f;
            out[i] = lead + bass;
        }
        return out;
    }
    if (Has(name, {"explo", "blast", "boom", "rocket", "grenade", "mine"})) {
        out.resize(static_cast<std::size_t>(seconds(1.2f) * rate));
        float low = 0.0f;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const float t = i / rate;
            low += (noise.Next() - low) * 0.02f;  // a rumble: low-passed noise
            // The noise burst is nearly gone after 0.1 s (exp(-3), about 0.05) while the rumble's
            // envelope is still at 0.78, so the boom outlasts the crack.
            out[i] = std::clamp(low * 9.0f * std::exp(-t * 2.5f) +
                                    noise.Next() * 0.5f * std::exp(-t * 30.0f),
                                -1.0f, 1.0f);
        }
        return out;
    }
    if (Has(name, {"reload", "click", "button", "empty", "switch", "tap", "type"})) {
        out.resize(static_cast<std::size_t>(seconds(0.25f) * rate));
        for (int k = 0; k < 2; ++k) {
            // Two clicks 0.12 s apart; the size test in the loop drops the second when the buffer
            // is shorter than that.
            const std::size_t at = static_cast<std::size_t>(k * 0.12f * rate);
            for (std::size_t i = 0; i < 600 && at + i < out.size(); ++i)
                out[at + i] = std::clamp(out[at + i] + noise.Next() * 0.5f * std::exp(-static_cast<float>(i) / 80.0f) +
                                             std::sin(kTau * 2200.0f * i / rate) * 0.3f * std::exp(-static_cast<float>(i) / 120.0f),
                                         -1.0f, 1.0f);
        }
        return out;
    }
    if (Has(name, {"step", "foot", "walk", "run"})) {
        out.resize(static_cast<std::size_t>(seconds(0.2f) * rate));
        float low = 0.0f;
        for (std::size_t i = 0; i < out.size(); ++i) {
            low += (noise.Next() - low) * 0.08f;
            out[i] = low * 2.5f * std::exp(-(i / rate) * 25.0f);
        }
        return out;
    }
    if (Has(name, {"die", "death", "hurt", "hit", "pain", "scream"})) {
        out.resize(static_cast<std::size_t>(seconds(0.4f) * rate));
        float phase = 0.0f;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const float t = i / rate;
            // The phase is summed sample by sample because the pitch falls, from 300 Hz to 120 Hz
            // over the buffer; sin(f * t) with a changing f would sweep at the wrong rate.
            phase += kTau * (300.0f - 180.0f * t / seconds(0.4f)) / rate;
            out[i] = std::sin(phase) * 0.35f * std::exp(-t * 5.0f);
        }
        return out;
    }
    if (Has(name, {"shot", "fire", "gun", "rifle", "pistol", "smg", "shoot", "ak", "m4", "sniper",
                   "shotgun", "bullet", "knife", "swing"})) {
        // A crack of noise with a body that dies away; the weapon decides how sharp.
        out.resize(static_cast<std::size_t>(std::min(seconds(0.3f), 0.6f) * rate));
        float low = 0.0f;
        const float body = 0.05f + 0.15f * variety;
        for (std::size_t i = 0; i < out.size(); ++i) {
            const float t = i / rate;
            const float n = noise.Next();
            low += (n - low) * body;
            out[i] = std::clamp((n * std::exp(-t * 60.0f) + low * 3.0f * std::exp(-t * 14.0f)) * 0.9f,
                                -1.0f, 1.0f);
        }
        return out;
    }
    // Anything else: a short tone at a pitch of its own.
    out.resize(static_cast<std::size_t>(std::min(seconds(0.3f), 2.0f) * rate));
    const float pitch = 400.0f + 600.0f * variety;
    for (std::size_t i = 0; i < out.size(); ++i) {
        const float t = i / rate;
        out[i] = std::sin(kTau * pitch * t) * 0.3f * std::exp(-t * 6.0f);
    }
    return out;
}

// SDL holds the device lock while the callback runs, so whatever touches `voices` elsewhere must
// take it. `cache` has no lock and must stay off the audio thread; voices reach their samples
// through their own shared pointer.
struct AudioOutput::Mixer final : audio_detail::Output {
    struct Voice {
        Samples samples;
        std::size_t position = 0;
        std::size_t remaining = 0;  // samples still to play (a short loop stands in for a long clip)
        float gain = 1.0f;
        bool loop = false, oneShot = false, music = false, paused = false;
        const AudioSource* source = nullptr;  // identity only
    };

    SDL_AudioDeviceID device = 0;
    std::map<const AudioClip*, Samples> cache;
    std::vector<Voice> voices;  // guarded by the device lock
    std::atomic<bool> musicOn{true}, soundOn{true};

    Samples SamplesOf(const AudioClip& clip) {
        auto it = cache.find(&clip);
        if (it != cache.end()) return it->second;
        auto made = std::make_shared<const std::vector<float>>(AudioOutput::Synthesise(clip));
        cache.emplace(&clip, made);
        return made;
    }

    // Returns a gain factor from 0 to 1, not metres. A 2D source, or a scene without a main
    // camera, is heard in full.
    float Distance(const AudioSource& source) const {
        if (source.spatialBlend <= 0.0f) return 1.0f;
        const Camera* listener = Camera::main();
        if (!listener) return 1.0f;
        return SpatialGain(source, Vector3::Distance(listener->transform().position(),
                                                     source.transform().position()));
    }

    void Played(const AudioSource& source, const AudioClip& clip, float volume, bool oneShot) override {
        Voice v;
        v.samples = SamplesOf(clip);
        // Worked out once per play: moving, muting or changing the volume afterwards does not
        // alter a voice already running.
        v.gain = std::clamp(volume, 0.0f, 1.0f) * Distance(source) * (source.mute ? 0.0f : 1.0f);
        v.loop = !oneShot && source.loop;
        v.oneShot = oneShot;
        v.music = IsMusic(clip.name());
        v.source = &source;
        // The clip plays for its own length, the synthesised loop repeating under a long one.
        v.remaining = std::max(v.samples->size(),
                               static_cast<std::size_t>(std::max(clip.length(), 0.0f) * AudioOutput::kSampleRate));
        // Taken only after the samples are made, so synthesis never holds up the audio thread.
        SDL_LockAudioDevice(device);
        // A crowd of sounds: the oldest one-shot gives way.
        if (voices.size() >= 64) voices.erase(voices.begin());
        voices.push_back(std::move(v));
        SDL_UnlockAudioDevice(device);
    }

    void Stopped(const AudioSource& source, bool oneShotsToo) override {
        SDL_LockAudioDevice(device);
        std::erase_if(voices, [&](const Voice& v) {
            return v.source == &source && (oneShotsToo || !v.oneShot);
        });
        SDL_UnlockAudioDevice(device);
    }

    void Paused(const AudioSource& source, bool paused) override {
        SDL_LockAudioDevice(device);
        for (Voice& v : voices)
            if (v.source == &source && !v.oneShot) v.paused = paused;
        SDL_UnlockAudioDevice(device);
    }

    // On SDL's audio thread, with the device lock held.
    void Mix(float* out, int frames) {
        // SDL does not clear the buffer, and the voices below are added to it, so it must start
        // silent.
        std::fill(out, out + frames * 2, 0.0f);
        const bool music = musicOn.load(), sound = soundOn.load();
        for (Voice& v : voices) {
            if (v.paused) continue;
            const bool audible = v.music ? music : sound;
            const std::vector<float>& s = *v.samples;
            if (s.empty()) {
                v.loop = false;
                v.remaining = 0;
                continue;
            }
            for (int i = 0; i < frames; ++i) {
                if (!v.loop && v.remaining == 0) break;
                // A 30-second clip over 8 seconds of samples starts again at 8, 16 and 24 and ends
                // 6 seconds into the fourth pass.
                if (v.position >= s.size()) v.position = 0;
                // Muted voices still advance, so they stay in time with the game.
                const float x = audible ? s[v.position] * v.gain : 0.0f;
                out[2 * i] += x;
                out[2 * i + 1] += x;
                ++v.position;
                // A looping voice can reach 0 and go on, so the test keeps the unsigned counter
                // from wrapping.
                if (v.remaining > 0) --v.remaining;
            }
        }
        std::erase_if(voices, [](const Voice& v) { return !v.loop && v.remaining == 0; });
        // Headroom for a firefight: several reports at once stay clear of clipping.
        for (int i = 0; i < frames * 2; ++i)
            out[i] = std::clamp(out[i] * kMasterGain, -1.0f, 1.0f);
    }

    static void Callback(void* self, Uint8* stream, int bytes) {
        static_cast<Mixer*>(self)->Mix(reinterpret_cast<float*>(stream),
                                       bytes / static_cast<int>(2 * sizeof(float)));
    }
};

std::unique_ptr<AudioOutput> AudioOutput::Open(std::string& problem) {
    problem.clear();
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) {
        problem = std::string("no sound: ") + SDL_GetError();
        return nullptr;
    }
    std::unique_ptr<AudioOutput> out(new AudioOutput());
    out->mixer_ = std::make_unique<Mixer>();
    SDL_AudioSpec want{}, have{};
    want.freq = kSampleRate;
    want.format = AUDIO_F32SYS;
    want.channels = 2;
    want.samples = 1024;
    want.callback = &Mixer::Callback;
    want.userdata = out->mixer_.get();
    // The final 0 allows no change of format, so SDL converts if the device differs and Mix can
    // rely on stereo floats at kSampleRate.
    out->mixer_->device = SDL_OpenAudioDevice(nullptr, 0, &want, &have, 0);
    if (!out->mixer_->device) {
        problem = std::string("no sound device: ") + SDL_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return nullptr;
    }
    audio_detail::SetOutput(out->mixer_.get());
    out->Update();
    // SDL opens the device paused, so no callback has run yet; starting it last means the switches
    // are already read when mixing begins.
    SDL_PauseAudioDevice(out->mixer_->device, 0);
    return out;
}

AudioOutput::~AudioOutput() {
    if (!mixer_) return;
    // Detached first so no source reaches the mixer while it is being torn down; closing the
    // device then ends the callback before mixer_ is freed.
    audio_detail::SetOutput(nullptr);
    if (mixer_->device) SDL_CloseAudioDevice(mixer_->device);
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// A stored 0 means on and anything else off. Changes to the preferences are heard only after the
// next call.
void AudioOutput::Update() {
    mixer_->musicOn = PlayerPrefs::GetInt("music") == 0;
    mixer_->soundOn = PlayerPrefs::GetInt("sound") == 0;
}

// Fills the cache ahead of time, so a first play does not have to synthesise its clip on the spot.
void AudioOutput::PrepareRegisteredClips() {
    for (const AudioClip* clip : AudioClip::All())
        mixer_->SamplesOf(*clip);
}

}  // namespace sable
