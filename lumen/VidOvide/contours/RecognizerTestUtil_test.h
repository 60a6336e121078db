// Helpers of the recognizer image tests: images placed in a frame, and their pixels as a
// dense set in frame coordinates to check edits against.
#pragma once

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "lumen/VidOvide/contours/ContourTestUtil_test.h"
#include "lumen/VidOvide/contours/RecognizerImage.h"
#include "lumen/VidOvide/images/RLELines.h"

namespace RecognizerTest {

using PixelSet = std::set<std::pair<int, int>>;  // (x, y) in frame coordinates

// An image of rows ('#' black) whose top-left pixel lies at (left, top) of the frame; the
// base line at the last row, the line height the row count.
inline Mrw::CPtr<CRecognizerImage> Make(const std::vector<std::string>& rows, int left = 0, int top = 0) {
    CRLEImage image = ContourTest::FromRows(rows);
    Mrw::CRect rect(left, top, left + image.GetWidth(), top + image.GetHeight());
    CMetricImage metric(rect, image, int(rows.size()) - 1, int(rows.size()));
    return Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(metric, nullptr));
}

// An image of the pixels of set; an empty set gives an empty image with line metrics.
inline Mrw::CPtr<CRecognizerImage> FromSet(const PixelSet& set) {
    if (set.empty()) return Mrw::CPtr<CRecognizerImage>(new CRecognizerImage(CImageDescription(), 10, 10));
    int l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (auto [x, y] : set) {
        l = std::min(l, x);
        t = std::min(t, y);
        r = std::max(r, x);
        b = std::max(b, y);
    }
    std::vector<std::string> rows(size_t(b - t + 1), std::string(size_t(r - l + 1), '.'));
    for (auto [x, y] : set) rows[size_t(y - t)][size_t(x - l)] = '#';
    return Make(rows, l, t);
}

inline PixelSet PixelsOf(const CRecognizerImage& image) {
    PixelSet set;
    if (image.IsEmpty()) return set;
    const CRLEImage& rle = image.GetImage();
    const uint32_t* p = rle.GetRunData();
    for (int y = 0; y < rle.GetHeight(); ++y, ++p)
        for (; *p != RLE_LINE_END; ++p)
            for (int x = RLEStart(*p); x < RLEEnd(*p); ++x) set.emplace(image.GetRect().left + x, image.GetRect().top + y);
    return set;
}

inline CContour* FirstContour(CRecognizerImage& image) { return image.GetContourImage().GetFirstChild(); }

// The first boundary pixel of c at p.
inline int16_t IndexOf(const CContour& c, CShortPair p) {
    for (int i = 0; i < c.GetPixelCount(); ++i)
        if (c.GetPixels()[i] == p) return int16_t(i);
    ADD_FAILURE() << "no pixel " << p.x << "," << p.y;
    return 0;
}

inline bool IsPixelBlackAt(const CRecognizerImage& image, CShortPair p) { return PixelsOf(image).count({p.x, p.y}) != 0; }

// A random blob set inside [x0, x0 + w) x [y0, y0 + h).
inline PixelSet RandomSet(std::mt19937& rng, int x0, int y0, int w, int h, int percent = 45) {
    PixelSet set;
    std::uniform_int_distribution<int> d(0, 99);
    for (int y = y0; y < y0 + h; ++y)
        for (int x = x0; x < x0 + w; ++x)
            if (d(rng) < percent) set.emplace(x, y);
    return set;
}

}  // namespace RecognizerTest
