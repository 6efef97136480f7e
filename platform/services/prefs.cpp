#include "platform/services/prefs.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <stdexcept>
#include <system_error>
#include <utility>

namespace sable {

namespace fs = std::filesystem;

namespace {

constexpr int kSchemaVersion = 1;
constexpr const char* kCreateSchema =
    "BEGIN IMMEDIATE;"
    "CREATE TABLE prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL);"
    "PRAGMA user_version = 1;"
    "COMMIT;";
// SQLite turns a NaN REAL into NULL, which the NOT NULL column refuses, so a NaN float is kept as
// this text instead. Every other float is a REAL, which holds a float exactly.
constexpr std::string_view kNanText = "NaN";
// Companion files SQLite keeps beside a database; they belong to it and travel with it.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};
// How long a write waits for another connection (a second copy of the game) to finish.
constexpr int kBusyTimeoutMs = 2000;

// The file is not a store of ours. Everything else that goes wrong at open (busy, I/O, access
// rights) is the environment's fault and must never send a healthy file aside.
struct Damage {
    std::string reason;
};

PrefType TypeOf(const PrefValue& value) {
    return static_cast<PrefType>(value.index());
}

fs::path WithSuffix(const fs::path& path, std::string_view suffix) {
    fs::path result = path;
    result += std::string(suffix);
    return result;
}

// Text from a foreign file may hold anything; keep the report on one readable line.
std::string Printable(std::string_view text) {
    std::string out;
    constexpr std::size_t kLimit = 60;
    for (char c : text.substr(0, kLimit)) {
        out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? ' ' : c;
    }
    if (text.size() > kLimit) out += "...";
    return out;
}

bool IsDamageCode(int rc) {
    int primary = rc & 0xff;
    return primary == SQLITE_NOTADB || primary == SQLITE_CORRUPT;
}

// A statement used while the file is inspected; failures are sorted into damage or not.
class InspectQuery {
public:
    InspectQuery(sqlite3* db, const fs::path& path, const char* sql) : db_(db), path_(path) {
        int rc = sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr);
        if (rc != SQLITE_OK) Fail(rc);
    }
    ~InspectQuery() { sqlite3_finalize(stmt_); }
    InspectQuery(const InspectQuery&) = delete;
    InspectQuery& operator=(const InspectQuery&) = delete;

    bool Step() {
        int rc = sqlite3_step(stmt_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        Fail(rc);
    }
    sqlite3_stmt* Get() const { return stmt_; }
    std::string_view Text(int column) const {
        const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, column));
        return text ? std::string_view(text, sqlite3_column_bytes(stmt_, column))
                    : std::string_view();
    }

private:
    [[noreturn]] void Fail(int rc) {
        std::string message = sqlite3_errmsg(db_);
        if (IsDamageCode(rc)) throw Damage{message};
        throw std::runtime_error("prefs: cannot read " + path_.string() + ": " + message);
    }
    sqlite3* db_;
    const fs::path& path_;
    sqlite3_stmt* stmt_ = nullptr;
};

// rename() that refuses to replace an existing file, so a moved-aside store is never lost.
bool RenameNoReplace(const fs::path& from, const fs::path& to) {
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return true;
    }
    if (errno == EEXIST) return false;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        throw std::system_error(errno, std::generic_category(),
                                "prefs: cannot move " + from.string() + " to " + to.string());
    }
    // The file system cannot promise it; we are the only writer of these names, so check first.
    std::error_code ec;
    if (fs::exists(to, ec)) return false;
    fs::rename(from, to);
    return true;
}

void SyncDirectory(const fs::path& dir) {
    int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;  // best effort: the rename itself already happened
    ::fsync(fd);
    ::close(fd);
}

