/*
 * Passes the component's Start on to the listeners of onLevelStart.
 */
#include "content/LevelStartCall.h"

namespace sable {

void LevelStartCall::Start() {
    onLevelStart.Invoke();
}

}  // namespace sable
