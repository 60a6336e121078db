// Per-strip gray statistics of a band of rows: level counts, similar neighbours, gradient
// and sign sums and the orders of 2 x 2 cells, over 64 gray levels.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/GrayImage.h"
#include "platform/Marrow/Object.h"

// Replaces entries first..last of 65 counts by their moving average of radius r, computed
// from the running sums of the array; the divisor is the number of entries inside the window.
void SmoothBins65(int32_t* counts, int first, int last, int r);

class CHistogramRow {
public:
    static constexpr int kLevels = 64;
    // Strips of a quarter inch (8 * ceil(resolution / 32) pixels) centred in [first, last);
    // a null image is an internal error.
    CHistogramRow(Mrw::CPtr<CGrayImageBody> image, int first, int last);

    void Reset();
    // Adds a band of rowCount rows starting at rows (rows of the image's width).
    void Accumulate(const uint8_t* rows, int rowCount);
    void Finish();

    int StripWidth() const { return m_stripWidth; }
    int StripCount() const { return m_strips; }
    int FirstStripStart() const { return m_firstStart; }
    // Blocks of strip s: 64 entries for levels, 65 (indexed level + 1) for the others.
    const int32_t* LevelCounts(int s) const { return &m_level[size_t(s) * 64]; }
    const int32_t* SimilarCounts(int s) const { return &m_similar[size_t(s) * 64]; }
    const int32_t* SignSums(int s) const { return &m_sign[size_t(s) * 65]; }
    const int32_t* GradientSums(int s) const { return &m_gradient[size_t(s) * 65]; }
    const int32_t* TopologyCounts(int s) const { return &m_topology[size_t(s) * 65]; }
    int Ones(int s) const { return m_ones[size_t(s)]; }

private:
    void AccumulateStrip(int s, int x0, int width, const uint8_t* rows, int rowCount);

    Mrw::CPtr<CGrayImageBody> m_image;
    int m_first, m_last;
    int m_stripWidth = 0, m_strips = 0, m_firstStart = 0;
    std::vector<int32_t> m_ones;
    std::vector<int32_t> m_level, m_similar, m_sign, m_gradient, m_topology;
};
