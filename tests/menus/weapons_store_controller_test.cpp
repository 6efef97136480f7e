// The store model: the first start, the stored counts (never below zero), the catalogue's
// answers, checked purchases that take the coins and grant the item together or not at all, a
// purchase killed mid-way, and the shipped catalogue file with its faults.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "content/MissionCatalogue.h"
#include "content/WeaponCatalogue.h"
#include "menus/WeaponsStoreController.h"
#include "mission_play/PrefKeys.h"
#include "mission_play/StoreManager.h"
#include "platform/services/data_file.h"
#include "platform/services/prefs.h"
#include "tests/support/GameFixture.h"

namespace sable {
namespace {

namespace fs = std::filesystem;

// Tests the store model without its screens. MakeStore builds a wallet and a small store by hand;
// purchases go through that instance, while the static calls read and write the stored
// preferences, which hold the coins, stocks and ownership that the tests compare. One test runs
// purchases in a forked child, kills it and reads the database it leaves behind. The last two
// tests need no engine objects and only load catalogue files, one shipped and several with a
// single fault each.
Weapons Rifle(std::string name, int price, float damage) {
    Weapons w;
    w.WeaponName = std::move(name);
    w.Price = price;
    // The bar is the percentage as a fraction, so a damage of 50 gives 0.5.
    w.DamageBar = damage / 100.0f;
    w.DamagePrcnt = damage;
    w.AccuracyPrcnt = 50;
    w.ReloadPrcnt = 40;
    w.FireRatePrcnt = 30;
    return w;
}

class WeaponsStoreControllerTest : public tests::GameFixture {
protected:
    // A wallet and a store with two rifles, a pistol and small packs.
    WeaponsStoreController& MakeStore() {
        // The scope lives until the return, so it spans the creation of both components and the
        // filling of the catalogue. Keep the assignments inside it: right after this call the
        // tests expect the first start to have marked the listed weapons as "NON".
        ConstructionScope scope;
        wallet = &CreateObject("StoreManager").AddComponent<StoreManager>();
        WeaponsStoreController& s =
            CreateObject("WeaponsStore").AddComponent<WeaponsStoreController>();
        s.AllWeapons = {Rifle("smg-1", 1000, 50), Rifle("AK47", 2500, 70), Rifle("Pistol", 800, 62)};
        // Rifle leaves the kind at its default, so the pistol, at index 2, has to be marked here;
        // reordering the list would mark the wrong weapon.
        s.AllWeapons[2].kind = WeaponKind::Pistol;
        // The expected numbers further down are worked out from these: a grenade pack is two for
        // 300, an armour pack one for 400, a medikit pack one for 500.
        s.GrenadePrice = 300;
        s.GrenadeCount = 2;
        s.ArmorPrice = 400;
        s.ArmorCount = 1;
        s.medikitPrice = 500;
        s.medikitCount = 1;
        store = &s;
        return s;
    }
    // Plain pointers to objects the engine owns. After Engine::Reset they must not be used until
    // MakeStore has set them again.
    StoreManager* wallet = nullptr;
    WeaponsStoreController* store = nullptr;
};

TEST_F(WeaponsStoreControllerTest, AFreshInstallOwnsNoWeaponHasTwoGrenadesAndNothingEquipped) {
    PlayerPrefs::SetString("AK47", "Purchased");  // a weapon bought before an update
    MakeStore();
    EXPECT_EQ(WeaponsStoreController::GetWeaponStatus("smg-1"), "NON");
    EXPECT_EQ(WeaponsStoreController::GetWeaponStatus("Pistol"), "NON");
    // The first start marks only weapons without a stored status, so an earlier purchase survives
    // it.
    EXPECT_EQ(WeaponsStoreController::GetWeaponStatus("AK47"), "Purchased") << "kept";
    EXPECT_EQ(WeaponsStoreController::GetGrenadeCount(), 2);
    EXPECT_EQ(WeaponsStoreController::GetArmorCount(), 0);
    EXPECT_EQ(WeaponsStoreController::GetEquipedWeapon(), "");
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::SetWeaponsRef), "Set");

