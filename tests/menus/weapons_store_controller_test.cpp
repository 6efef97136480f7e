// The store model's grenade stock: read from and written to the preferences store at once,
// never taken below zero, and one store for the whole run.
#include <gtest/gtest.h>

#include "menus/WeaponsStoreController.h"
#include "mission_play/PrefKeys.h"
#include "platform/services/prefs.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

class WeaponsStoreControllerTest : public tests::GameFixture {};

TEST_F(WeaponsStoreControllerTest, ConsumingGrenadesNeverTakesTheStockBelowZero) {
    WeaponsStoreController& store =
        CreateObject("WeaponsStore").AddComponent<WeaponsStoreController>();
    struct Case {
        int stock, taken, left;
    };
    for (const Case c : {Case{2, 1, 1}, Case{5, 2, 3}, Case{1, 1, 0}, Case{0, 1, 0}, Case{-3, 1, 0},
                         Case{1, 4, 0}}) {
        PlayerPrefs::SetInt(prefkeys::totalGrenades, c.stock);
        store.consumeGrenade(c.taken);
        EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::totalGrenades), c.left)
            << c.stock << " - " << c.taken;
        EXPECT_EQ(store.GetGrenadeCount(), c.left);
    }
}

TEST_F(WeaponsStoreControllerTest, OneStoreLivesThroughSceneLoadsAndACopyRemovesItself) {
    SceneManager::RegisterScene(
        "StoreScene", [] { CreateObject("WeaponsStore").AddComponent<WeaponsStoreController>(); });
    LoadScene("StoreScene");
    WeaponsStoreController* first = WeaponsStoreController::Instance();
    ASSERT_NE(first, nullptr);
    LoadScene("StoreScene", 2);
    EXPECT_EQ(WeaponsStoreController::Instance(), first);
    EXPECT_EQ(FindObjectsOfType<WeaponsStoreController>().size(), 1u);
}

}  // namespace
}  // namespace sable
