// Tests of the queries on contour parts and connected contours: the contour tree of rendered
// glyphs against OpenCV's contour tracing, the pixel searches with their ties, and the cyclic
// parts.
#include <gtest/gtest.h>

#include <opencv2/imgproc.hpp>

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/Spl/GuardedOperations.h"

namespace {

using namespace ContourEntries;
using TPartRef = Mrw::CPtr<CImageContourPart>;
using TSingleRef = Mrw::CPtr<CSingleContourPart>;
using TContourRef = Mrw::CPtr<CConnectedContour>;
using TImageRef = Mrw::CPtr<CRecognizerImage>;

// Hands the part out as the base type, so the result can go straight into Push<TPartRef>. The
// image that owns c must stay referenced by the caller, since c is a raw pointer here.
TPartRef Whole(CContour* c) {
    return TPartRef(new CSingleContourPart(c));
}

// (hole, left, top, right, bottom) of the pixels a contour runs through.
using TKey = std::tuple<bool, int, int, int, int>;

// Each contour of the image is paired with an OpenCV contour by kind and pixel rectangle. The
// pairing then carries OpenCV's parent links over, so that counts of children and the containment
// of pairs can be compared without relying on the order in which either side lists its contours.
TEST(SplContourPartQueries, TheContourTreeOfGlyphsIsOpenCVs) {
    const char* const fonts[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/truetype/liberation2/LiberationSerif-Regular.ttf"};
    for (const char* font : fonts)
        for (const char* glyph : {"o", "l", "B", "8", "%"}) {
            // Names the glyph and the font in a failure message, as the assertions below are
            // shared by ten combinations.
            SCOPED_TRACE(std::string(glyph) + " " + font);
            const LumenRender::SBitImage bits = RenderGlyph(glyph, font);
            // A glyph that rendered to nothing ends the test here, before a matrix of width 0 is
            // built. An ASSERT leaves the whole test, so the remaining glyphs and fonts are not
            // tried either.
            ASSERT_GT(bits.width, 0);

            // OpenCV's tree: contours at an even depth run round ink, at an odd depth round holes.
            cv::Mat mat(bits.height, bits.width, CV_8UC1);
            for (int y = 0; y < bits.height; ++y)
                for (int x = 0; x < bits.width; ++x)
                    mat.at<uint8_t>(y, x) = bits.At(x, y) ? 255 : 0;
            std::vector<std::vector<cv::Point>> cvContours;
            std::vector<cv::Vec4i> hierarchy;
            // CHAIN_APPROX_NONE keeps each boundary pixel. OpenCV traces a hole along the ink
            // pixels round it, not along the empty ones, which is why its rectangles can be
            // compared with GetPixelRect below.
            cv::findContours(mat, cvContours, hierarchy, cv::RETR_TREE, cv::CHAIN_APPROX_NONE);
            std::map<TKey, int> cvByKey;
            std::vector<int> depth(cvContours.size()), children(cvContours.size());
            for (size_t i = 0; i < cvContours.size(); ++i) {
                // Element 3 of a hierarchy entry is the parent's index, negative at the top level.
                // For an "o" the outline gets depth 0 and one child, its hole depth 1 and none.
                // Only direct children are counted.
                for (int p = hierarchy[i][3]; p >= 0; p = hierarchy[size_t(p)][3]) ++depth[i];
                if (hierarchy[i][3] >= 0) ++children[size_t(hierarchy[i][3])];
                const cv::Rect r = cv::boundingRect(cvContours[i]);
                // cv::Rect holds a width, while the key holds the last column and row: x 3 and
                // width 5 give right 7. The hole flag is needed because a ring one pixel thick has
                // the same pixel rectangle for its outline and its hole. Two contours of one kind
                // with equal rectangles would overwrite each other.
                cvByKey[{depth[i] % 2 == 1, r.x, r.y, r.x + r.width - 1, r.y + r.height - 1}] =
                    int(i);
            }
            // Starts at the parent of d, so a contour is not its own ancestor. The containment
            // entry follows the same strict rule when both operands are one contour.
            auto isAncestor = [&](int a, int d) {
                for (int p = hierarchy[size_t(d)][3]; p >= 0; p = hierarchy[size_t(p)][3])
                    if (p == a) return true;
                return false;
            };

            // Ours, through the entries: every contour of the image, inner ones included.
            const TImageRef image = ImageOfBits(bits);
            // Slot 10 gives the contours at all depths and slot 9 the outer ones. Both return
            // sets, from which parts are later read by index.
            const Mrw::CPtr<CMultipleContourParts> all = Values<22>(10, Push<TImageRef>(image))[0];
            const int outerCount = Values<22>(9, Push<TImageRef>(image))[0]->GetContourCount();
            // Must hold before matching: a contour missing on our side would otherwise go
            // unnoticed, because the loop below looks up ours in OpenCV's map and not the reverse.
            ASSERT_EQ(all->GetContourCount(), int(cvContours.size()));
            int cvOuter = 0;
            // Adds 1 for an even depth, as the comparison is evaluated before the addition. A
            // positive area is the matching sign of an ink outline on our side.
            for (int d : depth) cvOuter += d % 2 == 0;
            int ours = 0;
            for (int i = 0; i < all->GetContourCount(); ++i)
                ours += all->GetWholeContour(i).GetContour()->GetArea() > 0;
            EXPECT_EQ(ours, cvOuter);
            // Not an equality: ink lying inside a hole also has a positive area but is not an
            // outer contour.
            EXPECT_LE(outerCount, ours);

            // Maps our index to OpenCV's. It is filled completely by the first loop, and the loop
            // over pairs after it depends on that.
            std::vector<int> match(size_t(all->GetContourCount()));
            // 0 means not yet known. The first contour with a nonzero OpenCV area fixes it to 1 or
            // -1, and later ones must agree.
            int areaRelation = 0;
            for (int i = 0; i < all->GetContourCount(); ++i) {
                const TContourRef c(new CConnectedContour(all->GetWholeContour(i).GetContour()));
                const CContour& contour = *c->GetContour();
                const bool hole = !Value<3>(78, Push<TContourRef>(c));
                const CImageRect r = contour.GetPixelRect();
                const auto found = cvByKey.find({hole, r.left, r.top, r.right, r.bottom});
                // Has to be an ASSERT, since the next line dereferences the iterator.
                ASSERT_NE(found, cvByKey.end())
                    << "no OpenCV contour at " << r.left << "," << r.top;
                const int k = found->second;
                match[size_t(i)] = k;
                EXPECT_EQ(Value<2>(29, Push<TContourRef>(c)), contour.GetArea());
                // With the operand 0 this count leaves no child out, so it must equal the plain
                // count of slot 28.
                EXPECT_EQ(Value<2>(30, Push<TContourRef, CFixedNumber>(c, CFixedNumber(0))),
                          children[size_t(k)]);
                EXPECT_EQ(Value<2>(28, Push<TContourRef>(c)), children[size_t(k)]);
                EXPECT_EQ(Value<3>(77, Push<TContourRef>(c)), children[size_t(k)] > 0);
                EXPECT_EQ(Values<22>(1, Push<TContourRef>(c))[0]->GetContourCount(),
                          children[size_t(k)]);
                // The crack rectangle: the pixels' for ink, one wider on each side for a hole.
                const int grow = hole ? -2 : 0;
                // Lengths are fixed-point numbers in units of 1/1024. Pixels from column 0 to 4
                // give 5 * 1024 = 5120 for ink, but (5 - 2) * 1024 = 3072 for a hole, the width of
                // the empty space itself.
                EXPECT_EQ(Value<5>(61, Push<TContourRef>(c)).value,
                          (r.right - r.left + 1 + grow) * 1024);
                EXPECT_EQ(Value<5>(60, Push<TContourRef>(c)).value,
                          (r.bottom - r.top + 1 + grow) * 1024);
                // Our area and OpenCV's oriented area keep one sign relation over all contours.
                const double cvArea = cv::contourArea(cvContours[size_t(k)], true);
                // OpenCV measures through pixel centres, so a contour one pixel thick can have
                // area 0 and no sign to compare.
                if (cvArea != 0) {
                    const int relation = (cvArea > 0) == (contour.GetArea() > 0) ? 1 : -1;
                    if (areaRelation == 0) areaRelation = relation;
                    EXPECT_EQ(relation, areaRelation);
                }
            }
            // Runs over ordered pairs, including a contour with itself, so both the direction of
            // the relation and its strictness are checked. The operands are built anew for each
            // pair, so even for i == j they are two different objects on one contour.
            for (int i = 0; i < all->GetContourCount(); ++i)
                for (int j = 0; j < all->GetContourCount(); ++j) {
                    const TContourRef a(
                        new CConnectedContour(all->GetWholeContour(i).GetContour()));
                    const TContourRef b(
                        new CConnectedContour(all->GetWholeContour(j).GetContour()));
                    // The entry asks whether a lies inside b, so b's match goes first as the
                    // ancestor and a's second.
                    EXPECT_EQ(Value<3>(76, Push<TContourRef, TContourRef>(a, b)),
                              isAncestor(match[size_t(j)], match[size_t(i)]))
                        << i << " in " << j;
                }
        }
}

// The rows of a ring: 16 boundary pixels round a 3 x 3 hole.
const std::vector<std::string> kRing = {"#####", "#...#", "#...#", "#...#", "#####"};

// The ring's symmetry produces ties on purpose. Starting the part at a different pixel changes
// which of the equals comes first, and the result has to follow it.
TEST(SplContourPartQueries, SearchesKeepTheFirstOfEquals) {
    Mrw::CPtr<CContourImage> image(new CContourImage(ContourTest::FromRows(kRing), true));
    CContour* c = image->GetFirstChild();
    const int n = c->GetPixelCount();
    // From the hole's centre the four side middles are equally near: each start of the walk
    // finds the first of them after it.
    const CImagePoint centre(2, 2);
    std::vector<int> middles;
    for (int i = 0; i < n; ++i) {
        const CShortPair p = c->GetPixels()[i];
        // True when exactly one coordinate is 2: (2, 0), (4, 2), (2, 4) and (0, 2), each at
        // distance 2 from the centre. Corners fail both comparisons.
        if ((p.x == 2) != (p.y == 2)) middles.push_back(i);
    }
    ASSERT_EQ(middles.size(), 4u);
    for (int m : middles) {
        // The part starts at m and runs round to the pixel before it, so it covers the whole
        // contour with m as its first pixel. With 16 pixels and m = 6 it is 6 to 15, then 0 to 5.
        // For m = 0 the end has to be 15, as -1 is no index.
        const TPartRef part(new CSingleContourPart(c, m, m == 0 ? n - 1 : m - 1));
        EXPECT_EQ(PixelIndex(9, Push<TPartRef, CImagePoint>(part, centre), c), m);
        // The same search with its operands in the other order.
        EXPECT_EQ(PixelIndex(2, Push<CImagePoint, TPartRef>(centre, part), c), m);
    }
    const TPartRef whole = Whole(c);
    // Turns the -1 of a search without result into a default point, so that no pixel is looked up
    // at a negative index.
    const auto pointOf = [&](int index) {
        return index < 0 ? CImagePoint() : GetCheckedObjectItem(CContourPixel(c, index));
    };
    // A ray along row 2 from the hole hits the right side; one along row -1 grazes the top
    // row a pixel away and finds nothing.
    EXPECT_EQ(pointOf(PixelIndex(11, Push<TPartRef, CImagePoint, int32_t>(whole, centre, 0))),
              CImagePoint(4, 2));
    EXPECT_EQ(PixelIndex(11, Push<TPartRef, CImagePoint, int32_t>(whole, CImagePoint(-3, -1), 0)),
              -1);
    // The sector from 170 to 190 degrees looks left across 180; given as 170 to -170 (the
    // first above the second) it is all round but the narrow wedge between them to the right.
    EXPECT_EQ(pointOf(PixelIndex(
                  12, Push<TPartRef, CImagePoint, int32_t, int32_t>(whole, centre, 170, 190))),
              CImagePoint(0, 2));
    const CImagePoint reflex = pointOf(
        PixelIndex(12, Push<TPartRef, CImagePoint, int32_t, int32_t>(whole, centre, 170, -170)));
    // These three are equally near, and the test leaves open which one is returned; the right
    // side's (4, 2) would fail.
    EXPECT_TRUE(reflex == CImagePoint(0, 2) || reflex == CImagePoint(2, 0) ||
                reflex == CImagePoint(2, 4));
    EXPECT_EQ(pointOf(PixelIndex(
                  12, Push<TPartRef, CImagePoint, int32_t, int32_t>(whole, centre, -10, 10))),
              CImagePoint(4, 2));
    // Direction 90 points down, as y grows downwards. Several pixels of the bottom row are equally
    // far, so just the row is checked.
    EXPECT_EQ(pointOf(PixelIndex(13, Push<TPartRef, int32_t>(whole, 90))).y, 4);
    // The rectangle lies outside the 5 x 5 ring. Having no candidate is an ordinary result, -1,
    // whereas the undefined direction below raises an error.
    EXPECT_EQ(
        PixelIndex(14, Push<TPartRef, int32_t, CImageRect>(whole, 0, CImageRect(10, 10, 12, 12))),
        -1);
    EXPECT_TRUE(Raises<15>(13, Push<TPartRef, int32_t>(whole, kUndefinedDirection), kCheck, 36));
    // A null part is reported once every operand has been read.
    EXPECT_TRUE(Raises<15>(9, Push<TPartRef, CImagePoint>(TPartRef(), centre), "Object", 273));
}

TEST(SplContourPartQueries, CyclicPartsAndTheirMeasures) {
    Mrw::CPtr<CContourImage> image(
        new CContourImage(ContourTest::FromRows({"####", "####", "####"}), true));
    CContour* c = image->GetFirstChild();
    // The indices in this test are written for exactly 10 pixels, so another count makes the rest
    // meaningless.
    ASSERT_EQ(c->GetPixelCount(), 10);
    // The end lies before the start, so the part wraps past index 9 and holds six pixels: 7, 8, 9,
    // 0, 1, 2.
    const TPartRef wrapping(new CSingleContourPart(c, 7, 2));
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(Value<3>(75, Push<TPartRef, CContourPixel>(wrapping, CContourPixel(c, i))),
                  i >= 7 || i <= 2)
            << i;
    const TSingleRef single(new CSingleContourPart(c, 7, 2));
    EXPECT_EQ(PixelIndex(15, Push<TSingleRef>(single), c), 7);
    EXPECT_EQ(PixelIndex(16, Push<TSingleRef>(single), c), 2);
    // The operand is a fraction of the way along the part, with 1024 for the far end. Half of the
    // five steps from 7 to 2 is 2.5, rounded to 3, and 7 + 3 wraps to 0.
    EXPECT_EQ(PixelIndex(17, Push<TSingleRef, CFixedNumber>(single, CFixedNumber(1024)), c), 2);
    EXPECT_EQ(PixelIndex(17, Push<TSingleRef, CFixedNumber>(single, CFixedNumber(512)), c),
              0);  // 2.5 rounds up
    // The smallest value above the full length already raises, so the fraction is not clamped to
    // the end.
    EXPECT_TRUE(
        Raises<15>(17, Push<TSingleRef, CFixedNumber>(single, CFixedNumber(1025)), kCheck, 36));
    EXPECT_TRUE(Raises<15>(15, Push<TSingleRef>(TSingleRef(new CSingleContourPart())), kCheck, 36));

    EXPECT_EQ(Value<5>(45, Push<TPartRef>(wrapping)).value, wrapping->GetLength() * 1024);
    EXPECT_TRUE(Value<3>(74, Push<TPartRef>(wrapping)));
    EXPECT_FALSE(Value<3>(74, Push<TPartRef>(TPartRef(new CSingleContourPart()))));
    // An empty contour is answered with -1 in fixed point here and not with an error.
    EXPECT_EQ(Value<5>(43, Push<TPartRef>(TPartRef(new CConnectedContour()))).value, -1024);
    const TContourRef contour(new CConnectedContour(c));
    EXPECT_FALSE(Value<3>(76, Push<TContourRef, TContourRef>(contour, contour)));
    // A contour that is missing altogether raises, which keeps it apart from the plain false of
    // the line above.
    EXPECT_TRUE(
        Raises<3>(76, Push<TContourRef, TContourRef>(contour, TContourRef(new CConnectedContour())),
                  kCheck, 36));
    // The block's outline crosses a vertical line through it twice, a line beside it never.
    EXPECT_EQ(
        Value<2>(27, Push<TContourRef, CImageLine>(contour, CImageLine(CImagePoint(1, 0), 90))), 2);
    // The same vertical line with its direction reversed has to give the same count.
    EXPECT_EQ(
        Value<2>(27, Push<TContourRef, CImageLine>(contour, CImageLine(CImagePoint(1, 0), -90))),
        2);
    // Row 7 lies below the block's rows 0 to 2.
    EXPECT_EQ(
        Value<2>(27, Push<TContourRef, CImageLine>(contour, CImageLine(CImagePoint(9, 7), 180))),
        0);
    EXPECT_EQ(
        Value<2>(27, Push<TContourRef, CImageLine>(contour, CImageLine(CImagePoint(0, 1), 0))), 2);
    // The directions along the axes are accepted above; a slanted one raises.
    EXPECT_TRUE(Raises<2>(
        27, Push<TContourRef, CImageLine>(contour, CImageLine(CImagePoint(1, 0), 45)), kCheck, 36));
}

// Each single part entry calls its contour service with its own flag, operands and scale; on
// the outline of a "B" the two flags give different answers, so a swap shows.
TEST(SplContourPartQueries, SinglePartEntriesCallTheirServices) {
    const TImageRef image =
        ImageOfBits(RenderGlyph("B", "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"));
    CContour* c = image->GetContourImage().GetFirstChild();
    const int n = c->GetPixelCount();
    // Makes sure the part from n / 8 to n / 2 is long enough to take in some of the letter's
    // shape. For n = 160 it runs from pixel 20 to 80, without wrapping.
    ASSERT_GT(n, 100);
    const TSingleRef part(new CSingleContourPart(c, n / 8, n / 2));
    const CSingleContourPart& p = *part;
    // In fixed point these are -1 and 1. The first is what the services receive when the entry
    // itself has no limit operand, as for slots 47, 48 and 62.
    const CFixedNumber none(-1024), limit(1024);
    // Collected over the four directions, because the two flags may well agree in some of them;
    // one difference is enough to expose a swap.
    bool flagsDiffer = false;
    for (int32_t d : {0, 90, 180, -90}) {
        SCOPED_TRACE(d);
        const auto length = [&](int slot) {
            return Value<5>(slot, Push<TSingleRef, int32_t>(part, d)).value;
        };
        EXPECT_EQ(length(46), GetProfileValleyDepth(p, d).value);
        // The mouth width is scaled here because the service counts in whole units, while the
        // depths are fixed-point already and compare by their raw value.
        EXPECT_EQ(length(51), GetValleyMouthWidth(p, d) * 1024);
        EXPECT_EQ(length(52), GetDeepestValleyDepth(p, d, false).value);
        EXPECT_EQ(length(53), GetDeepestValleyDepth(p, d, true).value);
        EXPECT_EQ(length(56), GetValleyMouthWidth(p, d, false) * 1024);
        EXPECT_EQ(length(57), GetValleyMouthWidth(p, d, true) * 1024);
        // turn selects both the slot of a pair and the flag of the service, so slots 25 and 18 go
        // with false, 26 and 19 with true.
        for (int turn : {0, 1}) {
            EXPECT_EQ(Value<2>(25 + turn,
                               Push<TSingleRef, int32_t, CFixedNumber>(part, d, CFixedNumber(0))),
                      CountProfileValleys(p, d, CFixedNumber(0), turn != 0));
            // There may be no valley in a direction. The service then returns an undefined pixel,
            // which must correspond to the -1 of PixelIndex.
            const CContourPixel bottom = GetDeepestValleyPixel(p, d, turn != 0);
            EXPECT_EQ(PixelIndex(18 + turn, Push<TSingleRef, int32_t>(part, d)),
                      bottom.IsDefined() ? bottom.index : -1);
        }
        flagsDiffer |= length(52) != length(53);
        // Any point would do, since the entry and the service get the same one. The casts are
        // there because the halves are int and the point is given 16-bit coordinates.
        const CImagePoint centre(int16_t(c->GetCrackRect().right / 2),
                                 int16_t(c->GetCrackRect().bottom / 2));
        const CContourPixel withDirection = p.GetNearestPixelWithDirection(centre, d);
        EXPECT_EQ(PixelIndex(10, Push<TPartRef, CImagePoint, int32_t>(TPartRef(part), centre, d)),
                  withDirection.IsDefined() ? withDirection.index : -1);
    }
    EXPECT_TRUE(flagsDiffer);
    const auto measure = [&](int slot) { return Value<5>(slot, Push<TSingleRef>(part)).value; };
    EXPECT_EQ(measure(47), GetConcavityDepth(p, false, none).value);
    EXPECT_EQ(measure(48), GetConcavityDepth(p, true, none).value);
    // Without a difference here the two checks above would also pass with the slots swapped.
    EXPECT_NE(measure(47), measure(48));
    EXPECT_EQ(Value<5>(54, Push<TSingleRef, CFixedNumber>(part, limit)).value,
              GetConcavityDepth(p, false, limit).value);
    EXPECT_EQ(Value<5>(55, Push<TSingleRef, CFixedNumber>(part, limit)).value,
              GetConcavityDepth(p, true, limit).value);
    EXPECT_EQ(measure(49), GetChordDeviationNegative(p).value);
    EXPECT_EQ(measure(50), GetChordDeviationPositive(p).value);
    EXPECT_EQ(measure(58), GetCentroidX(p).value);
    EXPECT_EQ(measure(59), GetCentroidY(p).value);
    const TContourRef whole(new CConnectedContour(c));
    EXPECT_EQ(Value<5>(62, Push<TContourRef>(whole)).value,
              GetContourConcavityDepth(*whole, none).value);
    EXPECT_EQ(Value<5>(63, Push<TContourRef, CFixedNumber>(whole, limit)).value,
              GetContourConcavityDepth(*whole, limit).value);
    // The extent is a distance between pixels, without the + 1 of the crack height in slot 60:
    // rows 0 to 9 give 9 * 1024 here and 10 * 1024 there.
    EXPECT_EQ(Value<5>(44, Push<TPartRef, int32_t>(TPartRef(whole), 90)).value,
              (c->GetPixelRect().bottom - c->GetPixelRect().top) * 1024);
    // The area between a side of a block and its chord: a straight part has none.
    Mrw::CPtr<CContourImage> block(
        new CContourImage(ContourTest::FromRows({"#####", "#####"}), true));
    CContour* b = block->GetFirstChild();
    const TSingleRef side(new CSingleContourPart(b, 0, 2));
    EXPECT_EQ(Value<4>(35, Push<TSingleRef>(side)).value, GetChordArea(*side).value);
    // Pins the value itself, since comparing entry and service alone would also pass if both were
    // wrong in the same way.
    EXPECT_EQ(Value<4>(35, Push<TSingleRef>(side)).value, 0);
}

}  // namespace
