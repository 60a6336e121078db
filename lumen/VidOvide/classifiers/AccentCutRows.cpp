#include "lumen/VidOvide/classifiers/AccentCutRows.h"

#include <algorithm>

#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/images/RLELines.h"
#include "platform/Marrow/Exception.h"

std::vector<CAccentRowRecord> BuildAccentRowProfile(const CRLEImage& image) {
    std::vector<CAccentRowRecord> rows;
    if (image.IsEmpty()) return rows;
    const int width = image.GetWidth(), height = image.GetHeight();
    rows.resize(size_t(height));
    std::vector<int32_t> runs(size_t(height), 0);
    const uint32_t* pos = image.GetRunData();
    for (int y = 0; y < height; ++y, ++pos) {
        CAccentRowRecord& row = rows[size_t(y)];
        row.leftMargin = row.rightMargin = width;
        bool first = true;
        for (; *pos != RLE_LINE_END; ++pos) {
            const int s = RLEStart(*pos), e = RLEEnd(*pos);
            if (first) row.leftMargin = s;
            first = false;
            row.rightMargin = width - e;
            row.blackCount += e - s;
            ++runs[size_t(y)];
        }
    }
    for (int y = 0; y < height; ++y) {
        int a = y > 0 ? runs[size_t(y - 1)] : 0, b = runs[size_t(y)], c = y + 1 < height ? runs[size_t(y + 1)] : 0;
        rows[size_t(y)].runCount = std::max(std::min(a, b), std::min(std::max(a, b), c));
    }
    return rows;
}

namespace {

void RemoveEntry(CAccentCutList& list, int index) {
    MRW_ASSERT(index > 0 && index < list.Size() && index != list.best);
    list.rows.erase(list.rows.begin() + index);
    if (index < list.best) --list.best;
}

// Removes the last cut, keeping the best index inside the list.
void RemoveLast(CAccentCutList& list) {
    list.rows.pop_back();
    if (list.best == list.Size()) --list.best;
}

// Appends the metric image's candidates above limit while the upper side has no cut.
void AddMetricTopCuts(CAccentCuts& cuts, const CAccentCutSetting& s, CMetricImage& metric, int limit) {
    if (cuts.upper.Size() >= 2 || s.frameTop > 0) return;
    for (int y = metric.UpperCutCandidate(-1); y >= 0 && y < limit; y = metric.UpperCutCandidate(y + 1)) {
        cuts.upperFromMetric = true;
        cuts.upper.rows.push_back(y);
    }
}

void AddMetricBottomCuts(CAccentCuts& cuts, const CAccentCutSetting& s, CMetricImage& metric, int limit) {
    if (cuts.lower.Size() >= 2 || s.frameBottom < s.frameHeight) return;
    // The lower search walks up: each next candidate lies above the last one.
    for (int y = metric.LowerCutCandidate(-1); y >= 0 && y > limit; y = metric.LowerCutCandidate(y)) {
        cuts.lowerFromMetric = true;
        cuts.lower.rows.push_back(y);
    }
}

// Sorts the rows (entry 0 stays first) and keeps the best index on its row.
template <typename Less>
void SortCuts(CAccentCutList& list, Less less) {
    const int32_t best = list.rows[size_t(list.best)];
    std::stable_sort(list.rows.begin() + 1, list.rows.end(), less);
    if (list.best > 0) list.best = int(std::find(list.rows.begin() + 1, list.rows.end(), best) - list.rows.begin());
}

}  // namespace

void ThinAccentCuts(CAccentCutList& list) {
    MRW_ASSERT(list.best >= 0 && list.best < std::max(1, list.Size()));
    while (list.Size() > 5) {
        const int t = list.Size() / 3;
        RemoveEntry(list, 2 * t + 1 == list.best ? 2 * t : 2 * t + 1);
        RemoveEntry(list, t == list.best ? t + 1 : t);
    }
    if (list.best == 0 && list.Size() > 4) RemoveEntry(list, 1);
    while (list.Size() > 4) {
        const int h = list.Size() / 2;
        RemoveEntry(list, h == list.best ? h + 1 : h);
    }
}

