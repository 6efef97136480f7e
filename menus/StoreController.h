// The medikit store panel of the main menu: the wallet's three medikit packs with their sizes
// and prices, the coin and medikit totals, and the not-enough-coins panel.
#pragma once

#include <vector>

#include "platform/core/object.h"
#include "platform/core/scene.h"

namespace sable {

class Text;

class StoreController final : public Component {
public:
    Ref<Text> TotalCoins;
    Ref<Text> mediKitTotal;
    // One text per pack, in the wallet's pack order.
    std::vector<Ref<Text>> mediKitPackCount;
    std::vector<Ref<Text>> mediKitPackPrice;
    Ref<SceneObject> NotEnoughCoins;
    Ref<SceneObject> rewardedVideoPanel;

    void OnEnable() override;

    // --- buttons ---
    // Buys the wallet's pack `index`, or shows NotEnoughCoins.
    void MediKitClicked(int index);
    void BackPressed();
    void notEnoughCoinsExit();
    void RewardVideoPanelExit();
    void UpdateUI();
};

}  // namespace sable
