// The 74 small features by which the contour classifier compares fragment images: profile
// margins and run counts of the raster's rows and columns, and per corner zone of the contour
// image its density, edges, centre of mass and outline directions.
//
// Layout of the vector, every value 0..30:
//   0..8    column profile: 3 zones x (top margin, bottom margin, run count)
//   9..17   row profile:    3 zones x (left margin, right margin, run count)
//   18..73  4 contour zones x 14: black area, boundary pixels, horizontal edges, vertical
//           edges, height and position of the centre of mass, 8 direction sectors
#pragma once

#include <cstdint>

#include "lumen/VidOvide/images/RLEImage.h"
#include "platform/Marrow/Rect.h"

class CContourImage;

// A fragment as the classifiers hand it over: its raster, the raster's rectangle on the page
// (right and bottom exclusive; the raster's size) and the reference size that scales the
// direction features.
struct SContourFeatureSource {
    CRLEImage raster;
    Mrw::CRect rect;
    int32_t referenceSize = 0;
};

struct SContourFeatures {
    static constexpr int kCount = 74;
    uint8_t values[kCount] = {};
    bool computed = false;
};

namespace ContourFeatureRules {

// A half-open range of coordinates.
struct SRange {
    int start = 0, end = 0;
    bool Contains(int v) const { return start <= v && v < end; }
    friend bool operator==(SRange, SRange) = default;
};

// The two overlapping halves of [start, end) (each at least 4 long) when it is longer than
// 4; the whole range twice otherwise.
void GetContourZones(int start, int end, SRange zones[2]);
// The three profile zones of [a, b) with the ratio r / d: ranges of 6 or more lose one line
// at each end first; under 5 lines left, all three are the whole range.
void GetProfileZones(int a, int b, int r, int d, SRange zones[3]);
// The 16-sector direction (1 = +x, 5 = +y, counted clockwise on the page) of a vector with
// both components in -4..4; -1 for the zero vector. Other vectors are an internal error.
int GetDirectionSector(int dx, int dy);
// The 3-point median of a sequence, in place, its ends kept.
void MedianFilter3(int* values, int count);

}  // namespace ContourFeatureRules

// Computes the feature vector of one fragment; keeps nothing between calls.
class CContourFeaturesCalculator {
public:
    // Fills out and sets its flag. The raster must not be empty and must be of the size of
    // the rectangle (internal error otherwise).
    void Calculate(const SContourFeatureSource& source, SContourFeatures& out);

private:
    void CalcZoneFeatures(CContourImage& contours, uint8_t* out) const;
    // The profile of raster's rows, whose first row lies at origin, over [a, b).
    void CalcProfileFeatures(const CRLEImage& raster, int origin, int a, int b, int r, int d,
                             uint8_t* out) const;

    ContourFeatureRules::SRange m_x[2], m_y[2];
    int64_t m_area = 1;
    int64_t m_referenceSize = 0;
};
