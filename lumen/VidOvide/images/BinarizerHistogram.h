// Per-strip gray-level statistics of a band of a gray image, as the binarizer reads them.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/GrayImage.h"

// For the columns [first, last) cut into strips of 8 * ceil(resolution / 32) columns, centred in
// the range (one strip over the whole range when it is narrower), gathers over 64 levels
// (value / 4): level counts, similar-neighbour counts, and the running sums of gradients, of
// gradient signs and of the 2 x 2 cell orders (65 entries, level + 1), then smooths them.
// The image must not be null and must have a resolution of at least 1 (ERR_LU_BAD_GRAY_IMAGE).
class CBinarizerHistogram {
public:
    CBinarizerHistogram(const CGrayImage& image, int first, int last);

    void Reset();
    // Adds rows [0, n) of the band starting at rows (stride: the image width).
    void Accumulate(const uint8_t* rows, int n);
    void Finish();

    int StripCount() const noexcept { return m_count; }
    int StripWidth() const noexcept { return m_stripWidth; }
    int32_t* LevelCounts(int k) noexcept { return &m_level[size_t(k) * 64]; }
    int32_t* SimilarCounts(int k) noexcept { return &m_similar[size_t(k) * 64]; }
    int32_t* SignSums(int k) noexcept { return &m_sign[size_t(k) * 65]; }
    int32_t* GradientSums(int k) noexcept { return &m_gradient[size_t(k) * 65]; }
    int32_t* TopologyCounts(int k) noexcept { return &m_topology[size_t(k) * 65]; }
    int32_t Ones(int k) const noexcept { return m_ones[size_t(k)]; }

private:
    CGrayImage m_image;
    int m_first, m_last;
    int m_stripWidth = 0;
    int m_count = 1;
    int m_start = 0;  // first column of the first strip
    std::vector<int32_t> m_ones, m_level, m_similar, m_sign, m_gradient, m_topology;
};

// The part of finishing one strip's blocks that both strip statistics share: a margin of
// excluded pixels piling up at level 0 is taken out (ones: the strip's excluded pixels, height:
// the image's rows), the similar counts are smoothed, the topology counts made absolute, and
// the gradient, sign and topology sums get the [1, 2, 1] / 4 pass; their box mean is the
// caller's.
void CleanStripStatistics(int32_t* level, int32_t* similar, int32_t* gradient, int32_t* sign,
                          int32_t* topology, int32_t ones, int height, int stripWidth);

// [1, 2, 1] / 4 in place over v[lo..hi]; each end entry is (2 * itself + its neighbour) / 4
// when endTwice is set, else (itself + 2 * its neighbour) / 4.
void SmoothThreeTap(int32_t* v, int lo, int hi, bool endTwice);
// Box mean of radius 2 over v[lo..hi], the window shrinking at the ends and its sum divided by
// the entries it holds.
void SmoothBoxMean(int32_t* v, int lo, int hi);
