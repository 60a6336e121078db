// lumen-evaluate: scores the pattern files of a StandardPatterns folder on harvested samples
// (harvest the test faces with --splits test for the held-out figures).
#include <cstdio>
#include <exception>

#include "data/train/Evaluate.h"
#include "data/train/OmnifontTraining.h"
#include "data/train/command/Arguments.h"
#include "lumen/VidOvide/classifiers/ContourPatterns.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/classifiers/RasterPatterns.h"

namespace {

// Loads contour, raster and omnifont patterns from one folder, scores them singly and in
// combination on the same samples, and prints one line per score to standard output. One filter,
// set by --only, is handed to the scorers and confusion lists alike, except for the closing accent
// mark score. The exit status is 0 on success, 1 for an exception and 2 for bad arguments.
const char kUsage[] = "usage: lumen-evaluate --patterns FOLDER --samples SAMPLES [--only letters-digits|all] [--confusions N]\n";

}  // namespace

int main(int argc, char** argv) {
    using namespace LumenTrain;
    const CArguments args(argc, argv, {"patterns", "samples", "only", "confusions"}, kUsage);
    const std::string folder = args.Text("patterns", ""), samplesPath = args.Text("samples", "");
    const std::string only = args.Text("only", "letters-digits");
    // An option given with empty text counts as missing, because both fall back to the same empty
    // string.
    if (folder.empty() || samplesPath.empty() || (only != "all" && only != "letters-digits")) args.Usage();
    try {
        const SSampleSet samples = ReadSampleSet(samplesPath);
        // Stays an empty function for "all"; otherwise it tests each sample's grapheme.
        SampleFilter keep;
        if (only != "all") keep = [](const SSample& s) { return IsLetterOrDigitGrapheme(s.grapheme); };
        // Declared ahead of the pattern objects, so it is destroyed after them.
        CGridSetPoolUser pool;
        const CContourPatterns contour(u"Normal", Mrw::CUnicodeString::FromUtf8(folder + "/Contour.svc"), nullptr);
        CRasterPatterns raster(u"Normal");
        // The cast gives the null a definite pointer type, which settles which form of Load is
        // called.
        raster.Load(Mrw::CUnicodeString::FromUtf8(folder + "/Raster.pts"), static_cast<const CPatternList*>(nullptr));
        COmnifontPatterns omnifont(u"Normal");
        LoadOmnifontFile(omnifont, folder + "/Omnifont.pat");
        // All six scores are computed before printf runs, so an exception in one of them leaves
        // none of the six printed. The temporary strings behind the c_str pointers live until the
        // whole statement ends.
        std::printf("%s\n%s\n%s\n%s\n%s\n%s\n", ScoreContour(contour, samples.samples, keep).Line("contour").c_str(),
                    ScoreRaster(raster, samples.samples, keep).Line("raster").c_str(),
                    ScoreOmnifont(omnifont, samples.samples, keep, false).Line("omnifont without position correction", "weight 90 or more on its curve").c_str(),
                    ScoreOmnifont(omnifont, samples.samples, keep).Line("omnifont", "weight 90 or more on its curve").c_str(),
                    ScoreOmnifontWithDifs(omnifont, samples.samples, keep)
                        .Line("omnifont, best two by the differential patterns", "weight 90 or more on its curve")
                        .c_str(),
                    ScoreOmnifontAndRaster(omnifont, raster, samples.samples, keep).Line("omnifont and raster").c_str());
        std::printf("%s\n", ScoreOmnifontAndRaster(omnifont, raster, samples.samples, keep, EFlow::afresh)
                                .Line("omnifont and raster, the full pipeline afresh as a page's accent pass")
                                .c_str());
        // The fraction is cut off, so 2.9 asks for 2 and 0.5 for no list. Testing for more than 0
        // also keeps a negative number from becoming a huge size_t. The option is parsed only
        // here, so a malformed one ends the program with status 2 after the scores above are
        // printed.
        if (const int confusions = int(args.Number("confusions", 0)); confusions > 0)
            std::printf("commonest confusions of omnifont and raster:\n%s\nthe same afresh:\n%s",
                        CombinedConfusions(omnifont, raster, samples.samples, keep, size_t(confusions)).c_str(),
                        CombinedConfusions(omnifont, raster, samples.samples, keep, size_t(confusions), EFlow::afresh)
                            .c_str());
        // Cut from the full sample list and scored with a null filter, so --only has no effect on
        // this line. Samples that yield no parts leave the line out.
        const std::vector<SSample> parts = AccentPartSamples(samples.samples);
        if (!parts.empty())
            std::printf("%s\n", ScoreOmnifont(omnifont, parts, nullptr)
                                    .Line("omnifont, accent marks cut from the accented letters", "weight 90 or more on its curve")
                                    .c_str());
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "lumen-evaluate: %s\n", e.what());
        return 1;
    }
}