    // A later start never hands out the first grenades again.
    WeaponsStoreController::consumeGrenade(2);
    // The stock is 0 at this point, so a second hand-out would show up as 2.
    store->SetInitialReference();
    EXPECT_EQ(WeaponsStoreController::GetGrenadeCount(), 0);
}

TEST_F(WeaponsStoreControllerTest, ConsumingGrenadesOrArmourNeverTakesTheStockBelowZero) {
    MakeStore();
    struct Case {
        int stock, taken, left;
    };
    // Taking 4 from 1 ends at 0, not at -3, and a stored -3 is lifted to 0 by the next use.
    for (const Case c : {Case{2, 1, 1}, Case{5, 2, 3}, Case{1, 1, 0}, Case{0, 1, 0}, Case{-3, 1, 0},
                         Case{1, 4, 0}}) {
        PlayerPrefs::SetInt(prefkeys::totalGrenades, c.stock);
        WeaponsStoreController::consumeGrenade(c.taken);
        EXPECT_EQ(WeaponsStoreController::GetGrenadeCount(), c.left) << c.stock << " - " << c.taken;
        PlayerPrefs::SetInt(prefkeys::totalAmor, c.stock);
        WeaponsStoreController::consumeArmor(c.taken);
        // Read from the preferences and not through GetArmorCount, so the limit has to hold for
        // the stored number itself.
        EXPECT_EQ(PlayerPrefs::GetInt(prefkeys::totalAmor), c.left) << c.stock << " - " << c.taken;
    }
    // The last case left both stocks at 0, so the amounts given are the amounts expected.
    WeaponsStoreController::GiveArmor(3);
    WeaponsStoreController::GiveGrenade(4);
    EXPECT_EQ(WeaponsStoreController::GetArmorCount(), 3);
    EXPECT_EQ(WeaponsStoreController::GetGrenadeCount(), 4);
}

TEST_F(WeaponsStoreControllerTest, TheCatalogueAnswersFromTheLastRecordOfANameAndZeroForNone) {
    MakeStore();
    // A second smg-1 record with price 1200 and damage 55 now follows the first with 1000 and 50,
    // and the lookups must answer from the later one.
    store->AllWeapons.push_back(Rifle("smg-1", 1200, 55));
    EXPECT_EQ(store->GetWeaponPrice("smg-1"), 1200);
    EXPECT_FLOAT_EQ(store->GetWeaponDamagePrcnt("smg-1"), 55.0f);
    // A price of 0 means "no such weapon", not "free"; a sale therefore has to recognise unknown
    // names separately, which the purchase test checks with the same name.
    EXPECT_EQ(store->GetWeaponPrice("Bazooka"), 0);
    EXPECT_FLOAT_EQ(store->GetWeaponAccuracy("Bazooka"), 0.0f);
    EXPECT_FLOAT_EQ(store->GetWeaponReload("AK47"), 40.0f);
    EXPECT_FLOAT_EQ(store->GetWeaponFireRate("AK47"), 30.0f);
    // The duplicate record does not make the name appear twice.
    EXPECT_EQ(store->WeaponNames(WeaponKind::Rifle), (std::vector<std::string>{"smg-1", "AK47"}));
    EXPECT_EQ(store->WeaponNames(WeaponKind::Pistol), (std::vector<std::string>{"Pistol"}));
    store->UnlockAllWeapons();
    for (const char* name : {"smg-1", "AK47", "Pistol"})
        EXPECT_TRUE(WeaponsStoreController::IsPurchased(name)) << name;
}

