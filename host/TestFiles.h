// Files for the host's tests: whole-file reads and writes, and a scratch folder for each test.
// Not installed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace host_test {

// The bytes of a file; empty when it cannot be read.
inline std::string ReadAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

inline void WriteAll(const std::filesystem::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// A new folder lumen-NAME-XXXXXX in the tests' temporary folder ($TMPDIR, else /tmp);
// empty when none can be made.
inline std::filesystem::path MakeScratchFolder(const std::string& name) {
    std::string path = testing::TempDir() + "lumen-" + name + "-XXXXXX";
    return mkdtemp(path.data()) ? std::filesystem::path(path) : std::filesystem::path();
}

// A fixture whose every test has a folder of its own, removed after the test.
class CScratchTest : public testing::Test {
protected:
    void SetUp() override {
        dir = MakeScratchFolder("host-test");
        ASSERT_FALSE(dir.empty());
    }
    void TearDown() override {
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    std::filesystem::path dir;
};

}  // namespace host_test
