/*
 * Counts the white gaps of a line into bins by width and reads two thresholds, t1 and t2, from the
 * empty runs between the filled bins. Both builds size the bins, count clamped gaps and end in
 * FinishBuild, which cleans and smooths the counts and derives the total and the ratio threshold.
 * ComputeGapThresholds runs afterwards on that shared state: it walks the valleys, tests each
 * against statistics of the bins on both sides, and takes the geometric mean of a valley's ends as
 * a threshold. The search may erode the bins, so they need not hold the built counts afterwards.
 */
#include "lumen/page/GapHistogram.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

#include "platform/Marrow/Exception.h"

namespace {

// a / b rounded half away from zero, b > 0.
int64_t RoundDiv(int64_t a, int64_t b) {
    // Doubling both terms keeps the half in integers: 5 / 2 becomes (10 + 2) / 4 = 3, and -5 / 2
    // gives -3.
    int64_t n = std::llabs(a);
    int64_t r = (2 * n + b) / (2 * b);
    return a < 0 ? -r : r;
}

// floor(sqrt(v)), exactly.
int ISqrt(int64_t v) {
    if (v <= 0) return 0;
    // The double may round a large v, so the root can be off either way; the two loops settle it.
    int64_t r = int64_t(std::sqrt(double(v)));
    while (r * r > v) --r;
    while ((r + 1) * (r + 1) <= v) ++r;
    return int(r);
}

// (s + 1) / 3 truncated, or (s - 1) / 3 for s below 1.
int Third(int s) { return s < 1 ? (s - 1) / 3 : (s + 1) / 3; }

}  // namespace

void CGapHistogram::StartBuild(int n) {
    if (n < 1) MRW_INTERNAL_ERROR();
    scale = n;
    // Reads flags, so they must be set before this call. A scale of 30 gives 45, or 75 when wide.
    size = (flags & GAP_HISTOGRAM_WIDE) ? n * 5 / 2 : n * 3 / 2;
    bins.assign(size_t(size) + 1, 0);
    valleyStart = valleyEnd = 0;
    t1 = t2 = 0;
}

CGapHistogram& CGapHistogram::BuildFromIntervals(int n, int gapOffset, const CGapInterval* intervals,
                                                 int first, int last) {
    if (first < 0 || last <= first || (intervals == nullptr && last - first > 1)) MRW_INTERNAL_ERROR();
    StartBuild(n);
    offset = gapOffset;
    // Search mode on and no restriction bit, so this form goes straight to the full search.
    state = 1;
    for (int i = first + 1; i < last; ++i) {
        int gap = intervals[i].end - intervals[i].start - gapOffset;
        bins[size_t(std::clamp(gap, 0, size))] += 1;
    }
    total = last - first - 1;
    gapCount = total;
    int64_t black = 0;
    // One more step than the gap loop: the letters on both sides of the range's gaps count, so
    // last is included here.
    for (int i = first + 1; i <= last; ++i)
        black += std::max(0, intervals[i].start - intervals[i - 1].end);
    blackExtent = int(black / n);
    FinishBuild();
    return *this;
}

CGapHistogram& CGapHistogram::BuildFromPath(const IGapPathSource& fragment, int n) {
    // Must precede StartBuild, which picks the bin range from the wide bit.
    flags = fragment.GetModeWord();
    fragment.GetLineRatio(ratioNumerator, ratioDenominator);
    StartBuild(n != 0 ? n : fragment.GetLineHeight());
    offset = 0;
    const int count = fragment.GetPathLength();
    state = 0;
    if (fragment.GetLineKind() == 1 && (fragment.GetLineStyle() & 1)) state |= 1;
    if (count - 1 < 12) state |= 0x4;
    state |= 0x10;
    const int correction = fragment.GetLineStrokeCorrection();
    int64_t black = 0;
    for (int r = 0; r < count; ++r) {
        // The last recognizer has a picture but no gap after it, so n recognizers give n - 1 gaps.
        if (r + 1 < count) {
            int gap = fragment.GetSplitterExtent(r) - correction;
            bins[size_t(std::clamp(gap, 0, size))] += 1;
        }
        black += fragment.GetPictureWidth(r);
    }
    blackExtent = int(black / scale);
    gapCount = std::max(0, count - 1);
    // At least 1 for the share tests in FinishBuild, which then replaces it with the sum of the
    // bins; gapCount keeps the true number.
    total = std::max(1, count - 1);
    FinishBuild();
    return *this;
}

