// Tests of the black centroid in a window, against the mean of the pixels in the window taken
// one by one.
#include "lumen/VidOvide/contours/BlackCentroid.h"

#include <gtest/gtest.h>

#include <random>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

// Floor of a / b for b > 0.
int FloorDiv(int64_t a, int64_t b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// The same rule from the pixel set: the mean of the black pixels in the window cut to the
// frame, rounded half up; else the centre of the cut window, or of the window cut to the grown
// frame; none: "check".
std::string Reference(const RecognizerTest::PixelSet& pixels, const Mrw::CRect& frame, const CImageRect& r) {
    auto centre = [](int l, int t, int rr, int b) {
        return std::to_string(FloorDiv(l + rr, 2)) + "," + std::to_string(FloorDiv(t + b, 2));
    };
    const int l = std::max<int>(r.left, frame.left), t = std::max<int>(r.top, frame.top);
    const int rr = std::min<int>(r.right, frame.right - 1), b = std::min<int>(r.bottom, frame.bottom - 1);
    if (r.left <= r.right && r.top <= r.bottom && l <= rr && t <= b) {
        int64_t n = 0, sx = 0, sy = 0;
        for (auto [x, y] : pixels)
            if (x >= l && x <= rr && y >= t && y <= b) ++n, sx += x, sy += y;
        if (n == 0) return centre(l, t, rr, b);
        return std::to_string(FloorDiv(2 * sx + n, 2 * n)) + "," + std::to_string(FloorDiv(2 * sy + n, 2 * n));
    }
    const int gl = std::max<int>(r.left, frame.left - 1), gt = std::max<int>(r.top, frame.top - 1);
    const int gr = std::min<int>(r.right, frame.right), gb = std::min<int>(r.bottom, frame.bottom);
    if (r.left <= r.right && r.top <= r.bottom && gl <= gr && gt <= gb) return centre(gl, gt, gr, gb);
    return "check";
}

std::string Ours(const CRecognizerImage* image, const CImageRect& r) {
    try {
        const CImagePoint p = GetBlackCentroidInRect(image, r);
        return std::to_string(p.x) + "," + std::to_string(p.y);
    } catch (const Mrw::CInternalError& e) {
        return e.File() == "VidOvide/InterpreterCheck" && e.Line() == 36 ? "check" : e.File();
    }
}

}  // namespace

TEST(BlackCentroid, AgreesWithThePixelsOneByOne) {
    std::mt19937 rng(54);
    for (int round = 0; round < 40; ++round) {
        const RecognizerTest::PixelSet pixels = RecognizerTest::RandomSet(rng, -6, 3, 9, 7, 30 + round);
        if (pixels.empty()) continue;
        Mrw::CPtr<CRecognizerImage> image = RecognizerTest::FromSet(pixels);
        const Mrw::CRect& frame = image->GetRect();
        std::uniform_int_distribution<int> c(-10, 14);
        for (int k = 0; k < 60; ++k) {
            const CImageRect r(c(rng), c(rng), c(rng), c(rng));
            EXPECT_EQ(Ours(image.Get(), r), Reference(pixels, frame, r))
                << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
    }
}

TEST(BlackCentroid, WindowsBesideOrOffTheFrame) {
    Mrw::CPtr<CRecognizerImage> image = RecognizerTest::Make({"#....", "....."}, 10, 20);  // frame 10..14, 20..21
    EXPECT_EQ(Ours(image.Get(), CImageRect(0, 0, 100, 100)), "10,20");   // the ink
    EXPECT_EQ(Ours(image.Get(), CImageRect(12, 20, 14, 21)), "13,20");  // no ink: the centre
    EXPECT_EQ(Ours(image.Get(), CImageRect(15, 0, 30, 40)), "15,20");   // on the margin only
    EXPECT_EQ(Ours(image.Get(), CImageRect(16, 0, 30, 40)), "check");
    EXPECT_EQ(Ours(image.Get(), CImageRect(12, 21, 11, 21)), "check");  // empty
    EXPECT_EQ(Ours(nullptr, CImageRect(0, 0, 1, 1)), "Object");
}
