// What kind of level a typed level is, as the level designers label it. A label for the editor
// and the tools: nothing in the level flow behaves differently by it.
#pragma once

namespace sable {

enum class _LevelType { Shooting = 0, Sniper = 1 };

}  // namespace sable
