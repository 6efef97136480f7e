// The stored on/off flags of music and sound effects. Class-wide operations, no object: the
// flags live only in the preferences store ("music", "sound": 0 on, also when missing; any
// other value off).
#pragma once

namespace sable {

class SoundManager {
public:
    static bool isMusicOn();
    static bool isSoundOn();
    // Store the flag: 0 on, 1 off.
    static void setMusic(int value);
    static void setSound(int value);
};

}  // namespace sable
