// The sounds the level's screens ask for (button clicks, the in-game music, the result screen's
// hit and typing sounds), as optional calls: until a sound controller registers itself as the
// provider, every call here does nothing.
#pragma once

namespace sable {

class Object;

// What a sound controller offers the game's screens. The sound controller implements it and
// registers with SoundHooks::SetProvider; each operation applies the controller's own music or
// sound condition.
class SoundProvider {
public:
    virtual ~SoundProvider() = default;
    virtual void PlayButtonClick() = 0;
    virtual void PlayInGameMusic() = 0;
    virtual void StopMusic() = 0;
    virtual void PlayHitSound() = 0;
    // num 1, 2 or 3: the first, second or third typing sound.
    virtual void PlaytypeSound(int num) = 0;
};

class SoundHooks {
public:
    // Registers the sound controller (not owned). With `owner` given, the provider counts as
    // gone once that object is destroyed, so a stale provider is never called. nullptr removes
    // it. Cleared by Engine::Reset.
    static void SetProvider(SoundProvider* provider, const Object* owner = nullptr);
    // The sound controller exists.
    static bool HasSoundController();
    // Sound effects are on (stored "sound" is 0 or absent).
    static bool isSoundOn();

    // The button-click sound: only when sound effects are on and the sound controller exists.
    static void PlayButtonClick();
    // The level's music, when the sound controller exists (it plays only while music is on).
    static void PlayInGameMusic();
    // Stops the music, when the sound controller exists.
    static void StopMusic();
    // Hit and typing sounds (num 1..3; other numbers play nothing): only when sound effects are
    // on and the sound controller exists.
    static void PlayHitSound();
    static void PlaytypeSound(int num);
};

}  // namespace sable
