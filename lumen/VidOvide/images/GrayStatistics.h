// Column and strip statistics of gray band images: background and contrast profiles, per-level
// strip means and the per-level separation score that the binarizer reads.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/BinarizationParams.h"
#include "lumen/VidOvide/images/GrayImage.h"

struct CStripDesc;

// Bucket of a gray value: value / 4, with the excluded marker in bucket 64.
inline int GrayBucket(int value) noexcept { return value == kExcludedPixel ? 64 : value / 4; }
// The value that stands for a bucket: 0, 4b + 2, 255 for bucket 63, 1 for bucket 64.
int BucketValue(int bucket) noexcept;
// The largest lo in 0..255 found by the bisection lo = 0, hi = 256 (mid squared below t).
int SquareRootSearch(int64_t t) noexcept;
// ((32768 / n) * sum) >> 15: the mean in the fixed form the thresholds are tuned to. n > 0.
int64_t ReciprocalMean(int64_t sum, int64_t n) noexcept;
// ceil(w * h / res * 1/4 * num / den) exactly in 64 bits; ERR_LU_BAD_GRAY_IMAGE when res < 1.
int StripCountLimit(int w, int h, int res, int num, int den);

// Tracks the largest value pushed within the last window pushes.
class CSlidingMaximum {
public:
    explicit CSlidingMaximum(int window) noexcept : m_window(window) {}
    void Push(uint8_t value) noexcept;
    uint8_t LargestEver() const noexcept { return m_largest; }
    uint8_t SmallestExpired() const noexcept { return m_smallestExpired; }
    uint8_t Current() const noexcept { return m_current; }

private:
    int m_window;
    uint8_t m_largest = 1;
    uint8_t m_smallestExpired = 255;
    uint8_t m_current = 1;
    int m_counter = 0;
    int m_last[256] = {};
};

// Fills the contrast profile P and the background profile Q (width bytes each) of every column
// of the band and returns the band's contrast r (0..255). A null image is an internal error;
// a resolution below 1 or P, Q shorter than the width is ERR_LU_BAD_GRAY_IMAGE.
int CalculateColumnStatistics(const CGrayImage& image, const CBinarizationParams& params,
                              CThresholdsBody& P, CThresholdsBody& Q);

// Per-level means 1024 * S1 / S2 of the strip (A cleared by the caller), the unreliable ends
// cut off. All three arrays have 65 entries.
void CalculateStripMeans(const CStripDesc& strip, int32_t* A, const int32_t* S1, const int32_t* S2);

// The separation score B (64 entries) of every level of the strip: 128 and more mark a usable
// threshold. G has 64 entries, C1, C2, N and V 65.
void CalculateStripSeparation(int32_t* B, const int32_t* G, const int32_t* C1, const int32_t* C2,
                              const int32_t* N, const int32_t* V, const CStripDesc& strip);
