// Throughput of the preferences store: reads come from memory, every file write waits for the disk.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/services/prefs.h"

namespace sable {
namespace {

namespace fs = std::filesystem;

constexpr int kKeys = 100;

// Scratch directory for one benchmark call: made on construction, deleted on destruction. Declare
// it before the store that uses it, because locals are destroyed in reverse order and the store
// must let go of its file before the directory is removed.
class BenchDir {
public:
    BenchDir()
        : path_(fs::temp_directory_path() / ("sable-prefs-bench-" + std::to_string(::getpid()))) {
        // The process id keeps two runs at once apart, but calls within one process share the
        // path, so leftovers are cleared to start each from an empty store.
        fs::remove_all(path_);
        fs::create_directories(path_);
    }
    ~BenchDir() {
        // The error_code overload reports a failed removal through ec; a filesystem_error thrown
        // out of a destructor would end the program.
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    fs::path File() const { return path_ / "prefs.sqlite3"; }

private:
    fs::path path_;
};

std::vector<std::string> Keys() {
    std::vector<std::string> keys;
    for (int i = 0; i < kKeys; ++i)
        keys.push_back("Mission_" + std::to_string(i));
    return keys;
}

// Arg 0: in-memory store; arg 1: file store (reads must not care).
void BM_PrefsGetInt(benchmark::State& state) {
    BenchDir dir;
    auto store = state.range(0) ? PrefsStore::OpenFile(dir.File()) : PrefsStore::OpenInMemory();
    const std::vector<std::string> keys = Keys();
    // Every key the timed loop reads exists by then, so no lookup misses.
    for (int i = 0; i < kKeys; ++i)
        store->SetInt(keys[i], i);
    std::size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(store->GetInt(keys[next]));
        // Wraps from 99 back to 0 without a division in the timed loop.
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsGetInt)->ArgName("file")->Arg(0)->Arg(1);

void BM_PrefsSetIntFile(benchmark::State& state) {
    BenchDir dir;
    auto store = PrefsStore::OpenFile(dir.File());
    const std::vector<std::string> keys = Keys();
    int value = 0;
    for (auto _ : state) {
        // value keeps growing, so a key never gets the number it already holds: key 0 receives 0,
        // then 100, then 200.
        store->SetInt(keys[value % kKeys], value);
        ++value;
    }
    state.SetItemsProcessed(state.iterations());
}
// Wall-clock time is measured because a thread waiting for the disk uses hardly any CPU time.
BENCHMARK(BM_PrefsSetIntFile)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_PrefsSetIntMemory(benchmark::State& state) {
    auto store = PrefsStore::OpenInMemory();
    const std::vector<std::string> keys = Keys();
    int value = 0;
    for (auto _ : state) {
        store->SetInt(keys[value % kKeys], value);
        ++value;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PrefsSetIntMemory);

}  // namespace
}  // namespace sable
