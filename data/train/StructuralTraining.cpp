// The weights of the differential structural programs, fitted by logistic regression.
#include "data/train/StructuralTraining.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <memory>

#include "data/train/RasterTraining.h"
#include "lumen/Spl/CalligraphAnalyzerContext.h"
#include "lumen/Spl/DiffFeaturesVector.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/engine/InterpreterError.h"
#include "platform/Marrow/Archive.h"
#include "platform/Marrow/MemoryFile.h"

namespace LumenTrain {

namespace {

// The integer form keeps this many units per unit of the real coefficients: enough that
// rounding them moves no score by a unit.
constexpr double kScale = 65536.0;
// The pull of the weights towards 0 (on features scaled to unit spread): keeps a feature that
// parts the training samples completely from growing without end.
constexpr double kRidge = 1.0;
// The count is fixed, with no test for convergence; once the fit has settled, further steps change
// the weights hardly at all.
constexpr int kNewtonSteps = 30;

// Solves a x = b in place by elimination with partial pivoting (a is n x n, row-major).
std::vector<double> Solve(std::vector<double> a, std::vector<double> b) {
    const size_t n = b.size();
    for (size_t col = 0; col < n; ++col) {
        // The largest remaining entry of the column becomes the pivot, which keeps the factors f
        // at most 1 in size and limits the growth of rounding errors.
        size_t pivot = col;
        for (size_t r = col + 1; r < n; ++r)
            if (std::fabs(a[r * n + col]) > std::fabs(a[pivot * n + col])) pivot = r;
        if (pivot != col) {
            for (size_t k = 0; k < n; ++k) std::swap(a[col * n + k], a[pivot * n + k]);
            std::swap(b[col], b[pivot]);
        }
        const double d = a[col * n + col];
        // A column with nothing left to divide by is passed over; the back substitution below then
        // gives its unknown the value 0 instead of dividing by almost zero.
        if (std::fabs(d) < 1e-300) continue;
        for (size_t r = col + 1; r < n; ++r) {
            const double f = a[r * n + col] / d;
            if (f == 0) continue;
            for (size_t k = col; k < n; ++k) a[r * n + k] -= f * a[col * n + k];
            b[r] -= f * b[col];
        }
    }
    std::vector<double> x(n, 0.0);
    // Runs from the last row up, since each unknown needs those after it. The decrement inside the
    // test lets the unsigned index reach 0 without wrapping.
    for (size_t i = n; i-- > 0;) {
        double s = b[i];
        for (size_t k = i + 1; k < n; ++k) s -= a[i * n + k] * x[k];
        const double d = a[i * n + i];
        x[i] = std::fabs(d) < 1e-300 ? 0.0 : s / d;
    }
    return x;
}

int32_t ToInt32(double v) {
    // Rounds halves away from zero (2.5 to 3, -2.5 to -3) and clamps before the cast, because
    // converting an out-of-range double to an integer is undefined. The lower limit is one above
    // the minimum, so the range is symmetric and any result can be negated.
    return int32_t(std::clamp(std::round(v), double(std::numeric_limits<int32_t>::min() + 1),
                              double(std::numeric_limits<int32_t>::max())));
}

// A feature's value in real units; an undefined one is left out of the means and spreads and
// takes the mean in the fit, as the file's defaults give it at run time.
bool Defined(int32_t f) { return f != CDiffFeaturesVector::kUndefinedFeature; }

// The differential pattern the record makes of code, to score as the recognizer does.
struct CScoredPattern {
    // Declared before pattern, which is built with a reference to it; members are destroyed in
    // reverse order, so the pattern goes first.
    CStructPatternSet owner{u"Normal", Mrw::CPtr<IPatternSet>()};
    std::unique_ptr<CStructDiffPattern> pattern;
    CScoredPattern(const CStructDiffPatternCode& code, const CStructDiffRecord& r) {
        CStructDiffWeights w;
        w.bias = r.bias;
        w.coefficients = r.coefficients;
        if (r.defaults) w.defaults = std::make_shared<const std::vector<double>>(*r.defaults);
        w.divisor = r.divisor;
        pattern = std::make_unique<CStructDiffPattern>(owner, code, std::move(w));
    }
    int32_t Score(const std::vector<int32_t>& features) const {
        CDiffFeaturesVector v;
        for (int32_t f : features) v.features.Add(f);
        return pattern->Score(v);
    }
};

}  // namespace

std::vector<int32_t> MeasurePairFeatures(const CStructDiffPatternCode& code, const SSample& sample,
                                         const SStructuralBases& bases) {
    const CMetricImage metric = SampleMetricImage(sample);
    if (metric.GetImage().IsEmpty()) return {};
    Mrw::CPtr<CRecognizerImage> image(new CRecognizerImage(metric, nullptr));
    CCalligraphAnalyzerContext context(image, u"Normal", bases.raster, bases.omnifont, bases.contour);
    // The feature vector only points to these variants and to the context, so all of them must
    // live until the program has run. The values are copied out below before they go.
    CRecVariant first, second;
    first.grapheme = code.first.grapheme;
    second.grapheme = code.second.grapheme;
    CDiffFeaturesVector v;
    v.firstVariant = &first;
    v.secondVariant = &second;
    v.context = &context;
    const CPairCacheUser nesting;
    try {
        RunDiffPatternProgram(code, v, context);
    } catch (const CInterpreterError&) {
        // Features gathered before the error are dropped, so a caller sees either the whole vector
        // or none. Other exceptions pass through.
        return {};
    }
    std::vector<int32_t> out;
    for (int i = 0; i < v.features.GetSize(); ++i) out.push_back(v.features[i]);
    return out;
}

CStructDiffRecord FitPairWeights(const std::vector<std::vector<int32_t>>& features, const std::vector<bool>& first) {
    CStructDiffRecord record;
    const size_t rows = features.size();
    // The first row sets the width for all: every row must have as many features, and first must
    // hold one entry per row. FitStructuralWeights ensures both while it collects the rows.
    const size_t n = rows ? features[0].size() : 0;
    record.coefficients.assign(n, 0);
    record.defaults = std::vector<double>(n, 0.0);
    if (rows == 0 || n == 0) return record;
    // Means and spreads of the defined values, in real units.
    std::vector<double> mean(n, 0.0), spread(n, 0.0);
    std::vector<int> defined(n, 0);
    // Stored features count 1024 to the real unit, so 2048 enters the mean as 2.0.
    for (const auto& row : features)
        for (size_t j = 0; j < n; ++j)
            if (Defined(row[j])) mean[j] += row[j] / 1024.0, ++defined[j];
    for (size_t j = 0; j < n; ++j) mean[j] = defined[j] ? mean[j] / defined[j] : 0.0;
    for (const auto& row : features)
        for (size_t j = 0; j < n; ++j)
            if (Defined(row[j])) spread[j] += (row[j] / 1024.0 - mean[j]) * (row[j] / 1024.0 - mean[j]);
    // The spread is the standard deviation over the defined values. A feature defined in fewer
    // than two rows gets 0 and is thereby left out of the fit.
    for (size_t j = 0; j < n; ++j) spread[j] = defined[j] > 1 ? std::sqrt(spread[j] / defined[j]) : 0.0;
    // Standardized rows with a leading 1 for the bias; a feature that never varies weighs 0.
    const size_t m = n + 1;
    // Row-major, with the bias in column 0 and feature j in column 1 + j. Cells left at 0 stand
    // for the mean, which is how undefined values enter the fit.
    std::vector<double> x(rows * m, 0.0);
    for (size_t i = 0; i < rows; ++i) {
        x[i * m] = 1.0;
        for (size_t j = 0; j < n; ++j)
            if (spread[j] > 1e-9 && Defined(features[i][j])) x[i * m + 1 + j] = (features[i][j] / 1024.0 - mean[j]) / spread[j];
    }
    // The two graphemes weigh alike however many samples each has.
    size_t positives = 0;
    for (bool f : first) positives += f;
    const size_t negatives = rows - positives;
    // With 150 rows of the first grapheme and 50 of the second, the weights are 200/300 = 0.67 and
    // 200/100 = 2, so each side totals 100. A side without rows gets 0, which avoids a division by
    // zero.
    const double wPos = positives ? double(rows) / (2.0 * double(positives)) : 0.0;
    const double wNeg = negatives ? double(rows) / (2.0 * double(negatives)) : 0.0;
    // Newton steps on the penalized log-likelihood (the bias not penalized).
    std::vector<double> w(m, 0.0);
    for (int step = 0; step < kNewtonSteps; ++step) {
        std::vector<double> grad(m, 0.0), hess(m * m, 0.0);
        for (size_t i = 0; i < rows; ++i) {
            const double* xi = &x[i * m];
            double z = 0;
            for (size_t k = 0; k < m; ++k) z += w[k] * xi[k];
            const double p = 1.0 / (1.0 + std::exp(-z));
            const double weight = first[i] ? wPos : wNeg;
            // r is the row's weighted error, which drives the gradient; h is its curvature,
            // greatest at p = 0.5 and near 0 once the row is decided.
            const double r = weight * ((first[i] ? 1.0 : 0.0) - p), h = weight * p * (1.0 - p);
            for (size_t k = 0; k < m; ++k) {
                if (xi[k] == 0) continue;
                grad[k] += r * xi[k];
                for (size_t l = 0; l < m; ++l) hess[k * m + l] += h * xi[k] * xi[l];
            }
        }
        // hess holds the negated second derivatives, so the penalty is added there and the solved
        // step is added to w. The addition also keeps the diagonal of an unvarying feature above
        // 0, so its weight solves to 0.
        for (size_t k = 1; k < m; ++k) grad[k] -= kRidge * w[k], hess[k * m + k] += kRidge;
        // Keeps the bias's diagonal entry above 0 even when every row is decided and the
        // curvatures vanish.
        hess[0] += 1e-9;
        const std::vector<double> delta = Solve(hess, grad);
        for (size_t k = 0; k < m; ++k) w[k] += delta[k];
    }
    // Back to the features' own units: logit = bias + sum of c_j x_j.
    double bias = w[0];
    std::vector<double> c(n, 0.0);
    for (size_t j = 0; j < n; ++j) {
        if (spread[j] <= 1e-9) continue;
        // Undoes the standardization: w (x - mean) / spread equals c x - c mean. With w = 3,
        // spread 1.5 and mean 2, c is 2 and the bias drops by 4.
        c[j] = w[1 + j] / spread[j];
        bias -= c[j] * mean[j];
    }
    record.bias = ToInt32(bias * kScale);
    for (size_t j = 0; j < n; ++j) record.coefficients[j] = ToInt32(c[j] * kScale);
    record.defaults = mean;
    // The divisor: the median |logit| of the training rows scores 80.
    std::vector<double> logits;
    for (size_t i = 0; i < rows; ++i) {
        double z = 0;
        for (size_t k = 0; k < m; ++k) z += w[k] * x[i * m + k];
        logits.push_back(std::fabs(z));
    }
    std::sort(logits.begin(), logits.end());
    // For an even number of rows this is the upper of the two middle values. The early return
    // above guarantees at least one row.
    const double median = logits[logits.size() / 2];
    // For 4 features and a median of 2 this gives 65536 * 2 * 1024 / (2 * 80) = 838860.8, stored
    // as 838861. The floor of 1 below keeps the divisor from becoming 0 when the median is 0.
    const double divisor = kScale * median * 4.0 * 256.0 / (std::sqrt(double(n)) * 80.0);
    record.divisor = std::max<int32_t>(1, ToInt32(divisor));
    return record;
}

int32_t PairScore(const CStructDiffPatternCode& code, const CStructDiffRecord& record, const std::vector<int32_t>& features) {
    // Builds a pattern for this one call; FitStructuralWeights keeps one pattern for all rows of a
    // pair instead.
    return CScoredPattern(code, record).Score(features);
}

std::vector<SPairFit> FitStructuralWeights(const CStructCode& code, const SStructuralBases& bases,
                                           const std::vector<SSample>& training, const std::vector<SSample>& validation) {
    std::vector<SPairFit> fits;
    for (int32_t d = 0; d < code.GetDiffCodeCount(); ++d) {
        const CStructDiffPatternCode& pair = code.GetDiffCode(d);
        const auto rowsOf = [&](const std::vector<SSample>& samples, SPairScore& score) {
            std::pair<std::vector<std::vector<int32_t>>, std::vector<bool>> rows;
            for (const SSample& s : samples) {
                if (s.grapheme != pair.first.grapheme && s.grapheme != pair.second.grapheme) continue;
                std::vector<int32_t> f = MeasurePairFeatures(pair, s, bases);
                // The first row kept fixes the width. A sample that measures nothing or gives
                // another number of features is counted as skipped, not fitted.
                if (f.empty() || (!rows.first.empty() && f.size() != rows.first[0].size())) {
                    ++score.skipped;
                    continue;
                }
                rows.first.push_back(std::move(f));
                rows.second.push_back(s.grapheme == pair.first.grapheme);
            }
            return rows;
        };
        SPairFit fit;
        const auto train = rowsOf(training, fit.training);
        fit.record = FitPairWeights(train.first, train.second);
        // The fit sees only numbers, so the pair's identity is filled in here;
        // EncodeStructuralFile later sorts by it.
        fit.record.first = pair.first;
        fit.record.second = pair.second;
        // Scores with the rounded integer record, not the real-valued fit, so the tallies include
        // the effect of rounding.
        const CScoredPattern scored(pair, fit.record);
        const auto tally = [&](const auto& rows, SPairScore& score, double* meanAbs) {
            double sum = 0;
            for (size_t i = 0; i < rows.first.size(); ++i) {
                const int32_t s = scored.Score(rows.first[i]);
                ++score.count;
                // A score of exactly 0 counts as wrong for either grapheme.
                score.right += rows.second[i] ? s > 0 : s < 0;
                sum += std::fabs(double(s));
            }
            if (meanAbs && score.count) *meanAbs = sum / score.count;
        };
        tally(train, fit.training, &fit.meanAbsScore);
        tally(rowsOf(validation, fit.validation), fit.validation, nullptr);
        fits.push_back(std::move(fit));
    }
    return fits;
}

std::string StructuralWeightsWarning(const std::string& folder) {
    const std::string code = folder + "/StructCo.spt", weights = folder + "/Structur.str";
    std::error_code error;
    // The error_code overloads do not throw on a file-system error; a file that cannot be examined
    // is treated as missing.
    if (!std::filesystem::exists(code, error) || !std::filesystem::exists(weights, error)) return {};
    const std::vector<uint8_t> bytes = ReadWholeFile(weights);
    // The hash follows the magic (4 bytes) and the version (2 bytes).
    if (bytes.size() < 10) return weights + ": too short to be a structural pattern-set file.";
    // Assembled lowest byte first: 78 56 34 12 reads as 0x12345678. The size check above
    // guarantees that bytes 6 to 9 exist.
    const uint32_t named = uint32_t(bytes[6]) | uint32_t(bytes[7]) << 8 | uint32_t(bytes[8]) << 16 | uint32_t(bytes[9]) << 24;
    const uint32_t actual = CStructCode(u"Normal", Mrw::CUnicodeString::FromUtf8(code)).Assembly().GetHash();
    if (named == actual) return {};
    char text[160];
    std::snprintf(text, sizeof text, ": its weights were fitted for another assembly of the structural programs (%08x, "
                  "StructCo.spt's is %08x) and will be refused.", named, actual);
    return weights + text + " Rebuild them with data/train/build-patterns.sh.";
}

std::vector<uint8_t> EncodeStructuralFile(uint32_t assemblyHash, const std::vector<SPairFit>& fits) {
    std::vector<CStructDiffRecord> records;
    for (const SPairFit& f : fits) records.push_back(f.record);
    // Sorts a copy, so the caller's fits keep their order while the file's records ascend by pair
    // key.
    std::sort(records.begin(), records.end(), [](const CStructDiffRecord& a, const CStructDiffRecord& b) {
        return PairOrderKey(a.first, a.second) < PairOrderKey(b.first, b.second);
    });
    Mrw::CMemoryFile file;
    {
        // The inner scope ends the archive before the memory file's bytes are copied out, so the
        // copy is taken only after writing has finished.
        Mrw::CArchive archive(file, Mrw::CArchive::store);
        CStructPatternSet::Write(archive, assemblyHash, records);
        archive.Close();
    }
    return std::vector<uint8_t>(file.GetData(), file.GetData() + file.GetSize());
}

}  // namespace LumenTrain
