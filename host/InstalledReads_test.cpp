// The installed lumen reads pages with the pattern set the installation brings: cmake --install
// with DESTDIR into a staging folder, as a package build does, and the staged program run from
// elsewhere on sample pages, its words held against the pages' truth.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/TestFiles.h"

namespace fs = std::filesystem;

namespace {

using host_test::ReadAll;

const fs::path kTestdata = fs::path(LUMEN_SOURCE) / "testdata";

std::vector<std::string> Words(const std::string& text) {
    std::istringstream in(text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

class InstalledReads : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = host_test::MakeScratchFolder("installed-reads");
        ASSERT_FALSE(s_dir.empty());
        // A prefix of a system's own, staged under DESTDIR: nothing of the installation may
        // depend on where the files lie while it is made.
        s_root = s_dir / "stage" / "opt/lumen";
        ASSERT_EQ(Shell("DESTDIR=" + (s_dir / "stage").string() + " '" LUMEN_CMAKE "' --install '" LUMEN_BUILD_DIR
                        "' --prefix /opt/lumen"),
                  0)
            << s_log;
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // Runs command with sh in /, without the configuration a developer's shell may name; its
    // output goes to s_log, its errors to s_err.
    static int Shell(const std::string& command) {
        const fs::path log = s_dir / "log", err = s_dir / "err";
        const int raw =
            std::system(("cd / && (unset LUMEN_CONFIG LD_LIBRARY_PATH; " + command + ") >" + log.string() + " 2>" + err.string()).c_str());
        s_log = ReadAll(log);
        s_err = ReadAll(err);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    static fs::path s_dir, s_root;
    static std::string s_log, s_err;
};

fs::path InstalledReads::s_dir, InstalledReads::s_root;
std::string InstalledReads::s_log, InstalledReads::s_err;

// The build's pattern set, installed with the file that names it, and every word of the pages in
// order: at most a word or three wrong or missing of 43 (both read all 43 today), where a module
// without its patterns writes none of them. One test, as each test installs afresh.
TEST_F(InstalledReads, InstalledProgramReadsPagesWithTheInstalledSet) {
    for (const char* name :
         {"Contour.svc", "Raster.pts", "Omnifont.pat", "DiffItal.dif", "StructCo.spt", "Structur.str"}) {
        const fs::path installed = s_root / "share/lumen/StandardPatterns" / name;
        ASSERT_TRUE(fs::exists(installed)) << name;
        EXPECT_EQ(ReadAll(installed), ReadAll(fs::path(LUMEN_BUILD_DIR) / "StandardPatterns" / name)) << name;
    }
    // Relative to the module's folder, so that the staged tree reads as the installed one will.
    EXPECT_EQ(ReadAll(s_root / "lib/lumen/SharedFiles.ini"), "[Folders]\nStandardPatterns = ../../share/lumen/StandardPatterns\n");

    const std::vector<std::string> truth = Words(ReadAll(kTestdata / "degraded/page.txt"));
    ASSERT_EQ(truth.size(), 43u);
    struct SCase {
        const char* page;
        std::size_t wrongWords;
    };
    for (const SCase& c : {SCase{"pages/page.tif", 1}, SCase{"degraded/blue-cream.png", 3}}) {
        SCOPED_TRACE(c.page);
        ASSERT_EQ(Shell((s_root / "bin/lumen").string() + " -q " + (kTestdata / c.page).string()), 0) << s_err;
        EXPECT_EQ(s_err, "");
        const std::vector<std::string> read = Words(s_log);
        EXPECT_LE(host_test::EditDistance(read, truth), c.wrongWords) << s_log;
    }
}

}  // namespace
