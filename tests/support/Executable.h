// Runs the sableops executable the way a player runs it, in a scratch folder of each test's own:
// both streams captured, the exit status read back.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace sable::tests {

struct RunResult {
    int status = -1;  // the exit status; -1 when the process did not exit normally
    std::string out;
    std::string err;
};

// `arg` as one word for /bin/sh, whatever it holds.
inline std::string ShellQuote(const std::string& arg) {
    std::string quoted = "'";
    for (char c : arg)
        quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The whole file; "" when it cannot be read.
inline std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A fresh scratch folder per test (`root`), removed afterwards.
class ExecutableTest : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        root = std::filesystem::temp_directory_path() /
               ("sable_" + std::string(test->test_suite_name()) + "_" + test->name() + "_" +
                std::to_string(::getpid()));
        std::filesystem::remove_all(root);
        std::filesystem::create_directories(root);
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    // Runs sableops with `args`; `env` (assignments "NAME=value ...", or shell words such as
    // "ulimit -f 176; timeout 60") stands before it.
    RunResult Run(const std::vector<std::string>& args, const std::string& env = "") const {
        // The user's shared cache stays the user's: a test keeps its own.
        std::string command;
        if (env.find("XDG_CACHE_HOME=") == std::string::npos)
            command = "export XDG_CACHE_HOME=" + ShellQuote((root / "cache").string()) + "; ";
        command += env + " " + ShellQuote(SABLE_EXECUTABLE);
        for (const std::string& a : args)
            command += " " + ShellQuote(a);
        const std::filesystem::path outFile = root / "stdout", errFile = root / "stderr";
        command += " >" + ShellQuote(outFile.string()) + " 2>" + ShellQuote(errFile.string());
        const int raw = std::system(command.c_str());
        RunResult r;
        r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
        r.out = ReadFile(outFile);
        r.err = ReadFile(errFile);
        return r;
    }

    std::filesystem::path root;
};

}  // namespace sable::tests
