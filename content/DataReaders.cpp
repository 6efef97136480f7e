/*
 * Turns elements of a data file into the numbers, points, markers and boxes that level loaders
 * need, and checks each on the way. The readers build on one another: ReadFloat feeds the range
 * checks and ReadVector, which in turn feeds points, markers and boxes. A fault is raised on the
 * view that holds the bad value, so the message can name its place. CheckLevelsDescribed stands
 * apart and compares a level count with the catalogue.
 */
#include "content/DataReaders.h"

#include <cmath>
#include <string>
#include <utility>

namespace sable::readers {

float ReadFloat(const DataView& view) {
    const double value = view.AsNumber();
    if (!std::isfinite(value)) view.Fail("expected a finite number");
    return static_cast<float>(value);
}

// Tests the value after narrowing to float, so a positive number too small for a float, such as
// 1e-60, becomes 0 and is refused.
float ReadPositive(const DataView& view) {
    const float value = ReadFloat(view);
    if (!(value > 0.0f)) view.Fail("must be above 0");
    return value;
}

float ReadNonNegative(const DataView& view) {
    const float value = ReadFloat(view);
    if (value < 0.0f) view.Fail("must not be negative");
    return value;
}

// Only a missing key gives nullopt; a value that is present but out of range fails instead of
// quietly falling back to the caller's default.
std::optional<float> OptionalPositive(const DataView& object, std::string_view key) {
    if (auto view = object.Optional(key)) return ReadPositive(*view);
    return std::nullopt;
}

// A given 0 comes back as a value, distinct from a missing key.
std::optional<float> OptionalNonNegative(const DataView& object, std::string_view key) {
    if (auto view = object.Optional(key)) return ReadNonNegative(*view);
    return std::nullopt;
}

bool OptionalBool(const DataView& object, std::string_view key) {
    if (auto view = object.Optional(key)) return view->AsBool();
    return false;
}

Vector3 ReadVector(const DataView& view) {
    // Checked before the elements are read, so the three At calls stay in range.
    if (view.Size() != 3) view.Fail("expected [x, y, z]");
    return {ReadFloat(view.At(0)), ReadFloat(view.At(1)), ReadFloat(view.At(2))};
}

// An empty list is accepted; a caller that needs at least one point must check that itself.
std::vector<Vector3> ReadPoints(const DataView& view) {
    std::vector<Vector3> points;
    for (std::size_t i = 0; i < view.Size(); ++i)
        points.push_back(ReadVector(view.At(i)));
    return points;
}

Mission1Marker ReadMarker(const DataView& view) {
    Mission1Marker marker;
    marker.position = ReadVector(view.Required("position"));
    if (auto yaw = view.Optional("yaw")) marker.yaw = ReadFloat(*yaw);
    return marker;
}

// A missing key means no boxes. The caller supplies the message for a bad size; every side must be
// above 0, so [4, 0, 2] fails.
std::vector<Mission1Box> ReadBoxes(const DataView& level, std::string_view key,
                                   std::string_view sizeFault) {
    std::vector<Mission1Box> boxes;
    auto list = level.Optional(key);
    if (!list) return boxes;
    for (std::size_t i = 0; i < list->Size(); ++i) {
        const DataView item = list->At(i);
        Mission1Box box;
        box.center = ReadVector(item.Required("center"));
        const DataView size = item.Required("size");
        box.size = ReadVector(size);
        if (!(box.size.x > 0 && box.size.y > 0 && box.size.z > 0))
            size.Fail(std::string(sizeFault));
        if (auto yaw = item.Optional("yaw")) box.yaw = ReadFloat(*yaw);
        boxes.push_back(box);
    }
    return boxes;
}

LoopType ReadLoopType(const DataView& view) {
    static constexpr std::pair<std::string_view, LoopType> kNames[] = {
        {"none", LoopType::none},     {"loop", LoopType::loop}, {"pingPong", LoopType::pingPong},
        {"random", LoopType::random}, {"AI", LoopType::AI},
    };
    // The match is exact, including case: "pingPong" is accepted, "pingpong" is not.
    const std::string name = view.AsString();
    for (const auto& [text, type] : kNames)
        if (name == text) return type;
    // No return follows, so this function depends on Fail throwing.
    view.Fail("unknown loop type \"" + name + "\" (expected none, loop, pingPong, random or AI)");
}

void CheckLevelsDescribed(std::size_t described, const std::filesystem::path& file,
                          const std::vector<Mission>& catalogue, std::string_view sceneName) {
    std::string missing;
    for (const Mission& mission : catalogue) {
        std::string levels;
        // A level counts only if it has both a message and a scene name. The test uses its
        // position in the mission, not how many levels share the scene: with 3 described,
        // positions 3 and 4 are missing and are reported as levels 4, 5.
        for (std::size_t n = 0; n < mission.MSG.size() && n < mission.SceneName.size(); ++n)
            if (mission.SceneName[n] == sceneName && n >= described)
                levels += (levels.empty() ? "" : ", ") + std::to_string(n + 1);
        if (!levels.empty())
            missing += (missing.empty() ? "" : "; ") + ("\"" + mission.MissionName + "\" level") +
                       (levels.find(',') != std::string::npos ? "s " : " ") + levels;
    }
    // Thrown after the whole catalogue is scanned, so one error lists the gaps of every mission.
    if (!missing.empty())
        throw DataError(file, "/levels",
                        "describes " + std::to_string(described) +
                            " levels, but the catalogue plays more in the scene \"" +
                            std::string(sceneName) + "\": no description for " + missing);
}

}  // namespace sable::readers