void CGapHistogram::FinishBuild() {
    const int n = scale, T = size;
    int32_t* h = bins.data();
    if (flags & GAP_HISTOGRAM_SMALL_GAPS) {
        // Small gaps that dominate a line come from touching noise, not from letters.
        int k = std::min(n / 10, T - 1);
        int64_t s = 0;
        for (int i = 0; i <= k; ++i) s += h[i];
        // With n = 30, bins 0 to 3 holding 12 of 20 gaps are cleared at a black extent of 7 (24 >
        // 21) but kept at 8 (24 > 24 fails).
        if (s > 10 && 2 * s > total && 2 * s > 3 * int64_t(blackExtent))
            for (int i = 0; i <= k; ++i) h[i] = 0;
    }
    if (total > 9) {
        int nonZero = 0;
        for (int i = 0; i <= T; ++i) nonZero += h[i] != 0;
        if (nonZero >= 5) {
            // Widths that are all multiples of 2, 4 or 8 come from an enlarged image.
            int p = 2;
            for (; p < 16; p *= 2) {
                bool off = false;
                // Bin T is left out because clamped gaps of any width land there and say nothing
                // about the step.
                for (int i = 1; i < T && !off; ++i) off = (i % p != 0) && h[i] != 0;
                if (off) break;
            }
            // p stops at the first step that fails, or at 16, so half of it is the largest step
            // that fits: widths 0, 4, 8, 12, 16 fail at 8 and give 4. Odd widths fail at 2 and
            // give 1, which spreads nothing.
            int q = p / 2;
            if (q > 1)
                for (int i = 0; i <= T; i += q)
                    for (int t = 1; t < q && i + t <= T; ++t) h[i + t] = h[i];
        }
    }
    if (n > 40) {
        int w = n / 20;
        if (w <= T) {
            std::vector<int32_t> old(bins);
            for (int i = 0; i <= T - w - 1; ++i) {
                int32_t s = 0;
                // The window looks upward, so a filled run grows downward by w - 1 bins: a valley
                // keeps its start, ends earlier, and closes if it was shorter than w. The top w +
                // 1 bins stay as they were.
                for (int k = 0; k < w; ++k) s += old[size_t(i + k)];
                h[i] = s;
            }
        }
    }
    int64_t sum = 0;
    for (int i = 0; i <= T; ++i) sum += h[i];
    // Spreading and smoothing count a gap several times, so the share tests need this new sum and
    // not the number of gaps.
    total = int(sum);
    // A zero ratio would divide by zero; it gives no threshold instead.
    if (ratioNumerator == 0) {
        threshold = 0;
    } else {
        int64_t num = 10 * int64_t(n) * ratioDenominator, den = ratioNumerator;
        // RoundDiv needs a positive divisor, so the sign moves to the numerator.
        if (den < 0) {
            num = -num;
            den = -den;
        }
        threshold = int(std::max<int64_t>(0, RoundDiv(num, den) - 1));
    }
}

// Covers bins from up to but not including to, clipped to the histogram; pass size + 1 to include
// the last bin.
void CGapHistogram::GetBinStatistics(int from, int to, int& count, double& mean, double& variance) const {
    int64_t c = 0;
    double s1 = 0, s2 = 0;
    for (int i = std::max(from, 0); i < to && i <= size; ++i) {
        c += bins[size_t(i)];
        s1 += double(bins[size_t(i)]) * i;
        s2 += double(bins[size_t(i)]) * i * i;
    }
    // Avoids dividing by zero. An empty range therefore reports a count of 1 with mean and
    // variance 0.
    if (c < 1) c = 1;
    count = int(c);
    mean = s1 / double(c);
    variance = s2 / double(c) - mean * mean;
}

