// Publishes the player and enemy tags and the player object for the rest of the level: enemy
// sensing compares colliders against the published player tag.
#pragma once

#include <string>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class GameManager_References final : public Component {
public:
    GameManager_References();

    std::string playerTag = "Player";
    std::string enemyTag = "Enemy";

    // Copies for global use, published when a GameManager_References is enabled; cleared by
    // Engine::Reset.
    static inline std::string _playerTag;
    static inline std::string _enemyTag;
    static inline Ref<SceneObject> _player;  // the first active object with the player tag

    // Publishes the tags and the player; an empty tag is warned about and published as is.
    void OnEnable() override;
};

}  // namespace sable
