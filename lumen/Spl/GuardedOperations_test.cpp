// Tests of the guarded entry points that compiled programs call: decisions move once, features
// scale as our rules say, names compare exactly, and the part entries keep their fractions,
// children and nearest pixels right.
#include "lumen/Spl/GuardedOperations.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lumen/Spl/ContourEntries_test.h"
#include "lumen/Spl/SplTest_test.h"
#include "lumen/VidOvide/contours/ContourTestUtil_test.h"

namespace {

using SplTest::RaisesInternalError;

// Name that a failed interpreter check reports. The tests below pair it with number 36, which sets
// it apart from the "Object" and decision reports.
const char* const kCheck = "VidOvide/InterpreterCheck";

// A filled square of side n: its one contour has 4n - 4 boundary pixels.
Mrw::CPtr<CContourImage> Square(int n) {
    // Builds n rows of n ink characters, so the image has no background pixel and its one contour
    // has no children. For n = 26 that gives 4 * 26 - 4 = 100 boundary pixels.
    return Mrw::CPtr<CContourImage>(new CContourImage(
        ContourTest::FromRows(std::vector<std::string>(size_t(n), std::string(size_t(n), '#'))),
        true));
}

TEST(SplGuardedOperations, ADecisionMovesOutOfDontKnowOnce) {
    CStructFirstLevelDecision approved;
    // The setters answer false on success too, so the result says nothing about the outcome; the
    // state read afterwards does.
    EXPECT_FALSE(SetApproved(approved));
    EXPECT_EQ(approved.state, FLD_Approved);
    EXPECT_TRUE(RaisesInternalError([&] { SetApproved(approved); },
                                    "VidOvide/StructFirstLevelDecision", 63));
    // The report number follows the setter that was called, not the state it found: rejecting an
    // approved decision gives 55, approving it again gives 63.
    EXPECT_TRUE(RaisesInternalError([&] { SetRejected(approved); },
                                    "VidOvide/StructFirstLevelDecision", 55));
    // Both refused calls raised before their assignment, so the first verdict still stands.
    EXPECT_EQ(approved.state, FLD_Approved);

    CStructFirstLevelDecision rejected;
    EXPECT_FALSE(SetRejected(rejected));
    EXPECT_EQ(rejected.state, FLD_Rejected);
    EXPECT_TRUE(RaisesInternalError([&] { SetApproved(rejected); },
                                    "VidOvide/StructFirstLevelDecision", 63));
    EXPECT_EQ(rejected.state, FLD_Rejected);
}

// No interpretation log exists in this test program: the appends do not need one.
TEST(SplGuardedOperations, FeaturesAreAppendedScaled) {
    CDiffFeaturesVector v;
    // 46080 is 45 degrees in 1024ths: 46080 * 256 / 90 = 131072. An input of 1 gives 256 / 90 =
    // 2.84, cut to 2; a shift or floor instead of the division would turn -1 into -3 rather than
    // -2.
    AppendAngleFeature(v, 46080);
    AppendAngleFeature(v, -46080);
    AppendAngleFeature(v, 1);
    AppendAngleFeature(v, 92160);
    AppendAngleFeature(v, -1);  // -256 / 90 toward zero
    // Integer features scale by 256, so 3 becomes 768 and -1 becomes -256, while AppendFeature
    // below stores 777 unscaled.
    AppendIntegerFeature(v, 3);
    AppendIntegerFeature(v, -1);
    AppendFeature(v, CFixedNumber(777));
    AppendUndefinedFeature(v);
    // Expected values in the order of the appends. INT32_MIN is the undefined mark; the saturating
    // appends stop at -0x7FFFFFFF and so cannot produce it.
    const std::vector<int32_t> expected = {131072, -131072, 2,   262144,   -2,
                                           768,    -256,    777, INT32_MIN};
    // Asserted rather than expected, because the loop below indexes the vector by the size of the
    // expected list.
    ASSERT_EQ(v.features.GetSize(), int(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(v.features[int(i)], expected[i]) << i;
    // Past the ten held in place the vector grows and keeps every feature.
    for (int i = 0; i < 30; ++i) AppendFeature(v, CFixedNumber(i));
    // 9 features plus 30 make 39, so the last one, i = 29, sits at index 9 + 29 = 38.
    EXPECT_EQ(v.features.GetSize(), 39);
    EXPECT_EQ(v.features[38], 29);
    EXPECT_EQ(v.features[0], 131072);
}

TEST(SplGuardedOperations, TextTypeNamesCompareExactly) {
    // The near misses matter here: "italic" and "BOLD" catch a comparison that ignores case,
    // "Italics" one that only tests a prefix, and the empty name must match no word.
    const struct {
        const char16_t* name;
        bool italic, bold, typewriter;
    } cases[] = {{u"Italic", true, false, false},   {u"italic", false, false, false},
                 {u"Italics", false, false, false}, {u"Bold", false, true, false},
                 {u"BOLD", false, false, false},    {u"Typewriter", false, false, true},
                 {u"", false, false, false}};
    for (const auto& c : cases) {
        // The name tests read only the text type name, so a context without an image is enough.
        CCalligraphAnalyzerContext context(
            nullptr, Mrw::CUnicodeString(std::u16string_view(c.name)), nullptr, nullptr, nullptr);
        EXPECT_EQ(IsItalicName(context), c.italic);
        EXPECT_EQ(IsBoldStyleName(context), c.bold);
        EXPECT_EQ(IsTypewriterName(context), c.typewriter);
        EXPECT_FALSE(IsNormalName(context) || IsPrinterName(context) || IsUnderlineName(context));
    }
    CCalligraphAnalyzerContext context(nullptr, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr,
                                       nullptr);
    EXPECT_TRUE(IsNormalName(context));
    // The first string is added before the second, so index 1 must hold "b"; the size of 2 also
    // shows that the list started empty.
    AppendObjectPair(context, Mrw::CUnicodeString(u"a"), Mrw::CUnicodeString(u"b"));
    ASSERT_EQ(context.GetStrings().GetSize(), 2);
    EXPECT_EQ(context.GetStrings()[1].View(), u"b");
    SetContextNumber(context, CFixedNumber(5));
    EXPECT_EQ(context.Number().value, 5);
    // This context was built with a null image, which is reported as a null object before the
    // contour image is asked for.
    EXPECT_TRUE(RaisesInternalError([&] { GetCheckedInnerObject(context); }, "Object", 266));
}

TEST(SplGuardedOperations, ThePixelAtAFractionWrapsRoundTheContour) {
    Mrw::CPtr<CContourImage> image = Square(26);
    CContour* c = image->GetFirstChild();
    // The indexes expected below hold only for a count of 100, since the entry takes its result
    // modulo the pixel count.
    ASSERT_EQ(c->GetPixelCount(), 100);
    // The end is inclusive and the part passes index 0: pixels 90 to 99 and then 0 to 9.
    const CSingleContourPart wrapping(c, 90, 9);  // 20 pixels
    // With n = 20 the offset is (19t + 512) >> 10. For t = 511 that is 10221 >> 10 = 9, index 99;
    // for t = 512 it is 10240 >> 10 = 10, index 100 modulo 100 = 0. The first rounding step lies
    // between t = 26 (1006, offset 0) and t = 27 (1025, offset 1).
    const struct {
        int32_t t;
        int index;
    } cases[] = {{1024, 9}, {0, 90}, {512, 0}, {511, 99}, {26, 90}, {27, 91}};
    for (const auto& k : cases)
        EXPECT_EQ(GetPartPixelAtFixed(wrapping, CFixedNumber(k.t)).index, k.index) << k.t;
    // Only the contour is passed when the pixel is made, yet the pixel must also refer to the
    // image that contour belongs to.
    EXPECT_EQ(GetPartPixelAtFixed(wrapping, CFixedNumber(1024)).image.Get(), image.Get());
    // Both ends of the range are inclusive, so these are the nearest values that must fail.
    for (int32_t t : {-1, 1025})
        EXPECT_TRUE(RaisesInternalError([&] { GetPartPixelAtFixed(wrapping, CFixedNumber(t)); },
                                        kCheck, 36))
            << t;
    // The fraction 0 is in range, so it is the part's missing contour that fails the check.
    EXPECT_TRUE(RaisesInternalError(
        [&] { GetPartPixelAtFixed(CSingleContourPart(), CFixedNumber(0)); }, kCheck, 36));
}

TEST(SplGuardedOperations, ChildContoursBySize) {
    // Holes of 1 x 1, 2 x 1 and 3 x 3 pixels.
    Mrw::CPtr<CContourImage> image(new CContourImage(ContourTest::FromRows({
                                                         "###########",
                                                         "#.##..#...#",
                                                         "#######...#",
                                                         "#######...#",
                                                         "###########",
                                                     }),
                                                     true));
    CConnectedContour outer(image->GetFirstChild());
    EXPECT_EQ(GetCheckedChildCount(outer), 3);
    EXPECT_TRUE(HasChildContours(outer));
    // The larger sides are 1, 2 and 3 pixels, or 1024, 2048 and 3072 when scaled. The comparison
    // is strict, so a threshold equal to a side leaves that hole out: 1024 keeps two holes and
    // 2048 keeps one.
    EXPECT_EQ(CountLargeChildContours(outer, CFixedNumber(0)), 3);
    EXPECT_EQ(CountLargeChildContours(outer, CFixedNumber(1024)), 2);
    EXPECT_EQ(CountLargeChildContours(outer, CFixedNumber(2048)), 1);
    // 3071 and 3072 lie on either side of the largest hole's scaled side, 3 * 1024 = 3072.
    EXPECT_TRUE(HasLargeChildContour(outer, CFixedNumber(3071)));
    EXPECT_FALSE(HasLargeChildContour(outer, CFixedNumber(3072)));
    EXPECT_TRUE(HasPositiveContourArea(outer));
    // 11 columns by 5 rows make 55; taking off the holes' 1 + 2 + 9 pixels would give 43.
    EXPECT_EQ(GetContourArea(outer), 55);  // the contour's own area, its holes not taken off
    CConnectedContour hole(image->GetFirstChild()->GetFirstChild());
    EXPECT_FALSE(HasChildContours(hole));
    EXPECT_FALSE(HasPositiveContourArea(hole));
    // Only the contours are compared, not the extents, so a short stretch counts as the same
    // object as the whole contour it lies on.
    EXPECT_TRUE(IsSameInterpreterObject(outer, CSingleContourPart(outer.GetContour(), 3, 4)));
    EXPECT_FALSE(IsSameInterpreterObject(outer, hole));

    const CConnectedContour empty;
    EXPECT_TRUE(RaisesInternalError([&] { GetCheckedChildCount(empty); }, kCheck, 36));
    EXPECT_TRUE(RaisesInternalError([&] { IsSameInterpreterObject(outer, empty); }, kCheck, 36));
    // The unchecked operand may lack a contour: its null pointer simply differs from the other's
    // address and the answer is false. The same empty operand on the checked side raises, as the
    // next test shows.
    EXPECT_FALSE(IsSameInterpreterObjectCheckSecond(empty, outer));
    EXPECT_TRUE(
        RaisesInternalError([&] { IsSameInterpreterObjectCheckSecond(outer, empty); }, kCheck, 36));
    EXPECT_FALSE(IsSameInterpreterObjectCheckFirst(outer, empty));
    EXPECT_TRUE(
        RaisesInternalError([&] { IsSameInterpreterObjectCheckFirst(empty, outer); }, kCheck, 36));
}

TEST(SplGuardedOperations, ClosestPixelsStartOnTheFirstOperand) {
    Mrw::CPtr<CContourImage> image(new CContourImage(ContourTest::FromRows({
                                                         "###....",
                                                         "###....",
                                                         "......#",
                                                         "....###",
                                                     }),
                                                     true));
    CContour* a = image->GetFirstChild();
    CContour* b = a->GetNextSibling();
    ASSERT_NE(b, nullptr);
    // The order of the siblings is not relied on: the contour touching column 0, the 3 by 2 block,
    // becomes a.
    if (a->GetCrackRect().left != 0) std::swap(a, b);
    const CSingleContourPart part(a);
    const CConnectedContour contour(b);
    const CImageSegment to = GetClosestPixelsSegmentToContour(part, contour);
    // The operands are swapped here, but the segment must still start on the part, so both calls
    // give identical ends.
    const CImageSegment from = GetClosestPixelsSegmentFromContour(contour, part);
    EXPECT_EQ(to.first, from.first);
    EXPECT_EQ(to.second, from.second);
    // From (2, 1) to (4, 3) the squared distance is 4 + 4 = 8; to the upper pixel (6, 2) of the
    // other shape it would be 16 + 1 = 17.
    EXPECT_EQ(to.first, CImagePoint(2, 1));
    EXPECT_EQ(to.second, CImagePoint(4, 3));
    const CImageSegment both = GetClosestPixelsSegmentOfContours(CConnectedContour(a), contour);
    EXPECT_EQ(both.first, to.first);
    EXPECT_EQ(both.second, to.second);
    EXPECT_TRUE(RaisesInternalError(
        [&] { GetClosestPixelsSegmentToContour(part, CConnectedContour()); }, kCheck, 36));
}

TEST(SplGuardedOperations, TheContextImageIsSearchedAndFrozen) {
    Mrw::CPtr<CRecognizerImage> image = ContourEntries::ImageOfRows({
        "#######",
        "#.....#",
        "#..#..#",
        "#.....#",
        "#######",
    });
    CCalligraphAnalyzerContext context(image, Mrw::CUnicodeString(u"Normal"), nullptr, nullptr,
                                       nullptr);
    // Reading the point of an undefined pixel would raise, so a search that finds nothing is
    // mapped to a default point and shows up as a failed comparison.
    const auto at = [](const CContourPixel& p) {
        return p.IsDefined() ? GetCheckedObjectItem(p) : CImagePoint();
    };
    // Angle 0 runs towards growing x: from the background at (1, 2) past (2, 2) to the dot at (3,
    // 2).
    EXPECT_EQ(
        at(SearchContextAlongLine(context.GetImage(), CImageLine(CImagePoint(1, 2), 0), false)),
        CImagePoint(3, 2));
    EXPECT_EQ(
        at(SearchContextAlongLine(context.GetImage(), CImageLine(CImagePoint(1, 2), 180), true)),
        CImagePoint(0, 2));
    // A default line has an undefined point, which is answered with the undefined pixel instead of
    // a report.
    EXPECT_FALSE(SearchContextAlongLine(context.GetImage(), CImageLine(), true).IsDefined());
    // Rows count downwards, so direction 90 finds the bottom row, y = 4, and 180 finds the left
    // column, x = 0.
    EXPECT_EQ(at(SearchContextFromFrame(context.GetImage(), 90)).y, 4);
    EXPECT_EQ(at(SearchContextFromFrame(context.GetImage(), 180)).x, 0);
    // Only direct children count: the ring has its hole, and the dot lies inside that hole.
    EXPECT_EQ(GetCheckedInnerObject(context).GetFirstChild()->GetChildCount(), 1);
    // Neither the searches nor building the contour image froze the image; MarkContextImage does,
    // and it answers the same object, not a copy.
    EXPECT_FALSE(image->IsFrozen());
    EXPECT_EQ(MarkContextImage(context), image.Get());
    EXPECT_TRUE(image->IsFrozen());
}

}  // namespace

namespace {

// The ring's outer contour and its hole, by the landed queries of its image.
TEST(SplGuardedOperations, ConversionsOfImageObjects) {
    Mrw::CPtr<CRecognizerImage> image = ContourEntries::ImageOfRows(SplTest::kRingRows);
    Mrw::CPtr<CMultipleContourParts> all = image->GetAllContours();
    ASSERT_EQ(all->GetContourCount(), 2);
    CContour* outer = all->GetWholeContour(0).GetContour();
    CContour* hole = all->GetWholeContour(1).GetContour();
    const Mrw::CPtr<CImageContourPart> whole(new CConnectedContour(outer));
    const Mrw::CPtr<CSingleContourPart> stretch(new CSingleContourPart(outer, 0, 5));

    EXPECT_EQ(GetConnectedContourOfPart(whole)->GetContour(), outer);
    // The stretch covers only pixels 0 to 5, but the conversion takes its contour, so the result
    // is the same as for the whole part.
    EXPECT_EQ(GetConnectedContourOfPart(Mrw::CPtr<CImageContourPart>(stretch.Get()))->GetContour(), outer);
    const Mrw::CPtr<CMultipleContourParts> first = GetPartsOfSinglePart(stretch);
    EXPECT_EQ(first->GetPartCount(), 1);
    EXPECT_EQ(first->GetContourCount(), 0);
    const Mrw::CPtr<CMultipleContourParts> second = GetPartsOfWholeContour(whole);
    EXPECT_EQ(second->GetPartCount(), 0);
    ASSERT_EQ(second->GetContourCount(), 1);
    EXPECT_EQ(second->GetWholeContour(0).GetContour(), outer);

    const Mrw::CPtr<CSingleContourPart> between = CreatePartBetweenPixels(CContourPixel(outer, 2), CContourPixel(outer, 6));
    EXPECT_EQ(between->GetContour(), outer);
    EXPECT_EQ(between->GetStart(), 2);
    EXPECT_EQ(between->GetEnd(), 6);
    // Coinciding pixels and pixels on different contours do not raise; both give a part whose
    // contour is null.
    EXPECT_EQ(CreatePartBetweenPixels(CContourPixel(outer, 2), CContourPixel(outer, 2))->GetContour(), nullptr);
    EXPECT_EQ(CreatePartBetweenPixels(CContourPixel(outer, 2), CContourPixel(hole, 2))->GetContour(), nullptr);

    EXPECT_EQ(GetLargestNestedContour(whole, CImageRect(-5, -5, 40, 40))->GetContour(), hole);
    // The hole's corners do not all fit in this small rectangle, so nothing qualifies and the
    // result is an undefined contour, not a null pointer.
    EXPECT_FALSE(GetLargestNestedContour(whole, CImageRect(0, 0, 1, 1))->IsDefined());
    const Mrw::CPtr<CMultipleContourParts> others = GetAllOtherContours(whole);
    ASSERT_EQ(others->GetCount(), 1);
    EXPECT_EQ(others->GetWholeContour(0).GetContour(), hole);
    // Compares against the operation it forwards to, so this shows that the stretch is passed on,
    // not what the set contains.
    EXPECT_EQ(GetAllContoursWithoutPart(stretch)->GetCount(), GetContoursWithoutPart(*stretch)->GetCount());

    // A null source is a null object, an undefined one fails the check.
    const Mrw::CPtr<CImageContourPart> none, empty(new CConnectedContour());
    const Mrw::CPtr<CSingleContourPart> noPart, emptyPart(new CSingleContourPart());
    const CImageRect r(0, 0, 9, 9);
    // Each conversion appears twice, with a null and with an undefined source. Null is tested
    // first, since asking it whether it is defined would dereference it; hence "Object" 273 for
    // one and the check for the other. The lambdas capture by reference and run in the loop below,
    // while the sources are still in scope.
    const std::vector<std::pair<std::function<void()>, std::pair<const char*, int>>> faults = {
        {[&] { GetConnectedContourOfPart(none); }, {"Object", 273}},
        {[&] { GetConnectedContourOfPart(empty); }, {kCheck, 36}},
        {[&] { GetPartsOfSinglePart(noPart); }, {"Object", 273}},
        {[&] { GetPartsOfSinglePart(emptyPart); }, {kCheck, 36}},
        {[&] { GetPartsOfWholeContour(none); }, {"Object", 273}},
        {[&] { GetPartsOfWholeContour(empty); }, {kCheck, 36}},
        {[&] { GetLargestNestedContour(none, r); }, {"Object", 273}},
        {[&] { GetLargestNestedContour(empty, r); }, {kCheck, 36}},
        {[&] { GetAllOtherContours(none); }, {"Object", 273}},
        {[&] { GetAllOtherContours(empty); }, {kCheck, 36}},
        {[&] { GetAllContoursWithoutPart(noPart); }, {"Object", 273}},
        {[&] { GetAllContoursWithoutPart(emptyPart); }, {kCheck, 36}},
    };
    for (size_t i = 0; i < faults.size(); ++i)
        EXPECT_TRUE(RaisesInternalError(faults[i].first, faults[i].second.first, faults[i].second.second)) << i;
}

}  // namespace