// Lower scores are better: they add the spreads on both sides. On the first return score is not
// written, so read it only after a true result.
bool CGapHistogram::IsGapValley(int a, int b, double& score) const {
    const int S = scale;
    const int mode = int(state & GAP_STATE_SEARCH_MODE);
    if (a <= RoundDiv(S, int64_t(threshold) + 6)) return false;
    int nl, nr;
    double ml, vl, mr, vr;
    GetBinStatistics(0, a, nl, ml, vl);
    GetBinStatistics(a, size + 1, nr, mr, vr);
    score = std::max(0.5, vr) + vl;
    // Half of the gaps must lie left of the valley, unless a search mode is set and the valley
    // starts beyond a third of the scale.
    if (2 * int64_t(nl) < total && !(a > Third(S) && mode != 0)) return false;
    if (b < 2 * ml) return false;
    return 30 * int64_t(nr) >= total;
}

bool CGapHistogram::IsStrongGapValley(int a, int b, bool& firstVerdict) const {
    const int S = scale;
    const int mode = int(state & GAP_STATE_SEARCH_MODE);
    int nl, nr;
    double ml, vl, mr, vr;
    GetBinStatistics(0, a, nl, ml, vl);
    GetBinStatistics(b, size + 1, nr, mr, vr);
    // The variance is a difference of doubles and can come out slightly below zero, which would
    // make the root NaN.
    double dl = std::sqrt(std::max(0.0, vl)), dr = std::sqrt(std::max(0.0, vr));
    int d = b - a;
    firstVerdict = dl < d && b >= 3 * ml && b >= 2 * a - 2 && b > RoundDiv(S, int64_t(threshold) + 3);
    if (mode == 0 || firstVerdict) return firstVerdict;
    if (blackExtent > 12) return dl < d || b >= 3 * ml;
    // Adding offset turns the bin index back into a gap width before it is compared with the
    // scale.
    return dl < d && dr < d && b >= 3 * ml && b >= 2 * a - 2 && b + offset > Third(S);
}

namespace {

// The walk over the valleys of a histogram: runs of empty bins between non-empty ones.
struct SValleyWalk {
    const std::vector<int32_t>& bins;
    int M;
    int a = 0, b = 0;
    SValleyWalk(const std::vector<int32_t>& h, int m) : bins(h), M(m) {
        // Skips leading empty bins; they have no filled bin before them and are not a valley.
        b = 0;
        while (b <= M && bins[size_t(b)] == 0) ++b;
    }
    bool Next() {
        if (b > M) return false;
        a = b;
        while (a <= M && bins[size_t(a)] != 0) ++a;
        b = a;
        while (b <= M && bins[size_t(b)] == 0) ++b;
        // An empty run that reaches the end has no right side, so it ends the walk instead of
        // being reported.
        return a <= M && b <= M;
    }
};

}  // namespace

bool CGapHistogram::FindClearValley() {
    const int S = scale;
    t1 = t2 = 0;
    const int reach = (flags & GAP_HISTOGRAM_WIDE) ? 4 * S / 5 : 3 * S / 5;
    int candidate = 0;
    bool haveCandidate = false;
    for (SValleyWalk w(bins, size); w.Next();) {
        const int a = w.a, b = w.b;
        valleyStart = a;
        valleyEnd = b;
        // For S = 30 the valley must be at least 10 bins wide, start at 18 or below (24 when wide)
        // and end above 18.
        if (b - a >= S / 3 && a <= reach && b > 3 * S / 5) {
            int64_t right = 0;
            for (int i = b; i <= size; ++i) right += bins[size_t(i)];
            // One or two gaps in the overflow bin are too few to prove word spaces, and nothing
            // lies beyond them, so the search gives up.
            if (b == size && right <= 2) return false;
            if (20 * right >= total) {
                t1 = ISqrt(int64_t(a) * b);
                return true;
            }
        }
        double score;
        if (IsGapValley(a, b, score)) {
            if (t2 == 0) t2 = ISqrt(int64_t(a) * b);
            bool first;
            if (!haveCandidate && IsStrongGapValley(a, b, first)) {
                candidate = ISqrt(int64_t(a) * b);
                haveCandidate = true;
            }
            t2 = std::max(t2, candidate);
        }
    }
    return false;
}

