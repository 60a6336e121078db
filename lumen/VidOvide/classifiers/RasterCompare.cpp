/*
 * Scores raster pattern records against a run-length fragment. Prepare clips the fragment's runs
 * and turns each into two record offsets, walking the rows by the same layout arithmetic as
 * RasterRowOffset, so its result fits only records of the same parameters. Compare then replays
 * those offsets, while CompareInterpreted derives them again from the clipped runs. Both read the
 * context that Prepare filled, so Prepare has to come first.
 */
#include "lumen/VidOvide/classifiers/RasterCompare.h"

#include <algorithm>

#include "lumen/engine/ConfigValues.h"
#include "platform/Marrow/Exception.h"

namespace {

// A 32-bit value must not be shifted by 32 or more, so such rows are answered before the shift.
bool HasCheckpoint(const CRasterParams& params, int row) {
    return row < 32 && ((uint32_t(params.checkpoints) >> row) & 1u) != 0;
}

}  // namespace

int RasterRecordSize(const CRasterParams& params) {
    // The offset of the row after the last is the end of the data. For 2 rows, 3 columns and mask
    // 1: 11 + 4 = 15, even 16, + 2 = 18, + 4 = 22, rounded up to 24.
    const int end = RasterRowOffset(params, params.rows);
    return (end + 3) & ~3;
}

int RasterRowOffset(const CRasterParams& params, int row) {
    int offset = 11;
    for (int r = 0; r < row; ++r) {
        offset += params.columns + 1;
        if (HasCheckpoint(params, r)) offset = ((offset + 1) & ~1) + 2;
    }
    return offset;
}

int RasterCheckpointOffset(const CRasterParams& params, int row) {
    const int afterSums = RasterRowOffset(params, row) + params.columns + 1;
    return (afterSums + 1) & ~1;
}

void CRasterCompareCode::Prepare(const CRLEImage& fragment, const CRasterParams& params, bool earlyExit,
                                 CRasterCompareCode& out) {
    // These limits let run ends fit uint8_t and record offsets fit uint16_t.
    MRW_ASSERT(params.rows >= 1 && params.rows <= 32 && params.columns >= 1 && params.columns <= 32);
    MRW_ASSERT(!fragment.IsEmpty());
    // Code generation is not available on this platform; the value keeps its name and place.
    (void)setupRasterUseCompiledCode->Get();

    out.m_params = params;
    out.m_earlyExit = earlyExit;
    out.m_runs.clear();
    out.m_rowStart.assign(size_t(params.rows) + 1, 0);
    out.m_steps.clear();
    out.m_checks.clear();

    const int C = params.columns;
    const int maxRuns = (C + 1) / 2;
    const int lines = std::min(fragment.GetHeight(), params.rows);
    const size_t most = size_t(lines) * size_t(maxRuns);
    out.m_runs.reserve(most);
    out.m_steps.reserve(most);
    const uint32_t* p = fragment.GetRunData();
    // Each row's offset follows from the one before it, as RasterRowOffset lays them out.
    int base = 11;
    for (int r = 0; r < params.rows; ++r) {
        out.m_rowStart[size_t(r)] = int(out.m_runs.size());
        if (r < lines) {
            int kept = 0;
            int lastEnd = -1;
            // Rejected runs are skipped with continue, not break, because p must pass the line's
            // end marker for the next row to start at its own words.
            for (uint32_t w; (w = *p++) != RLE_LINE_END;) {
                const int s = std::max(RLEStart(w), 0);
                const int e = std::min(RLEEnd(w), C);
                // Out of the grid, empty, overlapping an earlier run, or one run too many.
                if (s >= e || s < lastEnd || kept == maxRuns) continue;
                out.m_runs.push_back({uint8_t(s), uint8_t(e)});
                out.m_steps.push_back({uint16_t(base + s), uint16_t(base + e)});
                lastEnd = e;
                ++kept;
            }
        }
        base += C + 1;
        if (HasCheckpoint(params, r)) {
            base = (base + 1) & ~1;
            // The check stores how many steps precede it. The two threshold bytes are stepped over
            // even without early exit, as the record holds them either way.
            if (earlyExit) out.m_checks.push_back({uint32_t(out.m_steps.size()), uint32_t(base)});
            base += 2;
        }
    }
    out.m_rowStart[size_t(params.rows)] = int(out.m_runs.size());
    out.m_prepared = true;
}

void CRasterCompareCode::Release(CRasterCompareCode& context) noexcept { context.m_prepared = false; }

int32_t CRasterCompareCode::Compare(const uint8_t* record) const noexcept {
    // 32-bit arithmetic with wrap-around, as the sum is defined.
    uint32_t sum = 0;
    const CStep* step = m_steps.data();
    const CStep* const steps = step;
    for (const CCheck& check : m_checks) {
        // step carries on from one check to the next. A row without runs adds no steps, yet its
        // threshold is still tested. With running sums 0, 1, 3, 6, 10, a run over columns 0 to 3
        // adds 6 - 0 = 6.
        for (const CStep* const end = steps + check.end; step != end; ++step)
            sum += uint32_t(record[step->plus]) - uint32_t(record[step->minus]);
        if (int32_t(sum) <= RasterInt16(record + check.threshold)) return int32_t(sum);
    }
    // Takes the steps after the last checkpoint, or all of them when there are no checks.
    for (const CStep* const end = steps + m_steps.size(); step != end; ++step)
        sum += uint32_t(record[step->plus]) - uint32_t(record[step->minus]);
    return int32_t(sum);
}

int32_t CRasterCompareCode::CompareInterpreted(const CRasterCompareCode& context, const uint8_t* record) noexcept {
    const CRasterParams& params = context.m_params;
    uint32_t sum = 0;
    int offset = 11;
    uint32_t mask = uint32_t(params.checkpoints);
    for (int r = 0; r < params.rows; ++r, mask >>= 1) {
        for (int i = context.m_rowStart[size_t(r)]; i < context.m_rowStart[size_t(r) + 1]; ++i) {
            const CRun run = context.m_runs[size_t(i)];
            sum += uint32_t(record[offset + run.end]) - uint32_t(record[offset + run.start]);
        }
        offset += params.columns + 1;
        if (mask & 1u) {
            offset = (offset + 1) & ~1;
            if (context.m_earlyExit && int32_t(sum) <= RasterInt16(record + offset)) return int32_t(sum);
            offset += 2;
        }
    }
    return int32_t(sum);
}
