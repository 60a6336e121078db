#include "lumen/VidOvide/contours/ImageStick.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lumen/VidOvide/contours/RecognizerTestUtil_test.h"
#include "platform/Marrow/Exception.h"

namespace {

using namespace RecognizerTest;

CImageStick Stick(double x, double y, int a, double band, double length, int reference = 0) {
    return CImageStick(x, y, a, band, 0, 0, length, nullptr, reference);
}

TEST(ImageStick, UndefinedSticks) {
    CImageStick none;
    EXPECT_TRUE(none.IsUndefined());
    EXPECT_EQ(none.ToString(), "Undefined");
    EXPECT_EQ(none, CImageStick(5, 6, 7, -1.0, 1, 2, 3, nullptr, 7));
    EXPECT_FALSE(none == Stick(1, 1, 0, 2, 5));
    EXPECT_THROW(none.GetX(), Mrw::CInternalError);
    EXPECT_THROW(none.GetA(), Mrw::CInternalError);
    EXPECT_THROW(none.GetBandWidth(), Mrw::CInternalError);
    EXPECT_THROW(none.GetMW(), Mrw::CInternalError);
    EXPECT_THROW(none.GetObject(), Mrw::CInternalError);

    auto image = Make({"###"});
    CImageStick held(1, 0, 0, 1, 0, 0, 3, image, 0);
    held.SetUndefined();
    EXPECT_TRUE(held.IsUndefined());
    EXPECT_TRUE(held.GetObject().IsEmpty());
    EXPECT_NE(&held.GetObject(), image.Get());
}

TEST(ImageStick, AnglesFollowTheReferenceAndEqualityIgnoresWidths) {
    EXPECT_EQ(Stick(0, 0, 100, 2, 5, -80).GetA(), -80);
    EXPECT_EQ(Stick(0, 0, 100, 2, 5, 30).GetA(), 100);
    EXPECT_EQ(Stick(0, 0, -170, 2, 5, 0).GetA(), 10);
    EXPECT_EQ(CImageStick(1, 2, 30, 3, 4, 5, 9, nullptr, 30), CImageStick(1, 2, 30, 3, 7, 8, 9, nullptr, 30));
    EXPECT_FALSE(Stick(1, 2, 30, 3, 9) == Stick(1, 2, 31, 3, 9));
    EXPECT_FALSE(Stick(1, 2, 30, 3, 9) == Stick(1, 2.5, 30, 3, 9));
    EXPECT_EQ(CImageStick(1.25, 2, 30, 3, 4, 5, 9, nullptr, 30).ToString(), "A=30 L=9.0 W=4.0 MW=5.0 X=1.2 Y=2.0");
}

TEST(ImageStick, RowSpansOfHorizontalAndVerticalBands) {
    CImageStick flat = Stick(20, 10, 0, 3, 10);
    for (int y : {9, 10, 11}) {
        SStickSpan s = flat.GetRowSpan(y);
        EXPECT_EQ(s.start, 15) << y;
        EXPECT_EQ(s.end, 26) << y;
    }
    EXPECT_TRUE(flat.GetRowSpan(12).IsEmpty());
    EXPECT_TRUE(flat.GetRowSpan(8).IsEmpty());
    EXPECT_EQ(flat.GetRowSpan(12).start, 32767);
    EXPECT_EQ(flat.GetRowSpan(12).end, -1);

    CImageStick upright = Stick(7, 20, 90, 3, 10, 90);
    for (int y = 10; y <= 30; ++y) {
        SStickSpan s = upright.GetRowSpan(y);
        EXPECT_EQ(!s.IsEmpty(), y >= 15 && y <= 25) << y;
        // The edges 5.5 and 8.5 round up.
        if (!s.IsEmpty()) {
            EXPECT_EQ(s.start, 6);
            EXPECT_EQ(s.end, 10);
        }
    }
}

TEST(ImageStick, BandCountsAgainstAPixelCentreTest) {
    // Every pixel whose centre lies within B/2 of the axis line and, along the axis, between
    // its ends (up to the rounding of the span edges), for a few tilted sticks.
    auto image = FromSet([] {
        PixelSet all;
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 40; ++x) all.emplace(x, y);
        return all;
    }());
    for (int a : {0, 20, 45, 70, 90, -30, 135}) {
        CImageStick stick = Stick(20, 20, a, 4, 20, a);
        int inBand = stick.CountBlackInBand(*image);
        EXPECT_EQ(inBand, stick.CountBandArea()) << a;
        // About B * L, the sheared ends adding up to a band width either way.
        EXPECT_NEAR(inBand, 4 * 20, 4 * 8) << a;
    }
    EXPECT_EQ(Stick(100, 100, 0, 4, 20).CountBlackInBand(*image), 0);
}

