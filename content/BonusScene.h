// The one level of the "Bonus Mission", scene "Bonus": a compound held by scripted soldiers and
// tactical soldiers of the enemy side, with a third faction's squad that fights everybody. Both
// families of soldiers meet here; the level is won by clearing it: once every soldier of the
// level is dead (whoever killed it), MissionComplete. Falling loses, as everywhere.
//
// The layout is content/data/bonus.json (optional members in brackets; points, markers and boxes
// as in survival.json):
//   {["groundHalfSize"], ["walls": [box]], ["cover": [box]], "PlayerStartPos": marker,
//    "scripted": [{"kind": "rifle" | "rocket", "spawn": marker, "attackPositions": [point]}],
//    "tactical": [{"kind": "rifle" | "rocket" | "package", "spawn": marker, "faction": 2 | 3,
//                  ["patrol": [point]], ["hitPoints"], ["damage"]}]}
// Object names: "Level" > "Compound" (geometry), "Scripted_<i>", "Tactical_<i>";
// "BonusMission" carries the flow.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "content/Mission1Data.h"
#include "mission_play/InGameController.h"
#include "platform/core/scene.h"

namespace sable {

inline constexpr std::string_view kBonusSceneName = "Bonus";

struct BonusScripted {
    std::string kind = "rifle";
    Mission1Marker spawn;
    std::vector<Vector3> attackPositions;  // 1 or more
};

struct BonusTactical {
    std::string kind = "rifle";
    Mission1Marker spawn;
    int faction = 2;
    std::vector<Vector3> patrol;  // empty: stands watch
    std::optional<float> hitPoints, damage;
};

struct BonusData {
    float groundHalfSize = 45.0f;
    std::vector<Mission1Box> walls, cover;
    Mission1Marker PlayerStartPos;
    std::vector<BonusScripted> scripted;
    std::vector<BonusTactical> tactical;  // scripted and tactical together: 1 or more
};

// Reads the bonus level. Throws DataError naming `file` and the offending element.
BonusData LoadBonusData(const std::filesystem::path& file);
BonusData ParseBonusData(const std::filesystem::path& file, std::string_view text);

// The flow: counts the soldiers down and wins when none is left.
class BonusMission final : public Component, public InGameController::TypedFlow {
public:
    int soldiers = 0;  // placed at the start

    void Start() override;
    Transform* GetPlayerPos() override { return nullptr; }
    void SetIntialReference() override {}
    void EnemyDead(bool isSpecialEnemy) override;
};

void BuildBonusScene(const BonusData& data);
void RegisterBonusScene(BonusData data);

}  // namespace sable