TEST_F(WeaponsStoreControllerTest, APurchaseTakesThePriceAndGrantsOrChangesNothing) {
    struct Case {
        const char* what;
        int coins;
        // The action receives the store as an argument because the table is built before any store
        // exists and each case gets a new one.
        std::function<PurchaseResult(WeaponsStoreController&)> buy;
        PurchaseResult result;
        int coinsLeft;
        const char* key;  // the granted value's key
        PrefValue granted;
    };
    // Stocks start at two grenades, no armour and two medikits. A grenade pack therefore ends at 2
    // + 2 = 4, the screen's medikit pack at 2 + 1 = 3, and wallet pack 2, which holds five, at 2 +
    // 5 = 7. Refused cases expect the starting value and an unchanged balance. Wallet packs are
    // numbered 0 to 2, so 3 is the first index out of range.
    const Case cases[] = {
        {.what = "rifle, exactly the price", .coins = 2500,
         .buy = [](WeaponsStoreController& s) { return s.TryBuyWeapon("AK47"); },
         .result = PurchaseResult::Bought, .coinsLeft = 0, .key = "AK47",
         .granted = std::string("Purchased")},
        {.what = "rifle, one coin short", .coins = 2499,
         .buy = [](WeaponsStoreController& s) { return s.TryBuyWeapon("AK47"); },
         .result = PurchaseResult::NotEnoughCoins, .coinsLeft = 2499, .key = "AK47",
         .granted = std::string("NON")},
        {.what = "unknown weapon costs nothing and is not sold", .coins = 100,
         .buy = [](WeaponsStoreController& s) { return s.TryBuyWeapon("Bazooka"); },
         .result = PurchaseResult::Unknown, .coinsLeft = 100, .key = "Bazooka",
         .granted = std::string("")},
        {.what = "grenade pack", .coins = 1000,
         .buy = [](WeaponsStoreController& s) { return s.TryBuyPack(StorePack::Grenade); },
         .result = PurchaseResult::Bought, .coinsLeft = 700, .key = "totalGrenades",
         .granted = 4},
        {.what = "grenade pack, too few coins", .coins = 299,
         .buy = [](WeaponsStoreController& s) { return s.TryBuyPack(StorePack::Grenade); },
         .result = PurchaseResult::NotEnoughCoins, .coinsLeft = 299, .key = "totalGrenades",
         .granted = 2},
        {.what = "armour pack", .coins = 400,
         .buy = [](WeaponsStoreController& s) { return s.TryBuyPack(StorePack::Armor); },
         .result = PurchaseResult::Bought, .coinsLeft = 0, .key = "totalAmor", .granted = 1},
        {.what = "medikit pack of the weapons screen", .coins = 600,
         .buy = [](WeaponsStoreController& s) { return s.TryBuyPack(StorePack::Medikit); },
         .result = PurchaseResult::Bought, .coinsLeft = 100, .key = "mediKitPack", .granted = 3},
        {.what = "wallet medikit pack 2", .coins = 1500,
         .buy = [](WeaponsStoreController& s) { return s.TryBuyMediKitPack(2); },
         .result = PurchaseResult::Bought, .coinsLeft = 0, .key = "mediKitPack", .granted = 7},
        {.what = "wallet medikit pack out of range", .coins = 5000,
         .buy = [](WeaponsStoreController& s) { return s.TryBuyMediKitPack(3); },
         .result = PurchaseResult::Unknown, .coinsLeft = 5000, .key = "mediKitPack",
         .granted = 2},
        {.what = "negative balance buys nothing", .coins = -50,
         .buy = [](WeaponsStoreController& s) { return s.TryBuyPack(StorePack::Armor); },
         .result = PurchaseResult::NotEnoughCoins, .coinsLeft = -50, .key = "totalAmor",
         .granted = 0},
    };
    for (const Case& c : cases) {
        // Without the reset AK47 would still be owned from the first case, and the second would
        // answer AlreadyOwned where it expects NotEnoughCoins.
        Engine::Reset();
        MakeStore();
        PlayerPrefs::SetInt(prefkeys::TotalCoins, c.coins);
        EXPECT_EQ(c.buy(*store), c.result) << c.what;
        EXPECT_EQ(wallet->GetTotalCoins(), c.coinsLeft) << c.what;
        // The raw entry is compared so that its type counts as well: a number stored as text would
        // fail.
        const std::optional<PrefEntry> entry = PlayerPrefs::Store().Get(c.key);
        // A key that was never written counts as the empty value of the expected type, 0 or "".
        // The unknown weapon needs this, since its refused sale must leave no entry.
        const PrefValue value = entry ? entry->value
                                      : (std::holds_alternative<int>(c.granted) ? PrefValue(0)
                                                                                 : PrefValue(""));
        EXPECT_EQ(value, c.granted) << c.what;
    }
}

