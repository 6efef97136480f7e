#include "enemies/DestroyThis.h"

namespace sable {

DestroyThis::DestroyThis() {
    RegisterInvokable("DestroyThisObject", &DestroyThis::DestroyThisObject);
}

void DestroyThis::Start() {
    // Loose wheels roll off on their own; they are not part of the wreck any more.
    for (const Ref<SceneObject>& wheel : Wheels)
        if (SceneObject* w = wheel.Get()) w->transform().SetParent(nullptr, true);
    Invoke("DestroyThisObject", DestoryTime);
}

void DestroyThis::DestroyThisObject() {
    for (const Ref<SceneObject>& wheel : Wheels)
        if (SceneObject* w = wheel.Get()) Destroy(w);
    Destroy(gameObject());
}

}  // namespace sable
