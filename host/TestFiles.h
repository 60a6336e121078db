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

// Makes folder/bin a module folder of the caller's own that reads with the small trained set:
// the set is trained by data/train/build-patterns.sh (from the source tree, with the tools of
// the build tree, its harvest in folder/build) into folder/StandardPatterns, the build's
// liblumen.so is copied into folder/bin with its companions linked beside it, and
// SharedFiles.ini there names the patterns, so that the build's own module folder is left
// alone. Returns folder/bin, to put
// on LD_LIBRARY_PATH of the lumen runs; empty when the training fails, with its log in log.
inline std::filesystem::path MakeTrainedModuleFolder(const std::filesystem::path& folder, const std::string& source,
                                                     const std::string& build, std::string& log) {
    namespace fs = std::filesystem;
    const fs::path patterns = folder / "StandardPatterns";
    const fs::path trainLog = folder / "train.log";
    // The script keeps its harvest beside the tools' bin folder: a build folder of the caller's
    // own, whose bin is the build's, keeps trainings that run at once apart.
    const fs::path tools = folder / "build";
    fs::create_directories(tools);
    fs::create_directory_symlink(fs::path(build) / "bin", tools / "bin");
    const std::string command = source + "/data/train/build-patterns.sh small " + tools.string() + " " +
                                patterns.string() + " >" + trainLog.string() + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        log = ReadAll(trainLog);
        return {};
    }
    const fs::path built = fs::path(build) / "bin";
    const fs::path module = folder / "bin";
    fs::create_directories(module);
    const fs::path library = fs::canonical(built / "liblumen.so");
    fs::copy_file(library, module / library.filename());
    for (const auto& e : fs::directory_iterator(built)) {
        const std::string name = e.path().filename().string();
        const bool lumen = name.rfind("liblumen.so", 0) == 0 && name != library.filename().string();
        const bool companion = name.rfind("lib", 0) != 0 && e.path().extension() == ".so";
        if (lumen) fs::create_symlink(library.filename(), module / name);
        if (companion) fs::create_symlink(e.path(), module / name);
    }
    WriteAll(module / "SharedFiles.ini", "[Folders]\nStandardPatterns = " + patterns.string() + "\n");
    return module;
}

}  // namespace host_test
