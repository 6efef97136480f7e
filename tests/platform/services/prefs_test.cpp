/*
 * Checks the preferences store on real SQLite files: exact round trips, defaults, write reports,
 * refused writes, damaged files and a writer killed in the middle of its work. Most file tests
 * write through one store, close it and open the same path again, so that the result comes from
 * disk and not from memory. Helpers that use SQLite or raw bytes directly damage a file or make it
 * refuse writes from outside the store. The last tests cover type names, the process-wide
 * PlayerPrefs front and the choice of the data folder.
 */
#include "platform/services/prefs.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <sstream>
#include <tuple>

namespace sable {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;

// A fresh folder that lives as long as the object. Stores opened inside it should be closed first,
// as the destructor deletes everything in it.
class TempDir {
public:
    TempDir() {
        // The counter separates folders made by one process, the process id those of processes
        // running side by side.
        static int counter = 0;
        path_ = fs::temp_directory_path() /
                ("sable-prefs-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        // A destructor must not throw, so a failed removal is ignored through the error code.
        fs::remove_all(path_, ec);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

// A file that cannot be opened reads as an empty string, so callers that need its content must
// check for that.
std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    // Opening truncates what was there, and the temporary stream closes at the end of the
    // statement, so the bytes are written when the function returns.
    std::ofstream(path, std::ios::binary) << bytes;
}

// Appends to the full file name and keeps the extension: "prefs.sqlite3" with "-wal" gives
// "prefs.sqlite3-wal", the name SQLite uses for its log.
fs::path Suffixed(const fs::path& path, const std::string& suffix) {
    return fs::path(path.string() + suffix);
}

// Runs SQL on a database file directly, the way another program (or a hand edit) would.
void Sql(const fs::path& path, const std::string& sql, bool keepLog = false) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    // The last connection to close normally copies the write-ahead log into the database and
    // deletes it. This option leaves the log in place.
    if (keepLog) sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK)
        << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The value column has no declared type, so SQLite stores numbers and text as they are given.
// Cases built on this table differ from a good file only in their rows or version.
constexpr const char* kOurSchema =
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL);";

// Floats compare by their bits, so -0.0f and 0.0f differ and a NaN equals a NaN.
bool SameValue(const PrefValue& a, const PrefValue& b) {
    // The kinds must match before std::get below, which throws when the variant holds something
    // else.
    if (a.index() != b.index()) return false;
    if (const float* fa = std::get_if<float>(&a)) {
        float fb = std::get<float>(b);
        // NaN has many bit patterns, so two NaNs are accepted before the bits are compared.
        return (std::isnan(*fa) && std::isnan(fb)) ||
               std::bit_cast<std::uint32_t>(*fa) == std::bit_cast<std::uint32_t>(fb);
    }
    return a == b;
}

class PrefsFileTest : public ::testing::Test {
protected:
    // Each call makes a new store on the same path. The earlier one should be gone by then if the
    // test is about what reached the disk.
    std::unique_ptr<PrefsStore> Open() {
        auto store = PrefsStore::OpenFile(file);
        EXPECT_EQ(store->Path(), file);
        return store;
    }
    TempDir dir;
    // Built from dir, so it must stay declared after it: members are initialised in order of
    // declaration.
    fs::path file = dir.path() / "prefs.sqlite3";
};

TEST_F(PrefsFileTest, EveryValueReadsBackExactlyAfterReopen) {
    const std::vector<std::pair<std::string, PrefValue>> values = {
        {"int.min", std::numeric_limits<int>::min()},
        {"int.max", std::numeric_limits<int>::max()},
        {"int.zero", 0},
        {"float.1.5", 1.5f},
        {"float.0.1", 0.1f},
        {"float.-0", -0.0f},
        {"float.denormal", std::numeric_limits<float>::denorm_min()},
        {"float.max", std::numeric_limits<float>::max()},
        {"float.-inf", -std::numeric_limits<float>::infinity()},
        {"float.nan", std::numeric_limits<float>::quiet_NaN()},
        {"string.empty", std::string()},
        {"string.sql", std::string("'); DROP TABLE prefs; --")},
        {"string.nul", std::string("a\0b", 3)},
        {"string.utf8", std::string("Gew\xc3\xa4hr \xe2\x9c\x93\nline")},
        {"string.long", std::string(100000, 'x')},
        {"", std::string("the empty key")},
        {"it's \"quoted\"", 7},
        {std::string("key\0nul", 7), 8},
        {"switch", 5},
    };
    {
        // This store is closed at the end of the block, so the checks further down can only pass
        // with data from the file.
        auto store = Open();
        EXPECT_EQ(store->OpenProblem(), "");
        for (const auto& [key, value] : values)
            store->Set(key, value);
        // The new value replaces the row instead of adding one, which is why the list below has
        // exactly as many entries as the table.
        store->SetString("switch", "now a string");  // a key may change its type
    }
    auto store = Open();
    EXPECT_EQ(store->OpenProblem(), "");
    for (const auto& [key, value] : values) {
        std::optional<PrefEntry> entry = store->Get(key);
        ASSERT_TRUE(entry) << key;
        // The table still holds the first value, 5, for this key, so it is checked separately.
        if (key == "switch") {
            EXPECT_EQ(entry->type, PrefType::String);
            EXPECT_EQ(store->GetString(key), "now a string");
            continue;
        }
        EXPECT_EQ(entry->key, key);
        // This cast relies on PrefValue listing its alternatives in the same order as PrefType. A
        // type added to one must get the same place in the other.
        EXPECT_EQ(entry->type, static_cast<PrefType>(value.index())) << key;
        EXPECT_TRUE(SameValue(entry->value, value)) << key;
    }
    std::vector<PrefEntry> list = store->List();
    ASSERT_EQ(list.size(), values.size());
    EXPECT_TRUE(std::is_sorted(list.begin(), list.end(),
                               [](const auto& a, const auto& b) { return a.key < b.key; }));
    // 0.1 has no exact binary form, so a detour through shortened text could change the last bit;
    // comparing bits would show that.
    EXPECT_EQ(std::bit_cast<std::uint32_t>(store->GetFloat("float.0.1")),
              std::bit_cast<std::uint32_t>(0.1f));
}

TEST_F(PrefsFileTest, AbsentKeysAndWrongTypesReadAsDefaults) {
    // Here the name means the store and hides the fixture's path of the same name.
    auto file = Open();
    auto memory = PrefsStore::OpenInMemory();
    EXPECT_TRUE(memory->Path().empty());
    // Both kinds of store go through the same checks, so a game cannot tell them apart by how they
    // treat defaults.
    for (PrefsStore* store : {file.get(), memory.get()}) {
        SCOPED_TRACE(store->Path().empty() ? "memory" : "file");
        store->SetInt("i", 7);
        store->SetFloat("f", 2.5f);
        store->SetString("s", "12");

        EXPECT_FALSE(store->HasKey("absent"));
        EXPECT_FALSE(store->Get("absent"));
        EXPECT_EQ(store->GetInt("absent"), 0);
        EXPECT_EQ(store->GetFloat("absent"), 0.0f);
        EXPECT_EQ(store->GetString("absent"), "");
        EXPECT_EQ(store->GetInt("absent", 4), 4);
        EXPECT_EQ(store->GetString("absent", "d"), "d");

        // A stored "12" never turns into the number 12, nor 7 into "7".
        EXPECT_EQ(store->GetInt("s"), 0);
        EXPECT_EQ(store->GetInt("f", -1), -1);
        EXPECT_EQ(store->GetFloat("i"), 0.0f);
        EXPECT_EQ(store->GetFloat("s", 9.0f), 9.0f);
        EXPECT_EQ(store->GetString("i"), "");
        EXPECT_EQ(store->GetString("f", "d"), "d");

        // The mismatched reads above must not have converted or dropped the entries.
        EXPECT_TRUE(store->HasKey("s"));
        EXPECT_EQ(store->GetInt("i"), 7);
        EXPECT_EQ(store->GetFloat("f"), 2.5f);
        EXPECT_EQ(store->GetString("s"), "12");
    }
}

TEST_F(PrefsFileTest, DeletesAreDurable) {
    {
        auto store = Open();
        store->SetInt("a", 1);
        store->SetInt("b", 2);
        store->DeleteKey("a");
        // Deleting a key that was never stored is no error.
        store->DeleteKey("never there");
    }
    {
        auto store = Open();
        EXPECT_FALSE(store->HasKey("a"));
        EXPECT_EQ(store->GetInt("b"), 2);
        store->DeleteAll();
        EXPECT_TRUE(store->List().empty());
    }
    // The check before this one looked at the open store; this one reads the file again to see
    // that the clearing reached it.
    EXPECT_TRUE(Open()->List().empty());
}

TEST_F(PrefsFileTest, ObserverSeesEveryAcknowledgedWrite) {
    using Call = std::tuple<std::string, PrefType, std::optional<PrefValue>>;
    // Declared before the store, so it outlives the observer that holds a reference to it.
    std::vector<Call> calls;
    auto store = Open();
    store->SetWriteObserver([&](std::string_view key, PrefType type, const auto& value) {
        calls.emplace_back(std::string(key), type, value);
    });
    store->SetInt("a", 1);
    store->SetFloat("b", 2.5f);
    store->SetString("c", "x");
    // The key changes from int to string here, so its later deletion is reported with the string
    // type.
    store->Set("a", PrefValue(std::string("y")));
    store->DeleteKey("b");
    store->DeleteKey("absent");  // nothing changed, nothing to report
    // Reports one deletion for each key still present, in key order: "a" and "c", since "b" is
    // already gone. A deletion carries the type the value had and no value.
    store->DeleteAll();
    const std::vector<Call> expected = {
        {"a", PrefType::Int, PrefValue(1)},
        {"b", PrefType::Float, PrefValue(2.5f)},
        {"c", PrefType::String, PrefValue(std::string("x"))},
        {"a", PrefType::String, PrefValue(std::string("y"))},
        {"b", PrefType::Float, std::nullopt},
        {"a", PrefType::String, std::nullopt},
        {"c", PrefType::String, std::nullopt},
    };
    EXPECT_EQ(calls, expected);
}

// A trigger added behind the store's back makes the disk refuse writes on demand.
TEST_F(PrefsFileTest, FailedWriteIsReportedAndLeavesMemoryAsOnDisk) {
    auto store = Open();
    store->SetInt("coins", 10);
    int notified = 0;
    store->SetWriteObserver([&](auto, auto, const auto&) { ++notified; });
    // RAISE(ABORT) makes the statement fail with the given text. Overwriting "coins" is also
    // expected to fail, so the store must write existing keys through an INSERT; with a plain
    // UPDATE this test would need a third trigger.
    Sql(file,
        "CREATE TRIGGER refuse_insert BEFORE INSERT ON prefs BEGIN SELECT RAISE(ABORT, 'disk on "
        "fire'); END;"
        "CREATE TRIGGER refuse_delete BEFORE DELETE ON prefs BEGIN SELECT RAISE(ABORT, 'disk on "
        "fire'); END;");

    const std::vector<std::pair<const char*, std::function<void()>>> writes = {
        {"SetInt", [&] { store->SetInt("coins", 99); }},
        {"SetString new key", [&] { store->SetString("name", "x"); }},
        {"DeleteKey", [&] { store->DeleteKey("coins"); }},
        {"DeleteAll", [&] { store->DeleteAll(); }},
    };
    for (const auto& [name, write] : writes) {
        SCOPED_TRACE(name);
        try {
            write();
            ADD_FAILURE() << "a refused write returned as if it had succeeded";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(file.string()));
            EXPECT_THAT(error.what(), HasSubstr("disk on fire"));
        }
        // Each refused write must leave the store as it was, so the next case starts from the same
        // 10 coins and no name.
        EXPECT_EQ(store->GetInt("coins"), 10);
        EXPECT_FALSE(store->HasKey("name"));
    }
    // The observer hears only of writes the disk accepted.
    EXPECT_EQ(notified, 0);
    // The first refusal stays on record for whoever runs the game, even if the thrower's
    // caller swallowed it.
    EXPECT_THAT(store->WriteFailure(), HasSubstr(file.string()));
    EXPECT_THAT(store->WriteFailure(), HasSubstr("disk on fire"));

