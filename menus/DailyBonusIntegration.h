// The game's side of the daily bonus: hides the bonus window while the device is offline, and
// pays each prize the reward package reports claimed into the game's stores, then tells the
// player with a pop-up. TimedBonusIntegration does the same for the package's timed prizes.
#pragma once

#include <functional>

#include "platform/core/object.h"
#include "platform/core/routine.h"
#include "platform/core/scene.h"
#include "platform/packages/DailyRewards.h"
#include "platform/packages/TimedRewards.h"

namespace sable {

class Scrollbar;

class DailyBonusIntegration final : public Component {
public:
    // --- scene references ---
    // Receives the no-internet pop-up.
    Ref<SceneObject> MainCanvas;
    // The bonus window's canvas; receives the claim pop-up.
    Ref<SceneObject> canvas;
    // Pop-up template carrying a GenericPopUp; may be absent (prizes are still paid).
    const Template* custmPopUp = nullptr;
    // The bonus window's root.
    Ref<SceneObject> bonusWindowRoot;
    // Scrollbar of the prize list; may be absent.
    Ref<Scrollbar> scrollbarGObj;
    // The package's calendar; looked up in the scene when unset.
    Ref<DailyRewards> rewards;
    // Rewrites the main menu's coin texts after a prize; set by the menu that shows the window.
    std::function<void()> coinsChanged;

    // Pays `amount` of `unit` into the game's stores: "CASH" coins, "ARMOR" armour, "MEDIKIT"
    // medikits, "GRENADE" grenades; any other unit pays nothing. The coin and medikit units need
    // the wallet; without one they pay nothing.
    static void PayPrize(const RewardPrize& prize);
    // Instantiates `popUp` under `parent` (the scene root when parent is unset) and fills it with
    // "CONGRATULATIONS", "You got {amount} {unit}!", "OK".
    static void RaisePrizePopUp(const Template* popUp, SceneObject* parent,
                                const RewardPrize& prize);

    // The package's daily notification: pay the claimed prize of calendar day `day`.
    void OnDailyPrizeClaimed(int day);
    // The bonus button: opens the window, or explains that the bonus needs the internet.
    void OpenDailyBonusWindow();
    // After 2 s of game time the prize list is scrolled to its end (when the scrollbar exists).
    void waitForSecondToSetScrollbar();

    void Awake() override;
    void OnEnable() override;
    void OnDisable() override;

private:
    Routine ScrollToEnd();
    Subscriptions subscriptions_;
};

// Listens for the package's timed prizes and pays them as the daily bonus pays its own.
class TimedBonusIntegration final : public Component {
public:
    // Receives the claim pop-up; the scene root when unset.
    Ref<SceneObject> canvas;
    const Template* custmPopUp = nullptr;
    // The package's timed prizes; looked up in the scene when unset.
    Ref<TimedRewards> timedRewards;
    std::function<void()> coinsChanged;

    void OnTimedPrizeClaimed(int index);
    void OnEnable() override;
    void OnDisable() override;

private:
    Subscriptions subscriptions_;
};

}  // namespace sable
