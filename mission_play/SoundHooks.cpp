/*
 * Passes sound requests to one registered provider and drops them when there is none. Each request
 * first resolves the provider through its owner's handle, so one whose owner is gone is not
 * called. Clicks, hits and numbered sounds also need the sound preference on; the music calls do
 * not check it here.
 */
#include "mission_play/SoundHooks.h"

#include "mission_play/PrefKeys.h"
#include "platform/core/engine.h"
#include "platform/core/object.h"
#include "platform/services/prefs.h"

namespace sable {
namespace {

struct Registration {
    SoundProvider* provider = nullptr;
    Handle owner;  // generation 0: no owner to watch
    bool watchesOwner = false;
};

Registration& State() {
    static Registration state;
    // A static initialiser runs once, so the reset handler is registered a single time however
    // often State() is called.
    static bool hooked = [] {
        Engine::OnReset([] { state = {}; });
        return true;
    }();
    (void)hooked;
    return state;
}

// The provider, or nullptr once its owner has gone (a destroyed one counts as none).
SoundProvider* Provider() {
    Registration& s = State();
    if (!s.provider) return nullptr;
    if (s.watchesOwner) {
        const Object* owner = handles::Resolve(s.owner);
        if (!owner || owner->IsDestroyPending()) return nullptr;
    }
    return s.provider;
}

}  // namespace

void SoundHooks::SetProvider(SoundProvider* provider, const Object* owner) {
    Registration& s = State();
    s.provider = provider;
    // Without an owner, the provider counts as present until another call replaces it or an engine
    // reset clears the registration.
    s.watchesOwner = provider && owner;
    s.owner = s.watchesOwner ? owner->GetHandle() : Handle{};
}

bool SoundHooks::HasSoundController() {
    return Provider() != nullptr;
}

bool SoundHooks::isSoundOn() {
    return PlayerPrefs::GetInt(prefkeys::sound) == 0;
}

void SoundHooks::PlayButtonClick() {
    if (SoundProvider* p = Provider(); p && isSoundOn()) p->PlayButtonClick();
}

void SoundHooks::PlayInGameMusic() {
    if (SoundProvider* p = Provider()) p->PlayInGameMusic();
}

void SoundHooks::StopMusic() {
    if (SoundProvider* p = Provider()) p->StopMusic();
}

void SoundHooks::PlayHitSound() {
    if (SoundProvider* p = Provider(); p && isSoundOn()) p->PlayHitSound();
}

void SoundHooks::PlaytypeSound(int num) {
    if (num < 1 || num > 3) return;
    if (SoundProvider* p = Provider(); p && isSoundOn()) p->PlaytypeSound(num);
}

}  // namespace sable
