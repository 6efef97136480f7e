// The persistent key-value store of the game: integers, floats and strings by key.
//
// Contract:
// - Reads are served from memory (loaded once when the store opens) and never touch the disk.
// - Every write (Set*, DeleteKey, DeleteAll) is on disk before it returns: SQLite in WAL mode with
//   synchronous=FULL, one table `prefs(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL,
//   value NOT NULL)`, type one of "int", "float", "string"; schema version in `user_version`.
// - A damaged or foreign file is reported once (a message naming its path), renamed aside to
//   "<path>.damaged-<n>" (never overwritten) and a fresh store is started in its place.
// - A store that cannot be written (read-only media, no right to the file or its folder) is
//   opened for reading: reads work, and every write is refused saying the media is read-only.
// - An absent key reads 0, 0.0f or "". A read with the wrong type answers as an absent key does
//   (0, 0.0f, ""), so a stored string never turns into a number by accident.
// - Floats read back bit for bit (a REAL holds any float); a NaN, which SQLite cannot keep as a
//   REAL, is stored as the text "NaN" and reads back as a quiet NaN.
// - A store is used from one thread (the main thread).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace sable {

enum class PrefType { Int, Float, String };

// "int", "float", "string"; ParsePrefType answers nullopt for anything else.
std::string_view PrefTypeName(PrefType type);
std::optional<PrefType> ParsePrefType(std::string_view name);

using PrefValue = std::variant<int, float, std::string>;

struct PrefEntry {
    std::string key;
    PrefType type;
    PrefValue value;
};

class PrefsStore {
public:
    // Opens (creating when missing) the store in the file at `path`; its folder must exist.
    // Damage is handled as the contract says; `OpenProblem()` then holds the message that was
    // reported. An existing file that cannot be written is opened for reading (ReadOnly()).
    // Throws std::runtime_error only when no store at all can be started there (e.g. no file
    // and a folder that is not writable, or a damaged file on read-only media).
    static std::unique_ptr<PrefsStore> OpenFile(const std::filesystem::path& path);
    // A store kept only in memory, for tests and tools: same semantics, nothing durable.
    static std::unique_ptr<PrefsStore> OpenInMemory();

    ~PrefsStore();
    PrefsStore(const PrefsStore&) = delete;
    PrefsStore& operator=(const PrefsStore&) = delete;

    bool HasKey(std::string_view key) const;
    int GetInt(std::string_view key, int defaultValue = 0) const;
    float GetFloat(std::string_view key, float defaultValue = 0.0f) const;
    std::string GetString(std::string_view key, const std::string& defaultValue = "") const;
    // The stored entry, whatever its type.
    std::optional<PrefEntry> Get(std::string_view key) const;
    // Every entry, ordered by key.
    std::vector<PrefEntry> List() const;

    // Writes replace the key's value and type. A write the disk refuses (full, read-only, I/O
    // error) throws std::runtime_error naming the path and the cause ("no space left on the
    // device", "the media is read-only") with SQLite's message; memory then still matches the
    // disk and no observer is called.
    void SetInt(std::string_view key, int value);
    void SetFloat(std::string_view key, float value);
    void SetString(std::string_view key, std::string_view value);
    void Set(std::string_view key, const PrefValue& value);
    void DeleteKey(std::string_view key);
    void DeleteAll();

    // The file behind the store; empty for an in-memory store.
    const std::filesystem::path& Path() const;
    // The message reported when the file found at open time was damaged or foreign, else "".
    const std::string& OpenProblem() const;
    // The message of the first write the disk refused since the store opened, else "". Game code
    // between the store and its runner may catch a refused write (a routine ends with it), so the
    // runner looks here to learn that saving stopped.
    const std::string& WriteFailure() const;
    // The file could not be written when the store opened, so it was opened for reading.
    bool ReadOnly() const;

    // Called after every acknowledged write (for the trace); `value` is nullopt for a delete.
    // DeleteAll reports each key it removed, in key order; deleting an absent key changes nothing
    // and reports nothing. The observer must not throw nor replace itself while it runs.
    using WriteObserver = std::function<void(std::string_view key, PrefType type,
                                             const std::optional<PrefValue>& value)>;
    void SetWriteObserver(WriteObserver observer);

private:
    friend class PrefsBatch;
    struct Impl;
    explicit PrefsStore(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};

// The game's view of the store in use: the engine installs one (an in-memory store until the
// executable opens the player's file).
class PlayerPrefs {
public:
    // Not owned. nullptr goes back to a private in-memory store, a fresh empty one (made on the
    // next Store() call), so state never leaks from one user to the next.
    static void Use(PrefsStore* store);
    static PrefsStore& Store();

    static bool HasKey(std::string_view key) { return Store().HasKey(key); }
    static int GetInt(std::string_view key, int defaultValue = 0) {
        return Store().GetInt(key, defaultValue);
    }
    static float GetFloat(std::string_view key, float defaultValue = 0.0f) {
        return Store().GetFloat(key, defaultValue);
    }
    static std::string GetString(std::string_view key, const std::string& defaultValue = "") {
        return Store().GetString(key, defaultValue);
    }
    static void SetInt(std::string_view key, int value) { Store().SetInt(key, value); }
    static void SetFloat(std::string_view key, float value) { Store().SetFloat(key, value); }
    static void SetString(std::string_view key, std::string_view value) {
        Store().SetString(key, value);
    }
    static void DeleteKey(std::string_view key) { Store().DeleteKey(key); }
    static void DeleteAll() { Store().DeleteAll(); }
};

// --- batch writes ------------------------------------------------------------------------------
// A group of writes that reach the disk together or not at all: a purchase takes the coins and
// grants the item in one transaction, so a crash can never leave one without the other.
//
//   PrefsBatch batch;                    // on PlayerPrefs::Store() unless told otherwise
//   wallet.consumeCoins(price);          // ordinary writes, through any caller
//   PlayerPrefs::SetString(name, "Purchased");
//   batch.Commit();                      // one transaction; durable before it returns
//
// While a batch is open, writes to its store change what reads answer at once but are held
// back from the disk; Commit writes them all in one SQLite transaction (synchronous=FULL), then
// reports each changed key to the write observer, in key order, with its final value. A batch
// left without Commit (an exception, an early return) undoes its writes in memory; nothing of it
// was ever on disk. A Commit the disk refuses throws std::runtime_error naming the path, with
// memory put back as it was before the batch. Batches nest: only the outermost one commits; an
// inner one left without Commit undoes the whole group at once, and the outer batch then holds
// only what is written after.
class PrefsBatch {
public:
    explicit PrefsBatch(PrefsStore& store = PlayerPrefs::Store());
    ~PrefsBatch();
    PrefsBatch(const PrefsBatch&) = delete;
    PrefsBatch& operator=(const PrefsBatch&) = delete;

    void Commit();

private:
    PrefsStore& store_;
    bool done_ = false;
};

// Where the game keeps its data: `override` when given, else $XDG_DATA_HOME/sableops, else
// ~/.local/share/sableops. The folder is created when missing; throws std::runtime_error naming
// the path when it cannot be.
std::filesystem::path ResolveDataDir(const std::optional<std::filesystem::path>& override);

}  // namespace sable
