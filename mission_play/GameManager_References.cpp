#include "mission_play/GameManager_References.h"

#include "platform/core/engine.h"
#include "platform/core/log.h"

namespace sable {
namespace {

// The published values are class-wide; a fresh world (Engine::Reset) must not see the last
// level's player.
void HookResetOnce() {
    static const bool hooked = [] {
        Engine::OnReset([] {
            GameManager_References::_playerTag.clear();
            GameManager_References::_enemyTag.clear();
            GameManager_References::_player.Reset();
        });
        return true;
    }();
    (void)hooked;
}

}  // namespace

GameManager_References::GameManager_References() {
    HookResetOnce();
}

void GameManager_References::OnEnable() {
    if (playerTag.empty())
        Log::Warning("Please type in the name of the player tag in the GameManager_Reference");
    if (enemyTag.empty())
        Log::Warning("Please type in the name of the enemy tag in the GameManager_Reference");
    _playerTag = playerTag;
    _enemyTag = enemyTag;
    _player = SceneObject::FindWithTag(_playerTag);
}

}  // namespace sable
