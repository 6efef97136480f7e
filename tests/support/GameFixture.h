// The shared scene fixture: a fresh engine for every test, the game's content on request, scene
// loading, frame stepping, and recorders for log lines and preference writes.
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/Content.h"
#include "content/LevelScene.h"
#include "platform/core/engine.h"
#include "platform/core/log.h"
#include "platform/services/prefs.h"
#include "platform/core/scene.h"

namespace sable::tests {

struct LoggedLine {
    LogLevel level;
    std::string text;
};

struct PrefWrite {
    std::string key;
    PrefType type;
    std::optional<PrefValue> value;  // nullopt for a delete
};

class GameFixture : public ::testing::Test {
protected:
    void SetUp() override {
        Engine::Reset();
        Log::SetEnabled(true);
        Log::SetSink([this](LogLevel level, std::string_view text) {
            logged.push_back({level, std::string(text)});
        });
    }
    void TearDown() override {
        Engine::Reset();
        Log::SetSink(nullptr);
    }

    // Registers the game's scenes and templates from the shipped data files.
    void RegisterGameContent(const ContentOptions& options = {}) { RegisterContent(options); }
    // The game's content with the level scenes "Mission_1", "Mission_2", "Survival" and "Bonus"
    // built as the bare level skeleton (player, controller, HUD, no flow, no soldiers) instead of
    // their real scenes, and without the typed levels' objects: for tests of one piece of a level
    // that bring their own flow, level objects and enemies.
    void RegisterContentWithSkeletonLevel(ContentOptions options = {}) {
        options.typedLevelObjects = false;
        RegisterContent(options);
        for (const char* scene : {"Mission_1", "Mission_2", "Survival", "Bonus"})
            SceneManager::RegisterScene(scene, BuildLevelScene);
    }

    // Loads `scene` at once (between frames) and runs `frames` frames, so every object has
    // awoken, started and updated.
    void LoadScene(std::string_view scene, int frames = 1) {
        SceneManager::LoadSceneImmediate(scene);
        Step(frames);
    }
    // Loads `scene` the way the game does (at the end of a frame) and runs `frames` more.
    void LoadSceneInGame(std::string_view scene, int frames = 1) {
        SceneManager::LoadScene(scene);
        Step(1 + frames);
    }
    void Step(int frames = 1) { Engine::RunFrames(frames); }

    // Records every preference write from now on (until the next Engine::Reset).
    void RecordPrefWrites() {
        prefWrites.clear();
        PlayerPrefs::Store().SetWriteObserver(
            [this](std::string_view key, PrefType type, const std::optional<PrefValue>& value) {
                prefWrites.push_back({std::string(key), type, value});
            });
    }
    std::vector<std::string> WrittenKeys() const {
        std::vector<std::string> keys;
        for (const PrefWrite& w : prefWrites)
            keys.push_back(w.key);
        return keys;
    }

    // Log lines of `level` whose text contains `part`.
    int CountLogged(LogLevel level, std::string_view part) const {
        int n = 0;
        for (const LoggedLine& line : logged)
            if (line.level == level && line.text.find(part) != std::string::npos) ++n;
        return n;
    }

    std::vector<LoggedLine> logged;
    std::vector<PrefWrite> prefWrites;
};

}  // namespace sable::tests
