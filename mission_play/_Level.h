// One typed level as its level object lays it out (editor data): where the player starts and
// walks to, the waves with the kills that end each, the rockets handed out, the special tasks,
// the begin panel's target and the extraction point. The per-wave arrays may be shorter than
// the waves: a missing entry reads as 0 / false.
#pragma once

#include <vector>

#include "mission_play/_LevelType.h"
#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

struct _Level {
    // Where the player is placed at the start (position and rotation).
    Ref<SceneObject> playerPos;
    // The player walks on to new positions during the level.
    bool isPlayerMove = false;
    // Per wave; non-zero: the player walks on when this wave starts.
    std::vector<int> PlayerMove;
    // The positions the player walks to, in order.
    std::vector<Ref<SceneObject>> PlayerPos;
    // The player stands still: no joystick, and the body is frozen shortly after the start.
    bool ifPlayerStanding = false;
    _LevelType levelType = _LevelType::Shooting;
    // The first wave is alerted at the start.
    bool isEnemyAlertOnStart = false;
    // One group per wave; the children of a group are its enemies.
    std::vector<Ref<SceneObject>> Enemies;
    // Per wave: kills that end it (counted over the whole level, not only this group).
    std::vector<int> nextWave;
    // The level hands out rockets, in the waves marked in hasRGPIn.
    bool hasRGP = false;
    std::vector<bool> hasRGPIn;
    int totalRGP = 0;
    // Special tasks (bombs, hostages, marked targets) still to do.
    bool isSpecialTask = false;
    int totalSpecialTask = 0;
    // When set, the level starts behind the begin panel and this object.
    Ref<SceneObject> ShowTargetOnStart;
    // When set, killing every enemy does not win the level.
    Ref<SceneObject> GoToExractionPoint;
};

}  // namespace sable