// Moves the store and its companions to the first free "<path>.damaged-<n>"; answers that path.
fs::path MoveAside(const fs::path& path) {
    for (int n = 1;; ++n) {
        fs::path target = WithSuffix(path, ".damaged-" + std::to_string(n));
        std::error_code ec;
        bool taken = fs::exists(fs::symlink_status(target, ec));
        for (const char* companion : kCompanions) {
            taken = taken || fs::exists(fs::symlink_status(WithSuffix(target, companion), ec));
        }
        if (taken) continue;
        // Companions first: a write-ahead log left behind would be replayed into the fresh store.
        for (const char* companion : kCompanions) {
            fs::path from = WithSuffix(path, companion);
            if (!fs::exists(fs::symlink_status(from, ec))) continue;
            if (!RenameNoReplace(from, WithSuffix(target, companion))) {
                throw std::runtime_error("prefs: cannot move " + from.string() + " aside: " +
                                         WithSuffix(target, companion).string() + " exists");
            }
        }
        if (!RenameNoReplace(path, target)) continue;
        SyncDirectory(path.parent_path());
        return target;
    }
}

// "file:<path>?immutable=1", the path escaped as a URI wants it.
std::string ImmutableUri(const fs::path& path) {
    std::string uri = "file:";
    for (const char c : fs::absolute(path).string()) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '%' || c == '?' || c == '#' || byte < 0x20 || byte >= 0x7f) {
            static constexpr char kHex[] = "0123456789ABCDEF";
            uri += '%';
            uri += kHex[byte >> 4];
            uri += kHex[byte & 0xf];
        } else {
            uri += c;
        }
    }
    return uri + "?immutable=1";
}

// An existing store that this process cannot change: read-only media, or no right to write the
// file or the folder where SQLite keeps its log beside it.
bool CannotWrite(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec) || fs::is_directory(path, ec)) return false;
    const fs::path dir = path.parent_path().empty() ? fs::path(".") : path.parent_path();
    return ::access(path.c_str(), W_OK) != 0 || ::access(dir.c_str(), W_OK) != 0;
}

}  // namespace

std::string_view PrefTypeName(PrefType type) {
    switch (type) {
        case PrefType::Int:
            return "int";
        case PrefType::Float:
            return "float";
        case PrefType::String:
            return "string";
    }
    return "";
}

std::optional<PrefType> ParsePrefType(std::string_view name) {
    for (PrefType type : {PrefType::Int, PrefType::Float, PrefType::String}) {
        if (PrefTypeName(type) == name) return type;
    }
    return std::nullopt;
}

struct PrefsStore::Impl {
    fs::path path;
    std::string openProblem;
    sqlite3* db = nullptr;
    sqlite3_stmt* upsert = nullptr;
    sqlite3_stmt* remove = nullptr;
    sqlite3_stmt* removeAll = nullptr;
    std::map<std::string, PrefValue, std::less<>> entries;
    WriteObserver observer;
    // An open batch (see PrefsBatch): its depth, and the value each key it touched had before
    // it (nullopt: absent). Defined with the batch code at the end of this file.
    int batchDepth = 0;
    std::map<std::string, std::optional<PrefValue>, std::less<>> batchBefore;
    void Hold(std::string_view key, std::optional<PrefValue> value);
    std::string writeFailure;
    bool readOnly = false;

    ~Impl() { Close(); }

    void Close() {
        sqlite3_finalize(upsert);
        sqlite3_finalize(remove);
        sqlite3_finalize(removeAll);
        upsert = remove = removeAll = nullptr;
        sqlite3_close_v2(db);
        db = nullptr;
    }

    [[noreturn]] void FailWrite(const char* what) {
        Refuse(what, sqlite3_extended_errcode(db), sqlite3_errmsg(db), sqlite3_system_errno(db));
    }

    // Throws the message of a write the disk refused, phrased by its cause, and keeps the first
    // one: a caller between the game and the store may catch it on the way (a routine ends with
    // it), and whoever runs the game must still learn that saving stopped.
    [[noreturn]] void Refuse(const char* what, int rc, const std::string& detail, int system) {
        std::string cause;
        int primary = rc & 0xff;
        if (primary == SQLITE_FULL || (primary == SQLITE_IOERR && system == ENOSPC)) {
            cause = "no space left on the device";
        } else if (primary == SQLITE_READONLY || (primary == SQLITE_IOERR && system == EROFS)) {
            cause = "the media is read-only";
        } else if (primary == SQLITE_IOERR && system != 0) {
            cause = std::string("I/O error: ") + std::strerror(system);
        }
        std::string message = "prefs: cannot " + std::string(what) + " " + path.string() + ": " +
                              (cause.empty() ? detail : cause + " (" + detail + ")");
        if (writeFailure.empty()) writeFailure = message;
        throw std::runtime_error(message);
    }

