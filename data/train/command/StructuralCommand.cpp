// lumen-train-structural: fits the weights of the differential structural programs of a
// standard patterns file on harvested samples and writes the pattern-set file bound to it.
#include <cstdio>
#include <exception>

#include "data/render/FontLock.h"
#include "data/train/Evaluate.h"
#include "data/train/StructuralTraining.h"
#include "data/train/command/Arguments.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"
#include "lumen/VidOvide/graphemes/Grapheme.h"
#include "lumen/VidOvide/classifiers/CommonPatternSet.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

const char kUsage[] =
    "usage: lumen-train-structural --code StructCo.spt --patterns FOLDER --train SAMPLES --validation SAMPLES "
    "--out Structur.str [--lock FILE]\n"
    "Weights are fitted on training faces and checked on validation faces only: samples of test faces, of\n"
    "the other split, or of a face the lock now puts in another split, are refused.\n";

// Why the set's samples may not stand for `split`: empty when every sample is of a face of that split, as
// the lock gives it now.
std::string SplitRefusal(const LumenTrain::SSampleSet& set, const std::string& path, LumenRender::EFontSplit split,
                         const LumenRender::CFontLock& lock) {
    const auto& entries = lock.Entries();
    for (const LumenTrain::SSample& s : set.samples) {
        if (s.face >= entries.size() || uint8_t(entries[s.face].split) != s.split)
            return path + " holds samples of a face that " + lock.Name() +
                   " puts in another split (or does not list): harvest them again.";
        if (s.split != uint8_t(split))
            return path + " holds samples of a " + LumenRender::FontSplitName(LumenRender::EFontSplit(s.split)) +
                   " face where only " + LumenRender::FontSplitName(split) + " faces may be used.";
    }
    return {};
}

}  // namespace

int main(int argc, char** argv) {
    using namespace LumenTrain;
    const CArguments args(argc, argv, {"code", "patterns", "train", "validation", "out", "lock"}, kUsage);
    const std::string codePath = args.Text("code", ""), folder = args.Text("patterns", ""),
                      trainPath = args.Text("train", ""), validationPath = args.Text("validation", ""),
                      out = args.Text("out", ""), lockPath = args.Text("lock", LumenRender::CFontLock::DefaultPath());
    if (codePath.empty() || folder.empty() || trainPath.empty() || validationPath.empty() || out.empty()) args.Usage();
    try {
        const SSampleSet training = ReadSampleSet(trainPath), validation = ReadSampleSet(validationPath);
        const LumenRender::CFontLock lock = LumenRender::CFontLock::Load(lockPath);
        for (const std::string& refusal :
             {SplitRefusal(training, trainPath, LumenRender::EFontSplit::training, lock),
              SplitRefusal(validation, validationPath, LumenRender::EFontSplit::validation, lock)})
            if (!refusal.empty()) {
                std::fprintf(stderr, "lumen-train-structural: %s\n", refusal.c_str());
                return 1;
            }
        Spl::RegisterProgramAssembly();
        CGridSetPoolUser pool;
        const CStructCode code(u"Normal", Mrw::CUnicodeString::FromUtf8(codePath));
        const CContourPatterns contour(u"Normal", Mrw::CUnicodeString::FromUtf8(folder + "/Contour.svc"), nullptr);
        CRasterPatterns raster(u"Normal");
        raster.Load(Mrw::CUnicodeString::FromUtf8(folder + "/Raster.pts"), static_cast<const CPatternList*>(nullptr));
        COmnifontPatterns omnifont(u"Normal");
        LoadOmnifontFile(omnifont, folder + "/Omnifont.pat");
        const std::vector<SPairFit> fits =
            FitStructuralWeights(code, {&raster, &omnifont, &contour}, training.samples, validation.samples);
        for (const SPairFit& f : fits)
            std::printf("pair %s %s: training %d of %d right, validation %d of %d right (%d and %d not measured), "
                        "mean |score| %.1f, divisor %d\n",
                        GetGraphemeName(f.record.first.grapheme).ToUtf8().c_str(),
                        GetGraphemeName(f.record.second.grapheme).ToUtf8().c_str(), f.training.right, f.training.count,
                        f.validation.right, f.validation.count, f.training.skipped, f.validation.skipped,
                        f.meanAbsScore, f.record.divisor);
        WriteFileAtomically(out, EncodeStructuralFile(code.Assembly().GetHash(), fits));
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumen-train-structural: %s\n", e.what());
        return 1;
    }
}
