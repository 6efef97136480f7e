// One mission of the catalogue: an ordered list of levels, each with its scene, reward,
// experience, objective text and objective number. Plain data, filled from the catalogue file.
#pragma once

#include <string>
#include <vector>

namespace sable {

// Every array is indexed by the 0-based level number and is at least as long as `MSG`, whose
// length is the number of levels (the catalogue loader refuses a record that breaks this).
struct Mission {
    std::string MissionName;               // also the preferences key of the mission's progress
    std::vector<std::string> SceneName;    // scene to load for each level
    std::vector<int> reward;               // base coin reward of each level
    std::vector<int> Xp;                   // experience shown for each level on the mission screen
    std::vector<std::string> MSG;          // objective text of each level
    std::vector<int> ObjectiveTimeOrKill;  // seconds to survive (survival) or a kill count
};

}  // namespace sable