    // Opens the file and loads it. Throws Damage when it is not a store of ours, runtime_error
    // when the environment keeps us from using it.
    void Open() {
        // On media that cannot be written SQLite cannot make the shared-memory file a
        // write-ahead-logged store needs even for reading; the file is then read as immutable
        // (no locks, no log: a store we closed has folded its log into the file).
        const int flags = readOnly ? SQLITE_OPEN_READONLY | SQLITE_OPEN_URI
                                   : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE;
        const std::string name = readOnly ? ImmutableUri(path) : path.string();
        int rc = sqlite3_open_v2(name.c_str(), &db, flags, nullptr);
        if (rc != SQLITE_OK) {
            std::string message = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
            Close();
            throw std::runtime_error("prefs: cannot open " + path.string() + ": " + message);
        }
        sqlite3_extended_result_codes(db, 1);
        sqlite3_busy_timeout(db, kBusyTimeoutMs);
        // Until the file is known to be ours, closing must not fold a log into it.
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);

        bool fresh = Inspect();
        if (readOnly) return;  // read as it is; every write is refused (see Write)
        if (sqlite3_db_readonly(db, "main") == 1) {
            // SQLite fell back to reading; reopen as a reader on purpose, so writes say why.
            Close();
            entries.clear();
            readOnly = true;
            Open();
            return;
        }
        // A file system without shared memory leaves the journal as it was; synchronous=FULL
        // keeps every commit durable in either mode.
        if (sqlite3_exec(db, "PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL;", nullptr,
                         nullptr, nullptr) != SQLITE_OK) {
            FailWrite("set up");
        }
        if (fresh && sqlite3_exec(db, kCreateSchema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::string message = sqlite3_errmsg(db);
            if (!sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw std::runtime_error("prefs: cannot create " + path.string() + ": " + message);
        }
        sqlite3_db_config(db, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 0, nullptr);
        Prepare(&upsert, "INSERT OR REPLACE INTO prefs(key, type, value) VALUES(?1, ?2, ?3)");
        Prepare(&remove, "DELETE FROM prefs WHERE key = ?1");
        Prepare(&removeAll, "DELETE FROM prefs");
    }

    // A store opened for reading only (its media or folder cannot be written) refuses writes
    // with the cause, before anything changes.
    void RefuseIfReadOnly(const char* what) {
        if (readOnly && db) Refuse(what, SQLITE_READONLY, "opened for reading only", 0);
    }

    void Prepare(sqlite3_stmt** stmt, const char* sql) {
        if (sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, stmt, nullptr) !=
            SQLITE_OK) {
            FailWrite("prepare");
        }
    }

    // Checks that the file holds our schema and loads its rows; answers true for a file with
    // nothing in it yet (new, or 0 bytes), which then gets the schema.
    bool Inspect() {
        int version = 0;
        {
            InspectQuery query(db, path, "PRAGMA user_version");
            if (query.Step()) version = sqlite3_column_int(query.Get(), 0);
        }
        {
            InspectQuery query(db, path, "PRAGMA integrity_check");
            std::string verdict = query.Step() ? std::string(query.Text(0)) : "no verdict";
            if (verdict != "ok") {
                constexpr std::string_view kBanner = "*** in database main ***\n";
                if (verdict.starts_with(kBanner)) verdict.erase(0, kBanner.size());
                throw Damage{"integrity check: " + Printable(verdict)};
            }
        }
        bool hasTable = false;
        std::string stranger;
        {
            InspectQuery query(db, path, "SELECT type, name FROM sqlite_master");
            while (query.Step()) {
                std::string_view type = query.Text(0);
                std::string_view name = query.Text(1);
                if (type == "table" && name == "prefs") {
                    hasTable = true;
                } else if (!(type == "index" && name == "sqlite_autoindex_prefs_1") &&
                           stranger.empty()) {
                    stranger = std::string(type) + " '" + Printable(name) + "'";
                }
            }
        }
        if (!hasTable && stranger.empty() && version == 0) return true;
        if (version > kSchemaVersion) {
            throw Damage{"user_version " + std::to_string(version) +
                         " is from a newer version of the game"};
        }
        if (!hasTable) throw Damage{"no prefs table"};
        if (!stranger.empty()) throw Damage{"unexpected " + stranger};
        CheckColumns();
        if (version != kSchemaVersion) {
            throw Damage{"unknown user_version " + std::to_string(version)};
        }
        Load();
        return false;
    }