TEST_F(WeaponsStoreControllerTest, ABoughtWeaponIsEquippedAndIsNotSoldTwice) {
    MakeStore();
    PlayerPrefs::SetInt(prefkeys::TotalCoins, 5000);
    ASSERT_EQ(store->TryBuyWeapon("AK47"), PurchaseResult::Bought);
    EXPECT_EQ(WeaponsStoreController::GetEquipedWeapon(), "AK47");
    // The 2500 coins left would pay for a second AK47, so only ownership can be the reason for the
    // refusal.
    EXPECT_EQ(store->TryBuyWeapon("AK47"), PurchaseResult::AlreadyOwned);
    EXPECT_EQ(wallet->GetTotalCoins(), 2500);
    WeaponsStoreController::EquipWeapon("smg-1");
    EXPECT_EQ(WeaponsStoreController::GetEquipedWeapon(), "smg-1");
}

TEST_F(WeaponsStoreControllerTest, UnlockingAllWithCashOwnsEveryWeaponAndMakesTheGrant) {
    MakeStore();
    // MakeStore sets no unlock price, so the limit tested here, 30000, is the store's own value.
    PlayerPrefs::SetInt(prefkeys::TotalCoins, 29999);
    EXPECT_EQ(store->TryUnlockAll(), PurchaseResult::NotEnoughCoins);
    // A refusal must leave no trace of the grant, not even an entry with another value.
    EXPECT_FALSE(PlayerPrefs::HasKey(prefkeys::unlockedAll));
    PlayerPrefs::SetInt(prefkeys::TotalCoins, 30000);
    EXPECT_EQ(store->TryUnlockAll(), PurchaseResult::Bought);
    EXPECT_EQ(wallet->GetTotalCoins(), 0);
    // The grant is stored as the text "true", so it has to be read as a string.
    EXPECT_EQ(PlayerPrefs::GetString(prefkeys::unlockedAll), "true");
    EXPECT_TRUE(WeaponsStoreController::IsPurchased("Pistol"));
}

TEST_F(WeaponsStoreControllerTest, OneStoreLivesThroughSceneLoadsAndACopyRemovesItself) {
    // Each load of this scene creates another store. The first one outlives the scene change, and
    // the copy made by the second load has to give way to it, which leaves the same instance and
    // exactly one object.
    SceneManager::RegisterScene(
        "StoreScene", [] { CreateObject("WeaponsStore").AddComponent<WeaponsStoreController>(); });
    LoadScene("StoreScene");
    WeaponsStoreController* first = WeaponsStoreController::Instance();
    ASSERT_NE(first, nullptr);
    LoadScene("StoreScene", 2);
    EXPECT_EQ(WeaponsStoreController::Instance(), first);
    EXPECT_EQ(FindObjectsOfType<WeaponsStoreController>().size(), 1u);
}

