#include "platform/fps/RemoveBody.h"

#include "platform/core/engine.h"

namespace sable {

void RemoveBody::Enable(float stayTime) {
    bodyStayTime = stayTime;
    SetEnabled(true);
    enabledAt_ = Time::time();
}

float RemoveBody::RemovalTime() const {
    return counting_ ? enabledAt_ + bodyStayTime : -1.0f;
}

void RemoveBody::OnEnable() {
    enabledAt_ = Time::time();
    counting_ = true;
}

void RemoveBody::OnDisable() {
    counting_ = false;
}

void RemoveBody::Update() {
    // Checked every frame rather than handed to a delayed destroy, which could not be taken
    // back when the remover is disabled.
    if (counting_ && Time::time() >= enabledAt_ + bodyStayTime) {
        counting_ = false;
        Destroy(gameObject());
    }
}

}  // namespace sable
