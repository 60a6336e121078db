// The small set as the tests build it: the harvest and train commands run over three faces at
// three sizes into a folder of the test's own.
#pragma once

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data/train/Harvest.h"
#include "data/train/SampleSet.h"
#include "data/render/FontLock.h"

namespace LumenTrain::TrainTest {

namespace fs = std::filesystem;

const char kTrainingFaces[] = "LiberationSerif-Regular.ttf,LiberationSerif-Bold.ttf,LiberationSerif-Italic.ttf";
const char kValidationFaces[] = "FreeSerif.ttf,FreeSerifBold.ttf,FreeSerifItalic.ttf";
// The small set's variants of its training lines, as build-patterns.sh harvests them.
const char kTrainingVariants[] = "clean,embolden=0.01,embolden=-0.01";

inline fs::path ScratchRoot() { return fs::path(testing::TempDir()) / ("lumen-train-" + std::to_string(getpid())); }

// Removes the process's scratch folder when the test program ends.
inline struct SScratchCleanup {
    ~SScratchCleanup() {
        std::error_code ignored;
        fs::remove_all(ScratchRoot(), ignored);
    }
} g_scratchCleanup;

inline std::string Scratch(const std::string& name) {
    const fs::path dir = ScratchRoot() / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

inline int RunCommand(const std::string& command) {
    const int status = std::system((command + " 2>/dev/null").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Output(const std::string& command) {
    FILE* p = popen(command.c_str(), "r");
    std::string out;
    char buf[4096];
    for (size_t n; p && (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    if (p) pclose(p);
    return out;
}

struct SBuilt {
    // The raster base learns from the validation faces and is fitted on the training faces.
    std::string dir, training, validation, rasterTraining, rasterValidation, contour, raster, omnifont, italic;
    std::string structCode, structural;  // the structural programs and their differential weights
};

// The structural program files in the order the build assembles them (bytewise).
inline std::string StructuralProgramFiles() {
    std::vector<std::string> files;
    for (const auto& e : fs::directory_iterator(LUMEN_SPL_PROGRAMS_DIR))
        if (e.path().extension() == ".spl") files.push_back(e.path().string());
    std::sort(files.begin(), files.end());
    std::string out;
    for (const std::string& f : files) out += " " + f;
    return out;
}

// lumen-train's options for the raster base's own samples.
inline std::string RasterOptions(const SBuilt& b) {
    return " --raster-train " + b.rasterTraining + " --raster-validation " + b.rasterValidation;
}

// Harvests and trains the small set into a folder of its own, as build-patterns.sh does, with
// `workers` harvest and train processes: given as --workers, or through the environment
// variable JOBS alone when throughJobs.
inline SBuilt BuildSmallSet(const std::string& name, int workers, int seed = 1, bool throughJobs = false) {
    SBuilt b;
    b.dir = Scratch(name);
    b.training = b.dir + "/training.lsmp";
    b.validation = b.dir + "/validation.lsmp";
    b.rasterTraining = b.dir + "/raster-training.lsmp";
    b.rasterValidation = b.dir + "/raster-validation.lsmp";
    b.contour = b.dir + "/StandardPatterns/Contour.svc";
    b.raster = b.dir + "/StandardPatterns/Raster.pts";
    b.omnifont = b.dir + "/StandardPatterns/Omnifont.pat";
    b.italic = b.dir + "/StandardPatterns/DiffItal.dif";
    b.structCode = b.dir + "/StandardPatterns/StructCo.spt";
    b.structural = b.dir + "/StandardPatterns/Structur.str";
    const std::string count = std::to_string(workers);
    const std::string workersOption = throughJobs ? "" : " --workers " + count;
    const std::string harvest = (throughJobs ? "JOBS=" + count + " " : "env -u JOBS ") + LUMEN_HARVEST_COMMAND;
    const std::string train = (throughJobs ? "JOBS=" + count + " " : "env -u JOBS ") + LUMEN_TRAIN_COMMAND;
    const std::string common = " --sizes 10,11,12" + workersOption + " --seed " + std::to_string(seed);
    EXPECT_EQ(RunCommand(harvest + " --out " + b.training + " --faces " + kTrainingFaces +
                         " --variants " + kTrainingVariants + common),
              0);
    EXPECT_EQ(RunCommand(harvest + " --out " + b.validation + " --splits validation --faces " +
                  kValidationFaces + common),
              0);
    EXPECT_EQ(RunCommand(harvest + " --out " + b.rasterTraining +
                         " --splits validation --faces " + kValidationFaces + " --variants " + kTrainingVariants + common),
              0);
    EXPECT_EQ(RunCommand(harvest + " --out " + b.rasterValidation + " --faces " +
                         kTrainingFaces + common),
              0);
    EXPECT_EQ(RunCommand(train + workersOption + " --train " +
                         b.training + " --validation " + b.validation + RasterOptions(b) + " --out " + b.dir +
                         "/StandardPatterns"),
              0);
    EXPECT_EQ(RunCommand(std::string(LUMEN_SPLASM_COMMAND) + " -o " + b.structCode + StructuralProgramFiles()), 0);
    EXPECT_EQ(RunCommand(std::string(LUMEN_STRUCTURAL_COMMAND) + " --code " + b.structCode + " --patterns " + b.dir +
                         "/StandardPatterns --train " + b.training + " --validation " + b.validation + " --out " +
                         b.structural),
              0);
    return b;
}

// The number after "key": in the reader's JSON (enough for its flat fields).
inline long long JsonNumber(const std::string& json, const std::string& key) {
    const size_t at = json.find("\"" + key + "\": ");
    EXPECT_NE(at, std::string::npos) << key << " in " << json.substr(0, 200);
    return at == std::string::npos ? -1 : std::atoll(json.c_str() + at + key.size() + 4);
}

inline std::string ReaderJson(const std::string& path) {
    return Output(std::string("python3 ") + LUMEN_TRAIN_READER + " " + path);
}

inline std::vector<uint8_t> Bytes(const std::string& path) { return ReadWholeFile(path); }

// The glyphs of the test faces, whose designs nothing was fitted on: one face of each test
// design, with the bold and italic of one of them, clean at 10 to 12 pt and 300 dpi.
inline std::vector<SSample> TestFaceGlyphs() {
    const LumenRender::CFontLock lock = LumenRender::CFontLock::Load(LumenRender::CFontLock::DefaultPath());
    SHarvestOptions options;
    options.characters = CharacterSet("small");
    std::vector<SSample> out;
    // One face of each test design, with the bold and italic of one of them.
    for (const SHarvestJob& job : MakeJobs(lock, {"P052-Roman.otf", "P052-Bold.otf", "P052-Italic.otf", "C059-Roman.otf",
                                                  "URWBookman-Light.otf"},
                                           {10, 11, 12})) {
        EXPECT_EQ(job.split, LumenRender::EFontSplit::test) << job.path;
        SHarvestCounts counts;
        for (SSample& s : HarvestJob(job, options, counts)) out.push_back(std::move(s));
    }
    return out;
}

// The glyphs of the validation faces, on which choices are made: the book designs of the
// validation split (Libertine with its bold and italic, Charter) and one face each of the Times,
// Helvetica and Courier designs, clean at 10 to 12 pt and 300 dpi. FreeSerif, which the small
// set's raster base learnt from and whose weights it checks, stands aside.
inline std::vector<SSample> ValidationFaceGlyphs() {
    const LumenRender::CFontLock lock = LumenRender::CFontLock::Load(LumenRender::CFontLock::DefaultPath());
    SHarvestOptions options;
    options.characters = CharacterSet("small");
    std::vector<SSample> out;
    for (const SHarvestJob& job :
         MakeJobs(lock, {"LinLibertine_R.otf", "LinLibertine_RB.otf", "LinLibertine_RI.otf", "CharisSIL-Regular.ttf",
                         "NimbusRoman-Regular.otf", "NimbusSans-Regular.otf", "NimbusMonoPS-Regular.otf"},
                  {10, 11, 12})) {
        EXPECT_EQ(job.split, LumenRender::EFontSplit::validation) << job.path;
        SHarvestCounts counts;
        for (SSample& s : HarvestJob(job, options, counts)) out.push_back(std::move(s));
    }
    return out;
}

}  // namespace LumenTrain::TrainTest
