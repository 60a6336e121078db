// The small trained set and a module folder of a test's own, so that lumen reads with trained
// patterns without touching the build's folder: liblumen.so copied (the module looks for
// SharedFiles.ini beside itself), its other names and companions linked, and lumen pointed at
// it through LD_LIBRARY_PATH. Test code only, not installed.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "host/TestFiles.h"

namespace host_test {

// Builds the small set into dir/StandardPatterns with data/train/build-patterns.sh. The
// script's work folder lies in the build folder it is given: a build folder of the test's own
// (its bin linked to the real one) keeps tests that train at once apart. Answers false with the
// script's output in log when it fails.
inline bool TrainSmallSet(const std::filesystem::path& dir, std::string& log) {
    namespace fs = std::filesystem;
    const fs::path build = dir / "build";
    fs::create_directories(build);
    fs::create_symlink(fs::path(LUMEN_BUILD_DIR) / "bin", build / "bin");
    const fs::path patterns = dir / "StandardPatterns";
    const fs::path trainLog = dir / "train.log";
    const std::string command = std::string(LUMEN_SOURCE) + "/data/train/build-patterns.sh small " + build.string() +
                                " " + patterns.string() + " >" + trainLog.string() + " 2>&1";
    const bool trained = std::system(command.c_str()) == 0;
    if (!trained) log = ReadAll(trainLog);
    fs::remove_all(build / "harvest-small");
    return trained;
}

// TrainSmallSet, with a test failure that holds the script's output when it fails; answers
// dir/StandardPatterns.
inline std::filesystem::path BuildSmallSet(const std::filesystem::path& dir) {
    std::string log;
    EXPECT_TRUE(TrainSmallSet(dir, log)) << log;
    return dir / "StandardPatterns";
}

// Makes dir/bin a module folder: the library copied, its other names and the companion
// modules linked. Answers the folder; SharedFiles.ini in it is the test's to write.
inline std::filesystem::path MakeModuleFolder(const std::filesystem::path& dir) {
    namespace fs = std::filesystem;
    const fs::path built = fs::path(LUMEN_BUILD_DIR) / "bin";
    const fs::path module = dir / "bin";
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
    return module;
}

// MakeModuleFolder, with a SharedFiles.ini that names patterns as the folder of pattern files.
inline std::filesystem::path MakeModuleFolderFor(const std::filesystem::path& dir,
                                                 const std::filesystem::path& patterns) {
    const std::filesystem::path module = MakeModuleFolder(dir);
    WriteAll(module / "SharedFiles.ini", "[Folders]\nStandardPatterns = " + patterns.string() + "\n");
    return module;
}

// The small set trained into folder and a module folder, folder/bin, whose SharedFiles.ini
// names it: answers folder/bin, to put on LD_LIBRARY_PATH of the lumen runs, or an empty path
// with the training's log in log.
inline std::filesystem::path MakeTrainedModuleFolder(const std::filesystem::path& folder, std::string& log) {
    if (!TrainSmallSet(folder, log)) return {};
    return MakeModuleFolderFor(folder, folder / "StandardPatterns");
}

// The command prefix that runs lumen on the module of folder.
inline std::string WithModule(const std::filesystem::path& module) {
    return "LD_LIBRARY_PATH=" + module.string() + " ";
}

}  // namespace host_test
