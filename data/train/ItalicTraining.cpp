// Linear tests of upright against italic samples, one per grapheme, for the italic difference
// patterns.
#include "data/train/ItalicTraining.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <optional>

#include "data/train/OmnifontTraining.h"

namespace LumenTrain {
namespace {

constexpr int K = CDiffPatternBody::kFeatures;
using SVector = std::array<uint8_t, K>;
// Added to each feature's spread before it divides the mean difference: a few training faces
// give some features a tiny spread that other designs do not keep. Chosen on the validation
// faces of the small set (upright or italic told right: 81.1 % with 1, 82.4 % with 4, 82.6 %
// with 16, 82.9 % with 64, where the test is nearly the plain mean difference).
constexpr double kSpreadFloor = 16.0;

double Mean(const std::vector<int64_t>& v) {
    double m = 0;
    for (int64_t x : v) m += double(x) / double(v.size());
    return m;
}

// The cut c that parts the scores best (upright at c or above, italic below), the one nearest
// to middle among equals; and how many it parts.
std::pair<int64_t, int> BestCut(const std::vector<int64_t>& upright, const std::vector<int64_t>& italic, double middle) {
    std::vector<std::pair<int64_t, bool>> all;  // (score, italic)
    for (int64_t s : upright) all.emplace_back(s, false);
    for (int64_t s : italic) all.emplace_back(s, true);
    std::sort(all.begin(), all.end());
    // With the cut at all[i].first, the italic ones before i are right, and the upright ones
    // from i on.
    int italicBelow = 0, uprightFrom = int(upright.size());
    int64_t best = all.back().first + 1;
    int bestRight = int(italic.size());
    for (size_t i = 0; i < all.size(); ++i) {
        if (i == 0 || all[i].first != all[i - 1].first) {
            const int right = italicBelow + uprightFrom;
            const int64_t c = all[i].first;
            if (right > bestRight || (right == bestRight && std::abs(double(c) - middle) < std::abs(double(best) - middle)))
                best = c, bestRight = right;
        }
        if (all[i].second) ++italicBelow;
        else --uprightFrom;
    }
    return {best, bestRight};
}

std::optional<CDiffPatternBody> ItalicBody(const std::vector<SVector>& upright, const std::vector<SVector>& italic,
                                           const SItalicTrainOptions& options) {
    if (int(upright.size()) < options.minSamples || int(italic.size()) < options.minSamples) return std::nullopt;
    std::array<double, K> mu{}, mi{}, spread{};
    for (const SVector& v : upright)
        for (int k = 0; k < K; ++k) mu[size_t(k)] += v[size_t(k)] / double(upright.size());
    for (const SVector& v : italic)
        for (int k = 0; k < K; ++k) mi[size_t(k)] += v[size_t(k)] / double(italic.size());
    const double n = double(upright.size() + italic.size());
    for (int k = 0; k < K; ++k) {
        for (const SVector& v : upright) spread[size_t(k)] += std::pow(v[size_t(k)] - mu[size_t(k)], 2) / n;
        for (const SVector& v : italic) spread[size_t(k)] += std::pow(v[size_t(k)] - mi[size_t(k)], 2) / n;
    }
    std::array<double, K> w{};
    double largest = 0;
    for (int k = 0; k < K; ++k) {
        w[size_t(k)] = (mu[size_t(k)] - mi[size_t(k)]) / (spread[size_t(k)] + kSpreadFloor);
        largest = std::max(largest, std::abs(w[size_t(k)]));
    }
    if (largest <= 0) return std::nullopt;
    // No coefficient beyond 127, and no score (features 0..32) beyond what the int16 bias holds.
    const double scale = std::min(127.0 / largest, 30000.0 / (32.0 * K * largest));
    CDiffPatternBody body;
    body.bias = 0;
    for (int k = 0; k < K; ++k) body.b[k] = int8_t(std::lround(w[size_t(k)] * scale));
    std::vector<int64_t> su, si;
    for (const SVector& v : upright) su.push_back(body.LinearScore(v.data()));
    for (const SVector& v : italic) si.push_back(body.LinearScore(v.data()));
    const double a = Mean(su), b = Mean(si);
    if (a <= b) return std::nullopt;
    const auto [cut, right] = BestCut(su, si, (a + b) / 2);
    if (right * 100 < int(n) * options.minRight || cut < -32767 || cut > 32768) return std::nullopt;
    double variance = 0;
    for (int64_t s : su) variance += (double(s) - a) * (double(s) - a) / n;
    for (int64_t s : si) variance += (double(s) - b) * (double(s) - b) / n;
    body.bias = int16_t(-cut);
    body.divisor = int16_t(std::clamp<long>(std::lround(std::sqrt(variance)), 1, 32767));
    body.inactive = 0;
    return body;
}

}  // namespace

int BuildItalicDiffPatterns(CItalicDiffPatterns& base, const std::vector<SSample>& training,
                            const SItalicTrainOptions& options) {
    std::map<int, std::pair<std::vector<SVector>, std::vector<SVector>>> groups;  // (upright, italic)
    for (const SSample& s : training) {
        const COmnifontView view(s);
        SVector v;
        std::copy(view.Features(), view.Features() + K, v.begin());
        auto& [upright, italic] = groups[s.grapheme];
        (s.style == styleItalic ? italic : upright).push_back(v);
    }
    int added = 0;
    for (const auto& [grapheme, group] : groups)
        if (const auto body = ItalicBody(group.first, group.second, options)) {
            base.SetPattern(base.FindOrInsert(grapheme), *body, {});
            ++added;
        }
    return added;
}

SItalicScore ScoreItalicDiffPatterns(const CItalicDiffPatterns& base, const std::vector<SSample>& samples) {
    SItalicScore score;
    for (const SSample& s : samples) {
        const COmnifontView view(s);
        const int32_t v = base.Evaluate(s.grapheme, view.Features(), view.Graph());
        if (v == CItalicDiffPatterns::kNoScore) continue;
        ++score.answers;
        score.right += (v < 0) == (s.style == styleItalic);
    }
    return score;
}

SItalicScore TrainItalicDiffBase(const std::string& path, const std::vector<SSample>& training,
                                 const std::vector<SSample>& validation, const SProvenance& provenance,
                                 const SItalicTrainOptions& options) {
    CItalicDiffPatterns base;
    BuildItalicDiffPatterns(base, training, options);
    base.Write(Mrw::CUnicodeString::FromUtf8(path));
    WriteProvenance(path, provenance);
    return ScoreItalicDiffPatterns(base, validation);
}

}  // namespace LumenTrain