    Sql(file, "DROP TRIGGER refuse_insert; DROP TRIGGER refuse_delete;");
    store->SetInt("coins", 11);  // the store carries on once the disk does
    store.reset();
    EXPECT_EQ(Open()->GetInt("coins"), 11);
}

// One way to spoil a file: make writes it at the given path, and reason is text that the store's
// report must contain. make runs twice per case and has to produce the same bytes both times.
struct DamageCase {
    const char* name;
    std::function<void(const fs::path&)> make;
    const char* reason;
};

TEST_F(PrefsFileTest, DamagedFileIsReportedMovedAsideAndReplaced) {
    const std::vector<DamageCase> cases = {
        {"garbage bytes",
         [](const fs::path& p) {
             std::string bytes;
             // A fixed formula instead of random numbers, so both calls give the same file. It
             // starts with 0 and then 7919 % 251 = 138, which is not how an SQLite file begins.
             for (int i = 0; i < 3000; ++i)
                 bytes += static_cast<char>((i * 7919) % 251);
             WriteBytes(p, bytes);
         },
         "not a database"},
        {"short text", [](const fs::path& p) { WriteBytes(p, "coins=100\n"); }, "not a database"},
        {"foreign database",
         [](const fs::path& p) {
             Sql(p,
                 "CREATE TABLE scores(name TEXT, points INT); INSERT INTO scores "
                 "VALUES('ann', 3);");
         },
         "no prefs table"},
        {"prefs table of another shape",
         [](const fs::path& p) {
             // The table name and version fit but the columns do not, so neither of those alone
             // may be taken as proof of a usable file.
             Sql(p, "CREATE TABLE prefs(key TEXT, value TEXT); PRAGMA user_version = 1;");
         },
         "another schema"},
        {"row of unknown type",
         [](const fs::path& p) {
             // One good row and one bad: the whole file is set aside, and "coins" does not survive
             // in the new store either.
             Sql(p, std::string(kOurSchema) +
                        "PRAGMA user_version = 1; INSERT INTO prefs VALUES('coins', 'int', 5);"
                        "INSERT INTO prefs VALUES('volume', 'bool', 1);");
         },
         "unknown type 'bool'"},
        {"int row holding text",
         [](const fs::path& p) {
             // The type column promises an int while the value is text, so the rows themselves
             // have to be checked, not only the table.
             Sql(p,
                 std::string(kOurSchema) +
                     "PRAGMA user_version = 1; INSERT INTO prefs VALUES('coins', 'int', 'lots');");
         },
         "no valid int"},
        {"newer version",
         [](const fs::path& p) {
             // Schema and row are fine here; the version number alone must be enough to refuse the
             // file.
             Sql(p, std::string(kOurSchema) +
                        "PRAGMA user_version = 2; INSERT INTO prefs VALUES('coins', 'int', 5);");
         },
         "newer version"},
        {"corrupted page",
         [](const fs::path& p) {
             // A single transaction around the 400 inserts saves a commit for each row.
             std::string sql = std::string(kOurSchema) + "PRAGMA user_version = 1; BEGIN;";
             for (int i = 0; i < 400; ++i) {
                 sql += "INSERT INTO prefs VALUES('key" + std::to_string(i) + "', 'string', '" +
                        std::string(40, 'v') + "');";
             }
             Sql(p, sql + "COMMIT;");
             std::string bytes = ReadBytes(p);
             // The rows must fill more than three pages of 4096 bytes, or the loop below would
             // write past the end of the string.
             ASSERT_GT(bytes.size(), 3u * 4096);
             // Overwrites bytes 8192 to 12287, the third page. The first page, with the file
             // header and the schema, stays intact, so the damage shows only when later pages are
             // read.
             for (std::size_t i = 2 * 4096; i < 3 * 4096; ++i)
                 bytes[i] = '\x5a';
             WriteBytes(p, bytes);
         },
         ""},
    };
    for (const DamageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A folder for each case, so the numbering of files set aside starts at 1 again.
        TempDir caseDir;
        const fs::path path = caseDir.path() / "prefs.sqlite3";
        const fs::path first = Suffixed(path, ".damaged-1");
        const fs::path second = Suffixed(path, ".damaged-2");
        c.make(path);
        // Taken before the store touches the file, to prove later that it was moved byte for byte.
        const std::string original = ReadBytes(path);
        ASSERT_FALSE(original.empty());

        ::testing::internal::CaptureStderr();
        auto store = PrefsStore::OpenFile(path);
        const std::string reported = ::testing::internal::GetCapturedStderr();
        EXPECT_TRUE(store->List().empty());
        EXPECT_THAT(store->OpenProblem(), HasSubstr(path.string() + " is damaged"));
        EXPECT_THAT(store->OpenProblem(), HasSubstr(c.reason));
        EXPECT_THAT(store->OpenProblem(), HasSubstr(first.string()));
        EXPECT_EQ(reported, store->OpenProblem() + "\n");  // reported once, on one line
        EXPECT_EQ(ReadBytes(first), original);

        // The fresh store is a healthy one.
        store->SetInt("fresh", 1);
        // Written, closed and opened again, to show that the replacement works on disk and is not
        // itself taken for damaged.
        store.reset();
        store = PrefsStore::OpenFile(path);
        EXPECT_EQ(store->OpenProblem(), "");
        EXPECT_EQ(store->GetInt("fresh"), 1);
        // The store must let go of the file before it is removed and replaced underneath it.
        store.reset();

        // Damage again: the first file set aside stays as it was.
        fs::remove(path);
        c.make(path);
        ::testing::internal::CaptureStderr();
        store = PrefsStore::OpenFile(path);
        ::testing::internal::GetCapturedStderr();
        // The name ending in 1 is taken, so the next free number is used and the older copy is not
        // overwritten.
        EXPECT_THAT(store->OpenProblem(), HasSubstr(second.string()));
        EXPECT_EQ(ReadBytes(first), original);
        EXPECT_EQ(ReadBytes(second), original);
        EXPECT_TRUE(store->List().empty());
    }
}

