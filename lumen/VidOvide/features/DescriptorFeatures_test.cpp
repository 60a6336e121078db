/*
 * Draws small character images as text, measures them with one descriptor at a time and compares
 * the results with values worked out by hand. A drawing is encoded into a graphic image, a
 * descriptor is filled in that covers the whole frame unless told otherwise, and both go to
 * CalculateDescriptorFeature. The descriptors' usual default is 99, outside the range 0..30, so a
 * 99 shows that the feature was not measured. Kind 10 gets a stub rating that returns a fixed
 * difference and records the arguments it was given.
 */
#include "lumen/VidOvide/features/DescriptorFeatures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "lumen/VidOvide/images/PixelReference_test.h"

namespace {

// A graphic image of the picture at its own scale ('#' ink).
CGraphicImage Picture(std::initializer_list<const char*> rows) {
    // The width comes from the first row, so there must be at least one row and no later row may
    // be shorter.
    const int h = int(rows.size()), w = int(std::strlen(*rows.begin()));
    Pixels px(w, h);
    int y = 0;
    for (const char* r : rows) {
        for (int x = 0; x < w; ++x) px.set(x, y, r[x] == '#');
        ++y;
    }
    CGraphicImageSource s;
    s.ReferenceHeight = 20;
    s.ReferenceRow = h;
    CGraphicImage g(Encode(px), s);
    // The expected values count pixels of the drawing, blank margins included, so the image must
    // keep the drawing's size.
    EXPECT_EQ(g.Image.GetWidth(), w);
    EXPECT_EQ(g.Image.GetHeight(), h);
    return g;
}

// Edges are inclusive, so 0 and 255 span the whole frame.
CFeatureDescriptor Descriptor(int kind, int direction, int left = 0, int top = 0, int right = 255,
                              int bottom = 255, int def = 99) {
    CFeatureDescriptor d;
    d.Kind = int8_t(kind);
    d.SetDirection(direction);
    d.Left = uint8_t(left);
    d.Top = uint8_t(top);
    d.Right = uint8_t(right);
    d.Bottom = uint8_t(bottom);
    d.Default = uint8_t(def);
    return d;
}

int Value(const CGraphicImage& g, int kind, int direction) {
    return CalculateDescriptorFeature(Descriptor(kind, direction), g);
}

class CFixedRating : public IDescriptorPatternRating {
public:
    explicit CFixedRating(int d) : m_d(d) {}
    bool RateCutOut(const CGraphicImage& cut, const CImageFeatures& f, int p1, int p2, int option,
                    int& difference) override {
        // The features must have been calculated and the cut-out must hold ink before the rating
        // is asked.
        EXPECT_EQ(f.IsCalculated, 1);
        EXPECT_FALSE(cut.Image.IsEmpty());
        seen = {p1, p2, option};
        difference = m_d;
        return true;
    }
    // Parameters and option of the latest call, for the test to compare.
    std::array<int, 3> seen{};

private:
    int m_d;
};

}  // namespace

TEST(DescriptorFeatures, MulDivRoundsHalvesAwayFromZero) {
    const struct {
        int64_t a, b, c, r;
    } cases[] = {{5, 1, 2, 3},   {-5, 1, 2, -3}, {5, -1, 2, -3}, {5, 1, -2, -3}, {7, 30, 14, 15},
                 {1, 1, 3, 0},   {2, 1, 3, 1},   {-2, 1, 3, -1}, {0, 9, 7, 0},
                 {int64_t(1) << 40, int64_t(1) << 40, int64_t(1) << 60, 1048576}};
    // The last case has a product of 2^80, too large for 64 bits, while its quotient 2^20 fits.
    for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.r) << c.a << " " << c.b << " " << c.c;
    EXPECT_THROW(MulDiv(1, 1, 0), Mrw::CInternalError);
}

TEST(DescriptorFeatures, StraightEdgeHasNoSlopeAndNoStep) {
    const CGraphicImage g = Picture({"..######..", "..######..", "..######..", "..######..", "..######..",
                                     "..######..", "..######..", "..######..", "..######..", "..######.."});
    // Along the columns the blank margins count as edge positions too, but they are equal at both
    // ends and cancel out.
    for (int direction = 0; direction < 4; ++direction) EXPECT_EQ(Value(g, 2, direction), 15) << direction;
    EXPECT_EQ(Value(g, 5, 0), 15);
    EXPECT_EQ(Value(g, 5, 2), 15);
    // The blank second column has the value 10 and the inked third one 0, so the step equals the
    // width: (10 + 10) * 30 / 20 = 30.
    EXPECT_EQ(Value(g, 5, 1), 30);  // along the columns the bar starts with a full step
    // A leaning edge: the left starts grow down the rows, the slope leaves 15.
    const CGraphicImage lean = Picture({"######....", ".######...", "..######..", "...######.", "....######",
                                        "....######", "...######.", "..######..", ".######...", "######...."});
    const CGraphicImage down = Picture({"######....", "######....", ".######...", ".######...", "..######..",
                                        "..######..", "...######.", "...######.", "....######", "....######"});
    EXPECT_EQ(Value(lean, 2, 0), 15);  // symmetric: no overall slope
    // The weighted sum of the starts is 80 and D is 165, so the value is 245 * 15 / 165 = 22.
    EXPECT_GT(Value(down, 2, 0), 15);
    // The largest step is 1, giving 16.5, which MulDiv rounds to 17.
    EXPECT_EQ(Value(down, 5, 0), MulDiv(1 + 10, 30, 20));
}

