// lumen-train-structural: fits the weights of the differential structural programs of a
// standard patterns file on harvested samples and writes the pattern-set file bound to it.
#include <cstdio>
#include <exception>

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
    "--out Structur.str\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace LumenTrain;
    const CArguments args(argc, argv, {"code", "patterns", "train", "validation", "out"}, kUsage);
    const std::string codePath = args.Text("code", ""), folder = args.Text("patterns", ""),
                      trainPath = args.Text("train", ""), validationPath = args.Text("validation", ""),
                      out = args.Text("out", "");
    if (codePath.empty() || folder.empty() || trainPath.empty() || validationPath.empty() || out.empty()) args.Usage();
    try {
        Spl::RegisterProgramAssembly();
        CGridSetPoolUser pool;
        const CStructCode code(u"Normal", Mrw::CUnicodeString::FromUtf8(codePath));
        const CContourPatterns contour(u"Normal", Mrw::CUnicodeString::FromUtf8(folder + "/Contour.svc"), nullptr);
        CRasterPatterns raster(u"Normal");
        raster.Load(Mrw::CUnicodeString::FromUtf8(folder + "/Raster.pts"), static_cast<const CPatternList*>(nullptr));
        COmnifontPatterns omnifont(u"Normal");
        LoadOmnifontFile(omnifont, folder + "/Omnifont.pat");
        const SSampleSet training = ReadSampleSet(trainPath), validation = ReadSampleSet(validationPath);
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