// A foreign database whose latest writes live only in its write-ahead log keeps them when set
// aside, and the log is not replayed into the fresh store.
TEST_F(PrefsFileTest, DamagedFileTakesItsLogAlong) {
    // The table and its row are committed to the log only, and keeping the log on close leaves
    // them there.
    Sql(file,
        "PRAGMA journal_mode = WAL; CREATE TABLE scores(name TEXT); INSERT INTO scores "
        "VALUES('ann');",
        /*keepLog=*/true);
    ASSERT_GT(fs::file_size(Suffixed(file, "-wal")), 0u);

    ::testing::internal::CaptureStderr();
    auto store = Open();
    ::testing::internal::GetCapturedStderr();
    EXPECT_NE(store->OpenProblem(), "");
    EXPECT_TRUE(store->List().empty());
    store.reset();

    const fs::path moved = Suffixed(file, ".damaged-1");
    // SQLite looks for a log by the database's own name plus "-wal", so the log has to be renamed
    // to match the moved file or its writes would be lost.
    EXPECT_TRUE(fs::exists(Suffixed(moved, "-wal")));
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(moved.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* stmt = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT name FROM scores", -1, &stmt, nullptr), SQLITE_OK);
    // The row can be read only if SQLite found the log beside the moved database.
    ASSERT_EQ(sqlite3_step(stmt), SQLITE_ROW);
    EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)), "ann");
    sqlite3_finalize(stmt);
    sqlite3_close(db);

    // Opening once more finds a healthy store, so the old log was not picked up by the new file.
    EXPECT_EQ(Open()->OpenProblem(), "");
}