TEST(DescriptorFeatures, RectangleWithoutInk) {
    const CGraphicImage g = Picture({"##########", "##########", "..........", "..........", "..........",
                                     "..........", "..........", "..........", "..........", ".........."});
    // The lower half of the frame: rows 5..9 (top = 128 * 10 / 256).
    for (int direction = 0; direction < 4; ++direction) {
        const auto at = [&](int kind) {
            return int(CalculateDescriptorFeature(Descriptor(kind, direction, 0, 128, 255, 255), g));
        };
        EXPECT_EQ(at(0), 0);
        // All lines are blank and have the same profile value, so no distance is added up.
        EXPECT_EQ(at(6), 0) << direction;
        EXPECT_EQ(at(7), 0) << direction;
        EXPECT_EQ(at(8), 0) << direction;
        EXPECT_EQ(at(3), 30) << direction;
        EXPECT_EQ(at(9), 99);  // no ink: the default
    }
}

TEST(DescriptorFeatures, CentreOfGravityOfTheFirstAndLastLine) {
    const CGraphicImage top = Picture({"######", "......", "......", "......", "......", "......"});
    const CGraphicImage bottom = Picture({"......", "......", "......", "......", "......", "######"});
    // Kind 8 with direction 1 goes through the rows. All ink in the first row gives S - T = 36 - 6
    // = 30, which is limited to g = 29 and so reaches the top value.
    EXPECT_EQ(Value(top, 8, 1), 30);
    // Here S - T is 0, which is raised to f = 7, the bottom of the scale.
    EXPECT_EQ(Value(bottom, 8, 1), 0);
    // Direction 3 goes through the same rows as 1, in the same order, so the value does not
    // change.
    EXPECT_EQ(Value(top, 8, 3), 30);
    // Along the columns (directions 0 and 2): T = 6, S = 21, f = 7, g = 29, (15 - 7) * 30 / 22.
    EXPECT_EQ(Value(top, 8, 0), 11);
    const CGraphicImage leftColumn = Picture({"#.....", "#.....", "#.....", "#.....", "#.....", "#....."});
    EXPECT_EQ(Value(leftColumn, 8, 0), 30);
}

TEST(DescriptorFeatures, NotchesBumpsBreaksAndDensity) {
    const CGraphicImage notch = Picture({"##########", "##########", "...#######", "...#######", "##########",
                                         "##########", "##########", "##########", "##########", "##########"});
    EXPECT_EQ(Value(notch, 1, 0), MulDiv(3, 30, 10));  // left indentation of 3
    EXPECT_EQ(Value(notch, 1, 2), 0);                  // the right side is straight
    // The smallest start is already found in the first row, where there is no line before it to
    // rise from.
    EXPECT_EQ(Value(notch, 4, 0), 0);
    // The notch takes 2 rows of 3 pixels out of 100.
    EXPECT_EQ(Value(notch, 0, 0), MulDiv(94, 30, 100));
    const CGraphicImage bump = Picture({"...#######", "...#######", "##########", "##########", "...#######",
                                        "...#######", "...#######", "...#######", "...#######", "...#######"});
    // The smallest start, 0 in the third row, has starts of 3 on both sides.
    EXPECT_EQ(Value(bump, 4, 0), MulDiv(3, 30, 10));
    EXPECT_EQ(Value(bump, 1, 0), 0);
    // Two strokes that do not touch: the step between them is a break.
    const CGraphicImage broken = Picture({"####......", "####......", "####......", "####......", "####......",
                                          "......####", "......####", "......####", "......####", "......####"});
    // The runs [0, 4) and [6, 10) meet at a single pair of rows, and the starts there are 6 apart;
    // the ends, 4 and 10, differ by 6 as well.
    EXPECT_EQ(Value(broken, 6, 0), MulDiv(6, 30, 10));
    EXPECT_EQ(Value(broken, 6, 2), MulDiv(6, 30, 10));
    // Every row has ink, so the gap between the strokes is not a blank line to kind 3.
    EXPECT_EQ(Value(broken, 3, 0), 0);
    EXPECT_EQ(Value(broken, 7, 0), MulDiv(4, 30, 10));
}

