// The wallet: coins, experience points and medikits, plus the three medikit packs the weapon
// store sells. A long-lived single service placed in the menu scene; every value is read from
// and written to the preferences store at once, so two readers always agree.
#pragma once

#include <array>

#include "platform/core/scene.h"
#include "platform/core/single_service.h"

namespace sable {

class StoreManager final : public Component {
public:
    using Service = SingleService<StoreManager>;

    // Pack i of the store costs mediKitItemPrice[i] coins and gives mediKitItemCount[i] medikits.
    std::array<int, 3> mediKitItemPrice = {500, 1000, 1500};
    std::array<int, 3> mediKitItemCount = {1, 3, 5};

    // The registered instance, else the first live one in the loaded scenes (then registered),
    // else nullptr.
    static StoreManager* Instance() { return Service::Instance(); }
    // The class-wide instance under the game's own name; the same as Instance().
    static StoreManager* _instance() { return Service::Instance(); }
    // An instance has already been made in this run.
    static bool isCreated() { return Service::IsCreated(); }

    // Writes the first-run wallet (even from a copy that then destroys itself), then registers
    // the first instance.
    void Awake() override;

    // Coin balance; 0 while "TotalCoins" was never written.
    int GetTotalCoins() const;
    void addCoins(int quantity);
    // Balance := max(balance, 0) - quantity, with no floor afterwards: callers check the price
    // against GetTotalCoins first.
    void consumeCoins(int quantity);
    int GetTotalXP() const;
    void AddXP(int Xp);
    int GetMediKit() const;
    void GiveMediKit(int quantity);
    // Medikits := max(medikits, 0) - quantity.
    void consumeMediKit(int quantity);
    // First run only (no "SetInitialCurrency" yet): 2 medikits, 0 experience, and the marker.
    // Coins get no first-run value.
    void defualtCoins();
};

}  // namespace sable
