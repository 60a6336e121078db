// The raster compare sum: the values of a raster pattern record under the black pixels of a
// fragment raster, with optional early exit at the record's checkpoints.
//
// Raster pattern record, S bytes (little-endian), for R rows, C columns and checkpoint mask M:
//   0   2    grapheme, int16
//   2   2    pattern number, int16 (-1: the grapheme as a whole)
//   4   4    scale, int32
//   8   2    base, int16
//   10  1    pattern byte
//   11  .    for each row r in 0..R-1, at offset O_r (O_0 = 11): C + 1 bytes P_r[0..C], the
//            running sums of the row's template values (P_r[0] = 0, never decreasing); when
//            bit r of M is set, padding to an even offset and an int16 checkpoint threshold;
//            the next row starts after it (else right after P_r[C])
//   .    .   padding to a multiple of 4; with no rows, S = 12
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"

// Little-endian fields of raster records.
inline int16_t RasterInt16(const uint8_t* p) { return int16_t(uint16_t(p[0] | p[1] << 8)); }
inline int32_t RasterInt32(const uint8_t* p) {
    return int32_t(uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24);
}

// The four raster parameters of a raster base: rows R and columns C (1..32), a value for the
// producer of fragment rasters that the sum does not use, and the checkpoint mask M (bit i:
// a checkpoint after row i).
struct CRasterParams {
    int32_t rows = 0;
    int32_t columns = 0;
    int32_t third = 0;
    int32_t checkpoints = 0;
    friend bool operator==(const CRasterParams&, const CRasterParams&) = default;
};

// The record size S of the parameters (rows and columns at least 0).
int RasterRecordSize(const CRasterParams& params);
// The offset of row r's running sums, and of the checkpoint threshold after row r (bit r of
// M set), by the layout above.
int RasterRowOffset(const CRasterParams& params, int row);
int RasterCheckpointOffset(const CRasterParams& params, int row);

// One fragment prepared for comparison with every record of a base: its runs, clipped to the
// grid, turned into pairs of record offsets once, so that each record costs two byte loads a
// run and one comparison a checkpoint.
//
// The fragment raster is clipped before use: lines past its height (when it has fewer than R)
// are empty, runs are cut to 0..C and empty ones dropped, and a row keeps at most the
// (C + 1) / 2 runs it can hold, so that no sum reads outside a record of size S.
// A context belongs to one thread; contexts are independent of one another.
class CRasterCompareCode {
public:
    // Fills out for fragment and params (rows and columns 1..32, else an internal error; an
    // empty fragment is an internal error). "RasterUseCompiledCode" is read and has no effect:
    // there is no code generation, and the prepared offsets give the same sums.
    static void Prepare(const CRLEImage& fragment, const CRasterParams& params, bool earlyExit,
                        CRasterCompareCode& out);
    // Ends the use of a prepared context (kept for callers' symmetry: nothing module-wide is
    // held, so Prepare may be called again without it).
    static void Release(CRasterCompareCode& context) noexcept;

    // The sum over a record of RasterRecordSize(params) bytes, by the prepared offsets.
    int32_t Compare(const uint8_t* record) const noexcept;
    // The same sum walked from the clipped run lines themselves: the reference form.
    static int32_t CompareInterpreted(const CRasterCompareCode& context, const uint8_t* record) noexcept;

    bool EarlyExit() const noexcept { return m_earlyExit; }
    const CRasterParams& Params() const noexcept { return m_params; }
    bool IsPrepared() const noexcept { return m_prepared; }

private:
    // A row's runs as (start, end) column pairs, clipped.
    struct CRun {
        uint8_t start, end;
    };
    // A step of the prepared form: add record[plus] - record[minus], for one run.
    struct CStep {
        uint16_t minus, plus;
    };
    // A checkpoint of the prepared form: after the steps before end, stop when the sum is at
    // most the int16 threshold at offset threshold.
    struct CCheck {
        uint32_t end;
        uint32_t threshold;
    };

    CRasterParams m_params;
    bool m_earlyExit = false;
    bool m_prepared = false;
    std::vector<CRun> m_runs;       // every row's runs in order
    std::vector<int> m_rowStart;    // R + 1 positions in m_runs
    std::vector<CStep> m_steps;
    std::vector<CCheck> m_checks;   // in order of their end
};
