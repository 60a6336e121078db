// The rules of the open-bound search: which matches of learned patterns, compared with their
// right bound left open from a splitter's cut, become candidate cuts, which of those are one,
// and which rows of the image between the two cuts a candidate keeps.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "lumen/VidOvide/contours/MetricImage.h"
#include "lumen/VidOvide/results/RecVariant.h"
#include "lumen/page/GraphBound.h"

class CCache;
class CCachePattern;
class CGraphemeSet;
class CRasterImageRecognizer;
class CRasterImageSplitter;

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

// The narrow characters and brackets, whose shapes match inside almost any touching pair:
// the search skips their patterns. A set of the module's constants.
const CGraphemeSet& NarrowCharactersAndBrackets();

}  // namespace OpenBound

// A candidate cut found by the search: the match it came from, the cut along the matched
// pattern's right profile and the matched pattern's rows in line coordinates.
struct COpenBoundCandidate {
    CRecVariant variant;
    CGraphBound cut;
    int32_t top = 0;
    int32_t bottom = 0;
};

// The search right of one splitter's cut for learned patterns whose right bound is left
// open. A working object of the splitter's: it holds references to the splitter and its line
// and must not outlive either.
class COpenBoundRecognizer {
public:
    // Candidate cuts are kept when their distance from the splitter's cut lies in
    // [minimumWidth, maximumWidth].
    COpenBoundRecognizer(CRasterImageSplitter& splitter, int minimumWidth, int maximumWidth);

    // The whole search: nothing when "UseOpenBoundRecognizer" is off, the session has no
    // cache, or no ink lies within reach; afterwards Candidates() holds the merged candidates.
    // Inconsistent row counts of the region and the cuts are internal errors.
    void Run();
    // A new recognizer (the caller owns it) for the image between the splitter's cut and the
    // candidate's, cut to the candidate's rows, or null when the candidate is refused; partial
    // tells whether rows were cut off. An index out of range is an internal error.
    CRasterImageRecognizer* CreateRecognizer(int index, bool& partial);
    // Releases the candidates [first, first + count), which must exist (internal error).
    void RemoveCandidates(int first, int count);

    const std::vector<COpenBoundCandidate>& Candidates() const { return m_candidates; }
    // The region searched (line coordinates) and its picture; empty before Run.
    const CMetricImage& Region() const { return m_region; }

private:
    bool PrepareRegion(const CCache& cache);
    void PlaceMatch(const CRecVariant& match, const CCachePattern& pattern);
    int Extent(const CGraphBound& cut) const;

    CRasterImageSplitter& m_splitter;
    int32_t m_minimumWidth;
    int32_t m_maximumWidth;
    CMetricImage m_region;
    CGraphBound m_regionEnd;
    int32_t m_left = 0;
    int32_t m_top = 0;
    std::vector<int32_t> m_rowOffsets;
    int32_t m_smoothing = 1;
    std::vector<COpenBoundCandidate> m_candidates;
};
