// Shared vocabulary of the scripted enemy soldiers: the controller's posture, what a walk does
// at the end of its path, and the tactic codes designers list per soldier for an alert.
#pragma once

namespace sable {

// The controller's posture. Values are stored by the level editor; keep them.
enum class EnemyState {
    Walking = 0,         // moving at walk speed
    Running = 1,         // moving at run speed
    Shooting = 2,        // firing posture: turns toward the target every frame
    ChangePosition = 3,  // kept for level data; never entered
    IdleState = 4,       // crouched, hiding or waiting
};

// What a walk does at the end of its path. Values are stored by the level editor; keep them.
enum class LoopType {
    none = 0,      // walk the path once and stop at its last waypoint
    loop = 1,      // back to the first waypoint (walked when closeLoop, else a teleport), again
    pingPong = 2,  // to the end, back to the start, and so on
    random = 3,    // shuffled order, reshuffled after every pass from where the soldier stands
    AI = 4,        // combat mode: patrol with pauses; on alert, attack positions and gunfire
};

// Tactic codes of Enemy_Controller::Hide_And_Fire, taken one per cycle at an attack position
// after the opening fire. Any other value behaves like CrouchFire without the crouch.
namespace TacticCode {
inline constexpr int MoveOn = 0;       // stand up, leave the firing posture, run to the next
inline constexpr int DuckAndFire = 1;  // duck, wait, come up and fire again, take the next
inline constexpr int DuckAndWait = 2;  // duck and wait in cover, then go on
inline constexpr int CrouchFire = 3;   // the opening fire is done crouching; nothing more
}  // namespace TacticCode

}  // namespace sable