    void CheckColumns() {
        struct Column {
            std::string_view name, type;
            int notNull, primaryKey;
        };
        constexpr Column expected[] = {
            {"key", "TEXT", 1, 1}, {"type", "TEXT", 1, 0}, {"value", "", 1, 0}};
        InspectQuery query(db, path, "PRAGMA table_info(prefs)");
        std::size_t count = 0;
        bool same = true;
        while (query.Step()) {
            sqlite3_stmt* row = query.Get();
            same = same && count < std::size(expected) && query.Text(1) == expected[count].name &&
                   query.Text(2) == expected[count].type &&
                   sqlite3_column_int(row, 3) == expected[count].notNull &&
                   sqlite3_column_int(row, 5) == expected[count].primaryKey;
            ++count;
        }
        if (!same || count != std::size(expected)) throw Damage{"prefs table has another schema"};
    }

    void Load() {
        InspectQuery query(db, path, "SELECT key, type, value FROM prefs");
        while (query.Step()) {
            sqlite3_stmt* row = query.Get();
            if (sqlite3_column_type(row, 0) != SQLITE_TEXT) throw Damage{"a key is not text"};
            std::string key(query.Text(0));
            std::optional<PrefType> type = sqlite3_column_type(row, 1) == SQLITE_TEXT
                                               ? ParsePrefType(query.Text(1))
                                               : std::nullopt;
            if (!type) {
                throw Damage{"key '" + Printable(key) + "' has unknown type '" +
                             Printable(query.Text(1)) + "'"};
            }
            std::optional<PrefValue> value = ReadValue(row, *type, query.Text(2));
            if (!value) {
                throw Damage{"key '" + Printable(key) + "' holds no valid " +
                             std::string(PrefTypeName(*type))};
            }
            entries.emplace(std::move(key), std::move(*value));
        }
    }

    static std::optional<PrefValue> ReadValue(sqlite3_stmt* row, PrefType type,
                                              std::string_view text) {
        int storage = sqlite3_column_type(row, 2);
        switch (type) {
            case PrefType::Int: {
                if (storage != SQLITE_INTEGER) return std::nullopt;
                sqlite3_int64 value = sqlite3_column_int64(row, 2);
                if (value < std::numeric_limits<int>::min() ||
                    value > std::numeric_limits<int>::max()) {
                    return std::nullopt;
                }
                return PrefValue(static_cast<int>(value));
            }
            case PrefType::Float:
                // An integer there came from a hand edit; it still means that number.
                if (storage == SQLITE_FLOAT || storage == SQLITE_INTEGER) {
                    double value = sqlite3_column_double(row, 2);
                    if (std::isfinite(value) &&
                        std::fabs(value) > std::numeric_limits<float>::max()) {
                        return std::nullopt;
                    }
                    return PrefValue(static_cast<float>(value));
                }
                if (storage == SQLITE_TEXT && text == kNanText) {
                    return PrefValue(std::numeric_limits<float>::quiet_NaN());
                }
                return std::nullopt;
            case PrefType::String:
                if (storage != SQLITE_TEXT) return std::nullopt;
                return PrefValue(std::string(text));
        }
        return std::nullopt;
    }

    // Runs a prepared write to its end; the statement is reset whatever happens.
    void Run(sqlite3_stmt* stmt, const char* what) {
        int rc = sqlite3_step(stmt);
        if (rc != SQLITE_DONE) {
            std::string message = sqlite3_errmsg(db);
            int system = sqlite3_system_errno(db);  // before the reset, which forgets it
            sqlite3_reset(stmt);
            sqlite3_clear_bindings(stmt);
            Refuse(what, rc, message, system);
        }
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }

    void Bind(int rc) {
        if (rc != SQLITE_OK) FailWrite("write");
    }

    void Write(std::string_view key, PrefValue value) {
        RefuseIfReadOnly("write");
        if (batchDepth > 0) return Hold(key, std::move(value));
        PrefType type = TypeOf(value);
        if (db) {
            std::string_view typeName = PrefTypeName(type);
            Bind(
                sqlite3_bind_text64(upsert, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8));
            Bind(sqlite3_bind_text64(upsert, 2, typeName.data(), typeName.size(), SQLITE_STATIC,
                                     SQLITE_UTF8));
            if (const int* i = std::get_if<int>(&value)) {
                Bind(sqlite3_bind_int(upsert, 3, *i));
            } else if (const float* f = std::get_if<float>(&value)) {
                Bind(std::isnan(*f)
                         ? sqlite3_bind_text64(upsert, 3, kNanText.data(), kNanText.size(),
                                               SQLITE_STATIC, SQLITE_UTF8)
                         : sqlite3_bind_double(upsert, 3, *f));
            } else {
                const std::string& s = std::get<std::string>(value);
                Bind(
                    sqlite3_bind_text64(upsert, 3, s.data(), s.size(), SQLITE_STATIC, SQLITE_UTF8));
            }
            Run(upsert, "write");
        }
        auto it = entries.find(key);
        if (it == entries.end()) {
            it = entries.emplace(std::string(key), std::move(value)).first;
        } else {
            it->second = std::move(value);
        }
        if (observer) observer(key, type, it->second);
    }

    void Delete(std::string_view key) {
        auto it = entries.find(key);
        // The map mirrors the file, so a key it lacks is not on disk either.
        if (it == entries.end()) return;
        RefuseIfReadOnly("delete from");
        if (batchDepth > 0) return Hold(key, std::nullopt);
        PrefType type = TypeOf(it->second);
        if (db) {
            Bind(
                sqlite3_bind_text64(remove, 1, key.data(), key.size(), SQLITE_STATIC, SQLITE_UTF8));
            Run(remove, "delete from");
        }
        auto removed = entries.extract(it);
        if (observer) observer(removed.key(), type, std::nullopt);
    }

    void DeleteEverything() {
        if (entries.empty()) return;
        RefuseIfReadOnly("delete from");
        if (batchDepth > 0) {
            std::vector<std::string> keys;
            for (const auto& entry : entries)
                keys.push_back(entry.first);
            for (const std::string& key : keys)
                Hold(key, std::nullopt);
            return;
        }
        if (db) Run(removeAll, "delete from");
        auto removed = std::move(entries);
        entries.clear();
        if (!observer) return;
        for (const auto& [key, value] : removed)
            observer(key, TypeOf(value), std::nullopt);
    }
};