TEST_F(PrefsFileTest, EmptyFileIsANewStore) {
    // SQLite treats a file of zero bytes as a new, empty database, so there is nothing to report
    // or set aside.
    WriteBytes(file, "");
    auto store = Open();
    EXPECT_EQ(store->OpenProblem(), "");
    EXPECT_FALSE(fs::exists(Suffixed(file, ".damaged-1")));
    store->SetString("name", "sable");
    store.reset();
    EXPECT_EQ(Open()->GetString("name"), "sable");
}

TEST_F(PrefsFileTest, NoStoreWhereNoneCanBeStartedThrowsNamingThePath) {
    fs::create_directory(file);  // a folder where the file should be is not ours to move
    // The first path lacks its parent folder, the second is itself a folder. In both cases the
    // caller gets an exception naming the path, not a store that loses its writes.
    for (const fs::path& path : {dir.path() / "missing" / "prefs.sqlite3", file}) {
        SCOPED_TRACE(path.string());
        try {
            PrefsStore::OpenFile(path);
            ADD_FAILURE() << "opened a store that cannot exist";
        } catch (const std::runtime_error& error) {
            EXPECT_THAT(error.what(), HasSubstr(path.string()));
        }
    }
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_FALSE(fs::exists(Suffixed(file, ".damaged-1")));
}

