/*
 * Keeps two kinds of animation state without drawing anything: typed parameters found by hash, and
 * named clips timed against the game clock. Getting or setting a parameter value goes through one
 * lookup, which checks the type and warns once per hash; the trigger count alone bypasses it. Clip
 * playback is just an index and a start time, and whether a clip still runs is worked out when
 * asked, so nothing has to tick each frame.
 */
#include "platform/animation/animation.h"

#include <algorithm>
#include <cmath>

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace sable {
namespace {

std::string_view TypeName(AnimatorParameterType type) {
    switch (type) {
        case AnimatorParameterType::Float:
            return "float";
        case AnimatorParameterType::Int:
            return "int";
        case AnimatorParameterType::Bool:
            return "bool";
        case AnimatorParameterType::Trigger:
            return "trigger";
    }
    return "?";
}

}  // namespace

// --- Animator -----------------------------------------------------------------------------------

int Animator::StringToHash(std::string_view name) {
    // FNV-1a: fixed, so hashes computed once and stored in fields stay valid.
    std::uint32_t h = 2166136261u;
    for (char c : name) {
        // The cast keeps bytes from 0x80 up positive; where char is signed they would otherwise
        // sign-extend and flip the upper bits, giving another hash for the same name.
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    return static_cast<int>(h);
}

// Entries match by hash, not by text, and the three vectors change together so that one index fits
// them all. A push_back may move the slots, so a Value pointer from Lookup must not be kept across
// this call.
void Animator::AddParameter(std::string name, AnimatorParameterType type) {
    int hash = StringToHash(name);
    for (std::size_t i = 0; i < declared_.size(); ++i) {
        if (declared_[i].nameHash == hash) {
            declared_[i].type = type;
            slots_[i] = {type, {}};
            return;
        }
    }
    declared_.push_back({std::move(name), hash, type});
    hashes_.push_back(hash);
    slots_.push_back({type, {}});
}

bool Animator::HasParameter(int nameHash) const {
    return std::find(hashes_.begin(), hashes_.end(), nameHash) != hashes_.end();
}

// Const yet returns a writable Value, which the mutable slots_ allows, so getters and setters can
// share it. A hash already in warned_ stays quiet for either cause, wrong type or missing.
Animator::Value* Animator::Lookup(int hash, AnimatorParameterType type,
                                  std::string_view name) const {
    const auto at = std::find(hashes_.begin(), hashes_.end(), hash);
    Slot* found =
        at != hashes_.end() ? &slots_[static_cast<std::size_t>(at - hashes_.begin())] : nullptr;
    if (found && found->type == type) return &found->value;

    if (std::find(warned_.begin(), warned_.end(), hash) != warned_.end()) return nullptr;
    warned_.push_back(hash);
    std::string label = name.empty() ? "#" + std::to_string(hash) : "'" + std::string(name) + "'";
    if (found)
        Log::Warning("Animator on '" + this->name() + "': parameter " + label + " is a " +
                     std::string(TypeName(found->type)) + ", not a " + std::string(TypeName(type)));
    else
        Log::Warning("Animator on '" + this->name() + "': parameter " + label + " does not exist");
    return nullptr;
}

void Animator::SetBool(int hash, bool value, std::string_view name) {
    if (Value* v = Lookup(hash, AnimatorParameterType::Bool, name)) v->b = value;
}
bool Animator::GetBool(int hash, std::string_view name) const {
    const Value* v = Lookup(hash, AnimatorParameterType::Bool, name);
    return v && v->b;
}
void Animator::SetInteger(int hash, int value, std::string_view name) {
    if (Value* v = Lookup(hash, AnimatorParameterType::Int, name)) v->i = value;
}
int Animator::GetInteger(int hash, std::string_view name) const {
    const Value* v = Lookup(hash, AnimatorParameterType::Int, name);
    return v ? v->i : 0;
}
void Animator::SetFloat(int hash, float value, std::string_view name) {
    if (Value* v = Lookup(hash, AnimatorParameterType::Float, name)) v->f = value;
}
float Animator::GetFloat(int hash, std::string_view name) const {
    const Value* v = Lookup(hash, AnimatorParameterType::Float, name);
    return v ? v->f : 0.0f;
}
void Animator::SetTrigger(int hash, std::string_view name) {
    if (Value* v = Lookup(hash, AnimatorParameterType::Trigger, name)) {
        v->b = true;
        // Firing twice before the trigger is taken leaves one set flag but adds 2 to the count.
        ++v->fired;
    }
}
// Leaves the fired count alone, so TriggerCount still includes a firing that was taken back.
void Animator::ResetTrigger(int hash, std::string_view name) {
    if (Value* v = Lookup(hash, AnimatorParameterType::Trigger, name)) v->b = false;
}
bool Animator::GetTrigger(int hash, std::string_view name) const {
    const Value* v = Lookup(hash, AnimatorParameterType::Trigger, name);
    return v && v->b;
}

bool Animator::ConsumeTrigger(std::string_view name) {
    Value* v = Lookup(StringToHash(name), AnimatorParameterType::Trigger, name);
    if (!v || !v->b) return false;
    v->b = false;
    return true;
}

int Animator::TriggerCount(std::string_view name) const {
    int hash = StringToHash(name);
    for (std::size_t i = 0; i < hashes_.size(); ++i)
        if (hashes_[i] == hash && slots_[i].type == AnimatorParameterType::Trigger)
            return slots_[i].value.fired;
    return 0;
}

// --- Animation ----------------------------------------------------------------------------------

void Animation::AddClip(std::string name, float lengthSeconds, bool loop) {
    // NaN fails every ordered comparison, so it needs its own test; `< 0` alone would let it
    // through.
    float length = (std::isnan(lengthSeconds) || lengthSeconds < 0) ? 0.0f : lengthSeconds;
    if (int i = Index(name); i >= 0) {
        clips_[i].length = length;
        clips_[i].loop = loop;
        return;
    }
    // Must come before the push_back below, which moves the name away.
    if (clip.empty()) clip = name;
    clips_.push_back({std::move(name), length, loop});
}

int Animation::Index(std::string_view name) const {
    for (std::size_t i = 0; i < clips_.size(); ++i)
        if (clips_[i].name == name) return static_cast<int>(i);
    return -1;
}

bool Animation::Running(int index) const {
    // Index gives -1 for an unknown name and playing_ is -1 when stopped, so without the first
    // test the two would match and read clips_[-1].
    if (index < 0 || index != playing_) return false;
    const Clip& c = clips_[index];
    // A non-looping clip of length 0 is never running, as 0 < 0 fails, while a looping one of
    // length 0 is.
    return c.loop || Time::timeAsDouble() - startTime_ < c.length;
}

bool Animation::Play(std::string_view name) {
    int i = Index(name);
    if (i < 0) return false;
    // The index stays valid because clips are only added or updated in place, never removed.
    playing_ = i;
    startTime_ = Time::timeAsDouble();
    return true;
}

bool Animation::IsPlaying(std::string_view name) const {
    return Running(Index(name));
}
bool Animation::isPlaying() const {
    return Running(playing_);
}

float Animation::NormalizedTime(std::string_view name) const {
    int i = Index(name);
    if (i < 0 || i != playing_ || clips_[i].length <= 0) return 0.0f;
    double t = (Time::timeAsDouble() - startTime_) / clips_[i].length;
    // Three seconds into a 2-second clip gives 1.5 when looping and 1 otherwise. The end stays
    // readable because running out does not clear playing_.
    return static_cast<float>(clips_[i].loop ? t : std::min(t, 1.0));
}

float Animation::GetClipLength(std::string_view name) const {
    int i = Index(name);
    return i < 0 ? 0.0f : clips_[i].length;
}

std::vector<std::string> Animation::clipNames() const {
    std::vector<std::string> names;
    names.reserve(clips_.size());
    for (const Clip& c : clips_)
        names.push_back(c.name);
    return names;
}

void Animation::OnEnable() {
    if (playAutomatically && !clip.empty()) Play(clip);
}

}  // namespace sable
