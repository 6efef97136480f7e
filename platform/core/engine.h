// The engine loop: time, the frame order, pluggable systems and the headless runner.
//
// A frame, in order:
//   1. fixed steps due (each: FixedUpdate of components, then every system's FixedStep —
//      physics step, then contact and trigger reports);
//   2. input sampled, web transfers advanced;
//   3. Start of components that have not started, then Update;
//   4. routines resumed (next-frame waits, due game-time and real-time waits, conditions) and
//      due delayed calls;
//   5. systems' PostUpdate (navigation agents move here), then LateUpdate;
//   6. end-of-frame waits;
//   7. pending destroys, then pending scene loads.
// Headless frames are 1/60 s of real time; the fixed step is 0.02 s of game time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace sable {

class Time {
public:
    // Frame step × time scale; inside FixedUpdate and FixedStep, the fixed step.
    static float deltaTime();
    static float unscaledDeltaTime();
    // Game time: the sum of deltaTime; stands still while the time scale is 0.
    static float time();
    static double timeAsDouble();
    static float unscaledTime();
    // The runner's clock: simulated when headless (1/60 s a frame, whatever the time scale).
    static float realtimeSinceStartup();
    static double realtimeAsDouble();
    static float timeScale();
    static void SetTimeScale(float scale);  // negative values are taken as 0
    static float fixedDeltaTime();
    static std::uint64_t frameCount();
};

// A subsystem that takes part in the frame (physics, navigation, ...).
class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void FixedStep(float /*dt*/) {}
    virtual void PostUpdate(float /*dt*/) {}
    virtual void EndFrame() {}
};

class Engine {
public:
    static constexpr double kFrameStep = 1.0 / 60.0;
    static constexpr double kFixedStep = 0.02;

    // A fresh world: every object destroyed (with their OnDisable/OnDestroy), routines, delayed
    // calls, time, input, scenes, templates, systems and application state cleared, the log
    // switched on with its default sink, the preferences back to a fresh in-memory store, the
    // random generator seeded with 1, and every OnReset hook run. Only between frames.
    static void Reset();
    // Run on every Reset (class-wide state of the game's single service objects).
    static void OnReset(std::function<void()> hook);

    static void AddSystem(std::unique_ptr<EngineSystem> system);
    // The system of type T, or nullptr. Asked often (every navigation or physics call goes
    // through it), so the answer is kept until the set of systems changes.
    template <class T>
    static T* GetSystem() {
        static std::uint64_t seen = 0;
        static T* found = nullptr;
        if (seen == systemsGeneration_) return found;
        found = nullptr;
        for (EngineSystem* s : Systems())
            if (auto* t = dynamic_cast<T*>(s)) {
                found = t;
                break;
            }
        seen = systemsGeneration_;
        return found;
    }
    static const std::vector<EngineSystem*>& Systems();

    // --- the headless runner ---
    static void Step();
    static void RunFrames(int frames);
    // Runs frames until `seconds` of real time have passed (the simulated clock).
    static void RunForRealSeconds(double seconds);
    // Runs frames until `seconds` of game time have passed or maxFrames ran; false when cut off.
    static bool RunForGameSeconds(double seconds, int maxFrames = 1'000'000);
    // Runs frames until `done()` holds (checked after each frame); false after maxFrames.
    static bool RunUntil(const std::function<bool()>& done, int maxFrames);
    // Paced: each frame waits for the wall clock to catch up with the simulated real-time
    // clock, so the game runs at real speed. Off (as fast as possible) by default.
    static void SetPacedToWallClock(bool paced);
    // True while inside Step().
    static bool InFrame();

private:
    // Goes up whenever a system is added or the systems are dropped.
    static inline std::uint64_t systemsGeneration_ = 1;
};

}  // namespace sable