TEST(DescriptorFeatures, SlantOfALeaningBar) {
    const CGraphicImage upright = Picture({"...####...", "...####...", "...####...", "...####...", "...####...",
                                           "...####...", "...####...", "...####...", "...####...", "...####..."});
    const CGraphicImage leaning = Picture({"......####", "......####", ".....####.", ".....####.", "...####...",
                                           "...####...", ".####.....", ".####.....", "####......", "####......"});
    EXPECT_EQ(Value(upright, 9, 0), 0);
    // The covariance of column and row weight is 6.4 here, so 8 * 6.4 of the area 100 gives about
    // 15.
    EXPECT_GT(Value(leaning, 9, 0), 0);
}

TEST(DescriptorFeatures, RectangleOutsideTheImageGivesTheDefault) {
    // A tall image: the frame is 10 wide, the image 4, centred; the frame's left part misses it.
    const CGraphicImage g = Picture({"####", "####", "####", "####", "####", "####", "####", "####", "####",
                                     "####", "####", "####", "####", "####", "####", "####", "####", "####",
                                     "####", "####", "####", "####", "####", "####", "####", "####", "####",
                                     "####", "####", "####"});
    // The positions below depend on this frame width: the image takes up columns 3 to 6 of it.
    ASSERT_EQ(g.HorizontalScale, 10);
    // The rectangle ends at frame column 3, just where the image begins, so nothing is left after
    // clipping.
    EXPECT_EQ(CalculateDescriptorFeature(Descriptor(0, 0, 0, 0, 60, 255, 42), g), 42);
    // The full frame is clipped to the image, which is solid ink; the empty margins of the frame
    // do not lower the density.
    EXPECT_EQ(CalculateDescriptorFeature(Descriptor(0, 0, 0, 0, 255, 255, 42), g), 30);
    // Thinner than 2 pixels after clipping.
    EXPECT_EQ(CalculateDescriptorFeature(Descriptor(0, 0, 0, 0, 255, 5, 42), g), 42);
}

TEST(DescriptorFeatures, PatternEstimateThroughTheRating) {
    const CGraphicImage g = Picture({"##########", "##########", "##......##", "##......##", "##......##",
                                     "##......##", "##......##", "##......##", "##########", "##########"});
    CFeatureDescriptor d = Descriptor(10, 0);
    // One value does not fit in a byte and the other is negative, so both must arrive as signed
    // 16-bit numbers.
    d.Parameter1 = 300;
    d.Parameter2 = -4;
    // -5000 is clamped to -1500 and gives 0, while 99 and 100 lie on either side of a step.
    for (const auto& [difference, value] : {std::pair{0, 15}, {1500, 30}, {-5000, 0}, {99, 15}, {100, 16}}) {
        CFixedRating rating(difference);
        EXPECT_EQ(CalculateDescriptorFeature(d, g, &rating, 7), value) << difference;
        EXPECT_EQ(rating.seen, (std::array<int, 3>{300, -4, 7}));
    }
    CNoPatternRating none;
    EXPECT_EQ(CalculateDescriptorFeature(d, g, &none), 99);
    // No ink in the cut-out.
    CFixedRating rating(0);
    // The rectangle covers rows and columns 3 to 6, inside the hollow of the drawing, so the
    // default is returned before the rating is called.
    EXPECT_EQ(CalculateDescriptorFeature(Descriptor(10, 0, 80, 80, 170, 170), g, &rating), 99);
    EXPECT_THROW(CalculateDescriptorFeature(d, g, nullptr), Mrw::CInternalError);
}

TEST(DescriptorFeatures, KindOrDirectionOutOfRangeIsAnInternalError) {
    const CGraphicImage g = Picture({"####", "####", "####", "####"});
    EXPECT_THROW(CalculateDescriptorFeature(Descriptor(11, 0), g), Mrw::CInternalError);
    EXPECT_THROW(CalculateDescriptorFeature(Descriptor(-1, 0), g), Mrw::CInternalError);
    EXPECT_THROW(CalculateDescriptorFeature(Descriptor(2, 4), g), Mrw::CInternalError);
    // SetDirection stores -1 as the byte 0xFF, and Direction reads it back as -1 because it
    // converts to a signed byte.
    EXPECT_THROW(CalculateDescriptorFeature(Descriptor(5, -1), g), Mrw::CInternalError);
    EXPECT_NO_THROW(CalculateDescriptorFeature(Descriptor(0, 9), g));  // density has no direction
}
