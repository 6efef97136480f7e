// What the window build's mixer makes, heard through SDL's disk audio driver: the mixed samples
// are written to a scratch file while the capture is open, and read back when it closes.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/audio/audio_output.h"

namespace sable::tests {

class DiskAudio {
public:
    // Opens the mixer on the disk driver; ok() is false (with the reason) when there is none.
    DiskAudio() {
        static int serial = 0;
        file_ = std::filesystem::temp_directory_path() /
                ("sable_disk_audio_" + std::to_string(::getpid()) + "_" + std::to_string(++serial) + ".raw");
        ::setenv("SDL_AUDIODRIVER", "disk", 1);
        ::setenv("SDL_DISKAUDIOFILE", file_.c_str(), 1);
        output_ = AudioOutput::Open(problem_);
    }
    ~DiskAudio() {
        output_.reset();
        std::error_code ignored;
        std::filesystem::remove(file_, ignored);
        ::unsetenv("SDL_AUDIODRIVER");
        ::unsetenv("SDL_DISKAUDIOFILE");
    }
    DiskAudio(const DiskAudio&) = delete;
    DiskAudio& operator=(const DiskAudio&) = delete;

    bool ok() const { return output_ != nullptr; }
    const std::string& problem() const { return problem_; }

    // Lets the device mix for `seconds` of wall-clock time.
    static void Listen(double seconds) {
        std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }

    // Closes the device and returns the loudest sample it wrote (either channel).
    float ClosePeak() {
        output_.reset();
        return PeakOf(file_);
    }

    // The loudest of the float samples in a file SDL's disk driver wrote.
    static float PeakOf(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        float peak = 0;
        for (std::size_t i = 0; i + sizeof(float) <= bytes.size(); i += sizeof(float)) {
            float v;
            std::memcpy(&v, bytes.data() + i, sizeof v);
            if (std::isfinite(v)) peak = std::max(peak, std::abs(v));
        }
        return peak;
    }

private:
    std::filesystem::path file_;
    std::string problem_;
    std::unique_ptr<AudioOutput> output_;
};

}  // namespace sable::tests
