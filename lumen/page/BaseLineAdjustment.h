// The base line of a line measured on its own image: up to two short stretches of text give
// a looser (40 %) and a stricter (60 %) estimate of the base line row.
#pragma once

#include <cstdint>
#include <vector>

#include "lumen/VidOvide/images/RLEImage.h"
#include "lumen/page/GapFinder.h"

struct SBaseLineParams {
    CRLEImage image;
    const std::vector<CGap>* gaps = nullptr;  // null is an internal error where a stretch is chosen
    uint32_t textType = 0;
    int h = 1;       // letter height
    int B = 1;       // the description's base line row
    int limit = INT32_MAX;  // stretches must start left of this column
};

// One row of a stretch's profile.
struct SBaseLineRow {
    int rightMargin = 0;
    int firstX = 0;
    int runs = 0;
    int black = 0;
};

// Both outputs B when no estimate succeeds (with lineFlag and an image narrower than the limit
// the whole line is measured instead); outputs closer than h / 5 are made equal.
void AdjustBaseLines(const SBaseLineParams& p, int& first, int& second, bool lineFlag);
// Estimates closer than h / 5 become one: the second takes the first.
void UnifyBaseLines(int& first, int& second, int h);
bool EstimateBaseLinesOfStretches(const SBaseLineParams& p, int& first, int& second);
// The stretch from gap index *from; *from is moved to the gap that ends it.
bool EstimateStretch(const SBaseLineParams& p, int& from, int& first, int& second, int& centre);
void EstimateWholeLine(const SBaseLineParams& p, bool refine, int& first, int& second);
void EstimateLineBaseLines(const SBaseLineParams& p, int& first, int& second);
// The smoothing of run and black counts: for the scales k, k/2, .., 1 a minimum filter then a
// maximum filter of that half-width (an opening), which drops single-row spikes.
void SmoothBaseLineProfile(std::vector<SBaseLineRow>& rows, int h);