PrefsStore::PrefsStore(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
PrefsStore::~PrefsStore() = default;

std::unique_ptr<PrefsStore> PrefsStore::OpenFile(const std::filesystem::path& path) {
    auto impl = std::make_unique<Impl>();
    impl->path = path;
    impl->readOnly = CannotWrite(path);
    try {
        impl->Open();
    } catch (const Damage& damage) {
        impl->Close();
        impl->entries.clear();
        if (impl->readOnly) {
            throw std::runtime_error("prefs: " + path.string() + " is damaged (" + damage.reason +
                                     ") and cannot be set aside: the media is read-only");
        }
        fs::path moved = MoveAside(path);
        impl->openProblem = "prefs: " + path.string() + " is damaged (" + damage.reason +
                            "); moved it to " + moved.string() + " and started a fresh store";
        std::fprintf(stderr, "%s\n", impl->openProblem.c_str());
        try {
            impl->Open();
        } catch (const Damage& again) {
            throw std::runtime_error("prefs: cannot start a fresh store at " + path.string() +
                                     ": " + again.reason);
        }
    }
    return std::unique_ptr<PrefsStore>(new PrefsStore(std::move(impl)));
}

std::unique_ptr<PrefsStore> PrefsStore::OpenInMemory() {
    return std::unique_ptr<PrefsStore>(new PrefsStore(std::make_unique<Impl>()));
}

bool PrefsStore::HasKey(std::string_view key) const {
    return impl_->entries.contains(key);
}

int PrefsStore::GetInt(std::string_view key, int defaultValue) const {
    auto it = impl_->entries.find(key);
    if (it == impl_->entries.end()) return defaultValue;
    const int* value = std::get_if<int>(&it->second);
    return value ? *value : defaultValue;
}

float PrefsStore::GetFloat(std::string_view key, float defaultValue) const {
    auto it = impl_->entries.find(key);
    if (it == impl_->entries.end()) return defaultValue;
    const float* value = std::get_if<float>(&it->second);
    return value ? *value : defaultValue;
}

std::string PrefsStore::GetString(std::string_view key, const std::string& defaultValue) const {
    auto it = impl_->entries.find(key);
    if (it == impl_->entries.end()) return defaultValue;
    const std::string* value = std::get_if<std::string>(&it->second);
    return value ? *value : defaultValue;
}

std::optional<PrefEntry> PrefsStore::Get(std::string_view key) const {
    auto it = impl_->entries.find(key);
    if (it == impl_->entries.end()) return std::nullopt;
    return PrefEntry{it->first, TypeOf(it->second), it->second};
}

std::vector<PrefEntry> PrefsStore::List() const {
    std::vector<PrefEntry> list;
    list.reserve(impl_->entries.size());
    for (const auto& [key, value] : impl_->entries)
        list.push_back({key, TypeOf(value), value});
    return list;
}

void PrefsStore::SetInt(std::string_view key, int value) {
    impl_->Write(key, value);
}
void PrefsStore::SetFloat(std::string_view key, float value) {
    impl_->Write(key, value);
}
void PrefsStore::SetString(std::string_view key, std::string_view value) {
    impl_->Write(key, std::string(value));
}
void PrefsStore::Set(std::string_view key, const PrefValue& value) {
    impl_->Write(key, value);
}
void PrefsStore::DeleteKey(std::string_view key) {
    impl_->Delete(key);
}
void PrefsStore::DeleteAll() {
    impl_->DeleteEverything();
}

const std::filesystem::path& PrefsStore::Path() const {
    return impl_->path;
}
const std::string& PrefsStore::OpenProblem() const {
    return impl_->openProblem;
}
const std::string& PrefsStore::WriteFailure() const {
    return impl_->writeFailure;
}
bool PrefsStore::ReadOnly() const {
    return impl_->readOnly;
}

void PrefsStore::SetWriteObserver(WriteObserver observer) {
    impl_->observer = std::move(observer);
}

namespace {
PrefsStore* installedStore = nullptr;
std::unique_ptr<PrefsStore>& PrivateStore() {
    static std::unique_ptr<PrefsStore> store;
    return store;
}
}  // namespace

void PlayerPrefs::Use(PrefsStore* store) {
    installedStore = store;
    if (!store) PrivateStore().reset();
}

PrefsStore& PlayerPrefs::Store() {
    if (installedStore) return *installedStore;
    std::unique_ptr<PrefsStore>& store = PrivateStore();
    if (!store) store = PrefsStore::OpenInMemory();
    return *store;
}

std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& override) {
    fs::path dir;
    const char* xdg = std::getenv("XDG_DATA_HOME");
    if (override) {
        dir = *override;
    } else if (xdg && *xdg && fs::path(xdg).is_absolute()) {
        dir = fs::path(xdg) / "sableops";
    } else {
        const char* home = std::getenv("HOME");
        if (!home || !*home) {
            throw std::runtime_error(
                "cannot find the data directory: neither XDG_DATA_HOME nor HOME is set");
        }
        dir = fs::path(home) / ".local" / "share" / "sableops";
    }
    std::error_code ec;
    fs::create_directories(dir, ec);
    if (ec || !fs::is_directory(dir)) {
        if (!ec) ec = std::make_error_code(std::errc::not_a_directory);
        throw std::runtime_error("cannot create the data directory " + dir.string() + ": " +
                                 ec.message());
    }
    return dir;
}