// A child buys grenade packs as fast as it can until it is killed; whatever the moment of the
// kill, the coins spent and the grenades granted on disk agree. The kill comes at a different
// moment of a purchase each round.
TEST_F(WeaponsStoreControllerTest, AKilledPurchaseNeverTakesCoinsWithoutTheItemOrTheReverse) {
    // The process id in the name keeps test runs at the same time out of each other's files.
    const fs::path dir = fs::temp_directory_path() /
                         ("sable-purchase-" + std::to_string(::getpid()));
    // Enough for 10,000 packs at 300 each, far more than the child buys before the kill, so it
    // does not run out of coins first.
    constexpr int kCoins = 3'000'000;
    constexpr int kKillAfter = 40;
    constexpr int kRounds = 8;
    for (int round = 0; round < kRounds; ++round) {
        fs::remove_all(dir);
        fs::create_directories(dir);
        const fs::path file = dir / "prefs.sqlite3";
        // The pipe carries one number from the child for each finished purchase, which tells the
        // parent when to strike.
        int fds[2];
        ASSERT_EQ(::pipe(fds), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        // The child leaves this block only through _exit, so it never runs the parent's checks or
        // the test runner's clean-up. The death signal set here ends it as well if the parent dies
        // first.
        if (child == 0) {
            ::close(fds[0]);
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            // An exception must not unwind into the test runner's copy inside the child; it
            // becomes exit code 2, which the status check in the parent then prints.
            try {
                // This database is opened after the fork and by the child alone, because an SQLite
                // connection must not be carried across a fork. The local owner stays alive for
                // the whole loop, as PlayerPrefs is given only a plain pointer to it.
                auto prefs = PrefsStore::OpenFile(file);
                PlayerPrefs::Use(prefs.get());
                PlayerPrefs::SetInt(prefkeys::TotalCoins, kCoins);
                MakeStore();
                for (int i = 0; i < 1000 * kKillAfter; ++i) {
                    if (store->TryBuyPack(StorePack::Grenade) != PurchaseResult::Bought)
                        ::_exit(4);
                    // The report is sent only after the purchase has returned, so the number of
                    // reports is a lower bound for what must be on disk.
                    if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
                }
            } catch (...) {
                ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(fds[1]);
        int received = 0, value = 0;
        // The loop ends at end of file, which comes only once every write end is closed: the
        // parent has closed its own, and the kill closes the child's. Reports still in the pipe
        // are drained first.
        while (::read(fds[0], &value, sizeof value) == sizeof value) {
            // The equality makes the kill happen once, at the fortieth report. The delay grows by
            // 211 microseconds a round, from 37 in round 0 to 1514 in round 7, so the rounds hit
            // different points of a purchase.
            if (++received == kKillAfter) {
                // Somewhere inside one of the next purchases.
                ::usleep(static_cast<useconds_t>(37 + round * 211));
                ::kill(child, SIGKILL);
            }
        }
        ::close(fds[0]);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // Any other ending means the child stopped by itself, with code 2, 3 or 4, and the round
        // would prove nothing about a kill.
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
            << "child status " << status;

        // Opened only after the child is gone, so the values come from what reached the file.
        auto prefs = PrefsStore::OpenFile(file);
        const int coins = prefs->GetInt(prefkeys::TotalCoins);
        const int grenades = prefs->GetInt(prefkeys::totalGrenades);
        // With 2,987,400 coins left, 12,600 were spent, which is 42 packs, and the grenades must
        // be 2 + 2 * 42 = 86. A remainder in the check below would mean that part of a price was
        // taken.
        const int packs = (kCoins - coins) / 300;
        EXPECT_EQ((kCoins - coins) % 300, 0) << coins;
        // More than 40 is fine, since the child goes on buying during the delay.
        EXPECT_GE(packs, kKillAfter) << "acknowledged purchases are on disk";
        EXPECT_EQ(grenades, 2 + 2 * packs) << "round " << round << ": coins " << coins;
    }
    fs::remove_all(dir);
}

// --- the shipped catalogue and its faults -----------------------------------------------------

TEST(WeaponCatalogueFileTest, TheShippedStoreSellsTheLevelsWeaponsWithPacks) {
    const WeaponCatalogue c = LoadWeaponCatalogue(DefaultContentDataDir() / "weapons.json");
    // Loose bounds let the shop's prices and range change without touching this test; only the
    // unlock price is fixed, which the store tests rely on.
    ASSERT_GE(c.weapons.size(), 3u);
    for (const Weapons& w : c.weapons) EXPECT_GT(w.Price, 0) << w.WeaponName;
    EXPECT_GT(c.grenadeCount, 0);
    EXPECT_GT(c.medikitCount, 0);
    EXPECT_EQ(c.unlockAllPrice, 30000);
}

TEST(WeaponCatalogueFileTest, AFaultIsRefusedWithTheFileAndTheElement) {
    const fs::path file = fs::temp_directory_path() / ("weapons-" + std::to_string(::getpid()) + ".json");
    // Everything a weapon record needs except its name, kind and price, without the opening brace;
    // each case puts those three in front and can spoil one of them.
    const std::string weapon =
        R"("DamageBar": 0.5, "AccuracyBar": 0.5, "ReloadBar": 0.5, "FireRateBar": 0.5,
           "ClipSize": 0.5, "Projectiles": 0.1, "DamagePrcnt": 50, "AccuracyPrcnt": 50,
           "ReloadPrcnt": 50, "FireRatePrcnt": 50, "ClipSizeCount": 30, "ProjectlieCount": 1)";
    const std::string packs = R"("packs": {"grenade": {"price": 1, "count": 2},
        "armor": {"price": 1, "count": 1}, "medikit": {"price": 1, "count": 1}},
        "unlockAllPrice": 30000)";
    auto doc = [&](const std::string& w, const std::string& p) {
        return "{\"weapons\": [" + w + "], " + p + "}";
    };
    struct Case {
        std::string text;
        // The expected path of the faulty element, with list positions counted from 0.
        std::string pointer;  // "" for a syntax fault
    };
    // Each text carries the fault its pointer names. The lone pistol is a valid record, so the
    // fault lies with the list as a whole. The grenade case also lacks the other packs, yet the
    // zero count must be the fault reported. The case with DamageBar 1.5 cuts the fragment at
    // AccuracyBar, so that the key does not occur twice.
    const Case cases[] = {
        {doc(R"({"WeaponName": "A", "kind": "rifle", "Price": -1, )" + weapon + "}", packs),
         "/weapons/0/Price"},
        {doc(R"({"WeaponName": "", "kind": "rifle", "Price": 1, )" + weapon + "}", packs),
         "/weapons/0/WeaponName"},
        {doc(R"({"WeaponName": "A", "kind": "shotgun", "Price": 1, )" + weapon + "}", packs),
         "/weapons/0/kind"},
        {doc(R"({"WeaponName": "A", "kind": "pistol", "Price": 1, )" + weapon + "}", packs),
         "/weapons"},
        {doc(R"({"WeaponName": "A", "kind": "rifle", "Price": 1, )" + weapon + "}",
             R"("packs": {"grenade": {"price": 1, "count": 0}})"),
         "/packs/grenade/count"},
        {doc(R"({"WeaponName": "A", "kind": "rifle", "Price": 1, "DamageBar": 1.5, )" +
                 weapon.substr(weapon.find("\"AccuracyBar")) + "}",
             packs),
         "/weapons/0/DamageBar"},
        {"{\"weapons\": [", ""},
    };
    for (const Case& c : cases) {
        // The temporary stream is closed at the end of this statement, so the text is completely
        // written before the loader opens the file. Opening it also clears the previous case.
        std::ofstream(file) << c.text;
        try {
            LoadWeaponCatalogue(file);
            // Reached only when the loader did not throw; without it an accepted fault would pass
            // unnoticed.
            ADD_FAILURE() << "accepted: " << c.pointer;
        } catch (const DataError& e) {
            EXPECT_EQ(e.path(), file);
            // Broken syntax yields no element to point at, so the error has to give a position in
            // the text instead.
            if (c.pointer.empty()) {
                EXPECT_TRUE(e.position().has_value());
            } else {
                // The "?" matches no expected path, so an error without a pointer fails here with
                // a readable message.
                EXPECT_EQ(e.pointer().value_or("?"), c.pointer) << e.what();
            }
            EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos);
        }
    }
    fs::remove(file);
}

}  // namespace
}  // namespace sable
