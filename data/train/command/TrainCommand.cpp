// lumen-train: builds the pattern files the patterns manager asks for from harvested samples,
// or checks that a built file still matches the samples it would be built from now.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <exception>
#include <functional>
#include <iterator>
#include <filesystem>
#include <optional>
#include <tuple>

#include "data/render/FontLock.h"
#include "data/train/ContourTraining.h"
#include "data/train/ItalicTraining.h"
#include "data/train/OmnifontTraining.h"
#include "data/train/RasterTraining.h"
#include "data/train/StructuralTraining.h"
#include "data/train/Workers.h"
#include "data/train/command/Arguments.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "platform/Spl/ProgramAssembly.h"

namespace {

const char kUsage[] =
    "usage: lumen-train --train SAMPLES --validation SAMPLES [--raster-train SAMPLES --raster-validation SAMPLES]\n"
    "                   [--workers JOBS or 0: one per core] [--lock data/fonts.lock] --out FOLDER | --check FOLDER\n"
    "Writes FOLDER/Contour.svc, FOLDER/Raster.pts, FOLDER/Omnifont.pat and FOLDER/DiffItal.dif, the\n"
    "contour, raster, omnifont and italic difference bases the patterns manager reads for every\n"
    "subtype it asks them for (or checks them against the samples). The raster base may learn\n"
    "from samples of its own (--raster-train, --raster-validation): each of the two of one split,\n"
    "training or validation, and not the same one. The bases are built in up to --workers\n"
    "processes (without it, the environment variable JOBS; unset: one per core); the files are the\n"
    "same for any number. Samples of a face the lock now puts in\n"
    "another split, and samples of test faces anywhere, are refused.\n";

// The one split all of a set's samples belong to; none when they are of several or there are none.
std::optional<LumenRender::EFontSplit> SplitOf(const LumenTrain::SSampleSet& set) {
    if (set.samples.empty()) return std::nullopt;
    const uint8_t split = set.samples.front().split;
    for (const LumenTrain::SSample& s : set.samples)
        if (s.split != split) return std::nullopt;
    return LumenRender::EFontSplit(split);
}

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    std::string text(size_t(std::max(0, std::vsnprintf(nullptr, 0, format, args))), '\0');
    std::vsnprintf(text.data(), text.size() + 1, format, again);
    va_end(again);
    va_end(args);
    return text;
}

