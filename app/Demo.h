// Demos: a game recorded frame by frame (the seed, the build, what the input source gave each
// frame and every tap on a button or drag of a slider before it), so that it can be played back
// headless and checked against the outcome it recorded.
//
// The file is text, one record a line:
//   sableops-demo 1
//   build <identity>            seed <n>            screen <w> <h>
//   start <mission> <level> <levels>
//   pref <key> <type> <value>                                  the save at the start
//   f <keys hex> <mouse x> <mouse y> [<name>=<axis>[!]]...      one per frame; ! = held
//   tap <object path> | drag <object path> <value>               before the next frame
//   level <result> <kills> <coins>                               each level's outcome
//   end <frames> <trace checksum>
#pragma once

#include <bitset>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/input/input.h"
#include "platform/services/prefs.h"

namespace sable {

class Component;

// The identity of this build: a demo from another build is refused.
std::string BuildIdentity();

struct DemoGesture {
    std::string path;  // names from the root, '/'-separated
    bool drag = false;
    float value = 0;
};

struct DemoFrame {
    std::bitset<static_cast<std::size_t>(KeyCode::Count)> keys;
    Vector3 mouse;
    std::vector<std::pair<std::string, float>> axes;  // name and value
    std::vector<std::string> buttons;                 // held names
    std::vector<DemoGesture> gestures;                // made before this frame
};

struct DemoLevel {
    std::string result;
    int kills = 0;
    int coins = 0;
    friend bool operator==(const DemoLevel&, const DemoLevel&) = default;
};

struct Demo {
    std::string build;
    std::uint64_t seed = 1;
    int screenWidth = 1280, screenHeight = 720;
    std::string mission;
    int level = 1, levels = 1;
    // The player's save as it stood when the game began, so the replay starts from the same.
    std::vector<std::pair<std::string, PrefValue>> save;
    std::vector<DemoFrame> frames;
    std::vector<DemoLevel> outcome;
    std::uint64_t checksum = 0;

    // Reads a demo; std::nullopt and what is wrong with it (naming the file and line) when it is
    // not a complete demo of this build.
    static std::optional<Demo> Load(const std::filesystem::path& file, std::string& problem);
    // Writes the demo via a temporary file renamed into place. "" or what went wrong.
    std::string Save(const std::filesystem::path& file) const;
};

// The path of `c`'s object from its root, as a demo stores it.
std::string GesturePath(const Component& c);

// Input that a demo feeds back frame by frame (then nothing once it runs out).
class DemoInput final : public InputSource {
public:
    explicit DemoInput(const Demo& demo) : demo_(demo) {}
    // The gestures recorded before the next frame, made now; false when the demo is done.
    bool ApplyGestures();
    void Sample(InputFrame& frame) override;
    std::size_t frame() const { return next_; }

private:
    const Demo& demo_;
    std::size_t next_ = 0;
};

// Wraps the live input source, copying every frame it gives into the demo.
class DemoRecorder final : public InputSource {
public:
    DemoRecorder(Demo& demo, InputSource* live) : demo_(demo), live_(live) {}
    void Sample(InputFrame& frame) override;
    // A gesture made now: it belongs to the frame about to run.
    void Gesture(const Component& widget, float value);

private:
    Demo& demo_;
    InputSource* live_;
    std::vector<DemoGesture> pending_;
};

// FNV-1a, for the trace checksum.
std::uint64_t Checksum(const std::string& bytes);

}  // namespace sable
