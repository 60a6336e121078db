// Contour images of small figures: start points, codes, nesting and measures.
#include "lumen/VidOvide/contours/ContourImage.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/VidOvide/contours/ContourTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using ContourTest::FromRows;

std::string Codes(const CContour& c) {
    std::string s;
    for (int i = 0; i < c.GetCodeCount(); ++i) s += char('0' + c.GetCodes()[i]);
    return s;
}

Mrw::CPtr<CContourImage> Make(const std::vector<std::string>& rows, bool pixels = true) {
    return Mrw::CPtr<CContourImage>(new CContourImage(FromRows(rows), pixels));
}

TEST(ContourImage, SinglePixel) {
    auto img = Make({"....", "..#.", "...."});
    ASSERT_EQ(img->GetChildCount(), 1);
    CContour& c = *img->GetFirstChild();
    EXPECT_EQ(c.GetStartPoint(), CShortPair(3, 2));
    EXPECT_EQ(Codes(c), "2301");
    EXPECT_EQ(c.GetArea(), 1);
    EXPECT_EQ(c.GetCrackRect(), CImageRect(2, 1, 3, 2));
    EXPECT_EQ(c.GetPixelRect(), CImageRect(2, 1, 2, 1));
    ASSERT_EQ(c.GetPixelCount(), 1);
    EXPECT_EQ(c.GetPixels()[0], CShortPair(2, 1));
    EXPECT_EQ(c.GetPerimeter(), 0);
    EXPECT_EQ(img->GetStrokeWidth().value, 1024);
    CImageSegment d = c.GetDiameter();
    EXPECT_EQ(d.first, CShortPair(2, 1));
    EXPECT_EQ(d.second, CShortPair(2, 1));
}

}  // namespace