std::string RasterReport(const std::string& file, const LumenTrain::SCalibration& r) {
    return Format("%s: validation top-1 %d of %d, weight 45 or more %d of them (%d right)\n", file.c_str(), r.right,
                  r.answers, r.trusted, r.trustedRight);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace LumenTrain;
    const CArguments args(argc, argv, {"train", "validation", "raster-train", "raster-validation", "out", "check", "workers", "lock"},
                          kUsage);
    const std::string trainPath = args.Text("train", ""), validationPath = args.Text("validation", "");
    const std::string rasterTrainPath = args.Text("raster-train", "");
    const std::string rasterValidationPath = args.Text("raster-validation", "");
    const std::string out = args.Text("out", ""), check = args.Text("check", "");
    const bool workersGiven = !args.Text("workers", "").empty();
    const int givenWorkers = workersGiven ? int(args.Number("workers", 0)) : 0;
    const std::string lockPath = args.Text("lock", LumenRender::CFontLock::DefaultPath());
    if (trainPath.empty() || validationPath.empty() || out.empty() == check.empty() ||
        rasterTrainPath.empty() != rasterValidationPath.empty())
        args.Usage();
    const bool ownRaster = !rasterTrainPath.empty();
    try {
        const int workers = workersGiven ? givenWorkers : WorkersFromEnvironment();
        const SSampleSet training = ReadSampleSet(trainPath);
        const SSampleSet validation = ReadSampleSet(validationPath);
        const SSampleSet rasterTraining = ownRaster ? ReadSampleSet(rasterTrainPath) : SSampleSet();
        const SSampleSet rasterValidation = ownRaster ? ReadSampleSet(rasterValidationPath) : SSampleSet();
        const SProvenance expected{true, kFeatureCodeVersion, training.inputsHash, validation.inputsHash};
        const SProvenance rasterExpected =
            ownRaster ? SProvenance{true, kFeatureCodeVersion, rasterTraining.inputsHash, rasterValidation.inputsHash}
                      : expected;
        if (!check.empty()) {
            int status = 0;
            for (const char* name : {"/Contour.svc", "/Raster.pts", "/Omnifont.pat", "/DiffItal.dif"}) {
                const std::string file = check + name;
                const SProvenance& want = std::string(name) == "/Raster.pts" ? rasterExpected : expected;
                const std::string warning = ProvenanceWarning(file, ReadProvenance(file), want);
                if (!warning.empty()) std::fprintf(stderr, "%s\n", warning.c_str()), status = 3;
            }
            Spl::RegisterProgramAssembly();
            const std::string structural = StructuralWeightsWarning(check);
            if (!structural.empty()) std::fprintf(stderr, "%s\n", structural.c_str()), status = 3;
            return status;
        }
        // A face's split is the one the lock gives it now: samples harvested when their face
        // stood in another split (a design moved to the held-out side) are refused.
        const LumenRender::CFontLock lock = LumenRender::CFontLock::Load(lockPath);
        for (const auto& [set, path] : {std::pair(&training, trainPath), std::pair(&validation, validationPath),
                                        std::pair(&rasterTraining, rasterTrainPath),
                                        std::pair(&rasterValidation, rasterValidationPath)})
            for (const SSample& s : set->samples) {
                const auto& entries = lock.Entries();
                if (s.face < entries.size() && uint8_t(entries[s.face].split) == s.split) continue;
                std::fprintf(stderr, "lumen-train: %s holds samples of a face that %s puts in another split (or "
                                     "does not list): harvest them again.\n",
                             path.c_str(), lock.Name().c_str());
                return 1;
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
        // A raster base of its own learns its templates from one split and fits its weights on
        // the other, so that it never fits on the faces it learnt from; test faces stay unseen.
        if (ownRaster) {
            const auto from = SplitOf(rasterTraining), fitted = SplitOf(rasterValidation);
            const auto allowed = [](std::optional<LumenRender::EFontSplit> s) {
                return s == LumenRender::EFontSplit::training || s == LumenRender::EFontSplit::validation;
            };
            if (!allowed(from) || !allowed(fitted) || from == fitted) {
                std::fprintf(stderr, "lumen-train: %s and %s must each hold samples of one split, training or "
                                     "validation, and not the same one.\n",
                             rasterTrainPath.c_str(), rasterValidationPath.c_str());
                return 1;
            }
        }
        for (const SSampleSet* s : {&training, &validation, &rasterTraining, &rasterValidation})
            if (!s->samples.empty() && s->featureVersion != kFeatureCodeVersion) {
                std::fprintf(stderr, "lumen-train: the samples were harvested with feature code version %u, this "
                                     "program has %u: harvest them again.\n",
                             s->featureVersion, kFeatureCodeVersion);
                return 1;
            }
        std::filesystem::create_directories(out);
        const std::string raster = out + "/Raster.pts";
        // The omnifont base's fits with a raster companion run on its validation samples: with a
        // raster base of its own, which may have learnt from those faces, they get a companion
        // built from the omnifont base's own samples, which is not kept.
        const std::string companion = ownRaster ? out + "/Raster-companion.pts" : raster;
        struct SRemove {
            std::string path;
            ~SRemove() {
                std::error_code ignored;
                if (!path.empty()) std::filesystem::remove(path, ignored);
            }
        } removeCompanion{ownRaster ? companion : std::string()};
        // Each base is built from the samples alone, so the bases are jobs of their own (the
        // omnifont base after the raster companion it is fitted with); each job writes its file
        // and answers its report, printed in job order.
        const auto report = [](const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); };
        const std::function<std::vector<uint8_t>()> jobs[] = {
            [&] {
                CGridSetPoolUser pool;
                const SContourTrainOptions options;
                CCommonPatternSet set(CContourPatterns::DefaultCurve());
                set.SetRecords(BuildContourRecords(training.samples, options));
                const SCalibration calibration = CalibrateWeights(set, validation.samples, options);
                const std::string file = out + "/Contour.svc";
                WriteContourFile(file, set, calibration.table, expected);
                return report(Format("%s: %zu patterns; validation top-1 %d of %d, weight 45 or more %d of them (%d "
                                     "right); %d graphemes with weights of their own\n",
                                     file.c_str(), set.Records().size(), calibration.right, calibration.answers,
                                     calibration.trusted, calibration.trustedRight, calibration.ownEntries));
            },
            [&] {
                CGridSetPoolUser pool;
                std::string text;
                const SCalibration r = TrainRasterBase(companion, training.samples, validation.samples, expected);
                if (!ownRaster) text += RasterReport(raster, r);
                const std::string omnifont = out + "/Omnifont.pat";
                const SCalibration o =
                    TrainOmnifontBase(omnifont, training.samples, validation.samples, expected, {}, companion);
                text += Format("%s: validation top-1 %d of %d, weight 90 or more on its curve %d of them (%d right); "
                               "%d graphemes with weights of their own\n",
                               omnifont.c_str(), o.right, o.answers, o.trusted, o.trustedRight, o.ownEntries);
                return report(text);
            },
            [&] {
                if (!ownRaster) return std::vector<uint8_t>();
                CGridSetPoolUser pool;
                return report(RasterReport(
                    raster, TrainRasterBase(raster, rasterTraining.samples, rasterValidation.samples, rasterExpected)));
            },
            [&] {
                CGridSetPoolUser pool;
                const std::string italic = out + "/DiffItal.dif";
                const SItalicScore i = TrainItalicDiffBase(italic, training.samples, validation.samples, expected);
                return report(Format("%s: validation italic or upright told right %d of %d\n", italic.c_str(),
                                     i.right, i.answers));
            },
        };
        const int count = int(std::size(jobs));
        for (const std::vector<uint8_t>& text :
             RunJobs(count, workers, out + "/.train-jobs", "train", [&](int j) { return jobs[j](); }))
            if (!text.empty()) std::fwrite(text.data(), 1, text.size(), stderr);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumen-train: %s\n", e.what());
        return 1;
    }
}
