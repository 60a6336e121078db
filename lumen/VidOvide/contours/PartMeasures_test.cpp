// Tests of the image measures read as fixed-point numbers, against OpenCV's pixel count and
// moments of the same window.
#include "lumen/VidOvide/contours/PartMeasures.h"

#include <gtest/gtest.h>

#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

// A percent of 0 gives no ink and 100 gives all ink, since the draw runs from 0 to 99.
std::vector<std::string> RandomRows(std::mt19937& rng, int w, int h, int percent) {
    std::uniform_int_distribution<int> d(0, 99);
    std::vector<std::string> rows(size_t(h), std::string(size_t(w), '.'));
    for (auto& row : rows)
        for (char& c : row)
            if (d(rng) < percent) c = '#';
    return rows;
}

// Needs at least one row, because the width is read from rows[0].
cv::Mat MatOf(const std::vector<std::string>& rows) {
    cv::Mat m(int(rows.size()), int(rows[0].size()), CV_8U, cv::Scalar(0));
    for (int y = 0; y < m.rows; ++y)
        for (int x = 0; x < m.cols; ++x) m.at<uint8_t>(y, x) = rows[size_t(y)][size_t(x)] == '#' ? 255 : 0;
    return m;
}

// "x,y" of ours, or "check" for the interpreter check.
std::string Centroid(const CRecognizerImage& image, const CImageRect& r) {
    try {
        return std::to_string(GetBlackCentroidXInRect(image, r).value) + "," +
               std::to_string(GetBlackCentroidYInRect(image, r).value);
    } catch (const Mrw::CInternalError& e) {
        // File and line together single out the interpreter check. Another internal error yields
        // its file name, which matches no expected string, so the test fails and shows where the
        // error came from.
        return e.File() == "VidOvide/InterpreterCheck" && e.Line() == 36 ? "check" : e.File();
    }
}

// The same from OpenCV's moments of the window cut to the image (coordinates from the image's
// corner), the window's middle without ink, "check" for a window that does not touch it.
std::string Reference(const cv::Mat& m, int left, int top, const CImageRect& r) {
    // The image covers left..left + cols - 1, so a window may still end at left - 1 or begin at
    // left + cols and count as touching.
    if (r.left > r.right || r.top > r.bottom || r.right < left - 1 || r.left > left + m.cols ||
        r.bottom < top - 1 || r.top > top + m.rows)
        return "check";
    // From here the window is half-open and counted from the image's corner; the + 1 below turns
    // the inclusive right and bottom into exclusive ends.
    const int l = std::max<int>(r.left - left, 0), t = std::max<int>(r.top - top, 0);
    const int rr = std::min<int>(r.right - left + 1, m.cols), b = std::min<int>(r.bottom - top + 1, m.rows);
    if (l < rr && t < b) {
        // The true flag gives every nonzero pixel a weight of 1, so m00 is the pixel count even
        // though ink is stored as 255.
        const cv::Moments mo = cv::moments(m(cv::Rect(l, t, rr - l, b - t)), true);
        const int64_t n = int64_t(mo.m00);
        if (n > 0) {
            // The moments count from the cut window's corner; adding l (t) once per pixel moves
            // the sums to the image's corner.
            const int64_t sx = int64_t(mo.m10) + int64_t(l) * n, sy = int64_t(mo.m01) + int64_t(t) * n;
            return std::to_string(sx * 1024 / n) + "," + std::to_string(sy * 1024 / n);
        }
    }
    // Reached both by a window over white pixels and by one that only touches the image from
    // outside.
    return std::to_string((int64_t(r.left) + r.right) * 512 - int64_t(left) * 1024) + "," +
           std::to_string((int64_t(r.top) + r.bottom) * 512 - int64_t(top) * 1024);
}

}  // namespace

TEST(PartMeasures, CountPerAreaIsTheShareOfBlackPixels) {
    std::mt19937 rng(59);
    for (int round = 0; round < 30; ++round) {
        const int w = 1 + int(rng() % 20), h = 1 + int(rng() % 20);
        // The modulus 101 lets the density reach both ends, blank and fully black.
        const auto rows = RandomRows(rng, w, h, int(rng() % 101));
        const auto image = RecognizerTest::Make(rows, int(rng() % 50) - 25, int(rng() % 50) - 25);
        EXPECT_EQ(GetCountPerRectArea(*image).value, int64_t(cv::countNonZero(MatOf(rows))) * 1024 / (w * h))
            << w << "x" << h;
    }
    EXPECT_EQ(GetCountPerRectArea(*RecognizerTest::Make({"###", "###"})).value, 1024);
    EXPECT_EQ(GetCountPerRectArea(*RecognizerTest::FromSet({})).value, 0);
}

TEST(PartMeasures, CentroidInRectAgreesWithOpenCVMoments) {
    std::mt19937 rng(5959);
    for (int round = 0; round < 30; ++round) {
        const int w = 1 + int(rng() % 12), h = 1 + int(rng() % 12);
        const int left = int(rng() % 20) - 10, top = int(rng() % 20) - 10;
        const auto rows = RandomRows(rng, w, h, 40);
        const auto image = RecognizerTest::Make(rows, left, top);
        const cv::Mat m = MatOf(rows);
        std::uniform_int_distribution<int> c(-14, 16);
        for (int k = 0; k < 40; ++k) {
            // The four coordinates are drawn independently, so many windows have left > right or
            // top > bottom and exercise the empty case along with the misses.
            const CImageRect r(c(rng), c(rng), c(rng), c(rng));
            EXPECT_EQ(Centroid(*image, r), Reference(m, left, top, r))
                << r.left << "," << r.top << "," << r.right << "," << r.bottom;
        }
    }
}

TEST(PartMeasures, CentroidWindowsBesideTheImage) {
    const auto image = RecognizerTest::Make({"#....", "....#"}, 10, 20);  // frame 10..14, 20..21
    EXPECT_EQ(Centroid(*image, CImageRect(0, 0, 100, 100)), "2048,512");   // (0 + 4) / 2, (0 + 1) / 2
    EXPECT_EQ(Centroid(*image, CImageRect(11, 20, 13, 21)), "2048,512");   // no ink: the middle
    // Grown by one pixel the image spans 9..15 by 19..22, and the window shares only the point
    // (15, 19) with it. The middle is (15 + 17) * 512 - 10240 = 6144 and (18 + 19) * 512 - 20480 =
    // -1536.
    EXPECT_EQ(Centroid(*image, CImageRect(15, 18, 17, 19)), "6144,-1536");  // touching a corner
    // One column further right than the grown rectangle's last, 15.
    EXPECT_EQ(Centroid(*image, CImageRect(16, 20, 17, 21)), "check");
    EXPECT_EQ(Centroid(*image, CImageRect(12, 21, 11, 21)), "check");  // empty
    EXPECT_EQ(Centroid(*RecognizerTest::FromSet({}), CImageRect(0, 0, 5, 5)), "check");
}
