// Batch writes of the preferences store: a group of writes that lands on disk together, is seen
// by reads at once, and is undone entirely when abandoned or refused by the disk.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>

#include "platform/services/prefs.h"

namespace sable {
namespace {

namespace fs = std::filesystem;

class PrefsBatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep test processes that run at the same time from
        // sharing a database file.
        dir = fs::temp_directory_path() /
              ("sable-batch-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir);
        file = dir / "prefs.sqlite3";
    }
    void TearDown() override { fs::remove_all(dir); }
    fs::path dir, file;
};

TEST_F(PrefsBatchTest, ACommittedBatchIsSeenAtOnceAndOnDiskAfterwardsAndReportedOnce) {
    auto store = PrefsStore::OpenFile(file);
    store->SetInt("coins", 500);
    store->SetString("gone", "x");
    std::vector<std::string> observed;
    // Each report becomes one string: "coins=" for a written value, "gone deleted" when no value
    // is passed.
    store->SetWriteObserver([&](std::string_view key, PrefType, const std::optional<PrefValue>& v) {
        observed.push_back(std::string(key) + (v ? "=" : " deleted"));
    });
    {
        PrefsBatch batch(*store);
        // Reads inside the batch must see its own writes: 500 - 300 = 200 here, and the second
        // subtraction starts from that 200 to reach 100.
        store->SetInt("coins", store->GetInt("coins") - 300);
        store->SetString("rifle", "Purchased");
        store->SetInt("coins", store->GetInt("coins") - 100);  // the same key twice
        store->DeleteKey("gone");
        EXPECT_EQ(store->GetInt("coins"), 100) << "reads see the batch at once";
        EXPECT_TRUE(observed.empty()) << "nothing is reported before the commit";
        // A second store on the same file reads only what is committed, so it still finds the old
        // 500.
        EXPECT_EQ(PrefsStore::OpenFile(file)->GetInt("coins"), 500) << "nothing on disk yet";
        batch.Commit();
    }
    // The commit reports the final state of each key once and in key order, not in the order of
    // the calls: the two writes to "coins" become one entry, and "gone" comes before "rifle"
    // although it was deleted later.
    EXPECT_EQ(observed, (std::vector<std::string>{"coins=", "gone deleted", "rifle="}));
    auto reopened = PrefsStore::OpenFile(file);
    EXPECT_EQ(reopened->GetInt("coins"), 100);
    EXPECT_EQ(reopened->GetString("rifle"), "Purchased");
    EXPECT_FALSE(reopened->HasKey("gone"));
}

TEST_F(PrefsBatchTest, AnAbandonedBatchLeavesMemoryAndDiskAsTheyWere) {
    auto store = PrefsStore::OpenFile(file);
    store->SetInt("coins", 500);
    store->SetString("kept", "yes");
    try {
        // The exception destroys the batch before the handler runs, and its destructor undoes what
        // was not committed.
        PrefsBatch batch(*store);
        store->SetInt("coins", 0);
        store->SetString("rifle", "Purchased");
        // Clearing the whole store is part of the batch too, so "kept" must come back along with
        // the old coins.
        store->DeleteAll();
        throw std::runtime_error("the purchase went wrong");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(store->GetInt("coins"), 500);
    EXPECT_EQ(store->GetString("kept"), "yes");
    EXPECT_FALSE(store->HasKey("rifle"));
    // Writes after the batch go straight to disk again.
    store->SetInt("coins", 7);
    EXPECT_EQ(PrefsStore::OpenFile(file)->GetInt("coins"), 7);
}

TEST_F(PrefsBatchTest, OnlyTheOutermostBatchCommits) {
    auto store = PrefsStore::OpenFile(file);
    PrefsBatch outer(*store);
    {
        PrefsBatch inner(*store);
        store->SetInt("a", 1);
        // An inner commit only hands its writes to the enclosing batch. The next check finds
        // nothing on disk until the outer one commits.
        inner.Commit();
    }
    EXPECT_FALSE(PrefsStore::OpenFile(file)->HasKey("a"));
    store->SetInt("b", 2);
    outer.Commit();
    auto reopened = PrefsStore::OpenFile(file);
    EXPECT_EQ(reopened->GetInt("a"), 1);
    EXPECT_EQ(reopened->GetInt("b"), 2);
}

TEST_F(PrefsBatchTest, ACommitTheDiskRefusesThrowsNamingTheFileAndUndoesTheBatch) {
    auto store = PrefsStore::OpenFile(file);
    store->SetInt("coins", 500);
    // Another program holds the file's write lock for longer than the store waits.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(file.c_str(), &other), SQLITE_OK);
    // An exclusive transaction keeps other connections from writing, so the commit below has to
    // give up.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    PrefsBatch batch(*store);
    store->SetInt("coins", 200);
    store->SetString("rifle", "Purchased");
    try {
        batch.Commit();
        ADD_FAILURE() << "committed under a held lock";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find(file.string()), std::string::npos) << e.what();
    }
    // The batch is still in scope here, so it was the failed Commit that restored these values,
    // not the destructor.
    EXPECT_EQ(store->GetInt("coins"), 500);
    EXPECT_FALSE(store->HasKey("rifle"));
    // The lock has to go before a fresh store can open the file and show that the old value is
    // still on disk.
    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    EXPECT_EQ(PrefsStore::OpenFile(file)->GetInt("coins"), 500);
}

TEST(PrefsBatchMemoryTest, AnInMemoryStoreKeepsTheSameRules) {
    auto store = PrefsStore::OpenInMemory();
    {
        PrefsBatch batch(*store);
        // This batch ends without a commit, so the value disappears although no disk is involved.
        store->SetFloat("f", 1.5f);
    }
    EXPECT_FALSE(store->HasKey("f"));
    PrefsBatch batch(*store);
    store->SetFloat("f", 1.5f);
    batch.Commit();
    EXPECT_FLOAT_EQ(store->GetFloat("f"), 1.5f);
}

}  // namespace
}  // namespace sable
