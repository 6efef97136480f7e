// Sound for the window build: AudioSource plays mixed through SDL audio, each clip synthesised
// from its name when the game first plays it (the game ships no recorded sounds), with the
// source's volume, the listener's distance for 3D sources, and the stored music and sound
// switches ("music" and "sound": 0 or absent on, anything else off).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace sable {

class AudioClip;

class AudioOutput {
public:
    // Opens the default output device (whatever SDL_AUDIODRIVER names; "disk" writes the mixed
    // samples to SDL_DISKAUDIOFILE) and installs itself as the sources' output. nullptr and the
    // reason when there is no device.
    static std::unique_ptr<AudioOutput> Open(std::string& problem);
    ~AudioOutput();
    AudioOutput(const AudioOutput&) = delete;
    AudioOutput& operator=(const AudioOutput&) = delete;

    // Once a frame on the main thread: reads the stored switches.
    void Update();
    // Synthesises every clip registered so far, so the first play does not stall a frame.
    void PrepareRegisteredClips();

    static constexpr int kSampleRate = 48000;
    // The samples the game makes for `clip` (mono, -1..1, kSampleRate a second).
    static std::vector<float> Synthesise(const AudioClip& clip);

private:
    AudioOutput() = default;
    struct Mixer;
    std::unique_ptr<Mixer> mixer_;
};

}  // namespace sable