CAccentCuts FindAccentCuts(const std::vector<CAccentRowRecord>& profile, const CAccentCutSetting& s,
                           CMetricImage& metric) {
    CAccentCuts cuts;
    const int H = int(profile.size()), a = s.baseLine, b = s.letterHeight;
    cuts.upper.rows.reserve(4);
    cuts.lower.rows.reserve(4);
    cuts.upper.rows.push_back(0);
    cuts.lower.rows.push_back(H);
    if (H < 5 || H < b / 2) return cuts;
    auto empty = [&](int y) { return profile[size_t(y)].IsEmpty(); };
    const int m = std::min(a, b) / 3;

    // Upper scan: a gap after ink gives a cut; the longest gap (a later one on a tie) is best.
    const int L = std::max(0, s.weak ? std::min(a - 2 * m, H - 1) : std::min(a, H) - 2 * m);
    bool ink = false;
    int run = 0, bestRun = 0, y = 0;
    for (y = 0; y < L; ++y) {
        if (!empty(y)) {
            ink = true;
            run = 0;
        } else if (ink) {
            cuts.upper.rows.push_back(y);
            ink = false;
            run = 1;
            if (bestRun == 0) cuts.upper.best = bestRun = 1;
        } else if (++run >= bestRun) {
            cuts.upper.best = cuts.upper.Size() - 1;
            bestRun = run;
        }
    }
    if (ink) {
        run = 0;
        y = L;
    } else {
        for (y = L; y < H && empty(y); ++y) ++run;
    }
    if (s.stacked && cuts.upper.Size() > 2) cuts.upper.best = cuts.upper.Size() - 1;
    // A long gap close above a short body: the cut would split the letter itself.
    if (run >= (H - y) / 3 && cuts.upper.Size() > 1 && !s.weak && a - b < (3 * run) / 4 + cuts.upper.Last())
        RemoveLast(cuts.upper);

    // Lower scan, mirrored: the lowest row of a gap is the cut; only a longer gap is better.
    const int Lb = std::max(a - m, L + 1);
    ink = false;
    run = bestRun = 0;
    for (y = H - 1; y >= Lb; --y) {
        if (!empty(y)) {
            ink = true;
            run = 0;
        } else if (ink) {
            cuts.lower.rows.push_back(y);
            ink = false;
            run = 1;
            if (bestRun == 0) cuts.lower.best = bestRun = 1;
        } else if (++run > bestRun) {
            cuts.lower.best = cuts.lower.Size() - 1;
            bestRun = run;
        }
    }
    if (ink) {
        run = 0;
        y = Lb - 1;
    } else {
        for (y = std::min(Lb, H) - 1; y >= 0 && empty(y); --y) ++run;
    }
    if (run >= y / 2 && cuts.lower.Size() > 1 && !s.weak && cuts.lower.Last() - a < run / 2) RemoveLast(cuts.lower);

    if (cuts.upper.Size() == 1 || cuts.lower.Size() == 1) {
        metric.SetFrameHeight(s.frameHeight);
        const int Lm = std::max(0, std::min(a, H) - 2 * m);
        AddMetricTopCuts(cuts, s, metric, Lm);
        AddMetricBottomCuts(cuts, s, metric, std::max(a - m, Lm + 1));
    }
    SortCuts(cuts.upper, std::less<int32_t>());
    SortCuts(cuts.lower, std::greater<int32_t>());
    ThinAccentCuts(cuts.upper);
    ThinAccentCuts(cuts.lower);
    const int32_t highestUpper = *std::max_element(cuts.upper.rows.begin(), cuts.upper.rows.end());
    const int32_t lowestLower = *std::min_element(cuts.lower.rows.begin(), cuts.lower.rows.end());
    MRW_ASSERT(highestUpper < lowestLower);
    return cuts;
}
