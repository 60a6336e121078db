// The height histogram of a text line: the height of the small letters (those without
// ascenders, in pixels) learnt from the words read so far. Each accepted word's letters vote
// for the small-letter height that their measured tops imply, as their geometry descriptions
// place those tops; the answer is the weighted mean of the densest band of heights, or 0 while
// a second band is nearly as dense. At the start of a line a carried histogram is thinned out
// by how little the new line resembles the last one.
//
// Ratios are exact: products are formed in 64 and 128 bits, so no value of a line stops it with
// an overflow. nearest(x) is floor(x + 1/2).
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "lumen/LineFrag/LeftContext.h"
#include "lumen/VidOvide/results/TranslationGeometries.h"

namespace Context {

struct SGeometryMeasures;

// What Analyze finds: the weight and mean of the densest band, the mean of the densest band
// wholly below or above it, and whether that second band holds at least five sixths of the
// first.
struct SHeightAnalysis {
    int64_t count = 0;
    int mean = 0;
    int secondMean = 0;
    bool ambiguous = false;
};

class CHeightHistogram : public ILineHeightHistogram {
public:
    // Width of the band, in per cent of its lowest height.
    static constexpr int kWindowPercent = 20;

    CHeightHistogram() = default;
    // A copy; throws std::bad_alloc when it cannot be made.
    std::shared_ptr<ILineHeightHistogram> Clone() const override;

    SHeightAnalysis Analyze() const;
    // The densest window of heights [b, b + max(nearest(b/5), 2)) cut at end, for b from start
    // below end, when denser than bestSum (an earlier window keeps a tie). start below 1 or end
    // past the bins is an internal error.
    void FindDensestWindow(int start, int end, int64_t& bestSum, int& bestFrom, int& bestTo) const;
    // The weighted mean of heights [from, to), rounded half away from zero, and their weight;
    // an empty or weightless range is an internal error.
    int WeightedMean(int from, int to, int64_t& count) const;
    // The mean of a band of 1400 votes or more that no second band rivals; else 0.
    int GetReliableHeight() const;
    // The mean of the densest band unless it is ambiguous; else 0. Cached until a change.
    int GetHeight() const;

    // Thins the histogram out for a new line and records the line. A line height not above 0
    // is an internal error.
    void StartLine(const SHistogramLine& line) override;
    // Empties the bins (the two running values: no height counted, nothing cached).
    void ResetRunningValues() override;
    // One vote per arc of the word's reading: see the source for the rules.
    void AddWord(const ILeftContextFragment& word, const SHistogramLine& line) override;
    bool HasData() const noexcept override;
    bool Check() const override { return GetHeight() > 0; }
    // count and value from Analyze, flag 0 when the band is unambiguous, the reference height
    // from GetHeight; no offset.
    void GetStatistics(LineFrag::SHeightStatistics& statistics) const override;

    // The votes of one fragment with descriptions list and measurements m: its top, and its
    // second top when measured, each raised by the base-line offset its bottom allows; ratio
    // is capitals over small letters as numerator / denominator, y the line offset.
    void AddFragment(const CGeometryList& list, const SGeometryMeasures& m, int ratioNumerator, int ratioDenominator,
                     int y);
    // Adds weight to bin; nothing for a bin at or below 0.
    void AddVotes(int bin, int weight);

    const std::vector<int32_t>& Bins() const noexcept { return m_bins; }
    void SetBins(std::vector<int32_t> bins);
    int32_t LineHeight() const noexcept { return m_lineHeight; }
    int64_t LineScaleNumerator() const noexcept { return m_scaleNumerator; }
    int64_t LineScaleDenominator() const noexcept { return m_scaleDenominator; }
    uint32_t LineFlags() const noexcept { return m_lineFlags; }

private:
    std::vector<int32_t> m_bins;
    int32_t m_lineHeight = 0;
    int64_t m_scaleNumerator = 0, m_scaleDenominator = 1;
    uint32_t m_lineFlags = 0;
    mutable int32_t m_cachedHeight = -1;
};

// The ratio of capital to small-letter height on a line: 175/100 for graphics type 3, else
// 135/100 with line flag 0x40, else 145/100.
void CapitalRatio(int graphicsType, uint32_t lineFlags, int& numerator, int& denominator) noexcept;

// Installs CHeightHistogram as the left contexts' histogram, and removes it again.
void InstallHeightHistograms();
void RemoveHeightHistograms();

}  // namespace Context
