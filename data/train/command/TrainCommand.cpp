// lumen-train: builds the pattern files the patterns manager asks for from harvested samples,
// or checks that a built file still matches the samples it would be built from now.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <tuple>

#include "data/render/FontLock.h"
#include "data/train/ContourTraining.h"
#include "data/train/ItalicTraining.h"
#include "data/train/OmnifontTraining.h"
#include "data/train/RasterTraining.h"
#include "data/train/command/Arguments.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"

namespace {

const char kUsage[] =
    "usage: lumen-train --train SAMPLES --validation SAMPLES --out FOLDER\n"
    "       lumen-train --train SAMPLES --validation SAMPLES --check FOLDER\n"
    "Writes FOLDER/Contour.svc, FOLDER/Raster.pts, FOLDER/Omnifont.pat and FOLDER/DiffItal.dif, the\n"
    "contour, raster, omnifont and italic difference bases the patterns manager reads for every\n"
    "subtype it asks them for (or checks them against the samples).\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace LumenTrain;
    const CArguments args(argc, argv, {"train", "validation", "out", "check"}, kUsage);
    const std::string trainPath = args.Text("train", ""), validationPath = args.Text("validation", "");
    const std::string out = args.Text("out", ""), check = args.Text("check", "");
    if (trainPath.empty() || validationPath.empty() || out.empty() == check.empty()) args.Usage();
    try {
        const SSampleSet training = ReadSampleSet(trainPath);
        const SSampleSet validation = ReadSampleSet(validationPath);
        const SProvenance expected{true, kFeatureCodeVersion, training.inputsHash, validation.inputsHash};
        if (!check.empty()) {
            int status = 0;
            for (const char* name : {"/Contour.svc", "/Raster.pts", "/Omnifont.pat", "/DiffItal.dif"}) {
                const std::string file = check + name;
                const std::string warning = ProvenanceWarning(file, ReadProvenance(file), expected);
                if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str()), status = 3;
            }
            return status;
        }
        // Patterns come only from training faces and weights only from validation faces: test
        // faces stay unseen.
        for (const auto& [set, split, path] : {std::tuple(&training, LumenRender::EFontSplit::training, trainPath),
                                               std::tuple(&validation, LumenRender::EFontSplit::validation, validationPath)})
            for (const SSample& s : set->samples)
                if (s.split != uint8_t(split)) {
                    std::fprintf(stderr, "lumen-train: %s holds samples of a %s face where only %s faces may be used.\n",
                                 path.c_str(), LumenRender::FontSplitName(LumenRender::EFontSplit(s.split)),
                                 LumenRender::FontSplitName(split));
                    return 1;
                }
        for (const SSampleSet* s : {&training, &validation})
            if (s->featureVersion != kFeatureCodeVersion) {
                std::fprintf(stderr, "lumen-train: the samples were harvested with feature code version %u, this "
                                     "program has %u: harvest them again.\n",
                             s->featureVersion, kFeatureCodeVersion);
                return 1;
            }
        std::filesystem::create_directories(out);
        CGridSetPoolUser pool;
        const SContourTrainOptions options;
        CCommonPatternSet set(CContourPatterns::DefaultCurve());
        set.SetRecords(BuildContourRecords(training.samples, options));
        const SCalibration calibration = CalibrateWeights(set, validation.samples, options);
        const std::string file = out + "/Contour.svc";
        WriteContourFile(file, set, calibration.table, expected);
        std::fprintf(stderr,
                     "%s: %zu patterns; validation top-1 %d of %d, weight 45 or more %d of them (%d right); "
                     "%d graphemes with weights of their own\n",
                     file.c_str(), set.Records().size(), calibration.right, calibration.answers, calibration.trusted,
                     calibration.trustedRight, calibration.ownEntries);
        const std::string raster = out + "/Raster.pts";
        const SCalibration r = TrainRasterBase(raster, training.samples, validation.samples, expected);
        std::fprintf(stderr, "%s: validation top-1 %d of %d, weight 45 or more %d of them (%d right)\n",
                     raster.c_str(), r.right, r.answers, r.trusted, r.trustedRight);
        const std::string omnifont = out + "/Omnifont.pat";
        const SCalibration o = TrainOmnifontBase(omnifont, training.samples, validation.samples, expected);
        std::fprintf(stderr, "%s: validation top-1 %d of %d, weight 90 or more on its curve %d of them (%d right); "
                             "%d graphemes with weights of their own\n",
                     omnifont.c_str(), o.right, o.answers, o.trusted, o.trustedRight, o.ownEntries);
        const std::string italic = out + "/DiffItal.dif";
        const SItalicScore i = TrainItalicDiffBase(italic, training.samples, validation.samples, expected);
        std::fprintf(stderr, "%s: validation italic or upright told right %d of %d\n", italic.c_str(), i.right,
                     i.answers);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumen-train: %s\n", e.what());
        return 1;
    }
}
