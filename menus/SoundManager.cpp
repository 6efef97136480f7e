/*
 * Reads and writes two integer preferences directly and caches nothing, so each query sees the
 * last stored value; the setters store any integer unchecked.
 */
#include "menus/SoundManager.h"

#include "mission_play/PrefKeys.h"
#include "platform/services/prefs.h"

namespace sable {

bool SoundManager::isMusicOn() {
    return PlayerPrefs::GetInt(prefkeys::music) == 0;
}

bool SoundManager::isSoundOn() {
    return PlayerPrefs::GetInt(prefkeys::sound) == 0;
}

void SoundManager::setMusic(int value) {
    PlayerPrefs::SetInt(prefkeys::music, value);
}

void SoundManager::setSound(int value) {
    PlayerPrefs::SetInt(prefkeys::sound, value);
}

}  // namespace sable
