// Files for the host's tests: whole-file reads and writes, and a scratch folder for each test.
// Not installed.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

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

// The edit distance (insertions, deletions and substitutions, each 1) of two sequences: of
// characters for strings, of words for word lists.
template <class Sequence>
std::size_t EditDistance(const Sequence& a, const Sequence& b) {
    std::vector<std::size_t> row(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) row[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        std::size_t diagonal = row[0];
        row[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j) {
            const std::size_t up = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (a[i - 1] == b[j - 1] ? 0 : 1)});
            diagonal = up;
        }
    }
    return row[b.size()];
}

// What one run of the lumen command gave: its exit status (-1 when it did not exit) and its
// two streams.
struct SLumenRun {
    int status = -1;
    std::string out, err;
};

// The lumen command with ARGS, finding its module in library; its streams pass through files
// in dir.
inline SLumenRun RunLumen(const std::string& lumen, const std::filesystem::path& library,
                          const std::string& args, const std::filesystem::path& dir) {
    const std::string command = "LD_LIBRARY_PATH=" + library.string() + " " + lumen + " " + args + " >" +
                                (dir / "stdout").string() + " 2>" + (dir / "stderr").string();
    const int raw = std::system(command.c_str());
    SLumenRun r;
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = ReadAll(dir / "stdout");
    r.err = ReadAll(dir / "stderr");
    return r;
}

}  // namespace host_test
