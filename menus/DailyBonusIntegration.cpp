/*
 * Turns a claim event from the reward package into a payment: the handler looks up the prize, logs
 * it, pays it by unit name, raises a pop-up and then calls coinsChanged. Both components subscribe
 * in OnEnable and unsubscribe in OnDisable, and both go through the static PayPrize and
 * RaisePrizePopUp. Opening the window is a separate path that depends on the connection at that
 * moment.
 */
#include "menus/DailyBonusIntegration.h"

#include <string>

#include "menus/GenericPopUp.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/StoreManager.h"
#include "platform/core/log.h"
#include "platform/packages/TimedRewards.h"
#include "platform/services/application.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

bool Online() {
    return Application::internetReachability() != NetworkReachability::NotReachable;
}

void LogPrize(const RewardPrize& prize) {
    Log::Info(prize.unit);
    Log::Info(std::to_string(prize.amount));
}

// The popup under `parent`, filled; nullptr without a template.
GenericPopUp* RaisePopUp(const Template* popUp, SceneObject* parent) {
    // Callers test the returned pointer, so a missing template only costs the message.
    if (!popUp) return nullptr;
    SceneObject& object = Instantiate(*popUp, parent ? &parent->transform() : nullptr, false);
    return object.GetComponentInChildren<GenericPopUp>(true);
}

}  // namespace

// Unit names are compared exactly, so "cash" in lower case pays nothing. Armour and grenades go
// through static calls of the weapons store and do not need the wallet here.
void DailyBonusIntegration::PayPrize(const RewardPrize& prize) {
    StoreManager* wallet = StoreManager::Instance();
    if (prize.unit == "CASH") {
        if (wallet) wallet->addCoins(prize.amount);
    } else if (prize.unit == "ARMOR") {
        WeaponsStoreController::GiveArmor(prize.amount);
    } else if (prize.unit == "MEDIKIT") {
        if (wallet) wallet->GiveMediKit(prize.amount);
    } else if (prize.unit == "GRENADE") {
        WeaponsStoreController::GiveGrenade(prize.amount);
    }
}

// A prize of 500 with the unit "CASH" reads "You got 500 CASH!"; the unit is shown as the package
// spells it.
void DailyBonusIntegration::RaisePrizePopUp(const Template* popUp, SceneObject* parent,
                                            const RewardPrize& prize) {
    if (GenericPopUp* p = RaisePopUp(popUp, parent))
        p->SetPopUp("CONGRATULATIONS",
                    "You got " + std::to_string(prize.amount) + " " + prize.unit + "!", "OK",
                    GenericPopUp::kActionOK, false);
}

void DailyBonusIntegration::Awake() {
    if (!rewards) rewards = FindObjectOfType<DailyRewards>(true);
    if (SceneObject* root = bonusWindowRoot.Get()) root->SetActive(Online());
}

void DailyBonusIntegration::OnEnable() {
    // Repeated from Awake because the component can be enabled again later, when a calendar
    // missing at first may exist.
    if (!rewards) rewards = FindObjectOfType<DailyRewards>(true);
    if (DailyRewards* r = rewards.Get())
        subscriptions_ += r->onClaimPrize.Subscribe(this, &DailyBonusIntegration::OnDailyPrizeClaimed);
}

void DailyBonusIntegration::OnDisable() {
    // Balances OnEnable. Without it, disabling and enabling the component would leave two
    // subscriptions, and one claim would be paid twice.
    subscriptions_.Reset();
}

void DailyBonusIntegration::OnDailyPrizeClaimed(int day) {
    const DailyRewards* r = rewards.Get();
    if (!r) return;
    const RewardPrize prize = r->GetPrize(day);
    LogPrize(prize);
    PayPrize(prize);
    RaisePrizePopUp(custmPopUp, canvas.Get(), prize);
    // Runs after PayPrize so that the coin texts are rewritten from the new balance.
    if (coinsChanged) coinsChanged();
}

void DailyBonusIntegration::OpenDailyBonusWindow() {
    SceneObject* root = bonusWindowRoot.Get();
    SceneObject* window = canvas.Get();
    if (!Online()) {
        // Root and canvas are switched together or not at all, so a missing reference cannot leave
        // the window half shown.
        if (root && window) {
            root->SetActive(false);
            window->SetActive(false);
        }
        // Raised under MainCanvas because the bonus window's own canvas has just been deactivated,
        // and a child of it would stay invisible.
        if (GenericPopUp* p = RaisePopUp(custmPopUp, MainCanvas.Get()))
            p->SetPopUp("INTERNET NOT FOUND",
                        "APP MUST HAVE INTERNET ACCESS FOR DAILY REWARD TO WORK PROPERPLY", "OK",
                        GenericPopUp::kActionOK, false);
        return;
    }
    if (root && window) {
        root->SetActive(true);
        window->SetActive(true);
    }
}

void DailyBonusIntegration::waitForSecondToSetScrollbar() {
    StartRoutine(ScrollToEnd());
}

Routine DailyBonusIntegration::ScrollToEnd() {
    co_await WaitForSeconds(2.0f);
    // The reference is resolved after the wait, since the scrollbar may have gone away during
    // those two seconds.
    if (Scrollbar* bar = scrollbarGObj.Get()) bar->SetValue(1.0f);
}

// --- timed prizes ----------------------------------------------------------------------------

void TimedBonusIntegration::OnEnable() {
    if (!timedRewards) timedRewards = FindObjectOfType<TimedRewards>(true);
    if (TimedRewards* t = timedRewards.Get())
        subscriptions_ +=
            t->onClaimTimedPrize.Subscribe(this, &TimedBonusIntegration::OnTimedPrizeClaimed);
}

void TimedBonusIntegration::OnDisable() {
    subscriptions_.Reset();
}

void TimedBonusIntegration::OnTimedPrizeClaimed(int index) {
    const TimedRewards* t = timedRewards.Get();
    if (!t) return;
    const RewardPrize prize = t->GetPrize(index);
    LogPrize(prize);
    // A prize the window announced as won is paid, as the daily ones are.
    DailyBonusIntegration::PayPrize(prize);
    DailyBonusIntegration::RaisePrizePopUp(custmPopUp, canvas.Get(), prize);
    if (coinsChanged) coinsChanged();
}

}  // namespace sable
