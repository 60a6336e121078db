// The working object of the voting stretch of a run-length image.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"

// Stretches an image to a new size by voting: an output pixel is black when at least half of
// the source pixels of its block are. Lives only inside CRLEImage::Stretch.
class CRLEImageStretcher {
public:
    // Both sizes at least 1 (checked by the caller).
    CRLEImageStretcher(const CRLEImage& source, int newWidth, int newHeight);
    CRLEImage Run();

    // small + 1 entries mapping the smaller of a and b onto the larger.
    static std::vector<int32_t> BuildScaleTable(int a, int b);

private:
    void ComputeThresholds();
    void StretchRows();
    void ShrinkRows();

    const CRLEImage& m_source;
    int m_newWidth, m_newHeight;
    int m_sourceWidth, m_sourceHeight;
    std::vector<int16_t> m_counters;
    std::vector<int32_t> m_rowTable;
    std::vector<int32_t> m_columnTable;
    int m_linesLow = 0, m_linesHigh = 0;
    // 32-bit: a block of a large shrink may hold more than 32767 pixels.
    std::vector<int32_t> m_sums;
    std::vector<int32_t> m_thresholdLow, m_thresholdHigh;
    CRLEImage m_output;
};