bool CGapHistogram::FindBestValley() {
    t1 = 0;
    // Returns before t2 is reset, so a t2 left by FindClearValley survives for the caller.
    if (gapCount < 5) return false;
    t2 = 0;
    double best = DBL_MAX;
    int kept = 0;
    bool set = false;
    for (SValleyWalk w(bins, size); w.Next();) {
        const int a = w.a, b = w.b;
        valleyStart = a;
        valleyEnd = b;
        double score;
        if (!IsGapValley(a, b, score)) continue;
        bool first = false;
        bool strong = IsStrongGapValley(a, b, first);
        if (strong) {
            if (score > best) break;
            // Remembers the first strong valley's threshold once a better one replaces it; it can
            // then raise t2.
            if (kept == 0) kept = t1;
            t1 = ISqrt(int64_t(a) * b);
            set = true;
            best = score;
            if (first) break;
        }
        if ((!strong || !first) && t2 == 0) t2 = ISqrt(int64_t(a) * b);
    }
    t2 = std::max(t2, kept);
    return set;
}

bool CGapHistogram::SearchGapThresholds() {
    const int S = scale;
    const int mode = int(state & GAP_STATE_SEARCH_MODE);
    int smallest = 0;
    for (int pass = 0; pass < 5; ++pass) {
        // Both searches reset t2, so the value from the previous pass, or from a failed restricted
        // attempt, is kept here.
        const int saved = t2;
        bool ok = FindClearValley() || FindBestValley();
        if (!ok) {
            if (saved != 0) t2 = saved;
            t1 = std::max(3 * S / 5, 1);
            if (mode == 0 && gapCount <= 12) {
                t2 = 0;
                break;
            }
            if (mode != 0 && blackExtent > 12) {
                if (t2 == 0 || t2 > t1)
                    t2 = std::max(S / 3, 1);
                else if (t2 > std::max(S / 2, 1))
                    t1 = t2;
            }
        }
        // Across the passes the smallest t2 wins, since erosion can move it upward.
        if (t2 != 0) smallest = smallest == 0 ? t2 : std::min(smallest, t2);
        if (ok || mode == 0 || blackExtent <= 12) break;
        int64_t x = 0, y = 0;
        for (int i = 0; i <= size; ++i) (i <= t1 ? x : y) += bins[size_t(i)];
        // Erosion goes on while gaps up to t1 outnumber the wider ones about 15 to 1: 150 against
        // 5 gives 25 and continues, 100 against 6 gives 14 and stops.
        if (x / (y + 1) < 15 && t2 != 0) break;
        // Taking one from each bin empties those with a single gap and can open new valleys. total
        // is not updated, so later passes still measure shares against the uneroded sum.
        for (int32_t& v : bins) v = std::max(0, v - 1);
    }
    if (smallest != 0) t2 = smallest;
    // Keeps t2 within 1 to t1 for callers, also when no letter-gap threshold was found.
    if (t2 == 0 || t2 > t1) t2 = t1;
    return true;
}

bool CGapHistogram::ComputeGapThresholds() {
    if (state & GAP_STATE_RESTRICTED) {
        if (FindClearValley()) {
            if (t2 == 0 || t2 > t1) t2 = t1;
            state = (state | GAP_STATE_FOUND) & ~uint32_t(GAP_STATE_PENDING);
            return true;
        }
        // Without a clear valley an ordinary line still needs its thresholds: the full
        // search always answers, so the callers never meet an unexplained failure.
    }
    SearchGapThresholds();
    state = (state | GAP_STATE_FOUND) & ~uint32_t(GAP_STATE_PENDING);
    return true;
}
