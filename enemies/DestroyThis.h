// Clears a vehicle wreck away: at start its wheels come loose (they stay where they are in the
// world), and after DestoryTime game seconds the wheels and the wreck are destroyed.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class DestroyThis final : public Component {
public:
    DestroyThis();

    float DestoryTime = 5.0f;              // game seconds the wreck stays
    std::vector<Ref<SceneObject>> Wheels;  // detached at start, destroyed with the wreck

    void Start() override;
    // Destroys every wheel, then this object. Called by name after DestoryTime.
    void DestroyThisObject();
};

}  // namespace sable
