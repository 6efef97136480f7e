/*
 * Fills the medikit panel from the StoreManager wallet and hands pack taps to
 * WeaponsStoreController, which takes the coins. Pack labels are written on each enable, while the
 * two totals are also rewritten after every pack tap. Without a wallet the texts keep what they
 * showed before.
 */
#include "menus/StoreController.h"

#include "menus/WeaponsStoreController.h"
#include "mission_play/SoundHooks.h"
#include "mission_play/StoreManager.h"
#include "platform/ui/ui.h"

namespace sable {
namespace {

void Hide(const Ref<SceneObject>& object) {
    if (SceneObject* o = object.Get()) o->SetActive(false);
}

// A pack with no matching label is skipped, so the panel may have fewer labels than the wallet has
// packs.
void Write(const std::vector<Ref<Text>>& texts, std::size_t index, int value) {
    if (index >= texts.size()) return;
    if (Text* t = texts[index].Get()) t->text = std::to_string(value);
}

}  // namespace

void StoreController::OnEnable() {
    UpdateUI();
    if (const StoreManager* wallet = StoreManager::Instance()) {
        // The two wallet lists are parallel: entry i of each describes the same pack.
        for (std::size_t i = 0; i < wallet->mediKitItemCount.size(); ++i) {
            Write(mediKitPackCount, i, wallet->mediKitItemCount[i]);
            Write(mediKitPackPrice, i, wallet->mediKitItemPrice[i]);
        }
    }
    Hide(NotEnoughCoins);
    Hide(rewardedVideoPanel);
}

void StoreController::MediKitClicked(int index) {
    SoundHooks::PlayButtonClick();
    WeaponsStoreController* store = WeaponsStoreController::Instance();
    // Only a shortage of coins opens the panel; an index outside the wallet's packs gives Unknown
    // and shows nothing.
    if (store && store->TryBuyMediKitPack(index) == PurchaseResult::NotEnoughCoins)
        if (SceneObject* panel = NotEnoughCoins.Get()) panel->SetActive(true);
    UpdateUI();
}

void StoreController::BackPressed() {
    SoundHooks::PlayButtonClick();
    gameObject().SetActive(false);
}

void StoreController::notEnoughCoinsExit() {
    SoundHooks::PlayButtonClick();
    Hide(NotEnoughCoins);
}

void StoreController::RewardVideoPanelExit() {
    SoundHooks::PlayButtonClick();
    Hide(NotEnoughCoins);
    Hide(rewardedVideoPanel);
}

void StoreController::UpdateUI() {
    const StoreManager* wallet = StoreManager::Instance();
    if (!wallet) return;
    if (Text* t = TotalCoins.Get()) t->text = std::to_string(wallet->GetTotalCoins());
    if (Text* t = mediKitTotal.Get()) t->text = std::to_string(wallet->GetMediKit());
}

}  // namespace sable
