// Animation state-machine parameters (Animator) and clip animations (Animation).
//
// Headless there are no poses: an Animator is the parameter set the game writes and the
// animation graph would read, plus a record of what was fired and played; an Animation knows
// which clip plays and until when, on game time.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/scene.h"

namespace sable {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };

// A parameter as the animation graph declares it (read-only view).
struct AnimatorParameter {
    std::string name;
    int nameHash = 0;  // Animator::StringToHash(name)
    AnimatorParameterType type = AnimatorParameterType::Float;
};

// The parameters of an animation graph. The template declares them (AddParameter); the game
// sets and reads them by name or by hash. Using a name the graph does not declare, or with
// another type than declared, logs a warning once per name on this animator and does nothing
// (reads give 0 / false), as on the familiar engine.
class Animator : public Component {
public:
    // Playback speed multiplier of the graph (recorded; 1 = normal).
    float speed = 1.0f;

    // Stable 32-bit hash of a parameter or state name (the same on every run and machine).
    static int StringToHash(std::string_view name);

    // Declares a parameter with a zero / false value. Declaring a name again replaces its type
    // and resets its value and trigger count.
    void AddParameter(std::string name, AnimatorParameterType type);
    bool HasParameter(std::string_view name) const { return HasParameter(StringToHash(name)); }
    bool HasParameter(int nameHash) const;
    // Declared parameters, in declaration order. Transient: do not store.
    const std::vector<AnimatorParameter>& parameters() const { return declared_; }

    // Parameter values by name or by hash; unknown or mistyped names as the class says.
    void SetBool(std::string_view name, bool value) { SetBool(StringToHash(name), value, name); }
    void SetBool(int nameHash, bool value) { SetBool(nameHash, value, {}); }
    bool GetBool(std::string_view name) const { return GetBool(StringToHash(name), name); }
    bool GetBool(int nameHash) const { return GetBool(nameHash, {}); }
    void SetInteger(std::string_view name, int value) {
        SetInteger(StringToHash(name), value, name);
    }
    void SetInteger(int nameHash, int value) { SetInteger(nameHash, value, {}); }
    int GetInteger(std::string_view name) const { return GetInteger(StringToHash(name), name); }
    int GetInteger(int nameHash) const { return GetInteger(nameHash, {}); }
    void SetFloat(std::string_view name, float value) { SetFloat(StringToHash(name), value, name); }
    void SetFloat(int nameHash, float value) { SetFloat(nameHash, value, {}); }
    float GetFloat(std::string_view name) const { return GetFloat(StringToHash(name), name); }
    float GetFloat(int nameHash) const { return GetFloat(nameHash, {}); }

    // Sets the trigger and counts the firing. A trigger stays set until ResetTrigger or
    // ConsumeTrigger (the graph taking it).
    void SetTrigger(std::string_view name) { SetTrigger(StringToHash(name), name); }
    void SetTrigger(int nameHash) { SetTrigger(nameHash, {}); }
    void ResetTrigger(std::string_view name) { ResetTrigger(StringToHash(name), name); }
    void ResetTrigger(int nameHash) { ResetTrigger(nameHash, {}); }
    // Whether the trigger is set now.
    bool GetTrigger(std::string_view name) const { return GetTrigger(StringToHash(name), name); }
    bool GetTrigger(int nameHash) const { return GetTrigger(nameHash, {}); }
    // Clears the trigger; true when it was set.
    bool ConsumeTrigger(std::string_view name);
    // How many times SetTrigger fired it since it was declared (0 for unknown names, no warning).
    int TriggerCount(std::string_view name) const;

    // Jumps to the named state of the graph; recorded as currentState().
    void Play(std::string_view stateName) { currentState_ = stateName; }
    // Blends to the named state over `duration` seconds; headless, the same as Play.
    void CrossFade(std::string_view stateName, float /*duration*/) { Play(stateName); }
    // The state last given to Play / CrossFade; empty before any.
    const std::string& currentState() const { return currentState_; }

private:
    struct Value {
        float f = 0;
        int i = 0;
        bool b = false;
        int fired = 0;
    };
    // The parameter of that hash and type, or nullptr after warning (once per hash).
    Value* Lookup(int hash, AnimatorParameterType type, std::string_view name) const;
    void SetBool(int hash, bool value, std::string_view name);
    bool GetBool(int hash, std::string_view name) const;
    void SetInteger(int hash, int value, std::string_view name);
    int GetInteger(int hash, std::string_view name) const;
    void SetFloat(int hash, float value, std::string_view name);
    float GetFloat(int hash, std::string_view name) const;
    void SetTrigger(int hash, std::string_view name);
    void ResetTrigger(int hash, std::string_view name);
    bool GetTrigger(int hash, std::string_view name) const;

    // A parameter as the game's frame looks it up: its hash in a small array of its own, its
    // type and value beside it, so a lookup reads a line or two rather than the declarations'
    // names.
    struct Slot {
        AnimatorParameterType type = AnimatorParameterType::Float;
        Value value;
    };
    std::vector<AnimatorParameter> declared_;
    std::vector<int> hashes_;         // parallel to declared_
    mutable std::vector<Slot> slots_;  // parallel to declared_
    mutable std::vector<int> warned_;    // hashes already warned about
    std::string currentState_;
};

// Clip animations played on game time (they freeze while the time scale is 0). One clip plays
// at a time: playing another stops the current one.
class Animation : public Component {
public:
    // The default clip (Play() without a name); the first added clip when left empty.
    std::string clip;
    // Plays the default clip whenever the component becomes enabled and active.
    bool playAutomatically = true;

    // Adds a clip of `lengthSeconds` (negative / NaN count as 0), or updates the one of that
    // name. A looping clip plays until stopped or replaced.
    void AddClip(std::string name, float lengthSeconds, bool loop = false);
    bool HasClip(std::string_view name) const { return Index(name) >= 0; }

    // Starts the named clip from its beginning (restarting it when it plays); false for an
    // unknown name, which changes nothing.
    bool Play(std::string_view name);
    bool Play() { return Play(clip); }
    // Blends into the named clip; headless, the same as Play.
    bool CrossFade(std::string_view name, float /*fadeLength*/ = 0.3f) { return Play(name); }
    void Stop() { playing_ = -1; }

    // True while the named clip plays: from Play until its length has passed in game time.
    bool IsPlaying(std::string_view name) const;
    // True while any clip plays.
    bool isPlaying() const;
    // Progress of the named clip: game seconds since it started over its length. A clip that
    // ran to its end reads 1 until Stop or another Play (so "past 0.99" checks see the end); a
    // looping clip goes beyond 1. 0 for a clip not started since, or with no length.
    float NormalizedTime(std::string_view name) const;
    // Length of the named clip in seconds; 0 for an unknown name.
    float GetClipLength(std::string_view name) const;
    // Names of the clips, in the order added.
    std::vector<std::string> clipNames() const;

    // Lifecycle: enabling plays the default clip when playAutomatically is set; disabling
    // stops.
    void OnEnable() override;
    void OnDisable() override { Stop(); }

private:
    struct Clip {
        std::string name;
        float length = 0;
        bool loop = false;
    };
    int Index(std::string_view name) const;
    bool Running(int index) const;
    std::vector<Clip> clips_;
    int playing_ = -1;
    double startTime_ = 0;  // Time::timeAsDouble() at Play
};

}  // namespace sable
