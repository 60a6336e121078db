// The image counts against OpenCV: contours larger than a size against the external contours
// of random images (blobs inside holes are inner contours and never count), the large-contour
// test at its threshold, and the ray walk's rules at the frame and on an undefined start.
#include "lumen/VidOvide/contours/ImageCounts.h"

#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <algorithm>
#include <random>
#include <vector>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"

namespace {

using RecognizerTest::PixelSet;

// The larger bounding-box side of each external contour of the set's pixels.
std::vector<int> OpenCvOuterSides(const PixelSet& set) {
    int l = INT32_MAX, t = INT32_MAX, r = INT32_MIN, b = INT32_MIN;
    for (auto [x, y] : set) l = std::min(l, x), t = std::min(t, y), r = std::max(r, x), b = std::max(b, y);
    cv::Mat mat(b - t + 3, r - l + 3, CV_8U, cv::Scalar(0));
    for (auto [x, y] : set) mat.at<uint8_t>(y - t + 1, x - l + 1) = 255;
    std::vector<std::vector<cv::Point>> contours;
    cv::findContours(mat, contours, cv::RETR_EXTERNAL, cv::CHAIN_APPROX_NONE);
    std::vector<int> sides;
    for (const auto& c : contours) {
        const cv::Rect box = cv::boundingRect(c);
        sides.push_back(std::max(box.width, box.height));
    }
    return sides;
}

TEST(ImageCounts, LargeContoursAreTheLargeExternalContours) {
    std::mt19937 rng(5924);
    for (int round = 0; round < 40; ++round) {
        PixelSet set = RecognizerTest::RandomSet(rng, -7, 3, 30 + round, 25, 40 + round % 20);
        // A ring with a blob in its hole: only the ring is a top-level contour.
        for (int y = 40; y < 60; ++y)
            for (int x = 0; x < 20; ++x)
                if (y < 42 || y >= 58 || x < 2 || x >= 18 || (x >= 8 && x < 11 && y >= 48 && y < 51)) set.emplace(x, y);
        const Mrw::CPtr<CRecognizerImage> image = RecognizerTest::FromSet(set);
        const std::vector<int> sides = OpenCvOuterSides(set);
        for (int32_t s : {0, 1, 1023, 1024, 1025, 2048, 3 * 1024, 19 * 1024, 20 * 1024, 40 * 1024}) {
            int want = 0;
            for (int side : sides) want += s == 0 || side * 1024 > s;
            ASSERT_EQ(CountContoursLargerThan(*image, CFixedNumber(s)), want) << round << " size " << s;
        }
    }
}

TEST(ImageCounts, AnEmptyImageHasNoContourAndNoChanges) {
    const Mrw::CPtr<CRecognizerImage> blank = RecognizerTest::FromSet({});
    EXPECT_EQ(CountContoursLargerThan(*blank, CFixedNumber(0)), 0);
    EXPECT_TRUE(HasNoLargeContour(*blank, CImageRect(0, 0, 0, 0)));
    EXPECT_EQ(CountColourChangesAlongRay(*blank, CImageLine(CImagePoint(0, 0), 0)), 0);
}

TEST(ImageCounts, LargeMeansBeyondAFifthOfTheLongerSide) {
    // A 10 x 3 bar: larger than a fifth of 49 (9.8), not of 50 (10.0); the rectangle's
    // height counts when it is the longer side.
    const Mrw::CPtr<CRecognizerImage> bar = RecognizerTest::Make({"##########", "##########", "##########"});
    EXPECT_FALSE(HasNoLargeContour(*bar, CImageRect(0, 0, 49, 0)));
    EXPECT_TRUE(HasNoLargeContour(*bar, CImageRect(0, 0, 50, 0)));
    EXPECT_TRUE(HasNoLargeContour(*bar, CImageRect(5, -25, 5, 25)));
    EXPECT_FALSE(HasNoLargeContour(*bar, CImageRect(5, -25, 5, 24)));
}

TEST(ImageCounts, TheRayWalkCountsTheMarginAndEndsOutsideIt) {
    const Mrw::CPtr<CRecognizerImage> image = RecognizerTest::Make({"#.#", "###"}, 100, 50);
    // Grown frame: x 99..103, y 49..52.
    EXPECT_EQ(CountColourChangesAlongRay(*image, CImageLine(CImagePoint(99, 50), 0)), 4);
    EXPECT_EQ(CountColourChangesAlongRay(*image, CImageLine(CImagePoint(101, 49), 90)), 2);
    EXPECT_EQ(CountColourChangesAlongRay(*image, CImageLine(CImagePoint(101, 50), 90)), 2);  // white start
    EXPECT_EQ(CountColourChangesAlongRay(*image, CImageLine(CImagePoint(103, 51), 180)), 2);
    EXPECT_EQ(CountColourChangesAlongRay(*image, CImageLine(CImagePoint(103, 51), 0)), 0);
    EXPECT_EQ(CountColourChangesAlongRay(*image, CImageLine(CImagePoint(-30000, 51), 0)), 0);
    // Angles of any size are brought into a turn first.
    EXPECT_EQ(CountColourChangesAlongRay(*image, CImageLine(CImagePoint(103, 51), 180 + 360 * 1000)), 2);
    try {
        CountColourChangesAlongRay(*image, CImageLine(CImagePoint(), 0));
        ADD_FAILURE() << "no error";
    } catch (const Mrw::CInternalError& e) {
        EXPECT_EQ(e.File(), "VidOvide/InterpreterCheck");
        EXPECT_EQ(e.Line(), 36);
    }
}

}  // namespace
