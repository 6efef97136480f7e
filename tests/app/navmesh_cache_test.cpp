// The navigation meshes of the shipped levels are kept in the user's cache folder, which every
// save shares: a fresh save plays its first level from it, and a damaged file there is built
// again rather than trusted.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/Executable.h"

namespace sable::tests {
namespace {

namespace fs = std::filesystem;

class NavMeshCacheTest : public ExecutableTest {
protected:
    RunResult PlayLevelOne(const fs::path& save) {
        return Run({"play", "--mission", "Mission_1", "--level", "1", "--data-dir", save.string()},
                   "XDG_CACHE_HOME=" + ShellQuote(cache().string()));
    }
    fs::path cache() const { return root / "user-cache"; }
    std::vector<fs::path> CacheFiles() const {
        std::vector<fs::path> files;
        const fs::path folder = cache() / "sableops";
        if (!fs::exists(folder)) return files;
        for (const auto& e : fs::directory_iterator(folder))
            if (e.path().extension() == ".bin") files.push_back(e.path());
        return files;
    }
};

TEST_F(NavMeshCacheTest, FreshSavesShareTheUsersCacheAndADamagedFileIsBuiltAgain) {
    const RunResult first = PlayLevelOne(root / "save-a");
    ASSERT_EQ(first.status, 0) << first.err;
    const std::vector<fs::path> files = CacheFiles();
    ASSERT_EQ(files.size(), 1u) << "the level's mesh, kept for every save";
    EXPECT_FALSE(fs::exists(root / "save-a" / "navmesh-cache")) << "nothing of it in the save";
    const auto stamp = fs::last_write_time(files[0]);
    const auto size = fs::file_size(files[0]);

    // A fresh save reads it and writes nothing new.
    const RunResult second = PlayLevelOne(root / "save-b");
    ASSERT_EQ(second.status, 0) << second.err;
    EXPECT_EQ(CacheFiles().size(), 1u);
    EXPECT_EQ(fs::last_write_time(files[0]), stamp) << "taken from the cache, not built";
    EXPECT_EQ(second.out, first.out.substr(0, first.out.find("wall_time")) +
                              second.out.substr(second.out.find("wall_time")))
        << "the same level, the same game";

    // Cut short: not trusted, built again and written whole.
    fs::resize_file(files[0], size / 2);
    const RunResult third = PlayLevelOne(root / "save-c");
    ASSERT_EQ(third.status, 0) << third.err;
    EXPECT_EQ(fs::file_size(files[0]), size);
    EXPECT_EQ(third.out.substr(0, third.out.find("wall_time")),
              first.out.substr(0, first.out.find("wall_time")));
}

}  // namespace
}  // namespace sable::tests