// A child process writes until it is killed; every write it acknowledged must be on disk.
TEST_F(PrefsFileTest, KilledWriterLosesNoAcknowledgedWrite) {
    constexpr int kKillAfter = 200;
    int fds[2];
    // The pipe carries the acknowledgements: the child sends a number only after SetInt for it has
    // returned.
    ASSERT_EQ(::pipe(fds), 0);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    // The child leaves through _exit on each path, so it never runs the test framework's code or
    // the destructor that would delete the parent's folder. Its codes 0, 2 and 3 all fail the
    // check for death by signal below.
    if (child == 0) {
        ::close(fds[0]);
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        try {
            auto store = PrefsStore::OpenFile(file);
            // Up to 20000 writes against a kill after 200 messages, so the child should still be
            // busy when the signal arrives.
            for (int i = 0; i < 100 * kKillAfter; ++i) {
                store->SetInt("key" + std::to_string(i), i);
                if (::write(fds[1], &i, sizeof i) != sizeof i) ::_exit(3);
            }
        } catch (...) {
            ::_exit(2);
        }
        ::_exit(0);
    }
    ::close(fds[1]);
    int acknowledged = -1;
    int received = 0;
    int value = 0;
    // Read returns 0 once the last write end is closed, which is why the parent closed its own
    // copy first. Messages already in the pipe at the kill are still read, so the last number can
    // be higher than 199.
    while (::read(fds[0], &value, sizeof value) == sizeof value) {
        acknowledged = value;
        // Numbers start at 0, so the 200th message carries 199, the least that the check on
        // acknowledged accepts.
        if (++received == kKillAfter) ::kill(child, SIGKILL);
    }
    ::close(fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // A child that finished or failed by itself would prove nothing about a kill, so it fails the
    // test.
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "child status " << status;
    ASSERT_GE(acknowledged, kKillAfter - 1);

    auto store = Open();
    EXPECT_EQ(store->OpenProblem(), "");
    for (int i = 0; i <= acknowledged; ++i) {
        ASSERT_EQ(store->GetInt("key" + std::to_string(i), -1), i) << "lost acknowledged write";
    }
    // At most the one write in flight at the kill may have landed beyond those acknowledged.
    EXPECT_LE(store->List().size(), static_cast<std::size_t>(acknowledged) + 2);
}

TEST(PrefTypeTest, NamesRoundTripAndOthersAreRefused) {
    for (PrefType type : {PrefType::Int, PrefType::Float, PrefType::String}) {
        EXPECT_EQ(ParsePrefType(PrefTypeName(type)), type);
    }
    EXPECT_EQ(PrefTypeName(PrefType::Float), "float");
    // Names must match exactly: other letter case, a trailing space or a related type name is
    // refused.
    for (const char* name : {"", "INT", "bool", "string ", "double"}) {
        EXPECT_FALSE(ParsePrefType(name)) << name;
    }
}

TEST(PlayerPrefsTest, UsesTheInstalledStoreAndFallsBackToAFreshPrivateOne) {
    // Drops whatever store an earlier test left installed and starts with an empty private one.
    PlayerPrefs::Use(nullptr);
    PlayerPrefs::SetInt("private", 1);
    EXPECT_EQ(PlayerPrefs::GetInt("private"), 1);

    auto installed = PrefsStore::OpenInMemory();
    // Only a plain pointer is passed and the test keeps ownership, so the store must be
    // uninstalled before it is destroyed.
    PlayerPrefs::Use(installed.get());
    EXPECT_EQ(&PlayerPrefs::Store(), installed.get());
    EXPECT_FALSE(PlayerPrefs::HasKey("private"));
    PlayerPrefs::SetString("name", "sable");
    EXPECT_EQ(installed->GetString("name"), "sable");

    PlayerPrefs::Use(nullptr);
    EXPECT_NE(&PlayerPrefs::Store(), installed.get());
    EXPECT_FALSE(PlayerPrefs::HasKey("name"));
    // Going back to the private store gives a new one: the value written at the top of the test is
    // gone.
    EXPECT_FALSE(PlayerPrefs::HasKey("private"));
}

// Sets (or clears) an environment variable for one scope.
class EnvVar {
public:
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name) {
        // Copied at once, because the pointer from getenv may no longer be valid after setenv. An
        // empty optional records that the variable was not set, which differs from set to nothing.
        if (const char* old = std::getenv(name)) old_ = old;
        value ? ::setenv(name, value->c_str(), 1) : ::unsetenv(name);
    }
    // Puts the old value back, or removes the variable if there was none.
    ~EnvVar() { old_ ? ::setenv(name_, old_->c_str(), 1) : ::unsetenv(name_); }

private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(ResolveDataDirTest, OverrideThenAbsoluteXdgThenHome) {
    TempDir dir;
    const fs::path home = dir.path() / "home";
    const fs::path xdg = dir.path() / "xdg";
    // The expected folder whenever XDG_DATA_HOME is missing, empty or relative.
    const fs::path homeData = home / ".local" / "share" / "sableops";
    struct Case {
        const char* name;
        std::optional<fs::path> override;
        std::optional<std::string> xdg;
        fs::path expected;
    };
    const std::vector<Case> cases = {
        {"override wins", dir.path() / "custom", xdg.string(), dir.path() / "custom"},
        {"absolute XDG_DATA_HOME", std::nullopt, xdg.string(), xdg / "sableops"},
        {"relative XDG_DATA_HOME is ignored", std::nullopt, "relative/data", homeData},
        {"empty XDG_DATA_HOME", std::nullopt, "", homeData},
        {"no XDG_DATA_HOME", std::nullopt, std::nullopt, homeData},
    };
    // HOME points into the temporary folder for the whole test, so the real home folder is not
    // touched.
    EnvVar homeVar("HOME", home.string());
    // A relative folder wrongly taken would be made here, inside the temp dir.
    const fs::path cwd = fs::current_path();
    fs::current_path(dir.path());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Lives for one turn of the loop, so each case starts from the original environment.
        EnvVar xdgVar("XDG_DATA_HOME", c.xdg);
        EXPECT_EQ(ResolveDataDir(c.override), c.expected);
        // The folder is created along with its missing parents: nothing under home exists before
        // the first case that falls back to it.
        EXPECT_TRUE(fs::is_directory(c.expected));
    }
    // The working folder must be left before dir is deleted at the end of the test.
    fs::current_path(cwd);
    EXPECT_FALSE(fs::exists(dir.path() / "relative"));

    // The parent is an ordinary file, so no folder can be made below it, and the error has to name
    // the path that was asked for.
    const fs::path blocked = dir.path() / "a file" / "data";
    WriteBytes(dir.path() / "a file", "x");
    try {
        ResolveDataDir(blocked);
        ADD_FAILURE() << "answered a folder that cannot exist";
    } catch (const std::runtime_error& error) {
        EXPECT_THAT(error.what(), HasSubstr(blocked.string()));
    }
}

}  // namespace
}  // namespace sable
