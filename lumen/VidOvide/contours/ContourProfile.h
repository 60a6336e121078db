// Directional profiles of single contour parts and the valleys in them: how far the pixels
// of a part lie against a direction, in part order, and how deep, where and how wide the
// dips of that sequence are.
//
// For the axis directions 0, 90, -90 and 180 the values are whole pixels (-x, -y, y, x);
// for other directions they are 1/32 pixel, measured from the midpoint of the part's start
// and end pixels. Depths come back in fixed point either way.
#pragma once

#include <cstdint>

#include "lumen/VidOvide/contours/ContourPart.h"
#include "platform/Marrow/Array.h"

class CContourProfile {
public:
    // The profile of part (which must have a contour) against angle.
    CContourProfile(const CSingleContourPart& part, int angle);

    int GetSize() const { return m_values.GetSize(); }
    int32_t operator[](int k) const { return m_values[k]; }
    bool IsAxis() const { return m_axis; }
    // Fixed-point factor of one profile unit: 1024 for axis directions, 32 otherwise.
    int Scale() const { return m_axis ? 1024 : 32; }
    CShortPair PixelAt(int k) const { return m_part.PixelAt(k); }
    // Drops every value from position size on.
    void Cut(int size) { m_values.SetSize(size); }

    // Whether position k is a valley bottom with turn flag f.
    bool IsExtremum(int k, bool turn) const;
    // The rim of the valley from bottom b, forward or backward: the position of the largest
    // value met while values stay at least v[b] and pixels differ from pixel b; -32768 when b
    // is outside.
    int Rim(int b, bool forward) const;

private:
    const CSingleContourPart& m_part;
    Mrw::CFastArray<int32_t, 50> m_values;
    bool m_axis = false;
};

// Depth of the deepest dip of the profile, fixed point.
CFixedNumber GetProfileValleyDepth(const CSingleContourPart& part, int angle);
// Depth and bottom pixel of the deepest valley whose bottom passes the extremum test.
CFixedNumber GetDeepestValleyDepth(const CSingleContourPart& part, int angle, bool turn);
CContourPixel GetDeepestValleyPixel(const CSingleContourPart& part, int angle, bool turn);
// Valleys deeper than threshold (fixed point), counted from the end; each counted valley cuts
// the profile before its bottom.
int CountProfileValleys(const CSingleContourPart& part, int angle, CFixedNumber threshold, bool turn);
// Width in pixels of the mouth of the deepest valley; angle a multiple of 90.
int GetValleyMouthWidth(const CSingleContourPart& part, int angle, bool turn);
int GetValleyMouthWidth(const CSingleContourPart& part, int angle);
