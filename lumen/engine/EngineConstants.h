// Process-wide constants that the recognition subsystems read: numbers derived at start-up,
// and constant records of 32-bit fields. 2147483647 and -2147483648 in a record stand for no
// bound.
#pragma once

#include <array>
#include <cstdint>

#include "platform/Marrow/Rational.h"

// 3937/100, inches per metre, for bitmap resolutions; built by the static part of start-up.
const Mrw::rational& InchesPerMetre();

// Numbers computed by the start-up table; reading them before it ran, or after unload, is an
// internal error.
struct CEngineNumbers {
    // The page binarizer's rationals, from P = 3000/77 and Q = 2500/77: P * 2/5, Q * 2/5 and
    // P / 60.
    Mrw::rational binarizerP25;
    Mrw::rational binarizerQ25;
    Mrw::rational binarizerP60;
    // Normalized weights, in single precision from double-precision intermediates:
    // A = (sqrt(15/7) - 1) * 45, B = (sqrt(35/27) - 1) * 150, C = (sqrt(41/9) - 1) * 45,
    // A' = 9000 / A - 350, B' = 10000 / B - 450, C' = 20000 / C - 250.
    float weightA, weightB, weightC;
    float weightA1, weightB1, weightC1;
    // sqrt(2), for the stroke thickness calculator.
    double sqrt2;
    // The squares of 0 to 255, for the gray image thresholds.
    std::array<int32_t, 256> squares;
};
const CEngineNumbers& EngineNumbers();

// Records of six fields read by context analysis and the old translation tables.
inline constexpr std::array<std::array<int32_t, 6>, 12> kContextGeometryRecords{{
    {100, 100, -300, 300, 0, 0},
    {100, 100, 100, 100, 0, 0},
    {100, 100, 100, 100, 0, 0},
    {100, 100, 125, 15, 0, 100},
    {100, 100, 0, 0, 100, 100},
    {100, 100, 10, 50, 100, 100},
    {100, 100, 100, 15, 0, 100},
    {100, 100, 0, 300, 100, 0},
    {-100, -100, -300, 300, 0, 0},
    {-100, -100, 0, 0, 0, 0},
    {-100, -100, 20, 300, 0, 0},
    {-100, -100, 0, 300, 0, 0},
}};
// Read by the geometry analysis of context analysis.
inline constexpr std::array<int32_t, 6> kGeometryAnalysisRecord{100, 100, 50, 70, 0, 0};
// Read by the global translation table and the grapheme tables.
inline constexpr std::array<std::array<int32_t, 6>, 2> kTranslationGeometryRecords{{
    {100, 100, 60, 110, 0, 0},
    {-100, -100, -10, 30, 0, 0},
}};
// Read by the training tools, each paired with the first and the ninth context record.
inline constexpr std::array<std::array<int32_t, 6>, 5> kTrainingGeometryRecords{{
    {100, 100, 50, 0, 0, 100},
    {-100, -100, -50, 0, 0, 0},
    {100, 100, 50, 300, 0, 0},
    {-100, -100, -50, 300, 0, 0},
    {-100, -100, -60, 300, 0, 0},
}};
// Read by the draft-printer and monospace lines.
inline constexpr std::array<int32_t, 12> kMonospaceLineRecord{95, 1000, 105, 1000, 95, 1200,
                                                              105, 1200, 2, 35, 1, 16};
// Read by the omnifont patterns.
inline constexpr std::array<std::array<int32_t, 8>, 2> kOmnifontBoundsRecords{{
    {33, 100, 75, INT32_MAX, 100, INT32_MAX, INT32_MIN, -50},
    {33, 100, -33, 33, INT32_MIN, 50, 20, INT32_MAX},
}};
// Read by the raster patterns: the omnifont records, each followed by four open bounds.
inline constexpr std::array<std::array<int32_t, 12>, 2> kRasterBoundsRecords{{
    {33, 100, 75, INT32_MAX, 100, INT32_MAX, INT32_MIN, -50, INT32_MIN, INT32_MAX, INT32_MIN,
     INT32_MAX},
    {33, 100, -33, 33, INT32_MIN, 50, 20, INT32_MAX, INT32_MIN, INT32_MAX, INT32_MIN, INT32_MAX},
}};
