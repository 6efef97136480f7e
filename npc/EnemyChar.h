// Marks an object as a tactical soldier in its template; it does nothing.
#pragma once

#include "platform/core/scene.h"

namespace sable {

class EnemyChar final : public Component {};

}  // namespace sable
