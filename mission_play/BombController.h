// A bomb of a typed level: its countdown runs on the HUD's timer, the player defuses it by
// staying in contact with it for StayTime seconds (the hold-to-act bar fills meanwhile), and when
// the countdown runs out the bomb sites explode and the level is lost.
#pragma once

#include <string>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class _LevelManager;

class BombController final : public Component {
public:
    // --- settings (editor values) and state ---
    // Seconds left on the countdown; the editor sets the starting value.
    float totalTimeToDefuse = 60.0f;
    // Explosion effect shown when the countdown runs out.
    Ref<SceneObject> MainBombObject;
    // Bomb sites; each carries an ExplosiveObject, set off when the countdown runs out.
    std::vector<Ref<SceneObject>> allBombSpots;
    // The bomb is finished (defused or exploded).
    bool statusOfThisObject = false;
    // The countdown's parts for display, and the last text.
    float minutes = 0.0f;
    float seconds = 0.0f;
    std::string tempTimeText;
    // Seconds of contact needed to defuse, and the contact time gathered so far.
    float StayTime = 3.0f;
    float tempStay = 0.0f;
    bool isdefused = false;

    // Shown on the timer when the countdown no longer runs.
    static constexpr std::string_view kStoppedText = "00+00";

    // While counting: the controller's timer shows GetTotalTimeToDefuse.
    void Update() override;

    // Contact with the player's body, on every physics step of it (true) and once when it ends
    // (false). Gathers contact time and defuses.
    void PlayerEnterToDefuse(bool isStartDefuse);
    // Advances the countdown by the frame's game time and returns the text to show ("mm:ss",
    // or "00+00" once the level is won or the bomb is finished); explodes at zero.
    std::string GetTotalTimeToDefuse();

private:
    void Explode();
    void Defused();
};

// The countdown text for `secondsLeft`: whole minutes and seconds, each rounded half to even
// and written with two digits at least ("02:05" for 125.3; "00:60" for 59.6).
std::string BombTimeText(float secondsLeft);

// The typed flow of the running level, or nullptr.
_LevelManager* CurrentTypedFlow();

}  // namespace sable
