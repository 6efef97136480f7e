// A small file system of its own for one test, to meet a full disk or read-only media for real.
// Mounting needs root; without it mounted() is false and the test skips or falls back.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/support/Executable.h"

namespace sable::tests {

class SmallFileSystem {
public:
    // Mounts a tmpfs of `size` ("128k", "1m") at `dir`, creating the folder.
    SmallFileSystem(const std::filesystem::path& dir, const std::string& size) : dir_(dir) {
        std::filesystem::create_directories(dir);
        const std::string command = "mount -t tmpfs -o size=" + size + " tmpfs " +
                                    ShellQuote(dir.string()) + " 2>/dev/null";
        mounted_ = ::geteuid() == 0 && std::system(command.c_str()) == 0;
    }
    ~SmallFileSystem() {
        if (mounted_) Shell("umount " + ShellQuote(dir_.string()));
    }
    SmallFileSystem(const SmallFileSystem&) = delete;
    SmallFileSystem& operator=(const SmallFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    // Turns the file system read-only, as a card or a disc is.
    bool MakeReadOnly() const {
        return mounted_ && Shell("mount -o remount,ro " + ShellQuote(dir_.string())) == 0;
    }

private:
    static int Shell(const std::string& command) { return std::system(command.c_str()); }
    std::filesystem::path dir_;
    bool mounted_ = false;
};

}  // namespace sable::tests
