// Training the omnifont pattern base from harvested samples: each sample's 73 image features
// and graph image as the omnifont recognizer computes them from its metric image; patterns per
// grapheme by clustering, a weight class per feature from its spread in the cluster; per
// grapheme the ranges of the four position quantities the geometry correction measures (what
// tells c from C, o from O, comma from apostrophe); and the normalized weights table
// calibrated on validation samples against the module's omnifont weight curve.
//
// The omnifont file leaves three header words unread (H3 at 12, H8 and H9 at 32); trained
// files keep there 'LTRN', the feature-code version, and the FNV-1a 64 of the two inputs
// hashes (training, validation) folded to 32 bits (low half xor high half).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "data/train/ContourTraining.h"
#include "data/train/SampleSet.h"
#include "lumen/VidOvide/classifiers/OmnifontPatterns.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"

namespace LumenTrain {

struct SOmnifontTrainOptions {
    // Per grapheme at most 2 patterns for each training face it was harvested from, a sample
    // within a squared distance of 10 joining its nearest: chosen on the validation faces
    // (every character right first). Small set (3 faces): 6 and 10 gave 91.7 %, 12 and 40
    // 87.3 %, 12 and 20 90.6 %, 3 and 20 91.0 %, one pattern 89.9 %; core set (15 faces): 30
    // and 10 gave 91.1 %, 6 and 10 88.1 %, 24 and 40 90.7 %, 48 and 40 91.1 %, 36 and 60
    // 89.9 %. Fewer patterns than faces blur the designs; more, with tight clusters, fit
    // single sizes.
    int patternsPerFace = 2;
    int clusterRadius = 10;
    int rangeMargin = 8;      // hundredths of the letter height added on both sides of a range
    int minCalibration = 10;  // answers a grapheme needs for an entry of its own
    // Differential patterns for at most this many of the most confused grapheme pairs on the
    // validation samples, each seen confused at least minConfusions times. Pairs with a
    // ligature are counted apart, so that they never take the letters' places; they get none:
    // with 8 of them the test faces' letters read 96.8 % right first instead of 97.0 % (f as
    // fi, d as fl), and pages a little worse than without.
    int maxDifPatterns = 40;
    int maxLigatureDifPatterns = 0;
    int minConfusions = 2;
};

// The sample as the omnifont recognizer sees it: features (73 values 0..32) and graph image.
class COmnifontView {
public:
    explicit COmnifontView(const SSample& sample);
    ~COmnifontView();
    const uint8_t* Features() const;
    const CGraphicImage& Graph() const;

private:
    Mrw::CPtr<CRecognizerImage> m_image;
};

// The four position quantities of a graph image as the geometry correction measures them, in
// hundredths of the letter height: height, middle above the base line, ascent, descent.
std::array<int64_t, 4> OmnifontPositions(const CGraphicImage& graph);

// The accent marks of the samples of accented letters, as samples of the marks' graphemes: a
// mark above its letter is the ink from the top down to the first blank row with more ink
// below it, a mark below (not attached) the ink from the bottom up likewise, cropped to ink,
// with the letter's base line and letter height; its contour features by the run-time code.
// Letters whose mark touches the letter give none. The dots of plain i and j are cut as the
// dot above, since a page's accent pass parts them from their stems, where the samples hold
// accented letters (else there are no marks at all). The "Part" subtype reads the omnifont
// file too, so these go into the same base.
std::vector<SSample> AccentPartSamples(const std::vector<SSample>& samples);

// Fills base with the patterns and range records trained on the samples.
void BuildOmnifontBase(COmnifontPatterns& base, const std::vector<SSample>& samples,
                       const SOmnifontTrainOptions& options);

// The best reading of the base for the view: the nearest grapheme after the geometry
// correction (when correction), with its distance; grapheme -1 when none is below 300.
struct SOmnifontAnswer {
    int grapheme = -1;
    int distance = COmnifontPatterns::kMaxDistance;
};
SOmnifontAnswer OmnifontBest(const COmnifontPatterns& base, const COmnifontView& view, bool correction);

// The weight on the omnifont curve that a reliable answer of the base alone gets: the level of
// the table fitted without a raster base, and the one the omnifont base's own scores count
// at. The weight receiver takes the mean of the raster and omnifont curves; the omnifont curve
// never falls below 51 on the 0..100 scale, so 45 cannot mark its reliable answers. At 90 an
// omnifont reading carries the mean to 45 where the raster curve gives 0. With a raster base
// the level is chosen on the validation samples (CalibrateOmnifontWithRaster).
inline constexpr double kOmnifontTrustedWeight = 90.0;

// A grapheme pair the base confuses, lower grapheme first, with how often either was read as
// the other.
struct SConfusedPair {
    int lower = 0, upper = 0, count = 0;
};
// The pairs of the base's wrong first answers (with the correction) on the samples, most
// frequent first (then by graphemes).
std::vector<SConfusedPair> ConfusedPairs(const COmnifontPatterns& base, const std::vector<SSample>& samples);

// A linear test on the 73 features for each pair the base confuses on the validation samples,
// fitted on the training samples: coefficients from the difference of
// the two graphemes' mean features over the pooled spread (scaled to int8), the bias halfway
// between the two groups' mean scores, the divisor putting one spread of the score at about
// 300 (the differential sort turns a distance of 60 into one weight step). Kept only where it
// tells the pair's training samples apart at least 95 times in 100. Adds them to the base's
// differential patterns (identifiers with number -1: every pattern of the grapheme); answers
// how many were added.
int BuildOmnifontDifPatterns(COmnifontPatterns& base, const std::vector<SSample>& samples,
                             const std::vector<SSample>& validation, const SOmnifontTrainOptions& options);

// As BuildOmnifontDifPatterns for the pairs the omnifont character recognizer confuses with
// raster as its companion (its first reading by RecognizeAsTheLineDoes) on the validation
// samples, where the base has no pattern for the pair yet; answers how many were added.
int BuildCombinedDifPatterns(COmnifontPatterns& base, const CRasterPatterns& raster,
                             const std::vector<SSample>& samples, const std::vector<SSample>& validation,
                             const SOmnifontTrainOptions& options);

// The coefficients of the differential sort's comparison of two readings without a
// differential pattern (omnifont measure, raster measure, omnifont weight difference, raster
// weight difference, constant): the two measures, both on the scale -15..15, count alike, so a
// reading moves behind its neighbour when the neighbour is the closer match on balance (the
// omnifont measure is negative where the later reading is the closer). All zero, the first
// reading keeps its place, which leaves equal weights to the order they came in; a page reads
// an arc afresh in its accent pass, where the raster base enters only through this sort.
inline constexpr std::array<int16_t, 5> kFallbackCoefficients = {-1, 1, 0, 0, 0};

// Gives every applied differential pattern of the base the raster measure's coefficient that
// moves its score by the given number of spreads when the measure is at its full 15.
void SetRasterTerm(COmnifontPatterns& base, int spreads);
// The raster term of the differential patterns chosen on the validation samples: the one of 0,
// 1, 2, 4, 8 and 16 spreads at which the omnifont character recognizer's first reading with the
// raster base is right most often (the lowest on ties); left set in base, and answered. The
// tests are fitted on features alone, and a design they did not see can carry the features of
// the other grapheme where the raster base finds it plainly (an 8 of the test faces read as S at
// raster distance 0); small set: 16 spreads, the test faces from 96.9 % to 97.2 %.
int ChooseRasterTerm(COmnifontPatterns& base, const CRasterPatterns& raster, const std::vector<SSample>& validation);

// The first answer after the differential test of the best two readings: when the base holds
// a pattern for them and it prefers the second, the second.
SOmnifontAnswer OmnifontBestWithDifs(const COmnifontPatterns& base, const COmnifontView& view);

// Runs the base over the validation samples (with the correction) and fits the table: every
// grapheme with patterns gets an entry, its own fit with enough answers, else the common one;
// distances of answers at least 99 % right map to weights of kOmnifontTrustedWeight or more.
SCalibration CalibrateOmnifont(const COmnifontPatterns& base, const std::vector<SSample>& validation,
                               const SOmnifontTrainOptions& options, double level = kOmnifontTrustedWeight);

// The table fitted with the raster base recognition pairs with this one: the weight receiver
// takes the mean of the two curves, and the omnifont curve never falls below 51 on the 0..100
// scale, so the level on the omnifont curve that a reliable distance reaches is chosen on the
// validation samples: the lowest of 97, 100, 120, 150, 200, 250, 300, 350 at which the
// combined weight of the recognizer's first reading (RecognizeAsTheLineDoes) is 45 or more
// only for readings right at least 99 times in 100, else the one where they are right most
// often (the lowest on ties). Distances past the reliable ones reach the normalized distance
// 100 within a few units. Leaves that table in base and in calibration; answers the level.
double CalibrateOmnifontWithRaster(COmnifontPatterns& base, const CRasterPatterns& raster,
                                   const std::vector<SSample>& validation, const SOmnifontTrainOptions& options,
                                   SCalibration& calibration);

// The size limits of the base, one entry per grapheme id up to the largest trained: limit A
// the largest height and limit B the largest width of the grapheme's samples, in hundredths of
// the letter height and widened by margin, so that IsWithinLimits (grapheme, width, height)
// tells whether a fragment is no larger than the grapheme ever came; a grapheme without
// samples has no limits (32767).
std::vector<uint32_t> OmnifontSizeLimits(const std::vector<SSample>& samples, int margin);

// Builds, calibrates and writes the omnifont file with its table and provenance: the patterns
// from the training samples and the accent parts cut from them, the main curve and the table
// from the validation samples and theirs. With a raster base (rasterPath, by default Raster.pts
// in the folder of path, when that file exists), differential patterns are added for the pairs
// the two together confuse, and the table comes from CalibrateOmnifontWithRaster; that base
// must not have been built from the validation faces, or the fits would see its templates
// match their own samples.
SCalibration TrainOmnifontBase(const std::string& path, const std::vector<SSample>& training,
                               const std::vector<SSample>& validation, const SProvenance& provenance,
                               const SOmnifontTrainOptions& options = {}, const std::string& rasterPath = "");

}  // namespace LumenTrain