// --- batch writes ------------------------------------------------------------------------------

void PrefsStore::Impl::Hold(std::string_view key, std::optional<PrefValue> value) {
    auto it = entries.find(key);
    if (!batchBefore.contains(key)) {
        batchBefore.emplace(std::string(key), it == entries.end()
                                                  ? std::nullopt
                                                  : std::optional<PrefValue>(it->second));
    }
    if (!value) {
        if (it != entries.end()) entries.erase(it);
    } else if (it == entries.end()) {
        entries.emplace(std::string(key), std::move(*value));
    } else {
        it->second = std::move(*value);
    }
}

namespace {

// Puts memory back as it was before the batch.
void UndoBatch(std::map<std::string, PrefValue, std::less<>>& entries,
               std::map<std::string, std::optional<PrefValue>, std::less<>>& before) {
    for (auto& [key, value] : before) {
        if (value) {
            entries.insert_or_assign(key, std::move(*value));
        } else {
            entries.erase(key);
        }
    }
    before.clear();
}

}  // namespace

PrefsBatch::PrefsBatch(PrefsStore& store) : store_(store) {
    ++store_.impl_->batchDepth;
}

PrefsBatch::~PrefsBatch() {
    PrefsStore::Impl& impl = *store_.impl_;
    if (!done_) UndoBatch(impl.entries, impl.batchBefore);
    --impl.batchDepth;
}

void PrefsBatch::Commit() {
    if (done_) return;
    done_ = true;
    PrefsStore::Impl& impl = *store_.impl_;
    if (impl.batchDepth > 1) return;  // the outermost batch writes the whole group
    if (impl.db && !impl.batchBefore.empty()) {
        auto rollBack = [&impl] {
            if (!sqlite3_get_autocommit(impl.db))
                sqlite3_exec(impl.db, "ROLLBACK", nullptr, nullptr, nullptr);
            UndoBatch(impl.entries, impl.batchBefore);
        };
        // The statement that failed is named by the connection's last error.
        auto fail = [&impl, &rollBack] {
            const int rc = sqlite3_extended_errcode(impl.db);
            const std::string detail = sqlite3_errmsg(impl.db);
            const int system = sqlite3_system_errno(impl.db);
            rollBack();
            impl.Refuse("write", rc, detail, system);
        };
        if (sqlite3_exec(impl.db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK)
            fail();
        // The writes go through the ordinary paths with the batch set aside for a moment; the
        // open transaction keeps them off the disk until COMMIT.
        const int depth = std::exchange(impl.batchDepth, 0);
        PrefsStore::WriteObserver observer = std::move(impl.observer);
        impl.observer = nullptr;
        auto restore = [&] {
            impl.batchDepth = depth;
            impl.observer = std::move(observer);
        };
        try {
            for (const auto& [key, before] : impl.batchBefore) {
                auto it = impl.entries.find(key);
                if (it != impl.entries.end()) {
                    PrefValue value = it->second;
                    impl.Write(key, std::move(value));
                } else if (before) {
                    // Delete() skips keys memory lacks, so the row goes directly.
                    impl.Bind(sqlite3_bind_text64(impl.remove, 1, key.data(), key.size(),
                                                  SQLITE_STATIC, SQLITE_UTF8));
                    impl.Run(impl.remove, "delete from");
                }
            }
        } catch (const std::runtime_error&) {
            // Already phrased, and on record, by the write that failed.
            restore();
            rollBack();
            throw;
        }
        restore();
        if (sqlite3_exec(impl.db, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) fail();
    }
    std::map<std::string, std::optional<PrefValue>, std::less<>> changed;
    changed.swap(impl.batchBefore);
    if (!impl.observer) return;
    for (const auto& entry : changed) {
        const std::string& key = entry.first;
        auto it = impl.entries.find(key);
        if (it != impl.entries.end()) {
            impl.observer(key, TypeOf(it->second), it->second);
        } else if (entry.second) {
            impl.observer(key, TypeOf(*entry.second), std::nullopt);
        }
    }
}

}  // namespace sable
