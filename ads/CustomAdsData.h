// One advertised game of our own: its picture, its store page and its weight in the choice.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/ui.h"

namespace sable {

struct CustomAdsData {
    std::string name;             // the advertised game, as its picture says
    std::string gameSourceImage;  // sprite name of the picture
    Color color;                  // how the picture is drawn (our games' pictures are panels)
    std::string urlGameLink;      // its store page (https, the configured store host)
    int priorityToShow = 100;     // weight in the random choice
};

namespace custom_ads {
// The weighted choice over `candidates` with the draw `r` (0 to the sum of weights - 1): walk
// them subtracting each weight from r; the first after which r is 0 or less wins, so the first
// also wins a draw of 0. -1 for no candidates.
int ChooseWeighted(const std::vector<CustomAdsData>& candidates, long long r);
// The same with r drawn from the game's generator; -1 also when "remove_ads" is "true".
int ChooseWeighted(const std::vector<CustomAdsData>& candidates);
// Whether `url` may be opened as an advertised game's store page: https, on exactly the store
// host of the game's settings.
bool IsStoreLink(std::string_view url);
void SetStoreHost(std::string host);
}  // namespace custom_ads

}  // namespace sable
