// The one audio player of the run: menu and level music, button clicks, the player-death, hit
// and typing sounds. It registers itself with SoundHooks, so the level's screens reach it
// without knowing the menus; every sound obeys the stored music and sound flags.
#pragma once

#include "mission_play/SoundHooks.h"
#include "platform/audio/audio.h"
#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {

class SoundController final : public Component, public SoundProvider {
public:
    using Service = SingleService<SoundController>;
    // The registered instance, else the first live one in the loaded scenes; nullptr when none.
    static SoundController* Instance() { return Service::Instance(); }

    // --- clips, set in the scene (a missing clip plays nothing) ---
    const AudioClip* buttonClickClip = nullptr;
    const AudioClip* mainMenuBg = nullptr;
    const AudioClip* inGameBg = nullptr;
    const AudioClip* playerHitByEnemy = nullptr;
    const AudioClip* HitSound = nullptr;
    const AudioClip* typeSound = nullptr;

    // The object's own source (music, clicks, death sound) and the four added when created.
    Ref<AudioSource> audioSource;
    Ref<AudioSource> hitSoundSource;
    Ref<AudioSource> typeSoundSource;
    Ref<AudioSource> typeSoundSource2;
    Ref<AudioSource> typeSoundSource3;

    // Volumes of the two musics.
    static constexpr float kMainMenuMusicVolume = 0.129f;
    static constexpr float kInGameMusicVolume = 0.5f;

    // The first controller becomes the instance and survives scene loads; a later copy
    // destroys itself. Takes its own source and adds the four further ones.
    void Awake() override;
    // Starts the main-menu music.
    void Start() override;
    void OnDestroy() override;

    // Menu music as the current clip, only while music is on.
    void PlayMainMenuMusic();
    // Level music as the current clip, only while music is on.
    void PlayInGameMusic() override;
    // Stops whatever music plays.
    void StopMusic() override;
    // The click, once, while sound effects are on.
    void PlayButtonClick() override;
    void PlayerDeathSound();
    void PlayHitSound() override;
    // The typing sound on the first, second or third typing source, dropped while that source
    // still plays one; only while sound effects are on.
    void PlaytypeSound();
    void PlaytypeSound2();
    void PlaytypeSound3();
    // num 1..3: PlaytypeSound, PlaytypeSound2, PlaytypeSound3; other numbers play nothing.
    void PlaytypeSound(int num) override;

private:
    void PlayMusic(const AudioClip* clip, float volume);
    void PlayType(const Ref<AudioSource>& source);
    bool registered_ = false;
};

}  // namespace sable
