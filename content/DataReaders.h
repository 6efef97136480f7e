// Readers for the values the level data files share (numbers, points, markers, boxes), on top of
// DataView, so every file refuses a bad value with the same words at the value's JSON pointer.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "content/Mission1Data.h"
#include "enemies/EnemyTypes.h"
#include "mission_play/Mission.h"
#include "platform/core/math.h"
#include "platform/services/data_file.h"

namespace sable::readers {

// A finite number.
float ReadFloat(const DataView& view);
// A finite number above 0.
float ReadPositive(const DataView& view);
// A finite number of 0 or more.
float ReadNonNegative(const DataView& view);
// The value of `key` read as above, or nothing when `object` has no `key`.
std::optional<float> OptionalPositive(const DataView& object, std::string_view key);
std::optional<float> OptionalNonNegative(const DataView& object, std::string_view key);
// The flag `key`, false when `object` has none.
bool OptionalBool(const DataView& object, std::string_view key);

// [x, y, z].
Vector3 ReadVector(const DataView& view);
// A list of [x, y, z].
std::vector<Vector3> ReadPoints(const DataView& view);
// {"position": [x, y, z], "yaw": degrees (optional)}.
Mission1Marker ReadMarker(const DataView& view);
// The boxes listed under `key` of `level` (none when it has no `key`); a box whose size is not
// above 0 on every side is refused at its "size" with `sizeFault`.
std::vector<Mission1Box> ReadBoxes(const DataView& level, std::string_view key,
                                   std::string_view sizeFault);
// One of "none", "loop", "pingPong", "random", "AI".
LoopType ReadLoopType(const DataView& view);

// Throws DataError at "/levels" of `file` when `catalogue` plays more levels in the scene
// `sceneName` than the `described` ones, naming every level that has no description.
void CheckLevelsDescribed(std::size_t described, const std::filesystem::path& file,
                          const std::vector<Mission>& catalogue, std::string_view sceneName);

}  // namespace sable::readers
