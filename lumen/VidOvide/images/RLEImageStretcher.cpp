// Voting stretch of a run-length image to any size.
#include "lumen/VidOvide/images/RLEImageStretcher.h"

#include <algorithm>
#include <climits>

// Builds all tables and the output body up front, so that Run only walks the lines. The source
// needs a height above zero, as it is a divisor below.
CRLEImageStretcher::CRLEImageStretcher(const CRLEImage& source, int newWidth, int newHeight)
    : m_source(source),
      m_newWidth(newWidth),
      m_newHeight(newHeight),
      m_sourceWidth(source.GetWidth()),
      m_sourceHeight(source.GetHeight()) {
    // Counting is needed only if an axis shrinks; pure growth maps or copies runs. The extra entry
    // matches the width + 1 passed to the projection.
    if (newWidth < m_sourceWidth || newHeight < m_sourceHeight)
        m_counters.assign(size_t(m_sourceWidth) + 1, 0);
    // Both tables must exist before ComputeThresholds, which reads the column table.
    m_rowTable = BuildScaleTable(m_sourceHeight, newHeight);
    m_columnTable = BuildScaleTable(m_sourceWidth, newWidth);
    if (newWidth < m_sourceWidth) ComputeThresholds();
    // The most copies one source line can get, rounded up: 3 to 7 lines gives 3. When shrinking it
    // is 1. The product is 64-bit so the assertion sees it before the cast to int.
    const int64_t times = (int64_t(newHeight) + m_sourceHeight - 1) / m_sourceHeight;
    const int64_t capacity = times * source.GetCapacity();
    MRW_ASSERT(capacity <= INT_MAX);
    CRLEImageData* data = CRLEImageData::Create(int(capacity));
    data->SetSize(newWidth, newHeight);
    m_output = CRLEImage(data);
}

std::vector<int32_t> CRLEImageStretcher::BuildScaleTable(int a, int b) {
    const int large = std::max(a, b), small = std::min(a, b);
    std::vector<int32_t> table(size_t(small) + 1);
    // The table holds small + 1 bounds and serves both directions: 3 and 7 give 0, 2, 5, 7,
    // whichever is the source.
    BuildRoundingTable(large, small, table.data(), small / 2);
    return table;
}

void CRLEImageStretcher::ComputeThresholds() {
    m_sums.assign(size_t(m_newWidth), 0);
    m_thresholdLow.resize(size_t(m_newWidth));
    if (m_newHeight >= m_sourceHeight) {
        // Each vote covers one line here, so half the group's columns, rounded up, is enough: 2 of
        // 3, or 2 of 4.
        for (int j = 0; j < m_newWidth; ++j)
            m_thresholdLow[j] = (m_columnTable[j + 1] - m_columnTable[j] + 1) / 2;
        return;
    }
    // Groups of lines come in at most two sizes, 2 and 3 for 7 to 3 lines, so two threshold sets
    // suffice.
    m_linesLow = m_sourceHeight / m_newHeight;
    m_linesHigh = (m_sourceHeight + m_newHeight - 1) / m_newHeight;
    m_thresholdHigh.resize(size_t(m_newWidth));
    for (int j = 0; j < m_newWidth; ++j) {
        const int n = m_columnTable[j + 1] - m_columnTable[j];
        m_thresholdLow[j] = (n * m_linesLow + 1) / 2;
        m_thresholdHigh[j] = (n * m_linesHigh + 1) / 2;
    }
}

CRLEImage CRLEImageStretcher::Run() {
    if (m_newHeight >= m_sourceHeight) {
        StretchRows();
    } else {
        ShrinkRows();
    }
    return m_output;
}

void CRLEImageStretcher::StretchRows() {
    const uint32_t* src = m_source.GetRunData();
    uint32_t* dst = m_output.GetData()->Words();
    int written = 0;
    for (int i = 0; i < m_sourceHeight; ++i) {
        uint32_t* line = dst;
        if (m_newWidth < m_sourceWidth) {
            src = GetRLEColumnProjection(src, m_counters.data(), m_sourceWidth + 1, 1, 0);
            SumColumnGroups(m_counters.data(), m_sums.data(), m_newWidth, m_columnTable.data());
            CompareCounts(m_sums.data(), m_newWidth, m_thresholdLow.data());
            dst = FlagsToRLELine(m_sums.data(), m_newWidth, dst);
        } else if (m_newWidth > m_sourceWidth) {
            // Found first because MapRLECoordinates returns the output position, not the source
            // one.
            const uint32_t* next = SkipRLELines(src, 1);
            dst = MapRLECoordinates(src, dst, m_columnTable.data(), 1);
            src = next;
        } else {
            const uint32_t* next = SkipRLELines(src, 1);
            dst = CopyRLELines(src, dst, 1);
            src = next;
        }
        // The first copy is already written; the rest are copied from the output up to the next
        // source line's first row.
        for (++written; written < m_rowTable[i + 1]; ++written) dst = CopyRLELines(line, dst, 1);
    }
    MRW_ASSERT(dst - m_output.GetData()->Words() <= m_output.GetCapacity());
}

void CRLEImageStretcher::ShrinkRows() {
    const uint32_t* src = m_source.GetRunData();
    uint32_t* dst = m_output.GetData()->Words();
    for (int j = 0; j < m_newHeight; ++j) {
        const int g = m_rowTable[j + 1] - m_rowTable[j];
        src = GetRLEColumnProjection(src, m_counters.data(), m_sourceWidth + 1, g, 0);
        uint32_t* line = dst;
        if (m_newWidth >= m_sourceWidth) {
            ThresholdCounts(m_counters.data(), m_sourceWidth, (g + 1) / 2);
            dst = FlagsToRLELine(m_counters.data(), m_sourceWidth, dst);
            // Mapping in place leaves dst correct, because growing keeps coordinates distinct and
            // the number of words the same.
            if (m_newWidth > m_sourceWidth) MapRLECoordinates(line, line, m_columnTable.data(), 1);
        } else {
            SumColumnGroups(m_counters.data(), m_sums.data(), m_newWidth, m_columnTable.data());
            CompareCounts(m_sums.data(), m_newWidth,
                          g == m_linesLow ? m_thresholdLow.data() : m_thresholdHigh.data());
            dst = FlagsToRLELine(m_sums.data(), m_newWidth, dst);
        }
    }
    MRW_ASSERT(dst - m_output.GetData()->Words() <= m_output.GetCapacity());
}
