// The installed library as a program outside this tree uses it: cmake --install into a fresh
// prefix, the README's example built there through the CMake package and through lumen.pc,
// and the installed lumen program.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/TestFiles.h"

namespace fs = std::filesystem;

namespace {

const std::string kPage = std::string(LUMEN_HOST_TESTDATA) + "/page.tif";

using host_test::ReadAll;

class InstalledLibrary : public testing::Test {
protected:
    static void SetUpTestSuite() {
        s_dir = host_test::MakeScratchFolder("install-test");
        ASSERT_FALSE(s_dir.empty());
        s_prefix = s_dir / "prefix";
        ASSERT_EQ(Shell("'" LUMEN_CMAKE "' --install '" LUMEN_BUILD_DIR "' --prefix " + s_prefix.string()), 0) << s_log;
    }
    static void TearDownTestSuite() { fs::remove_all(s_dir); }

    // Runs command with sh; its output and errors go to s_log.
    static int Shell(const std::string& command) {
        const fs::path log = s_dir / "log";
        const int raw = std::system(("(" + command + ") >" + log.string() + " 2>&1").c_str());
        s_log = ReadAll(log);
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }
    // The lines-only text of the sample page as a program prints it: a header and 11 lines.
    static void ExpectSampleLines(const std::string& out) {
        EXPECT_EQ(out.rfind("# Line:U=top,", 0), 0u) << out;
        std::size_t lines = 0;
        for (std::size_t at = 0; (at = out.find("\nLine:U=", at)) != std::string::npos; ++at) ++lines;
        EXPECT_EQ(lines, 11u) << out;
    }

    // The file ldd names for library in program, resolved; empty when it names none.
    static fs::path LoadedFrom(const fs::path& program, const std::string& library) {
        if (Shell("ldd " + program.string()) != 0) return {};
        const std::size_t at = s_log.find(library + " => ");
        if (at == std::string::npos) return {};
        const std::size_t from = at + library.size() + 4;
        std::error_code error;
        return fs::canonical(s_log.substr(from, s_log.find(" (", from) - from), error);
    }

    static fs::path s_dir, s_prefix;
    static std::string s_log;
};

fs::path InstalledLibrary::s_dir, InstalledLibrary::s_prefix;
std::string InstalledLibrary::s_log;

TEST_F(InstalledLibrary, HoldsTheVersionedModuleItsCompanionsAndThePackageFiles) {
    const fs::path lib = s_prefix / "lib/lumen";
    for (const char* name : {"liblumen.so", "liblumen.so.0.1", "libMarrow.so.0.1", "libLangInfo.so.0.1",
                             "libGantryLayer.so.0.1", "Gantry.so", "Morphology.so", "RegExp.so", "Spl.so",
                             "Splrt.so", "Recognizer.so", "liblumen_host.a", "lang/en.ldic", "lang/en_GB.ldic",
                             "lang/de.ldic", "lang/fr.ldic", "lang/ru.ldic", "lang/es.ldic", "lang/uk.ldic",
                             "lang/uk.manifest"})
        EXPECT_TRUE(fs::exists(lib / name)) << name;
    for (const char* name : {"bin/lumen", "lib/pkgconfig/lumen.pc", "lib/cmake/Lumen/LumenConfig.cmake",
                             "include/lumen/host/PageRecognition.h", "include/lumen/lumen/public/RecognizerInterfaces.h"})
        EXPECT_TRUE(fs::exists(s_prefix / name)) << name;
    ASSERT_EQ(Shell("readelf -d " + (lib / "liblumen.so").string() + " | grep SONAME"), 0) << s_log;
    EXPECT_NE(s_log.find("[liblumen.so.0.1]"), std::string::npos) << s_log;
}

// Each installed host header compiles on its own with nothing but the prefix.
TEST_F(InstalledLibrary, EveryHostHeaderCompilesAlone) {
    const fs::path include = s_prefix / "include/lumen";
    int headers = 0;
    for (const auto& e : fs::directory_iterator(include / "host")) {
        SCOPED_TRACE(e.path().filename().string());
        ++headers;
        EXPECT_EQ(Shell("echo '#include \"host/" + e.path().filename().string() + "\"' | '" LUMEN_CXX
                        "' -std=c++20 -fsyntax-only -I" + include.string() + " -x c++ -"),
                  0)
            << s_log;
    }
    EXPECT_GT(headers, 10);
}

// The README's example, through find_package(Lumen) and through pkg-config, recognizes the
// sample page with the installed libraries.
TEST_F(InstalledLibrary, ExampleBuildsAndRunsThroughCMakeAndPkgConfig) {
    const std::string example = std::string(LUMEN_SOURCE) + "/examples";
    const fs::path build = s_dir / "example";
    ASSERT_EQ(Shell("'" LUMEN_CMAKE "' -S " + example + " -B " + build.string() + " -G Ninja -DCMAKE_CXX_COMPILER='" LUMEN_CXX
                    "' -DCMAKE_PREFIX_PATH=" + s_prefix.string() + " && '" LUMEN_CMAKE "' --build " + build.string()),
              0)
        << s_log;
    const std::string pc = "PKG_CONFIG_PATH=" + (s_prefix / "lib/pkgconfig").string();
    ASSERT_EQ(Shell("'" LUMEN_CXX "' -std=c++20 " + example + "/recognize_page.cpp -o " + (s_dir / "pc").string() +
                    " $(" + pc + " pkg-config --cflags --libs lumen)"),
              0)
        << s_log;
    for (const fs::path& program : {build / "recognize_page", s_dir / "pc"}) {
        SCOPED_TRACE(program.string());
        EXPECT_EQ(LoadedFrom(program, "liblumen.so.0.1"), fs::canonical(s_prefix / "lib/lumen/liblumen.so.0.1.0")) << s_log;
        ASSERT_EQ(Shell(program.string() + " " + kPage), 0) << s_log;
        ExpectSampleLines(s_log);
    }
}

// The README shows the example as it is built here (all but its opening comment line).
TEST_F(InstalledLibrary, ReadmeShowsTheExampleAsItStands) {
    const std::string readme = ReadAll(std::string(LUMEN_SOURCE) + "/README.md");
    const std::string example = ReadAll(std::string(LUMEN_SOURCE) + "/examples/recognize_page.cpp");
    const std::size_t open = readme.find("```c++\n");
    ASSERT_NE(open, std::string::npos);
    const std::size_t from = open + 7;
    const std::string shown = readme.substr(from, readme.find("```\n", from) - from);
    EXPECT_EQ(shown, example.substr(example.find('\n') + 1));
}

TEST_F(InstalledLibrary, InstalledProgramRunsFromThePrefix) {
    ASSERT_EQ(Shell((s_prefix / "bin/lumen").string() + " -q -L " + kPage), 0) << s_log;
    ExpectSampleLines(s_log);
    EXPECT_EQ(LoadedFrom(s_prefix / "bin/lumen", "libMarrow.so.0.1"), fs::canonical(s_prefix / "lib/lumen/libMarrow.so.0.1.0"))
        << s_log;
}

}  // namespace
