// The rules of the open-bound search: which matches of learned patterns, compared with their
// right bound left open from a splitter's cut, become candidate cuts, which of those are one,
// and which rows of the image between the two cuts a candidate keeps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

namespace OpenBound {

// Matches of the cache weaker than this are not placed.
constexpr int kMinimumMatchWeight = 20;

// Whether "UseOpenBoundRecognizer" lets the search run (default true).
bool IsEnabled();

// A match is kept when the distance from the splitter's cut to its candidate cut lies in
// [minimumWidth, maximumWidth] and the pattern's width differs from the ink extent it covers by
// at most the larger of 2 and a third of the width.
bool KeepsMatch(int distance, int minimumWidth, int maximumWidth, int patternWidth, int extent);

// How far right of the splitter's cut the search reaches: five quarters of the smaller of the
// widest learned pattern and the maximum width.
int SearchReach(int widestPattern, int maximumWidth);

// The rows of the image between the cuts that a candidate of rows [top, bottom) keeps, the image
// being height rows high, measure its size measure and width its width.
struct SCropRows {
    bool refused = true;
    bool partial = false;
    int top = 0;
    int bottom = 0;
};
SCropRows CropRows(int top, int bottom, int height, int measure, int width);

// Tolerances of two candidates being one: rows within a tenth of the line height (rounded,
// at least 1), cuts within a twentieth (rounded up).
int RowTolerance(int lineHeight);
int CutTolerance(int lineHeight);

// Joins candidates that are the same: for each pair i < j, from the last j down, when their
// top and bottom rows lie within the row tolerance and sameCut(cut i, cut j, cut tolerance)
// holds, combine(cut i, cut j) runs, i takes the union of the rows and j goes. T has top,
// bottom and cut.
template <class T, class SameCut, class Combine>
void MergeCandidates(std::vector<T>& candidates, int lineHeight, SameCut sameCut, Combine combine) {
    const int rows = RowTolerance(lineHeight), cuts = CutTolerance(lineHeight);
    for (size_t j = candidates.size(); j-- > 1;) {
        for (size_t i = 0; i < j; ++i) {
            T& a = candidates[i];
            T& b = candidates[j];
            if (std::abs(a.top - b.top) > rows || std::abs(a.bottom - b.bottom) > rows) continue;
            if (!sameCut(a.cut, b.cut, cuts)) continue;
            combine(a.cut, b.cut);
            a.top = std::min(a.top, b.top);
            a.bottom = std::max(a.bottom, b.bottom);
            candidates.erase(candidates.begin() + std::ptrdiff_t(j));
            break;
        }
    }
}

}  // namespace OpenBound
