/*
 * Plays music and sound effects through five audio sources, checking the stored flags at the
 * moment a sound is asked for. Awake claims the single instance, gathers the sources and registers
 * with SoundHooks; registered_ records that this was done, and Start and OnDestroy act only then.
 * Music and typing are set as a source's clip, while click, death and hit sounds go out as
 * one-shots.
 */
#include "menus/SoundController.h"

#include "menus/SoundManager.h"

namespace sable {
namespace {

AudioSource& AddQuietSource(SceneObject& object) {
    AudioSource& source = object.AddComponent<AudioSource>();
    source.playOnAwake = false;
    return source;
}

}  // namespace

void SoundController::Awake() {
    // A copy that loses the claim leaves before adding sources or registering, and its registered_
    // stays false.
    if (!Service::Claim(this)) return;
    AudioSource* own = GetComponent<AudioSource>();
    if (!own) own = &AddQuietSource(gameObject());
    audioSource = own;
    hitSoundSource = &AddQuietSource(gameObject());
    typeSoundSource = &AddQuietSource(gameObject());
    typeSoundSource2 = &AddQuietSource(gameObject());
    typeSoundSource3 = &AddQuietSource(gameObject());
    SoundHooks::SetProvider(this, &gameObject());
    registered_ = true;
}

void SoundController::Start() {
    if (registered_) PlayMainMenuMusic();
}

void SoundController::OnDestroy() {
    // Without the test, destroying a surplus copy would unregister the controller still in use.
    if (registered_) SoundHooks::SetProvider(nullptr);
}

void SoundController::PlayMusic(const AudioClip* clip, float volume) {
    // The flag is read only when music starts; silencing music already playing takes StopMusic.
    if (!SoundManager::isMusicOn()) return;
    AudioSource* source = audioSource.Get();
    if (!source || !clip) return;
    source->clip = clip;
    source->volume = volume;
    source->Play();
}

void SoundController::PlayMainMenuMusic() {
    PlayMusic(mainMenuBg, kMainMenuMusicVolume);
}

void SoundController::PlayInGameMusic() {
    PlayMusic(inGameBg, kInGameMusicVolume);
}

void SoundController::StopMusic() {
    // There is no flag test, so music can still be stopped after the flag has been turned off.
    if (AudioSource* source = audioSource.Get()) source->Stop();
}

void SoundController::PlayButtonClick() {
    if (!SoundManager::isSoundOn()) return;
    // Shares the music's source, but as a one-shot it leaves the clip assigned there alone.
    if (AudioSource* source = audioSource.Get()) source->PlayOneShot(buttonClickClip);
}

void SoundController::PlayerDeathSound() {
    if (!SoundManager::isSoundOn()) return;
    if (AudioSource* source = audioSource.Get()) source->PlayOneShot(playerHitByEnemy);
}

void SoundController::PlayHitSound() {
    if (!SoundManager::isSoundOn()) return;
    if (AudioSource* source = hitSoundSource.Get()) source->PlayOneShot(HitSound);
}

// Each typing source is tested on its own, so a sound still playing on one does not hold back the
// other two.
void SoundController::PlayType(const Ref<AudioSource>& ref) {
    if (!SoundManager::isSoundOn() || !typeSound) return;
    AudioSource* source = ref.Get();
    // The typing sound is played as the source's clip, so that "still playing" can be seen.
    if (!source || source->isPlaying()) return;
    source->clip = typeSound;
    source->Play();
}

void SoundController::PlaytypeSound() {
    PlayType(typeSoundSource);
}
void SoundController::PlaytypeSound2() {
    PlayType(typeSoundSource2);
}
void SoundController::PlaytypeSound3() {
    PlayType(typeSoundSource3);
}

void SoundController::PlaytypeSound(int num) {
    if (num == 1) PlaytypeSound();
    if (num == 2) PlaytypeSound2();
    if (num == 3) PlaytypeSound3();
}

}  // namespace sable
