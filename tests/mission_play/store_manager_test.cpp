// The wallet: coins, experience and medikits, kept only in the preferences store.
#include <gtest/gtest.h>

#include <climits>

#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/services/prefs.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

// Each test puts what it needs into the preferences, then loads a scene holding a single wallet,
// so the wallet's own startup code runs against that stored state. Checks go through the wallet or
// straight to the store, which shows whether the two agree. Anything that startup should see has
// to be written before Load().
class StoreManagerTest : public tests::GameFixture {
protected:
    void SetUp() override {
        GameFixture::SetUp();
        SceneManager::RegisterScene(
            "TestMenu", [] { CreateObject("StoreManager").AddComponent<StoreManager>(); });
    }
    StoreManager& Load() {
        LoadScene("TestMenu");
        StoreManager* store = StoreManager::Instance();
        EXPECT_NE(store, nullptr);
        return *store;
    }
};

TEST_F(StoreManagerTest, FirstRunWritesMedikitsExperienceAndTheMarkerButNoCoins) {
    // Recording starts before the load because startup itself makes the writes under test.
    RecordPrefWrites();
    StoreManager& store = Load();
    // The comparison is ordered: the marker must be written last.
    EXPECT_EQ(WrittenKeys(),
              (std::vector<std::string>{"mediKitPack", "TotalXP", "SetInitialCurrency"}));
    EXPECT_EQ(store.GetMediKit(), 2);
    EXPECT_EQ(store.GetTotalXP(), 0);
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::SetInitialCurrency), "Set");
    EXPECT_FALSE(PlayerPrefs::HasKey(prefkeys::TotalCoins));
    EXPECT_EQ(store.GetTotalCoins(), 0);
    EXPECT_TRUE(StoreManager::isCreated());
    EXPECT_EQ(StoreManager::_instance(), &store);
}

TEST_F(StoreManagerTest, ALaterRunLeavesTheSavedWalletAlone) {
    PlayerPrefs::SetString(prefkeys::SetInitialCurrency, "Set");
    // Zero differs from the first-run grant of 2, so a repeated grant would show.
    PlayerPrefs::SetInt(prefkeys::mediKitPack, 0);
    PlayerPrefs::SetInt(prefkeys::TotalCoins, 1234);
    RecordPrefWrites();
    StoreManager& store = Load();
    EXPECT_TRUE(prefWrites.empty());
    EXPECT_EQ(store.GetMediKit(), 0) << "a player who used up every medikit gets none back";
    EXPECT_EQ(store.GetTotalCoins(), 1234);
}

TEST_F(StoreManagerTest, TheMedikitPacksOfTheStore) {
    StoreManager& store = Load();
    // The arrays are read by the same index: index 1 sells 3 medikits for 1000.
    EXPECT_EQ(store.mediKitItemPrice, (std::array<int, 3>{500, 1000, 1500}));
    EXPECT_EQ(store.mediKitItemCount, (std::array<int, 3>{1, 3, 5}));
}

struct SpendCase {
    int stored;
    int quantity;
    int expected;
};

// The result is max(stored, 0) - quantity: -50 less 300 gives -300, not -350. Spending zero still
// writes, so -7 becomes 0.
TEST_F(StoreManagerTest, SpendingTreatsANegativeBalanceAsZeroAndHasNoFloor) {
    const SpendCase cases[] = {
        {.stored = 200, .quantity = 300, .expected = -100},
        {.stored = -50, .quantity = 300, .expected = -300},
        {.stored = 1000, .quantity = 500, .expected = 500},
        {.stored = 0, .quantity = 0, .expected = 0},
        {.stored = -7, .quantity = 0, .expected = 0},
    };
    StoreManager& store = Load();
    for (const SpendCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.stored) + " - " + std::to_string(c.quantity));
        // The key changes while the wallet is already loaded, so spending must read the store on
        // each call and not a cached balance.
        PlayerPrefs::SetInt(prefkeys::TotalCoins, c.stored);
        store.consumeCoins(c.quantity);
        EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::TotalCoins), c.expected);

        PlayerPrefs::SetInt(prefkeys::mediKitPack, c.stored);
        store.consumeMediKit(c.quantity);
        EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::mediKitPack), c.expected);
    }
}

TEST_F(StoreManagerTest, EarningAddsToWhatIsStoredNow) {
    StoreManager& store = Load();
    store.addCoins(500);  // from an absent balance
    EXPECT_EQ(store.GetTotalCoins(), 500);
    PlayerPrefs::SetInt(prefkeys::TotalCoins, -20);  // written by another writer
    store.addCoins(100);
    EXPECT_EQ(store.GetTotalCoins(), 80) << "adding does not lift a negative balance";

    store.AddXP(70);
    store.AddXP(30);
    EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::TotalXP), 100);

    store.GiveMediKit(3);
    // The first run granted 2, and 3 more make 5.
    EXPECT_EQ(store.GetMediKit(), 5);
}

TEST_F(StoreManagerTest, BalancesStopAtTheIntegerLimitsInsteadOfWrapping) {
    StoreManager& store = Load();
    // Adding 100 would pass the limit by 90.
    PlayerPrefs::SetInt(prefkeys::TotalCoins, INT_MAX - 10);
    store.addCoins(100);
    EXPECT_EQ(store.GetTotalCoins(), INT_MAX);
    PlayerPrefs::SetInt(prefkeys::TotalCoins, 0);
    // 0 - INT_MIN is one more than INT_MAX, so even subtracting needs the upper clamp.
    store.consumeCoins(INT_MIN);
    EXPECT_EQ(store.GetTotalCoins(), INT_MAX);
    // The first call brings INT_MAX down to 0 and the second reaches -INT_MAX, which still fits in
    // an int.
    store.consumeCoins(INT_MAX);
    store.consumeCoins(INT_MAX);
    EXPECT_EQ(store.GetTotalCoins(), -INT_MAX);
}

TEST_F(StoreManagerTest, ACopyFromAReloadedMenuRestoresAMissingWalletBeforeRemovingItself) {
    StoreManager& first = Load();
    // This uses up both starting medikits, so a later count of 2 can only come from a new grant.
    first.consumeMediKit(2);
    PlayerPrefs::DeleteKey(prefkeys::SetInitialCurrency);

    // The first wallet outlives this load, so `first` stays valid while the scene builder makes a
    // second one.
    LoadSceneInGame("TestMenu");

    EXPECT_EQ(StoreManager::Instance(), &first);
    EXPECT_EQ(FindObjectsOfType<StoreManager>(true).size(), 1u);
    EXPECT_EQ(first.GetMediKit(), 2) << "the copy wrote the first-run wallet before its check";
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::SetInitialCurrency), "Set");
}

// No scene is loaded here: asking for the instance must not create one.
TEST_F(StoreManagerTest, InstanceIsNullWithoutAWallet) {
    EXPECT_EQ(StoreManager::Instance(), nullptr);
    EXPECT_FALSE(StoreManager::isCreated());
}

}  // namespace
}  // namespace sable