TEST(ImageStick, WidthsFromTheObject) {
    // A 3 x 12 bar: 36 black pixels over a length of 11 rows.
    auto bar = Make(std::vector<std::string>(12, "###"));
    CImageStick stick(1, 5.5, 90, 3, 0, 3, 11, bar, 90);
    stick.ComputeWidths();
    EXPECT_DOUBLE_EQ(stick.GetW(), 36.0 / 11);
    EXPECT_DOUBLE_EQ(stick.GetMW(), 3.0);
    CImageStick tilted(1, 5.5, 45, 3, 0, 3, 11, bar, 45);
    tilted.ComputeWidths();
    EXPECT_DOUBLE_EQ(tilted.GetMW(), 3.0 / (724 / 1024.0));
    CImageStick noObject = Stick(1, 1, 0, 1, 5);
    EXPECT_THROW(noObject.ComputeWidths(), Mrw::CInternalError);
}

TEST(ImageStick, ShearingFollowsTheImageSlant) {
    auto image = Make(std::vector<std::string>(20, "####"), 10, 10);
    Mrw::CPtr<CRecognizerImage> sheared(image->Clone());
    sheared->Shear(30);
    CImageStick stick(12, 20, 90, 4, 0, 0, 19, Mrw::CPtr<CRecognizerImage>(image->Clone()), 90);
    sheared->ShearStick(stick);
    EXPECT_EQ(stick.GetA(), 120);
    // Rows move: x - tan(30) * y, the tangent from the table.
    EXPECT_NEAR(stick.GetX(), 12 - 20 * 512.0 / 887, 1e-9);
    EXPECT_EQ(stick.GetObject().GetSlant(), 30);
    sheared->UnshearStick(stick);
    EXPECT_EQ(stick.GetA(), 90);
    EXPECT_NEAR(stick.GetX(), 12, 1e-9);
    EXPECT_DOUBLE_EQ(stick.GetY(), 20);
    EXPECT_EQ(stick.GetObject().GetSlant(), 0);
    EXPECT_TRUE(PixelsOf(stick.GetObject()) == PixelsOf(*image));
    CImageStick none;
    EXPECT_THROW(sheared->ShearStick(none), Mrw::CInternalError);

    // Cutting the band out of an image keeps its pixels inside the band; the widest row of
    // an upright band of width 2 over a 4-wide bar is 3 columns (edges rounded up).
    Mrw::CPtr<CRecognizerImage> cut(image->Clone());
    CImageStick band(12, 20, 90, 2, 0, 0, 10, nullptr, 90);
    EXPECT_EQ(cut->ExtractStickPixels(band, *image), 3);
    EXPECT_EQ(cut->GetRect().top, 15);
    EXPECT_EQ(cut->GetRect().bottom, 26);
    EXPECT_EQ(cut->ExtractStickPixels(CImageStick(), *image), 0);
    EXPECT_TRUE(cut->IsEmpty());
}

TEST(ImageStick, ExtractingFromItselfKeepsTheBand) {
    auto image = Make({"########", "########", "##....##", "##....##", "########", "########"}, 3, 4);
    // Upright, nearer horizontal (worked on the transposed image) and slanted bands.
    for (CImageStick band : {CImageStick(4, 6.5, 90, 2, 0, 0, 6, nullptr, 90), CImageStick(6.5, 5, 0, 2, 0, 0, 8, nullptr, 0),
                             CImageStick(6, 6.5, 60, 3, 0, 0, 6, nullptr, 60)}) {
        Mrw::CPtr<CRecognizerImage> other(image->Clone()), self(image->Clone());
        int width = other->ExtractStickPixels(band, *image);
        EXPECT_EQ(self->ExtractStickPixels(band, *self), width) << band.GetA();
        EXPECT_FALSE(self->IsEmpty());
        EXPECT_EQ(PixelsOf(*self), PixelsOf(*other)) << band.GetA();
        EXPECT_EQ(self->GetBoundingRect(), other->GetBoundingRect());
    }
}

}  // namespace
